#!/bin/sh
# make bench: the hot paths timed beside their peers (medians of repetitions
# in random order, pinned to one core), their instruction counts under
# callgrind, the heap one instance holds and the sizes of the shipped files.
# Extra arguments go to the timing program (e.g. --benchmark_filter=relay).
# BENCH_REPETITIONS and BENCH_MIN_TIME (seconds per repetition) tune the run.
set -eu
cd "$(dirname "$0")/.."
release=build/linux-x64-release
core=$(($(nproc) - 1))

echo "==== timings (pinned to core $core)"
taskset -c "$core" "$release/bench/dsp2gui_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time="${BENCH_MIN_TIME:-0.02}" "$@"

echo
echo "==== instruction counts"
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
