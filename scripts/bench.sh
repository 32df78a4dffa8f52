#!/bin/bash
# Builds a Release nl2veldran and the I/O floor, generates the benchmark lists
# once, and prints for each list: the median wall time of a run, the median
# time of the I/O floor (bench/io_floor.cpp: the same block transfers, flushes
# and rename as the run, with no parsing), the median of their ratios pair by
# pair with the lowest and highest pair's ratio, optionally the same against
# an older nl2veldran, the time of `wc -l` over the bytes the run reads (for
# reference), the peak resident memory, and the checksums of VELDRAN.INP and
# of the console output. Then runs the micro-benchmarks.
#
#   scripts/bench.sh BUILD_DIR
#
# Every timed program runs pinned to one core (BENCH_CPU, default 0, with
# taskset), converter and floor (and the older binary) by turns, so that the
# load of a shared machine falls on all of them alike. BENCH_RUNS (default 11)
# sets the turns per median; BENCH_OLD=PATH times that binary in the same
# turns; BENCH_STRICT=1 makes a missed target end the script with exit code 1.
# BENCH_FLOOR=safe or in-place chooses the floor's output step instead of
# matching the converter's.
set -euo pipefail

build=${1:?usage: scripts/bench.sh BUILD_DIR}
runs=${BENCH_RUNS:-11}
old=${BENCH_OLD:-}
cpu=${BENCH_CPU:-0}
repo=$(cd "$(dirname "$0")/.." && pwd)
scenarios="world stress bignet worst"
# Targets: each list at most this many times the floor, and at most this
# share of the older binary's time when one is given; every list at most
# this peak RSS, and within rss_spread_kib of the others (the loader alone
# varies by about 230 KiB between runs of one list; memory that grew with the
# input would differ by megabytes between bignet and stress).
max_ratio_of() { case $1 in world) echo 1.8 ;; stress | worst) echo 2.0 ;; *) echo 2.5 ;; esac; }
max_old_share_of() { case $1 in world | stress) echo 0.8 ;; worst) echo 0.7 ;; *) echo "" ;; esac; }
max_rss_kib=4096
rss_spread_kib=256

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNL2VELDRAN_BENCH=ON -DNL2VELDRAN_TESTS=OFF > /dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target nl2veldran genlists io_floor micro_bench > /dev/null
build=$(cd "$build" && pwd)
if [ -n "$old" ]; then
    [ -x "$old" ] || { echo "bench: BENCH_OLD=$old is not an executable" >&2; exit 2; }
    old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
fi
pin=()
if command -v taskset > /dev/null; then
    pin=(taskset -c "$cpu")
else
    echo "note: taskset is missing; the runs are not pinned to one core"
fi
converter=$build/nl2veldran
floor=$build/bench/io_floor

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

case ${BENCH_FLOOR:-} in
"" | safe | in-place) ;;
*) echo "bench: BENCH_FLOOR is safe or in-place, not $BENCH_FLOOR" >&2; exit 2 ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nl2veldran-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The ratios of the times in two files line by line: "median lowest highest".
pair_ratios() {
    paste "$1" "$2" | awk '{ printf "%.6f\n", $1 / $2 }' > ratios.tmp
    printf '%s %s %s\n' "$(median < ratios.tmp)" "$(sort -g ratios.tmp | head -1)" "$(sort -g ratios.tmp | tail -1)"
    rm -f ratios.tmp
}

seconds() { awk -v u="$1" 'BEGIN { printf "%.4f", u / 1e6 }'; }

# A fresh run finds no file of its own in the directory. The lock files stay,
# as they do between real runs.
clear_outputs() { rm -f VELDRAN.INP VELDRAN.II1 VELDRAN.II2 VELDRAN.TMP; }
clear_floor() { rm -f floor.inp floor.ii1 floor.ii2 floor.tmp; }

