# Install rules and the Debian package: the executable and its man page.
include(GNUInstallDirs)

# The page carries the version in its header; take it from the project so the
# two cannot drift apart.
set(NL2VELDRAN_MAN_SOURCE ${PROJECT_SOURCE_DIR}/man/nl2veldran.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NL2VELDRAN_MAN_SOURCE})
file(READ ${NL2VELDRAN_MAN_SOURCE} NL2VELDRAN_MAN_TEXT)
string(REGEX REPLACE "\"nl2veldran [0-9.]+\"" "\"nl2veldran ${PROJECT_VERSION}\""
       NL2VELDRAN_MAN_TEXT "${NL2VELDRAN_MAN_TEXT}")
set(NL2VELDRAN_MAN_PAGE ${PROJECT_BINARY_DIR}/man/nl2veldran.1)
file(CONFIGURE OUTPUT ${NL2VELDRAN_MAN_PAGE} CONTENT "${NL2VELDRAN_MAN_TEXT}" @ONLY)

# Debian installs man pages compressed; -n keeps the archive free of the time
# stamp, so equal sources give equal packages.
find_program(NL2VELDRAN_GZIP gzip)
if(NL2VELDRAN_GZIP)
  add_custom_command(
    OUTPUT ${NL2VELDRAN_MAN_PAGE}.gz
    COMMAND ${NL2VELDRAN_GZIP} -9 -n -c ${NL2VELDRAN_MAN_PAGE} > ${NL2VELDRAN_MAN_PAGE}.gz
    DEPENDS ${NL2VELDRAN_MAN_PAGE}
    VERBATIM)
  add_custom_target(nl2veldran_man ALL DEPENDS ${NL2VELDRAN_MAN_PAGE}.gz)
  set(NL2VELDRAN_MAN_INSTALLED ${NL2VELDRAN_MAN_PAGE}.gz)
else()
  set(NL2VELDRAN_MAN_INSTALLED ${NL2VELDRAN_MAN_PAGE})
endif()

install(TARGETS nl2veldran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${NL2VELDRAN_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nl2veldran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "nl2veldran developers <nl2veldran@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "nl2veldran developers <nl2veldran@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts the region 24 FidoNet nodelist and point list into VELDRAN.INP for a map program")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only what a user runs goes into the package, whatever else the build defines.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/")

# dpkg-shlibdeps reads the libraries the binary really needs; CPack also needs
# `file` to find the binaries to give it.
find_program(NL2VELDRAN_SHLIBDEPS dpkg-shlibdeps)
find_program(NL2VELDRAN_FILE file)
if(NL2VELDRAN_SHLIBDEPS AND NL2VELDRAN_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
