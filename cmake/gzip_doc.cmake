# Debian wants manual pages and the changelog compressed at maximum, without the gzip header's
# time stamp and file name (-n), so that two builds of the same sources give the same bytes.
# mirvane_gzip_doc(SOURCE NAME) makes ${CMAKE_BINARY_DIR}/doc/NAME from SOURCE (relative to the
# project's root) as part of the default build.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(mirvane_gzip_doc source name)
  set(output ${CMAKE_BINARY_DIR}/doc/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "doc_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
