#!/usr/bin/env bash
# Replays whole_run's corpus through a build with coverage mapping and prints
# llvm-cov's report of the converter's lines and branches (src/ without the
# platform, which the fuzzer replaces by memory), file by file.
# Usage: scripts/fuzz-coverage.sh <build-dir> [corpus-dir ...]
# Without corpus directories it replays the checked-in seeds and what earlier
# fuzz runs in <build-dir> collected. It then prints the figures again without
# the lines that no run can reach (fuzz/unreachable.txt says which and why).
# The missed lines and branches, file by file, are left in
# <build-dir>/coverage/missed.txt.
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
  -show-branches=count -show-instantiations=false >"$out/annotated.txt"
# file:line, then the line never run or the branch with a side never taken.
awk '/^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(".*/src/", "", file); next }
     /^ *[0-9]+\| *0\|/ { split($0, part, "|"); print file ":" part[1] + 0 ": never run:" part[3]; next }
     /Branch \(/ && /(True|False): 0[],]/ { match($0, /\(([0-9]+):/); at = substr($0, RSTART + 1, RLENGTH - 2)
                                            sub(/^ *\| */, ""); print file ":" at ": " $0 }' \
  "$out/annotated.txt" >"$out/missed.txt"

# The same figures without the lines that no run can reach, named with the
# reason in fuzz/unreachable.txt: each entry is a file, the text of the first
# line it covers and, when it covers more, the text of its last line.
awk -F'|' '
  FNR == NR {
    if ($0 ~ /^#/ || NF < 4) next
    entries++; efile[entries] = $1; efirst[entries] = $2; elast[entries] = $3
    next
  }
  /^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(".*/src/", "", file); open = 0; next }
  /^ *[0-9]+\|/ {
    line = $1 + 0; text = $0; sub(/^ *[0-9]+\|[^|]*\|/, "", text)
    inside = 0
    if (open) {
      inside = 1
      if (index(text, last) > 0 || (last == "^}" && text == "}")) open = 0
    } else {
      for (e = 1; e <= entries; e++) {
        if (efile[e] != file || index(text, efirst[e]) == 0) continue
        inside = 1; used[e] = 1
        if (elast[e] != "") { open = 1; last = elast[e] }
        break
      }
    }
    skip[file ":" line] = inside
    counted = $2 ~ /[0-9]/  # a count, as 0, 12, 1.05k or 1.13M
    never = counted && $2 + 0 == 0 && $2 !~ /[1-9]/
    if (counted) { lines++; missedLines += never }
    if (counted && inside) { xlines++; xmissedLines += never }
    next
  }
  # A template shows a condition once for each instantiation: an arm counts
  # once, taken when any instantiation took it.
  /Branch \(/ {
    match($0, /\(([0-9]+):[0-9]+\)/); where = substr($0, RSTART + 1, RLENGTH - 2); at = where; sub(/:.*/, "", at)
    n = split($0, side, /(True|False): /)
    for (i = 2; i <= n; i++) {
      arm = file ":" where ":" i
      if (!(arm in taken)) { arms[++armCount] = arm; armSkipped[arm] = skip[file ":" at]; taken[arm] = 0 }
      if (side[i] !~ /^0[],]/) taken[arm] = 1
    }
  }
  END {
    for (a = 1; a <= armCount; a++) {
      arm = arms[a]; branches++; missedBranches += !taken[arm]
      if (armSkipped[arm]) { xbranches++; xmissedBranches += !taken[arm] }
    }
    for (e = 1; e <= entries; e++) {
      if (!used[e]) printf "fuzz/unreachable.txt: no line of %s holds \"%s\"\n", efile[e], efirst[e] > "/dev/stderr"
    }
    printf "all of the converter:          lines %.2f %% (%d of %d), branches %.2f %% (%d of %d)\n",
      100 * (lines - missedLines) / lines, lines - missedLines, lines,
      100 * (branches - missedBranches) / branches, branches - missedBranches, branches
    l = lines - xlines; ml = missedLines - xmissedLines; b = branches - xbranches; mb = missedBranches - xmissedBranches
    printf "without what no run reaches:   lines %.2f %% (%d of %d), branches %.2f %% (%d of %d)\n",
      100 * (l - ml) / l, l - ml, l, 100 * (b - mb) / b, b - mb, b
  }' fuzz/unreachable.txt "$out/annotated.txt"
echo "inputs replayed: $(find "${corpora[@]}" -type f | wc -l); missed lines and branches: $out/missed.txt"
