#!/usr/bin/env bash
# Packs the Windows release archive in a configured and built Windows build
# directory, then checks that it holds exactly the .exe, the README, the
# licence, the changelog and the example lists, the texts byte for byte as in
# the repository, and that the .exe is a 64-bit console program that needs no
# DLL beside it. Usage: scripts/archive-check.sh WINDOWS_BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 WINDOWS_BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$build/CPackConfig.cmake" ] || [ ! -f "$build/nl2veldran.exe" ]; then
    echo "archive-check: $build is not a built Windows build directory" >&2
    exit 1
fi
for tool in unzip x86_64-w64-mingw32-objdump; do
    if ! command -v "$tool" >/dev/null; then
        echo "archive-check: $tool is missing (apt-get install unzip binutils-mingw-w64-x86-64)" >&2
        exit 1
    fi
done

# A directory of its own, so an archive left from an earlier version cannot be
# mistaken for the one just built.
out="$build/packages"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G ZIP -B "$out")

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
folder=nl2veldran-$version-win64
archive=$out/$folder.zip
if [ ! -f "$archive" ]; then
    echo "archive-check: $archive was not made; $out holds: $(ls "$out")" >&2
    exit 1
fi

echo "== $(basename "$archive")"
unzip -l "$archive"
# The texts at the top and every example file of the repository but git's own.
texts=$(printf '%s\n' CHANGELOG.md LICENSE README.md; cd "$source" && find examples -type f ! -name '.*')
expected=$( (sed "s|^|$folder/|" <<<"$texts"; echo "$folder/nl2veldran.exe") | LC_ALL=C sort)
# Files only: the folders are implied by them.
listed=$(unzip -Z1 "$archive" | grep -v '/$' | LC_ALL=C sort)
if [ "$listed" != "$expected" ]; then
    echo "archive-check: the archive holds" >&2
    echo "$listed" >&2
    echo "archive-check: expected" >&2
    echo "$expected" >&2
    exit 1
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/nl2veldran-archive-XXXXXX")
trap 'rm -rf "$root"' EXIT
unzip -q "$archive" -d "$root"
failed=0
for name in $texts; do
    if ! cmp -s "$source/$name" "$root/$folder/$name"; then
        echo "archive-check: $name in the archive differs from the repository's" >&2
        failed=1
    fi
done

exe=$root/$folder/nl2veldran.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
if ! grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" || ! grep -Eq '^Subsystem[[:space:]]+0+3[[:space:]]' <<<"$headers"; then
    echo "archive-check: nl2veldran.exe is not a 64-bit console program" >&2
    failed=1
fi
# Only DLLs that every Windows has; the C++ runtime is linked in.
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | LC_ALL=C sort -u | tr '\n' ' ')
echo "== nl2veldran.exe imports: $dlls"
for dll in $dlls; do
    case $dll in
        kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
        *)
            echo "archive-check: nl2veldran.exe needs $dll, which Windows does not have" >&2
            failed=1
            ;;
    esac
done
[ $failed -eq 0 ] || exit 1
echo "== archive-check passed: $(basename "$archive")"
