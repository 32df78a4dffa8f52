#!/bin/sh
# Runs the converter on a copy of one pair of example lists (the files of the
# directory given, not its subdirectories, which hold pairs of their own) in a
# fresh temporary directory, then shows what it printed and the files it wrote.
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/nl2veldran-demo-XXXXXX")
for file in "$examples"/*; do
    if [ -f "$file" ]; then cp "$file" "$work"/; fi
done
cd "$work"
echo "== nl2veldran in $work"
status=0
"$binary" > console.out || status=$?
tr -d '\r' < console.out
echo "== exit code $status"
rm console.out
for name in VELDRAN.INP VELDRAN.II1 VELDRAN.II2; do
    if [ -f "$name" ]; then
        echo "== $name ($(wc -l < "$name") lines, CR LF line ends)"
        tr -d '\r' < "$name"
    fi
done
echo "== the files are left in $work"
