# Run by cpack on the staged tree of the Debian package, just before it is packed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

# Debian's games section keeps its programs in /usr/games, not /usr/bin.
if(IS_DIRECTORY ${root}/${CPACK_MIRVANE_BINDIR})
  file(REMOVE_RECURSE ${root}/games)
  file(RENAME ${root}/${CPACK_MIRVANE_BINDIR} ${root}/games)
endif()

# The install step has stripped the symbols; the compilers' version notes go too, as dh_strip
# does for Debian's own packages.
if(CPACK_MIRVANE_STRIP AND EXISTS ${root}/games/mirvane)
  execute_process(COMMAND ${CPACK_MIRVANE_STRIP} --remove-section=.comment --remove-section=.note
                          ${root}/games/mirvane
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
