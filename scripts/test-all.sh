#!/bin/sh
# Runs every test of every target and ends with a one-line summary.
set -u
cd "$(dirname "$0")/.."
summary=""
failed=0
# fuzz: the fuzz targets and the request-sequence fuzzer, a few seconds each;
# reliability: allocation-failure injection and valgrind memcheck;
# linux-x64-release runs only the instruction budget gate and the
# RealtimeSanitizer tests (labels performance and realtime);
# linux-x64-tsan: every module under the host's threads with ThreadSanitizer.
for preset in linux-x64 linux-x64-tsan linux-x86 win32 win64 fuzz reliability linux-x64-release; do
    echo "==== $preset"
    log=build/$preset/ctest.log
    [ "$preset" = reliability ] && log=build/linux-x64-release/ctest-reliability.log
    jobs=2
    # Transcripts of this run only: the agreement check below compares them.
    rm -f build/$preset/transcripts/*.txt build/$preset/transcripts-win32/*.txt build/$preset/records/*.txt build/$preset/records-win32/*.txt
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
    bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
    if [ -z "$line" ]; then
        summary="$summary $preset: no result;"
        failed=1
    else
        summary="$summary $preset: $((total - bad))/$total passed;"
        [ "$bad" -eq 0 ] || failed=1
    fi
done
echo "==== the template project against the installed SDK"
if scripts/test-template.sh; then
    summary="$summary template: built and passed for linux-x64 and win32;"
else
    summary="$summary template: FAILED;"
    failed=1
fi
echo "==== agreement of the targets"
if scripts/compare-transcripts.sh; then
    summary="$summary transcripts agree;"
else
    summary="$summary transcripts DIFFER;"
    failed=1
fi
if scripts/compare-records.sh; then
    summary="$summary random-run records agree;"
else
    summary="$summary random-run records DIFFER;"
    failed=1
fi
if [ $failed -eq 0 ]; then
    echo "make test: all passed --$summary"
else
    echo "make test: FAILED --$summary"
fi
exit $failed
