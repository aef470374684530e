#!/bin/sh
# make bench: the hot paths timed beside their peers (medians of repetitions
# in random order, pinned to one core), their instruction counts under
# callgrind, the heap one instance holds, the sizes of the shipped files, and
# the goals of bench/goals.txt with this run's figures, each met or not.
# Extra arguments go to the timing program (e.g. --benchmark_filter=relay).
# BENCH_REPETITIONS and BENCH_MIN_TIME (seconds per repetition) tune the run.
set -eu
cd "$(dirname "$0")/.."
release=build/linux-x64-release
core=$(($(nproc) - 1))
figures=$(mktemp -d)
trap 'rm -rf "$figures"' EXIT

echo "==== timings (pinned to core $core)"
DSP2GUI_BENCH_MEDIANS="$figures/medians" taskset -c "$core" "$release/bench/dsp2gui_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time="${BENCH_MIN_TIME:-0.02}" "$@"

echo
echo "==== instruction counts"
DSP2GUI_BENCH_COUNTS="$figures/counts" \
    sh scripts/instruction-budget.sh report "$release/bench/instruction_counts" bench/instruction_baseline.txt

echo
echo "==== shipped files (win32)"
total=0
largest=0
for file in build/win32/modules/*.sem; do
    size=$(stat -c %s "$file")
    printf '%-20s %7d bytes\n' "$(basename "$file")" "$size"
    total=$((total + size))
    [ "$size" -gt "$largest" ] && largest=$size
done
echo "largest $largest bytes; all together $total bytes"

echo
echo "==== goals (bench/goals.txt)"
touch "$figures/medians" "$figures/counts"
awk -v largest="$largest" '
    FILENAME == ARGV[1] { time[$1] = $2; next }
    FILENAME == ARGV[2] { count[$1] = $2; next }
    /^#/ || NF == 0 { next }
    $1 == "size" {
        printf "%-13s %-40s %-34s %9d %9s %7s %9s  %s\n", "size", "largest shipped win32 file", "-", largest, "-", "-",
               "<= " $2, (largest > 0 && largest <= $2) ? "met" : "NOT MET"
        next
    }
    {
        if ($1 == "time") { ours = time[$2]; peer = time[$3] } else { ours = count[$2]; peer = count[$3] }
        if (ours == "" || peer == "" || peer <= 0) {
            printf "%-13s %-40s %-34s %9s %9s %7s %9s  %s\n", $1, $2, $3, "-", "-", "-", "<= " $4, "not measured"
            next
        }
        ratio = ours / peer
        printf "%-13s %-40s %-34s %9.1f %9.1f %7.3f %9s  %s\n", $1, $2, $3, ours, peer, ratio, "<= " $4,
               (ratio <= $4) ? "met" : "NOT MET"
    }' "$figures/medians" "$figures/counts" bench/goals.txt
