# The version resource of nl2veldran.exe, which Explorer shows under
# Properties > Details and installers read: file and product version, product
# name and copyright, all taken from the project and LICENSE so none can drift.
enable_language(RC)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE nl2veldran_licence_text)
if(NOT nl2veldran_licence_text MATCHES "\n(Copyright \\(c\\) [^\n]+)\n")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) ...' for the version resource")
endif()
set(NL2VELDRAN_COPYRIGHT "${CMAKE_MATCH_1}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

set(NL2VELDRAN_VERSION_RESOURCE ${PROJECT_BINARY_DIR}/nl2veldran_version.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows_version.rc.in ${NL2VELDRAN_VERSION_RESOURCE} @ONLY)
target_sources(nl2veldran PRIVATE ${NL2VELDRAN_VERSION_RESOURCE})
