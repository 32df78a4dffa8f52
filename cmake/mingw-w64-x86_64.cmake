# Cross build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The executable is linked statically, so it runs
# with no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NL2VELDRAN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(NL2VELDRAN_MINGW_CXX ${NL2VELDRAN_MINGW_PREFIX}-g++-posix)
if(NOT NL2VELDRAN_MINGW_CXX)
  message(FATAL_ERROR "The Windows build needs ${NL2VELDRAN_MINGW_PREFIX}-g++-posix "
                      "(Debian and Ubuntu: apt-get install g++-mingw-w64-x86-64-posix)")
endif()
set(CMAKE_CXX_COMPILER ${NL2VELDRAN_MINGW_CXX})
# GoogleTest, built from its sources for the tests, has C in its languages.
set(CMAKE_C_COMPILER ${NL2VELDRAN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${NL2VELDRAN_MINGW_PREFIX}-windres)

# The tests run under wine (tests/CMakeLists.txt). Debian's wine64 package
# puts the loader under /usr/lib/wine.
find_program(NL2VELDRAN_WINE NAMES wine64 wine PATHS /usr/lib/wine)

# Libraries and headers come from the mingw-w64 tree only; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${NL2VELDRAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthread go into the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
