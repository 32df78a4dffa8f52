#!/usr/bin/env bash
# Runs, under wine, the tests of the platform seam and the unit tests over the
# in-memory platform built for Windows, then the end-to-end tests of a native
# build against the Windows build's .exe: the
# same cases and the same expected bytes as on Linux. The cases that need
# faults only POSIX can make skip themselves and say why.
# Usage: scripts/test-windows.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 NATIVE_BUILD_DIR WINDOWS_BUILD_DIR" >&2
    exit 2
fi
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
exe=$windows/nl2veldran.exe
if [ ! -f "$exe" ]; then
    echo "test-windows: $exe is missing (make windows builds it)" >&2
    exit 1
fi
for build in "$native" "$windows"; do
    if [ ! -f "$build/tests/CTestTestfile.cmake" ]; then
        echo "test-windows: $build has no tests; they need GoogleTest (apt-get install libgtest-dev)" >&2
        exit 1
    fi
done

# Debian's wine64 package puts the loader under /usr/lib/wine; the wine
# package adds the wrappers on the PATH.
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "test-windows: wine is missing (apt-get install wine64)" >&2
    exit 1
fi

# A prefix of its own in the build directory, quiet, and without the
# installers of Mono and Gecko that a first start would offer; the Windows
# build's own tests use the same (tests/CMakeLists.txt).
export WINEPREFIX=$windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One wine server for every run, so that each run starts in milliseconds.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# The first start creates the prefix, which can take a while, and starts
# wine's services, which keep the standard error they were started with: a
# file here, so that they hold no test's output pipe open. It must also show
# that the .exe runs at all.
echo "== starting wine (the first start sets up $WINEPREFIX)"
started=$(date +%s)
answer=$("$wine" "$exe" --version 2>"$windows/wine-start.log") || {
    cat "$windows/wine-start.log" >&2
    echo "test-windows: nl2veldran.exe --version failed under wine" >&2
    exit 1
}
echo "== $(tr -d '\r' <<<"$answer") under $("$wine" --version 2>/dev/null || echo wine), ready in $(($(date +%s) - started)) s"

jobs=$(nproc 2>/dev/null || echo 2)
echo "== the platform seam and the unit tests over the in-memory platform, built for Windows"
(cd "$windows" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)
echo "== the end-to-end tests against nl2veldran.exe"
export NL2VELDRAN_WINDOWS_EXE=$exe
export NL2VELDRAN_WINE=$wine
cd "$native"
# A case that fails under wine gets one more try: starting a program under
# wine fails now and then by itself (seen once: exit code 1 and no output at
# all). The same cases run natively without a second try.
ctest --output-on-failure -j "$jobs" -R '^e2e/' --repeat until-pass:2
