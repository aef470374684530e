#!/bin/sh
# The examples' transcripts (written by `plughost run --transcript` during
# each target's tests) must be byte-identical on linux-x64, linux-x86, win64
# and the shipped win32 files (run by the i386 plughost, written to
# build/linux-x86/transcripts-win32): every module output is exact, so any
# difference is a fault (a compiler flag, x87 precision, a C library
# difference).
set -u
cd "$(dirname "$0")/.."
reference=build/linux-x64/transcripts
others="build/linux-x86/transcripts build/win64/transcripts build/linux-x86/transcripts-win32"
# A column's name in the messages.
column() {
    case "$1" in
        */transcripts-win32) echo "win32 (shipped files)" ;;
        *) basename "$(dirname "$1")" ;;
    esac
}
status=0
count=0
for file in "$reference"/*.txt; do
    [ -f "$file" ] || break
    name=$(basename "$file")
    count=$((count + 1))
    for dir in $others; do
        other=$dir/$name
        if [ ! -f "$other" ]; then
            echo "agreement: $(column "$dir") wrote no transcript $name"
            status=1
        elif ! cmp -s "$file" "$other"; then
            echo "agreement: $name differs between linux-x64 and $(column "$dir"):"
            diff "$file" "$other" | head -20
            status=1
        fi
    done
done
for dir in $others; do
    for file in "$dir"/*.txt; do
        [ -f "$file" ] || break
        if [ ! -f "$reference/$(basename "$file")" ]; then
            echo "agreement: linux-x64 wrote no transcript $(basename "$file")"
            status=1
        fi
    done
done
if [ "$count" -eq 0 ]; then
    echo "agreement: no transcripts in $reference"
    exit 1
fi
[ $status -eq 0 ] && echo "agreement: $count example transcripts identical on linux-x64, linux-x86, win64 and the shipped win32 files"
exit $status
