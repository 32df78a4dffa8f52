#!/bin/bash
# Builds a Release nl2veldran, generates the benchmark lists once, and prints for
# each list: the median wall time of a run, the median time of `wc -l` over
# the bytes the run must read (the nodelist up to the REGION line that ends
# region 24, and the whole point list), their ratio, the peak resident memory
# and the checksum of VELDRAN.INP. Then runs the micro-benchmarks.
#
#   scripts/bench.sh BUILD_DIR
#
# BENCH_RUNS (default 5) sets the runs per median; BENCH_STRICT=1 makes a
# missed target end the script with exit code 1.
set -euo pipefail

build=${1:?usage: scripts/bench.sh BUILD_DIR}
runs=${BENCH_RUNS:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
scenarios="world stress bignet"
# Targets: stress at most this many times wc -l; every list at most this peak RSS.
max_ratio=3
max_rss_kib=4096

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNL2VELDRAN_BENCH=ON -DNL2VELDRAN_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target nl2veldran genlists micro_bench > /dev/null
build=$(cd "$build" && pwd)
converter=$build/nl2veldran

# The lists are generated once; a changed generator makes them anew.
lists=$build/bench-lists
generator_sum=$(sha256sum "$repo/bench/genlists.cpp" | cut -d' ' -f1)
mkdir -p "$lists"
for scenario in $scenarios; do
    stamp=$lists/$scenario.stamp
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$generator_sum" ]; then
        rm -f "$stamp"
        "$build/bench/genlists" "$lists" "$scenario"
        echo "$generator_sum" > "$stamp"
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nl2veldran-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT


# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# A fresh run finds no file of its own in the directory.
clear_outputs() { rm -f VELDRAN.INP VELDRAN.II1 VELDRAN.II2; }

# Peak resident memory of a run in KiB, from /usr/bin/time -v; without it,
# from VmHWM polled while the run goes on (a run shorter than one poll gives
# the last value seen, or nothing).
peak_rss_kib() {
    clear_outputs
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v "$converter" 2> time.out > console.out
        awk -F': *' '/Maximum resident set size/ { print $2 }' time.out
        rm -f time.out
        return
    fi
    "$converter" > console.out &
    local pid=$! peak="" value
    while value=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2> /dev/null) && [ -n "$value" ]; do
        peak=$value
        sleep 0.005
    done
    wait "$pid"
    echo "${peak:-n/a}"
}

[ -x /usr/bin/time ] || echo "note: /usr/bin/time is missing; peak RSS is polled from /proc/PID/status (VmHWM)"

missed=0
report=$scratch/report
printf '%-8s %10s %12s %12s %8s %10s  %s\n' list "lines read" "nl2veldran" "wc -l" ratio "peak RSS" "" > "$report"
sums=$scratch/sums
: > "$sums"
for scenario in $scenarios; do
    work=$scratch/$scenario
    mkdir "$work"
    cp "$lists/$scenario/NODELIST.123" "$lists/$scenario/points24.123" "$work/"
    read_part=$lists/$scenario.read
    cd "$work"
    # The times are taken in the shell itself (microseconds, no subshell), so
    # only the timed command is started in between.
    clear_outputs
    "$converter" > console.out  # warms the page cache
    for _ in $(seq "$runs"); do
        clear_outputs
        start=${EPOCHREALTIME//[.,]/}
        "$converter" > console.out
        end=${EPOCHREALTIME//[.,]/}
        echo $(( end - start ))
    done | median > converter.us
    for _ in $(seq "$runs"); do
        start=${EPOCHREALTIME//[.,]/}
        wc -l "$read_part" points24.123 > /dev/null
        end=${EPOCHREALTIME//[.,]/}
        echo $(( end - start ))
    done | median > wc.us
    rss=$(peak_rss_kib)
    lines=$(cat "$read_part" points24.123 | wc -l)
    converter_us=$(cat converter.us)
    wc_us=$(cat wc.us)
    ratio=$(awk -v a="$converter_us" -v b="$wc_us" 'BEGIN { printf "%.1f", a / b }')
    verdict=""
    if [ "$scenario" = stress ] && awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'; then
        verdict="time over ${max_ratio}x"
        missed=1
    fi
    if [ "$rss" != n/a ] && [ "$rss" -gt "$max_rss_kib" ]; then
        verdict="$verdict RSS over $max_rss_kib KiB"
        missed=1
    fi
    printf '%-8s %10s %10.3f s %10.3f s %7sx %6s KiB  %s\n' "$scenario" "$lines" \
        "$(awk -v u="$converter_us" 'BEGIN { print u / 1e6 }')" "$(awk -v u="$wc_us" 'BEGIN { print u / 1e6 }')" \
        "$ratio" "$rss" "${verdict:-ok}" >> "$report"
    printf '%s  %s VELDRAN.INP (%s lines)\n' "$(sha256sum VELDRAN.INP | cut -d' ' -f1)" "$scenario" "$(wc -l < VELDRAN.INP)" >> "$sums"
    cd "$scratch"
    rm -rf "$work"
done

echo
echo "nl2veldran: median of $runs runs; wc -l over the nodelist up to the end of region 24 and the whole point list"
echo "targets: stress at most ${max_ratio}x wc -l; peak RSS at most $max_rss_kib KiB for every list"
cat "$report"
echo
cat "$sums"
echo
"$build/bench/micro_bench"

if [ "$missed" = 1 ] && [ "${BENCH_STRICT:-0}" = 1 ]; then
    echo "bench: a target was missed" >&2
    exit 1
fi
