# Install rules and the packages: on Windows the release archive, elsewhere
# the Debian package with the executable, its man page, the copyright, the
# changelog, the README and the example lists.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_archive.cmake)
  return()
endif()

include(GNUInstallDirs)

# A role address: the .invalid domain is reserved and can never reach a person.
set(NL2VELDRAN_MAINTAINER "nl2veldran maintainers <maintainers@nl2veldran.invalid>")
include(${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)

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
  add_custom_command(
    OUTPUT ${NL2VELDRAN_DEBIAN_CHANGELOG}.gz
    COMMAND ${NL2VELDRAN_GZIP} -9 -n -c ${NL2VELDRAN_DEBIAN_CHANGELOG} > ${NL2VELDRAN_DEBIAN_CHANGELOG}.gz
    DEPENDS ${NL2VELDRAN_DEBIAN_CHANGELOG}
    VERBATIM)
  # The README and the changelog as they are, compressed as Debian wants
  # every text of more than 4 kB in /usr/share/doc.
  set(NL2VELDRAN_USER_DOCS_INSTALLED "")
  foreach(text README.md CHANGELOG.md)
    set(text_compressed ${PROJECT_BINARY_DIR}/doc/${text}.gz)
    add_custom_command(
      OUTPUT ${text_compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
      COMMAND ${NL2VELDRAN_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${text} > ${text_compressed}
      DEPENDS ${PROJECT_SOURCE_DIR}/${text}
      VERBATIM)
    list(APPEND NL2VELDRAN_USER_DOCS_INSTALLED ${text_compressed})
  endforeach()
  add_custom_target(nl2veldran_docs ALL
                    DEPENDS ${NL2VELDRAN_MAN_PAGE}.gz ${NL2VELDRAN_DEBIAN_CHANGELOG}.gz ${NL2VELDRAN_USER_DOCS_INSTALLED})
  set(NL2VELDRAN_MAN_INSTALLED ${NL2VELDRAN_MAN_PAGE}.gz)
  set(NL2VELDRAN_CHANGELOG_INSTALLED ${NL2VELDRAN_DEBIAN_CHANGELOG}.gz)
else()
  set(NL2VELDRAN_MAN_INSTALLED ${NL2VELDRAN_MAN_PAGE})
  set(NL2VELDRAN_CHANGELOG_INSTALLED ${NL2VELDRAN_DEBIAN_CHANGELOG})
  set(NL2VELDRAN_USER_DOCS_INSTALLED ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
endif()

install(TARGETS nl2veldran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# The compilers' version strings in .comment are of no use to a user; strip
# keeps them, so they go here, after the binary is installed and stripped.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nl2veldran${CMAKE_EXECUTABLE_SUFFIX}\"
                  RESULT_VARIABLE status)
                if(NOT status EQUAL 0)
                  message(FATAL_ERROR \"objcopy could not remove .comment from nl2veldran\")
                endif()"
          COMPONENT Runtime)
endif()
install(FILES ${NL2VELDRAN_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES ${NL2VELDRAN_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
install(FILES ${NL2VELDRAN_CHANGELOG_INSTALLED} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
install(FILES ${NL2VELDRAN_USER_DOCS_INSTALLED} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
# The example pairs byte for byte and uncompressed, so that they can be copied
# and converted as they are; git's own files stay out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Runtime
        PATTERN ".*" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nl2veldran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${NL2VELDRAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NL2VELDRAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts FidoNet region 24 lists into the input of a map program")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Sysops of FidoNet region 24 run nl2veldran once a week in the directory
that holds the nodelist (NODELIST.ddd) and the point list of the region
(points24.ddd). It keeps the nodes of the nets of zone 2, region 24 and the
points of that region and writes VELDRAN.INP, the input file of a program
that draws them on a map: one line per node or point with its dial prefix,
its location in capitals, its address and a mark for hosts, hubs and
points, in address order, each line ended by CR LF.
.
The console messages are in German; the exit code tells scripts whether
the run succeeded.")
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
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()

include(CPack)
