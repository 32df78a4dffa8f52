#!/usr/bin/env bash
# Replays whole_run's corpus through a build with coverage mapping and prints
# llvm-cov's report of the converter's lines and branches (src/ without the
# platform, which the fuzzer replaces by memory), file by file.
# Usage: scripts/fuzz-coverage.sh <build-dir> [corpus-dir ...]
# Without corpus directories it replays the checked-in seeds and what earlier
# fuzz runs in <build-dir> collected. The missed lines, file by file, are left
# in <build-dir>/coverage/missed.txt.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz-coverage.sh <build-dir> [corpus-dir ...]" >&2
  exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
corpora=()
for dir in "$@"; do corpora+=("$(cd "$dir" && pwd)"); done
cd "$(dirname "$0")/.."
if [ ${#corpora[@]} -eq 0 ]; then
  corpora=("$PWD/fuzz/corpus/whole_run")
  [ -d "$build/fuzz-corpus/whole_run" ] && corpora+=("$build/fuzz-corpus/whole_run")
fi

for tool in clang++ llvm-profdata llvm-cov; do
  if ! command -v "$tool" >/dev/null; then
    echo "fuzz-coverage.sh: $tool is missing (apt-get install clang llvm)" >&2
    exit 1
  fi
done

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DNL2VELDRAN_FUZZ=ON -DNL2VELDRAN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target whole_run_coverage >/dev/null

out=$build/coverage
rm -rf "$out"
mkdir -p "$out"
binary=$build/fuzz/whole_run_coverage
# One profile per process; -runs=0 replays every input once and generates none.
LLVM_PROFILE_FILE="$out/run-%p.profraw" "$binary" -runs=0 "${corpora[@]}" >"$out/replay.log" 2>&1 || {
  tail -n 30 "$out/replay.log"
  echo "fuzz-coverage.sh: an input of the corpus failed its checks" >&2
  exit 1
}
llvm-profdata merge -sparse "$out"/run-*.profraw -o "$out/whole_run.profdata"
ignore='(platform|fuzz|tests)/|^/usr/'
llvm-cov report "$binary" -instr-profile="$out/whole_run.profdata" -ignore-filename-regex="$ignore" \
  -show-region-summary=false -show-instantiation-summary=false
llvm-cov show "$binary" -instr-profile="$out/whole_run.profdata" -ignore-filename-regex="$ignore" \
  -show-branches=count >"$out/annotated.txt"
# file:line, then the line never run or the branch with a side never taken.
awk '/^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(".*/src/", "", file); next }
     /^ *[0-9]+\| *0\|/ { split($0, part, "|"); print file ":" part[1] + 0 ": never run:" part[3]; next }
     /Branch \(/ && /(True|False): 0[],]/ { match($0, /\(([0-9]+):/); at = substr($0, RSTART + 1, RLENGTH - 2)
                                            sub(/^ *\| */, ""); print file ":" at ": " $0 }' \
  "$out/annotated.txt" >"$out/missed.txt"
echo "inputs replayed: $(grep -c '' <(find "${corpora[@]}" -type f))"
