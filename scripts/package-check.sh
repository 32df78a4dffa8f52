#!/usr/bin/env bash
# Builds the Debian package in a configured and built build directory, then
# checks that it holds the executable, the man page, the copyright, the
# changelog, the README and the example lists (the texts and examples as in
# the repository), that the executable is hardened and runs, and that lintian
# finds no error and no warning. Usage: scripts/package-check.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "package-check: $build is not a configured build directory" >&2
    exit 1
fi

# A directory of its own, so a package left from an earlier version cannot be
# mistaken for the one just built.
out="$build/packages"
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out")

shopt -s nullglob
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "package-check: expected one .deb in $out, found ${#debs[@]}" >&2
    exit 1
fi
deb=${debs[0]}

echo "== $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends Description
echo "== dpkg -c"
listing=$(dpkg -c "$deb")
echo "$listing"

failed=0
require() {
    if ! awk '{print $NF}' <<<"$listing" | grep -Eq "$1"; then
        echo "package-check: the package does not list $2" >&2
        failed=1
    fi
}
require '^\./usr/bin/nl2veldran$' usr/bin/nl2veldran
require '^\./usr/share/man/man1/nl2veldran\.1(\.gz)?$' usr/share/man/man1/nl2veldran.1
require '^\./usr/share/doc/nl2veldran/copyright$' usr/share/doc/nl2veldran/copyright
require '^\./usr/share/doc/nl2veldran/changelog\.gz$' usr/share/doc/nl2veldran/changelog.gz
require '^\./usr/share/doc/nl2veldran/README\.md\.gz$' usr/share/doc/nl2veldran/README.md.gz
require '^\./usr/share/doc/nl2veldran/CHANGELOG\.md\.gz$' usr/share/doc/nl2veldran/CHANGELOG.md.gz
examples=$(cd "$source" && find examples -type f ! -name '.*' | LC_ALL=C sort)
for name in $examples; do
    require "^\\./usr/share/doc/nl2veldran/${name//./\\.}\$" "usr/share/doc/nl2veldran/$name"
done
[ $failed -eq 0 ] || exit 1

# The packaged binary must run and name the version the package carries
# (without a Debian revision, should one be added).
root=$(mktemp -d "${TMPDIR:-/tmp}/nl2veldran-package-XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The texts and the examples a user reads and copies are the repository's.
docs=$root/usr/share/doc/nl2veldran
for text in README.md CHANGELOG.md; do
    if ! gzip -dc "$docs/$text.gz" | cmp -s "$source/$text" -; then
        echo "package-check: $text.gz in the package is not the repository's $text" >&2
        failed=1
    fi
done
for name in $examples; do
    if ! cmp -s "$source/$name" "$docs/$name"; then
        echo "package-check: $name in the package differs from the repository's" >&2
        failed=1
    fi
done
[ $failed -eq 0 ] || exit 1
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}
answer=$("$root/usr/bin/nl2veldran" --version | tr -d '\r')
if [ "$answer" != "nl2veldran $version" ]; then
    echo "package-check: packaged nl2veldran --version said '$answer', expected 'nl2veldran $version'" >&2
    exit 1
fi

# The hardening that the binary itself shows. Whether a fortified call appears
# depends on the calls the compiler cannot check, so that one is lintian's to judge.
binary=$root/usr/bin/nl2veldran
harden() {
    if ! grep -Eq "$1"; then
        echo "package-check: the packaged binary $2" >&2
        failed=1
    fi
}
readelf -hW "$binary" | harden 'Type: +DYN' "is not position-independent"
readelf -lW "$binary" | harden 'GNU_RELRO' "has no RELRO segment"
readelf -dW "$binary" | harden 'BIND_NOW|FLAGS_1.*NOW' "is not linked with -z now"
readelf --dyn-syms -W "$binary" | harden '__stack_chk_fail' "has no stack protector"
if readelf -SW "$binary" | grep -q '\.comment'; then
    echo "package-check: the packaged binary has a .comment section" >&2
    failed=1
fi
[ $failed -eq 0 ] || exit 1

if ! command -v lintian >/dev/null; then
    echo "package-check: lintian is missing (apt-get install lintian)" >&2
    exit 1
fi
echo "== lintian"
# The findings go to stdout; stderr holds lintian's own complaints (such as
# running as root), shown only when it fails.
lintian_errors=$out/lintian.stderr
status=0
findings=$(lintian --fail-on error,warning --display-info --pedantic "$deb" 2>"$lintian_errors") || status=$?
echo "${findings:-(no findings)}"
if [ $status -ne 0 ] || grep -Eq '^[EW]: ' <<<"$findings"; then
    cat "$lintian_errors" >&2
    echo "package-check: lintian reports errors or warnings, or failed (exit status $status)" >&2
    exit 1
fi
echo "== package-check passed: $(basename "$deb")"
