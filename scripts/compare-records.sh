#!/bin/sh
# Compares the records of deterministic random runs (`plughost check
# --sequences N --record FILE`) between builds of the same modules: the host
# actions, the DSP parts' change notices and the GUI parts' writes must be
# the same line for line. The first line that differs is reported with the
# scenario that leads to it: the record of that sequence up to there, which
# `plughost run --trace` replays on either build.
#
#   scripts/compare-records.sh                 build/linux-x64/records/*.txt against
#                                              linux-x86, win64 and the shipped win32
#                                              files (run by the i386 plughost)
#   scripts/compare-records.sh A B [SCENARIO]  two record files
set -u
cd "$(dirname "$0")/.."

# compare A B SCENARIO: 0 when A and B agree; otherwise reports the first
# difference and writes SCENARIO.
compare() {
    line=$(awk 'NR == FNR { a[FNR] = $0; na = FNR; next }
                !(FNR in a) || a[FNR] != $0 { print FNR; found = 1; exit }
                { nb = FNR }
                END { if (!found && na != nb) print (na < nb ? na : nb) + 1 }' "$1" "$2")
    [ -z "$line" ] && return 0
    start=$(awk -v n="$line" 'NR < n && /^# sequence / { s = NR } END { print s ? s : 1 }' "$1")
    mkdir -p "$(dirname "$3")"
    {
        echo "# First difference between $1 and $2, at line $line:"
        echo "#   $(sed -n "${line}p" "$1")"
        echo "#   $(sed -n "${line}p" "$2")"
        echo "# The sequence up to there; replay it on both builds with plughost run --trace."
        sed -n "${start},$((line - 1))p" "$1"
        echo "print"
    } >"$3"
    echo "records: $1 and $2 differ at line $line:"
    echo "  $(sed -n "${line}p" "$1")"
    echo "  $(sed -n "${line}p" "$2")"
    echo "  replayable scenario: $3"
    return 1
}

if [ $# -ge 2 ]; then
    compare "$1" "$2" "${3:-build/record-differences/$(basename "$1" .txt).scenario}"
    exit $?
fi

reference=linux-x64
# Each other build's record folder under build/, named as reported.
others="linux-x86/records win64/records linux-x86/records-win32"
status=0
count=0
for file in build/$reference/records/*.txt; do
    [ -f "$file" ] || break
    name=$(basename "$file" .txt)
    count=$((count + 1))
    for folder in $others; do
        other=build/$folder/$name.txt
        label=$(echo "$folder" | tr / -)
        if [ ! -f "$other" ]; then
            echo "records: no record $other"
            status=1
        else
            compare "$file" "$other" "build/record-differences/$name-$label.scenario" || status=1
        fi
    done
done
if [ "$count" -eq 0 ]; then
    echo "records: none in build/$reference/records"
    exit 1
fi
[ $status -eq 0 ] && echo "records: the random runs of $count modules agree line for line on $reference, linux-x86, win64 and the shipped win32 files"
exit $status
