#!/usr/bin/env bash
# Packs the Windows release archive in a configured and built Windows build
# directory, then checks that it holds exactly the .exe, README.txt,
# LICENSE.txt, CHANGELOG.txt and the example lists, the texts as the
# repository's with CR LF line ends, the examples byte for byte, and that the
# .exe is a 64-bit console program that needs no DLL beside it and carries a
# version resource naming this version. Usage: scripts/archive-check.sh WINDOWS_BUILD_DIR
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
for tool in unzip x86_64-w64-mingw32-objdump x86_64-w64-mingw32-windres; do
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
# The texts at the top, each the .txt copy of a repository file, and every
# example file of the repository but git's own.
texts="CHANGELOG.md:CHANGELOG.txt LICENSE:LICENSE.txt README.md:README.txt"
examples=$(cd "$source" && find examples -type f ! -name '.*')
expected=$( (for text in $texts; do echo "$folder/${text#*:}"; done
             sed "s|^|$folder/|" <<<"$examples"; echo "$folder/nl2veldran.exe") | LC_ALL=C sort)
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
for text in $texts; do
    # Every line of the copy ends with CR LF; without the CRs it is the repository's file.
    copy=$root/$folder/${text#*:}
    if grep -q $'[^\r]$' "$copy" || grep -qx '' "$copy" || ! tr -d '\r' <"$copy" | cmp -s "$source/${text%%:*}" -; then
        echo "archive-check: ${text#*:} in the archive is not ${text%%:*} with CR LF line ends" >&2
        failed=1
    fi
done
for name in $examples; do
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
# The version resource, read back from the .exe as the resource compiler
# decompiles it: the numbers, the strings and the copyright of LICENSE.
resource=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>&1) || {
    echo "archive-check: nl2veldran.exe carries no resource windres can read: $resource" >&2
    exit 1
}
numbers="$(sed 's/\./, /g' <<<"$version"), 0"
copyright=$(grep -m1 '^Copyright (c) ' "$source/LICENSE")
echo "== nl2veldran.exe version resource"
sed -n '/VERSIONINFO/,$p' <<<"$resource"
for wanted in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" \
              "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
              "VALUE \"ProductName\", \"nl2veldran\"" "VALUE \"LegalCopyright\", \"$copyright\""; do
    if ! grep -Fq "$wanted" <<<"$resource"; then
        echo "archive-check: the version resource of nl2veldran.exe lacks: $wanted" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] || exit 1
echo "== archive-check passed: $(basename "$archive")"
