# Installing and packaging: `cmake --install` (and `make install`) puts the program, its manual
# page and its docs under the prefix; `cpack -G DEB` (and `make deb`) builds the Debian package.
include(GNUInstallDirs)

set(MIRVANE_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(MIRVANE_DOC_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)

# The top entry of the Debian changelog should name the version being built: a reminder to add
# one when the version changes.
file(STRINGS ${MIRVANE_PACKAGING_DIR}/changelog MIRVANE_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT MIRVANE_CHANGELOG_TOP MATCHES "^mirvane \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog starts with '${MIRVANE_CHANGELOG_TOP}', "
                  "not an entry for ${PROJECT_VERSION}")
endif()

mirvane_gzip_doc(man/mirvane.6 mirvane.6.gz)
mirvane_gzip_doc(packaging/changelog changelog.gz)

install(TARGETS mirvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT mirvane)
install(FILES ${MIRVANE_DOC_BUILD_DIR}/mirvane.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT mirvane)
set(MIRVANE_DOCS ${MIRVANE_PACKAGING_DIR}/copyright ${MIRVANE_DOC_BUILD_DIR}/changelog.gz)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
  list(APPEND MIRVANE_DOCS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
endif()
install(FILES ${MIRVANE_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT mirvane)
# The desktop's menu entry and what a software centre shows.
install(FILES ${MIRVANE_PACKAGING_DIR}/mirvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT mirvane)
# The software centre's text: packaging/description.txt, a paragraph to each <p>.
file(READ ${MIRVANE_PACKAGING_DIR}/description.txt MIRVANE_DESCRIPTION)
string(STRIP "${MIRVANE_DESCRIPTION}" MIRVANE_DESCRIPTION)
string(REPLACE "&" "&amp;" MIRVANE_DESCRIPTION_XML "${MIRVANE_DESCRIPTION}")
string(REPLACE "<" "&lt;" MIRVANE_DESCRIPTION_XML "${MIRVANE_DESCRIPTION_XML}")
string(REPLACE "\n\n" "</p>\n    <p>" MIRVANE_DESCRIPTION_XML "${MIRVANE_DESCRIPTION_XML}")
set(MIRVANE_DESCRIPTION_XML "<p>${MIRVANE_DESCRIPTION_XML}</p>")
set(MIRVANE_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/io.github.mirvane.Mirvane.metainfo.xml)
configure_file(${MIRVANE_PACKAGING_DIR}/io.github.mirvane.Mirvane.metainfo.xml.in ${MIRVANE_METAINFO} @ONLY)
install(FILES ${MIRVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT mirvane)

# The Debian package. Its dependencies come from the libraries the program links
# (dpkg-shlibdeps), so there is no list to keep by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvane)
set(CPACK_PACKAGE_VENDOR "Mirvane developers")
set(CPACK_PACKAGE_CONTACT "Mirvane developers <mirvane@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grow a diffusion-limited aggregate on screen and plotter")
# The package's description is the software centre's too: packaging/description.txt, lines
# under 80 columns as Debian wants them (CPack copies them as they are).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION ${MIRVANE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Debian keeps the programs of its games section in /usr/games; `make install` keeps bin/.
set(CPACK_MIRVANE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_MIRVANE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_prebuild.cmake)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the mirvane component goes in, should anything else ever bring install rules of its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};mirvane;/")
include(CPack)