# Appends to FILE the wall time of one run of the command, in microseconds.
# The times are taken in the shell itself (no subshell), so only the timed
# command starts in between.
time_us() {
    local file=$1 start end
    shift
    start=${EPOCHREALTIME//[.,]/}
    "$@"
    end=${EPOCHREALTIME//[.,]/}
    echo $(( end - start )) >> "$file"
}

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

# The largest of three, so that one run's loader noise does not decide the
# comparison between lists.
peak_rss_of_three() {
    local a b c
    a=$(peak_rss_kib); b=$(peak_rss_kib); c=$(peak_rss_kib)
    if [ "$a" = n/a ] || [ "$b" = n/a ] || [ "$c" = n/a ]; then echo n/a; return; fi
    printf '%s\n' "$a" "$b" "$c" | sort -n | tail -1
}

[ -x /usr/bin/time ] || echo "note: /usr/bin/time is missing; peak RSS is polled from /proc/PID/status (VmHWM)"

missed=0
report=$scratch/report
printf '%-8s %10s %11s %11s %7s %11s %18s %10s %10s  %s\n' list "lines read" "nl2veldran" "I/O floor" ratio spread \
    "of older binary" "wc -l" "peak RSS" "" > "$report"
sums=$scratch/sums
: > "$sums"
rss_values=$scratch/rss
: > "$rss_values"
floor_mode=""
for scenario in $scenarios; do
    work=$scratch/$scenario
    mkdir "$work"
    cp "$lists/$scenario/NODELIST.123" "$lists/$scenario/points24.123" "$work/"
    read_part=$lists/$scenario.read
    cd "$work"

    # The sizes of the run's working files are what the floor writes and
    # reads back. A complete run erases them, so a first run meets a
    # directory where its VELDRAN.TMP would go: its merge fails and both
    # working files stay. A converter that creates them anew cuts any link
    # to them; one that writes VELDRAN.INP in place merges anyway, and for it
    # the files made beforehand with a second name each keep what it wrote.
    clear_outputs
    : > VELDRAN.II1
    : > VELDRAN.II2
    ln VELDRAN.II1 kept.II1
    ln VELDRAN.II2 kept.II2
    mkdir VELDRAN.TMP
    "$converter" > /dev/null || true
    rmdir VELDRAN.TMP
    if [ -e VELDRAN.II1 ] && [ -e VELDRAN.II2 ]; then
        node_bytes=$(stat -c %s VELDRAN.II1)
        point_bytes=$(stat -c %s VELDRAN.II2)
    else
        node_bytes=$(stat -c %s kept.II1)
        point_bytes=$(stat -c %s kept.II2)
    fi
    rm -f kept.II1 kept.II2
    # The reference run, which also warms the page cache.
    clear_outputs
    "$converter" > console.out
    output_bytes=$(stat -c %s VELDRAN.INP)
    # The merge copies every line of both working files: anything else means
    # the sizes were not the run's.
    if [ "$node_bytes" -eq 0 ] || [ $(( node_bytes + point_bytes )) -ne "$output_bytes" ]; then
        echo "bench: $scenario: working files of $node_bytes and $point_bytes bytes do not make VELDRAN.INP of $output_bytes bytes" >&2
        exit 1
    fi
    output_sum=$(sha256sum VELDRAN.INP | cut -d' ' -f1)
    console_sum=$(sha256sum console.out | cut -d' ' -f1)
    output_lines=$(wc -l < VELDRAN.INP)

    # The floor makes the output step the converter makes: a converter that
    # replaces VELDRAN.INP whole leaves its lock file VELDRAN.LCK behind.
    if [ -z "$floor_mode" ]; then
        floor_mode=${BENCH_FLOOR:-$([ -e VELDRAN.LCK ] && echo safe || echo in-place)}
    fi
    floor_command=("$floor" NODELIST.123 "$(stat -c %s "$read_part")" points24.123 "$node_bytes" "$point_bytes" "$output_bytes")
    [ "$floor_mode" = in-place ] && floor_command+=(--in-place)
    clear_floor
    "${floor_command[@]}"  # its first files and blocks, like the reference run's
    if [ "$(stat -c %s floor.inp)" -ne "$output_bytes" ]; then
        echo "bench: $scenario: the floor wrote $(stat -c %s floor.inp) bytes, not $output_bytes" >&2
        exit 1
    fi

    # Converter, floor and the older binary by turns, each going first in
    # its turn, so that what disturbs the machine for a while disturbs all.
    : > converter.us
    : > floor.us
    : > old.us
    run_converter() { clear_outputs; time_us converter.us "${pin[@]}" "$converter" > console.out; }
    run_floor() { clear_floor; time_us floor.us "${pin[@]}" "${floor_command[@]}"; }
    run_old() { [ -z "$old" ] || { clear_outputs; time_us old.us "${pin[@]}" "$old" > old-console.out; }; }
    for i in $(seq "$runs"); do
        case $(( i % 3 )) in
        1) run_converter; run_floor; run_old ;;
        2) run_floor; run_old; run_converter ;;
        0) run_old; run_converter; run_floor ;;
        esac
    done
    # The converter still writes what the reference run wrote, and the older
    # binary, in turn, is compared with that.
    clear_outputs; "$converter" > console.out
    if [ "$(sha256sum VELDRAN.INP | cut -d' ' -f1)" != "$output_sum" ] || [ "$(sha256sum console.out | cut -d' ' -f1)" != "$console_sum" ]; then
        echo "bench: $scenario: a timed run wrote other output than the reference run" >&2
        exit 1
    fi
    old_note=""
    if [ -n "$old" ]; then
        clear_outputs; "$old" > old-console.out
        if [ "$(sha256sum VELDRAN.INP | cut -d' ' -f1)" != "$output_sum" ] || ! cmp -s console.out old-console.out; then
            old_note=" (its output differs)"
        fi
    fi
    converter_us=$(median < converter.us)
    floor_us=$(median < floor.us)
    read -r ratio low high < <(pair_ratios converter.us floor.us)

    : > wc.us
    for _ in $(seq "$runs"); do time_us wc.us wc -l "$read_part" points24.123 > /dev/null; done
    wc_us=$(median < wc.us)
    rss=$(peak_rss_of_three)
    lines=$(cat "$read_part" points24.123 | wc -l)
    verdict=""
    max_ratio=$(max_ratio_of "$scenario")
    if awk -v r="$ratio" -v m="$max_ratio" 'BEGIN { exit !(r > m) }'; then
        verdict="time over ${max_ratio}x"
        missed=1
    fi
    old_column="-"
    if [ -n "$old" ]; then
        read -r share share_low share_high < <(pair_ratios converter.us old.us)
        old_column=$(awk -v m="$share" -v l="$share_low" -v h="$share_high" 'BEGIN { printf "%.2fx %.2f-%.2f", m, l, h }')
        max_share=$(max_old_share_of "$scenario")
        if [ -n "$max_share" ] && awk -v r="$share" -v m="$max_share" 'BEGIN { exit !(r > m) }'; then
            verdict="$verdict over ${max_share}x the older binary"
            missed=1
        fi
        old_column="$old_column$old_note"
    fi
    if [ "$rss" != n/a ]; then
        echo "$rss" >> "$rss_values"
        if [ "$rss" -gt "$max_rss_kib" ]; then
            verdict="$verdict RSS over $max_rss_kib KiB"
            missed=1
        fi
    fi
    printf '%-8s %10s %9s s %9s s %6.2fx %11s %18s %8s s %6s KiB  %s\n' "$scenario" "$lines" "$(seconds "$converter_us")" \
        "$(seconds "$floor_us")" "$ratio" "$(awk -v l="$low" -v h="$high" 'BEGIN { printf "%.2f-%.2f", l, h }')" \
        "$old_column" "$(seconds "$wc_us")" "$rss" "${verdict:-ok}" >> "$report"
    printf '%s  %s VELDRAN.INP (%s lines, %s bytes)\n' "$output_sum" "$scenario" "$output_lines" "$output_bytes" >> "$sums"
    printf '%s  %s console\n' "$console_sum" "$scenario" >> "$sums"
    cd "$scratch"
    rm -rf "$work"
