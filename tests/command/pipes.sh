#!/bin/sh
# plughost reads a scenario from a pipe or a FIFO named as a file and writes a
# transcript into a FIFO, every byte of each, without stopping.
#   tests/command/pipes.sh PLUGHOST MODULE WORKDIR
set -u
plughost=$1 module=$2 work=$3
mkdir -p "$work"
failed=0
check() {  # what, expected text, actual text
    case $3 in
    *"$2"*) echo "ok: $1" ;;
    *) echo "FAILED: $1: expected \"$2\" in:"; echo "$3"; failed=1 ;;
    esac
}

# A scenario through a pipe, named as /dev/stdin: both lines run.
out=$(printf 'open\nset 2 5\nexpect 3 5\n' | timeout 60 "$plughost" run "$module" /dev/stdin 2>&1)
check "scenario through a pipe named /dev/stdin" "# 1 of 1 expectations met" "$out"

# A scenario longer than a read buffer through a pipe: every line counts.
out=$( (echo open; i=0; while [ $i -lt 3000 ]; do echo "set 2 $i"; echo "expect 3 $i"; i=$((i + 1)); done) |
      timeout 120 "$plughost" run "$module" /dev/stdin 2>&1 | tail -1)
check "a long scenario through a pipe" "# 3000 of 3000 expectations met" "$out"

# A scenario from a FIFO, and the transcript into another.
rm -f "$work/scenario.fifo" "$work/transcript.fifo"
mkfifo "$work/scenario.fifo" "$work/transcript.fifo"
printf 'open\nset 2 7\nexpect 3 7\n' >"$work/scenario.fifo" &
cat "$work/transcript.fifo" >"$work/transcript.txt" &
reader=$!
out=$(timeout 60 "$plughost" run --transcript "$work/transcript.fifo" "$module" "$work/scenario.fifo" 2>&1)
check "scenario from a FIFO" "# 1 of 1 expectations met" "$out"
wait $reader
check "transcript into a FIFO" "# 1 of 1 expectations met" "$(cat "$work/transcript.txt")"
rm -f "$work/scenario.fifo" "$work/transcript.fifo"
exit $failed
