#!/bin/sh
# Runs every fuzz target and the request-sequence fuzzer (once per module)
# for SECONDS each, two at a time, then merges the inputs that reached new
# coverage into tests/fuzz/corpus/. Ends with a table, one row per fuzz target
# and per module (executions, host actions and calls, coverage, findings);
# fails when any run found a fault (its reproducer is in build/fuzz/fuzz-long/).
#   scripts/fuzz.sh [SECONDS]      (default 600; FUZZ_JOBS runs at once, default 2)
# FUZZ_ONLY="pe_image scenario" runs only the runs whose corpus or module is named.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${FUZZ_JOBS:-2}
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null || exit 1
work=build/fuzz/fuzz-long
rm -rf "$work/results"
mkdir -p "$work/results"
list=$work/runs.txt
awk -v only="${FUZZ_ONLY:-}" '
    BEGIN { n = split(only, names, " "); for (i = 1; i <= n; i++) wanted[names[i]] = 1 }
    n == 0 || ($3 in wanted) || ($1 == "sequence" && $4 in wanted)' build/fuzz/fuzz-targets.txt >"$list"
if [ -n "${FUZZ_ONLY:-}" ]; then
    cmake --build --preset fuzz -j 2 --target $(awk '{print $2}' "$list" | sort -u) || exit 1
else
    cmake --build --preset fuzz -j 2 || exit 1
fi
# Reproducers newer than this stamp are this run's findings.
touch "$work/started"

export seconds work

failed=0
# xargs runs the lines `jobs` at a time; each line is "kind program corpus [module]"
# for the sequence fuzzer, "kind program corpus [seeds]" for a target, whose
# seed folder is read but not merged into the corpus.
xargs -P "$jobs" -L 1 sh -c '
    kind=$0 program=$1 corpus=$2 module= seeds=
    if [ "$kind" = sequence ]; then module=${3:-}; else seeds=${3:-}; fi
    name=$corpus${module:+.$module}
    mkdir -p "$work/$corpus"
    echo "fuzz: $name for $seconds s"
    DSP2GUI_FUZZ_MODULE=$module build/fuzz/tests/fuzz/$program -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$work/$name-" \
        "$work/$corpus" "tests/fuzz/corpus/$corpus" $seeds >"$work/$name.log" 2>&1
    status=$?
    runs=$(grep -E "^stat::number_of_executed_units" "$work/$name.log" | tail -1 | awk "{print \$2}")
    requests=$(grep -E "^host_sequence: " "$work/$name.log" | tail -1 | awk "{print \$2}")
    actions=$(grep -E "^host_sequence: " "$work/$name.log" | tail -1 | sed -nE "s/.* ([0-9]+) host actions.*/\1/p")
    coverage=$(grep -E " cov: [0-9]+" "$work/$name.log" | tail -1 | sed -E "s/.* cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/")
    findings=$(find "$work" -maxdepth 1 -name "$name-*" -newer "$work/started" | wc -l)
    [ $status -eq 0 ] || [ "$findings" -gt 0 ] || findings="status $status"
    printf "%s|%s|%s|%s|%s|%s\n" "$name" "${runs:-?}" "${actions:--}" "${requests:--}" "${coverage:-?}" "$findings" \
        >"$work/results/$name"
    if [ $status -eq 0 ]; then
        echo "fuzz: $name clean after ${runs:-?} inputs${requests:+, $requests requests}"
    else
        echo "fuzz: $name FAILED (status $status), see $work/$name.log"
        exit 1
    fi
' <"$list" || failed=1

# Keep what found new coverage, and only that, in the repository's corpus.
for corpus in $(awk '{print $3}' "$list" | sort -u); do
    program=$(awk -v c="$corpus" '$3 == c {print $2; exit}' "$list")
    before=$(ls "tests/fuzz/corpus/$corpus" | wc -l)
    DSP2GUI_FUZZ_MODULE= build/fuzz/tests/fuzz/$program -merge=1 "tests/fuzz/corpus/$corpus" "$work/$corpus" \
        >"$work/merge-$corpus.log" 2>&1 || failed=1
    echo "fuzz: corpus $corpus: $before -> $(ls "tests/fuzz/corpus/$corpus" | wc -l) inputs"
done

# One row per run: coverage is libFuzzer's count of covered edges and
# features; findings counts the reproducers the run wrote.
echo
printf "%-32s %14s %14s %16s %16s %9s\n" "fuzz run ($seconds s each)" executions "host actions" "host calls" \
    "cov edges/feat" findings
cat "$work/results/"* | sort | while IFS='|' read -r name runs actions requests coverage findings; do
    printf "%-32s %14s %14s %16s %16s %9s\n" "$name" "$runs" "$actions" "$requests" \
        "$(echo "$coverage" | tr ' ' /)" "$findings"
done
echo
if [ $failed -eq 0 ]; then echo "make fuzz: nothing found"; else echo "make fuzz: FAULTS FOUND"; fi
exit $failed
