# The Windows release archive, nl2veldran-<version>-win64.zip: one folder with
# nl2veldran.exe, the README, the licence, the changelog and the example lists
# to try it on.
set(NL2VELDRAN_ARCHIVE_NAME nl2veldran-${PROJECT_VERSION}-win64)

install(TARGETS nl2veldran RUNTIME DESTINATION . COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION . COMPONENT Runtime)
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
