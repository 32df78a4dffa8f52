#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# one after the other: line_builders (checked), line_builders_fast (the same
# checks without AddressSanitizer and comparison tracing, for throughput) and
# whole_run, or only the targets named.
# Usage: scripts/fuzz.sh <build-dir> <seconds> [target ...]
# Non-zero when a target crashed, broke an invariant or a sanitizer reported;
# the input that did it is left in <build-dir>/fuzz-artifacts/<target>/.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh <build-dir> <seconds> [target ...]" >&2
  exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
# The fast build first: the checked one then replays what it found under AddressSanitizer.
[ ${#targets[@]} -gt 0 ] || targets=(line_builders_fast line_builders whole_run)
for target in "${targets[@]}"; do
  case $target in
    line_builders | line_builders_fast | whole_run) ;;
    *) echo "fuzz.sh: no target $target (line_builders, line_builders_fast, whole_run)" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DNL2VELDRAN_FUZZ=ON -DNL2VELDRAN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target "${targets[@]/%/_fuzz}"

# The line builders see one list; the whole run gets room for two lists that
# each span more than one 8192-byte block.
declare -A max_len=([line_builders]=4096 [line_builders_fast]=4096 [whole_run]=20000)
# Both builds of the line builders grow one corpus and start from one set of seeds.
declare -A corpus_of=([line_builders]=line_builders [line_builders_fast]=line_builders [whole_run]=whole_run)

status=0
summary=""
for target in "${targets[@]}"; do
  # New inputs collect in the build directory; the checked-in seeds stay as they are.
  corpus=$build/fuzz-corpus/${corpus_of[$target]}
  artifacts=$build/fuzz-artifacts/$target
  log=$build/fuzz-$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "fuzzing $target for $seconds s (log: $log)"
  result=passed
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 -max_len="${max_len[$target]}" \
      -dict=fuzz/nodelist.dict -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/${corpus_of[$target]}" >"$log" 2>&1; then
    result=FAILED
  fi
  # A report that did not stop the run is a failure all the same.
  if grep -qE 'runtime error:|ERROR: AddressSanitizer|ERROR: libFuzzer|invariant broken|whole run:' "$log"; then
    result=FAILED
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  line="$target: $result, ${executions:-?} executions in $seconds s (${rate:-?}/s)"
  summary+="$line"$'\n'
  if [ "$result" = FAILED ]; then
    status=1
    tail -n 60 "$log"
    ls -l "$artifacts"
  fi
done

printf '%s' "$summary"
exit $status
