# The hardening Debian builds its own packages with (lintian looks for it), in one place for every
# target we install. Optimised builds only: _FORTIFY_SOURCE needs optimisation, and the sanitizer
# builds are Debug.
function(mirvane_harden target)
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
endfunction()
