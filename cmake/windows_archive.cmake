# The Windows release archive, nl2veldran-<version>-win64.zip: one folder with
# nl2veldran.exe, README.txt, LICENSE.txt, CHANGELOG.txt and the example lists
# to try it on.
set(NL2VELDRAN_ARCHIVE_NAME nl2veldran-${PROJECT_VERSION}-win64)

install(TARGETS nl2veldran RUNTIME DESTINATION . COMPONENT Runtime)
# The texts as .txt files with CR LF line ends, so that a double click opens
# them in Notepad and every Windows editor shows their lines.
foreach(text README.md LICENSE CHANGELOG.md)
  get_filename_component(text_stem ${text} NAME_WE)
  set(text_source ${PROJECT_SOURCE_DIR}/${text})
  set(text_copy ${PROJECT_BINARY_DIR}/archive-texts/${text_stem}.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${text_source})
  file(READ ${text_source} text_content)
  string(REPLACE "\r\n" "\n" text_content "${text_content}")
  string(REPLACE "\n" "\r\n" text_content "${text_content}")
  file(WRITE ${text_copy} "${text_content}")
  install(FILES ${text_copy} DESTINATION . COMPONENT Runtime)
endforeach()
# The example pairs as they are, byte for byte; git's own files stay out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples COMPONENT Runtime
        PATTERN ".*" EXCLUDE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME nl2veldran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${NL2VELDRAN_ARCHIVE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Runtime;/")

include(CPack)
