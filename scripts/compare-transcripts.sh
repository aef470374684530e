#!/bin/sh
# The examples' transcripts (written by `plughost run --transcript` during
# each target's tests) must be byte-identical on linux-x64, linux-x86 and
# win64: every module output is exact, so any difference is a
# fault (a compiler flag, x87 precision, a C library difference).
set -u
cd "$(dirname "$0")/.."
reference=linux-x64
others="linux-x86 win64"
status=0
count=0
for file in build/$reference/transcripts/*.txt; do
    [ -f "$file" ] || break
    name=$(basename "$file")
    count=$((count + 1))
    for preset in $others; do
        other=build/$preset/transcripts/$name
        if [ ! -f "$other" ]; then
            echo "agreement: $preset wrote no transcript $name"
            status=1
        elif ! cmp -s "$file" "$other"; then
            echo "agreement: $name differs between $reference and $preset:"
            diff "$file" "$other" | head -20
            status=1
        fi
    done
done
for preset in $others; do
    for file in build/$preset/transcripts/*.txt; do
        [ -f "$file" ] || break
        if [ ! -f "build/$reference/transcripts/$(basename "$file")" ]; then
            echo "agreement: $reference wrote no transcript $(basename "$file")"
            status=1
        fi
    done
done
if [ "$count" -eq 0 ]; then
    echo "agreement: no transcripts in build/$reference/transcripts"
    exit 1
fi
[ $status -eq 0 ] && echo "agreement: $count example transcripts identical on $reference, linux-x86 and win64"
exit $status
