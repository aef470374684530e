#!/bin/sh
# make bench: the hot paths timed beside their peers (medians of repetitions
# in random order, pinned to one core), their instruction counts under
# callgrind, the heap one instance holds and the heap calls of its relay
# events (ELF modules and the shipped win32 files), the sizes of the shipped files, the relay paths like for like, and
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
DSP2GUI_BENCH_MEDIANS="$figures/medians" DSP2GUI_BENCH_MEMORY="$figures/memory" taskset -c "$core" "$release/bench/dsp2gui_bench" --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time="${BENCH_MIN_TIME:-0.02}" "$@"

echo
echo "==== instruction counts, x86-64 (callgrind)"
DSP2GUI_BENCH_COUNTS="$figures/counts" \
    sh scripts/instruction-budget.sh report "$release/bench/instruction_counts" bench/instruction_baseline.txt

# i686, the code users run: the i386 build's counting program under qemu-i386
# (its hot paths fixed-position code, its modules the i686 ELF files), and
# the same program driving the shipped PE32 files through plughost's loader.
i386=build/linux-x86/bench/instruction_counts
echo
echo "==== instruction counts, i686 (qemu-i386)"
DSP2GUI_COUNTER=qemu-i386 DSP2GUI_BENCH_COUNTS="$figures/counts-i686" \
    sh scripts/instruction-budget.sh report "$i386" bench/instruction_baseline_i686.txt
echo
echo "==== relay paths of the shipped win32 files, i686 (qemu-i386)"
DSP2GUI_BENCH_MODULE_DIR=build/win32/modules DSP2GUI_COUNTER=qemu-i386 DSP2GUI_BENCH_COUNTS="$figures/counts-pe32" \
    DSP2GUI_BENCH_ONLY=relay/ sh scripts/instruction-budget.sh report "$i386" bench/instruction_baseline_pe32.txt
echo
echo "==== heap of the shipped win32 files, i686 (qemu-i386)"
# The same tables as the timing program's, for the PE32 files: their msvcrt
# allocation calls reach this program's malloc through plughost's stand-ins.
DSP2GUI_BENCH_MODULE_DIR=build/win32/modules DSP2GUI_BENCH_MEMORY="$figures/memory-pe32" \
    qemu-i386 -L / build/linux-x86/bench/module_heap
# One table of counts: i686 ids carry "i686:", the shipped files' "pe32:".
sed 's/^/i686:/' "$figures/counts-i686" >>"$figures/counts"
sed 's/^/pe32:/' "$figures/counts-pe32" >>"$figures/counts"
{
    cat bench/instruction_baseline.txt
    sed -n 's/^budget /budget i686:/p' bench/instruction_baseline_i686.txt
    sed -n 's/^budget /budget pe32:/p' bench/instruction_baseline_pe32.txt
} >"$figures/budgets"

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

touch "$figures/medians" "$figures/counts" "$figures/memory"
sed 's/^/pe32:/' "$figures/memory-pe32" >>"$figures/memory"

echo
echo "==== relay paths like for like (instructions per event)"
# A module's share holds its side of every crossing: the callee side of each
# call into it and the calling side of each of its calls to the host. Its
# floor is the same sides of a bare chain of as many indirect calls (the
# module's half); the whole path (host included) stands beside the whole chain.
for target in x86-64 i686 pe32; do
    echo
    case $target in
    x86-64) prefix= ; echo "x86-64 (linux-x64-release)" ;;
    i686) prefix=i686: ; echo "i686 (linux-x86 ELF modules)" ;;
    pe32) prefix=pe32: ; echo "i686, the shipped win32 files" ;;
    esac
    awk -v prefix="$prefix" '
        FILENAME == ARGV[1] { if (index($1, prefix) == 1 && (prefix != "" || $1 !~ /:/)) count[substr($1, length(prefix) + 1)] = $2; next }
        /^budget / { budget[$2] = $3; next }
        END {
            printf "%-16s %9s %9s %7s   %9s %9s %7s   %9s\n", "module", "share", "floor", "ratio", "whole", "chain", "ratio", "budget"
            n = 0
            for (id in count) if (id ~ /^relay\/[^\/]+$/) names[++n] = substr(id, 7)
            for (i = 2; i <= n; i++) for (j = i; j > 1 && names[j - 1] > names[j]; j--) { t = names[j]; names[j] = names[j - 1]; names[j - 1] = t }
            for (i = 1; i <= n; i++) {
                m = names[i]; r = "relay/" m
                share = count[r "/module-share"]; floor = count[r "/bare-chain/module-half"]
                whole = count[r]; chain = count[r "/bare-chain"]
                key = prefix r "/module-share"
                held = (key in budget) ? budget[key] : "-"
                printf "%-16s %9.1f %9.1f %7.2f   %9.1f %9.1f %7.2f   %9s\n", m, share, floor, (floor > 0 ? share / floor : 0),
                       whole, chain, (chain > 0 ? whole / chain : 0), held
            }
        }' "$figures/counts" "$figures/budgets"
done

echo
echo "==== goals (bench/goals.txt)"
awk -v largest="$largest" '
    FILENAME == ARGV[1] { time[$1] = $2; next }
    FILENAME == ARGV[2] { count[$1] = $2; next }
    FILENAME == ARGV[3] { figure[$1] = $2; next }
    FILENAME == ARGV[4] { if ($1 == "budget") budget[$2] = $3; next }
    # The ids of `source` that start with `prefix` and end with `suffix`, in
    # order, into list[1..n]; answers n.
    function select(source, prefix, suffix, list,    id, n, i, j, t) {
        n = 0
        for (id in source)
            if (index(id, prefix) == 1 && substr(id, length(id) - length(suffix) + 1) == suffix) list[++n] = id
        for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
        return n
    }
    function row(kind, ours, peer, a, b, ratio, goal, met) {
        printf "%-13s %-40s %-34s %9s %9s %7s %9s  %s\n", kind, ours, peer, a, b, ratio, goal, met
    }
    /^#/ || NF == 0 { next }
    # Every module measured: a goal on each module of the kind (of the
    # shipped files with "pe32:").
    $1 == "memory" || $1 == "memory-list" || $1 == "relay-allocations" {
        n = select(figure, $3 $1 "/", "", ids)
        for (i = 1; i <= n; i++) {
            id = ids[i]
            printf "%-13s %-40s %-34s %9.1f %9s %7s %9s  %s\n", $1 == "relay-allocations" ? "heap calls" : "heap bytes", id,
                   "-", figure[id], "-", "-", "<= " $2, (figure[id] <= $2) ? "met" : "NOT MET"
        }
        next
    }
    # Every relay path: its share within its budget (+10 %), its floor beside it.
    $1 == "relay-budgets" {
        n = select(count, $2 "relay/", "/module-share", ids)
        for (i = 1; i <= n; i++) {
            id = ids[i]
            floor = substr(id, 1, length(id) - length("/module-share")) "/bare-chain/module-half"
            if (!(id in budget)) { row("budget", id, floor, count[id], count[floor], "-", "-", "no budget"); continue }
            printf "%-13s %-40s %-34s %9.1f %9.1f %7.2f %9s  %s\n", "budget", id, floor, count[id], count[floor],
                   (count[floor] > 0 ? count[id] / count[floor] : 0), "<= " budget[id] * 1.1,
                   (count[id] <= budget[id] * 1.1 ? "met" : "NOT MET")
        }
        next
    }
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
    }' "$figures/medians" "$figures/counts" "$figures/memory" "$figures/budgets" bench/goals.txt
