# Run by cpack on the staged tree of the Debian package, just before it is packed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

# Debian keeps its games in /usr/games, not /usr/bin. Only the game moves: mirvane-paper is a
# converter, an ordinary command, and stays in /usr/bin.
set(bin ${root}/${CPACK_MIRVANE_BINDIR})
if(EXISTS ${bin}/mirvane)
  file(REMOVE_RECURSE ${root}/games)
  file(MAKE_DIRECTORY ${root}/games)
  file(RENAME ${bin}/mirvane ${root}/games/mirvane)
  file(GLOB left ${bin}/*)
  if(NOT left)
    file(REMOVE ${bin})
  endif()
endif()
# That is on purpose (sudo's path, for one, has no /usr/games), and lintian is told so.
if(EXISTS ${bin}/mirvane-paper)
  file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
  file(WRITE ${root}/share/lintian/overrides/mirvane
       "mirvane: package-section-games-but-has-usr-bin\n")
endif()

# The install step has stripped the symbols; the compilers' version notes go too, as dh_strip
# does for Debian's own packages.
foreach(program ${root}/games/mirvane ${bin}/mirvane-paper)
  if(CPACK_MIRVANE_STRIP AND EXISTS ${program})
    execute_process(COMMAND ${CPACK_MIRVANE_STRIP} --remove-section=.comment --remove-section=.note
                            ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