done

rss_note=""
if [ -s "$rss_values" ]; then
    spread=$(sort -n "$rss_values" | awk 'NR == 1 { low = $1 } { high = $1 } END { print high - low }')
    if [ "$spread" -gt "$rss_spread_kib" ]; then
        rss_note="peak RSS differs by $spread KiB between the lists (over $rss_spread_kib KiB)"
        missed=1
    fi
fi

echo
pinned="pinned to core $cpu"
[ ${#pin[@]} -gt 0 ] || pinned="not pinned"
echo "$runs turns, $pinned: converter, floor${old:+ and $old} by turns; ratio: median of the turns' ratios, spread: the lowest and highest"
echo "wc -l over the nodelist up to the end of region 24 and the whole point list"
chosen_by="as BENCH_FLOOR chose"
if [ -z "${BENCH_FLOOR:-}" ]; then
    chosen_by="as this nl2veldran does (it leaves no VELDRAN.LCK)"
    [ "$floor_mode" = in-place ] || chosen_by="as this nl2veldran does (it leaves VELDRAN.LCK)"
fi
if [ "$floor_mode" = safe ]; then
    echo "floor: takes a lock, forces its output to disk, renames it over the output name and forces the directory, $chosen_by"
else
    echo "floor: writes its output in place, no lock, flush or rename, $chosen_by"
fi
echo "targets: world at most 1.8x the floor, stress and worst 2.0x, every list 2.5x; against the older binary world and stress at most 0.8x, worst 0.7x; peak RSS (largest of 3 runs) at most $max_rss_kib KiB and within $rss_spread_kib KiB across the lists"
cat "$report"
[ -z "$rss_note" ] || echo "$rss_note"
echo
cat "$sums"
echo
"$build/bench/micro_bench"

if [ "$missed" = 1 ] && [ "${BENCH_STRICT:-0}" = 1 ]; then
    echo "bench: a target was missed" >&2
    exit 1
fi
