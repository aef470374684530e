#!/bin/sh
# Instruction counts of the hot paths under callgrind, held to a baseline.
#
#   instruction-budget.sh check  PROGRAM BASELINE   fail when a budgeted path
#                                                   costs more than 10 % above
#                                                   its baseline, or loses to a
#                                                   peer it must beat
#   instruction-budget.sh report PROGRAM BASELINE [PART...]
#                                                   print every path (whose id
#                                                   contains a PART) with its
#                                                   peers, fail on nothing
#   instruction-budget.sh update PROGRAM BASELINE [PART...]
#                                                   without PARTs: add a budget
#                                                   for every path BASELINE has
#                                                   none for (a new module's),
#                                                   keep every other budget and
#                                                   drop those of paths no
#                                                   longer measured; with
#                                                   PARTs: measure only the
#                                                   paths whose id contains a
#                                                   PART and rewrite just
#                                                   their budgets
#
# With DSP2GUI_BENCH_ONLY=<part> only the paths whose id contains it count,
# as if the program had no others: the budgets of the shipped win32 files'
# relay paths (PROGRAM the i386 build's, DSP2GUI_BENCH_MODULE_DIR their
# folder) are kept, added and dropped like any baseline's.
#
# PROGRAM is bench's instruction_counts. Counts are instructions per unit of
# work (call, event, block, instance), averaged over a few passes. With
# DSP2GUI_COUNTER=qemu-i386 PROGRAM is the i386 build's, run under qemu-i386
# with the counting plugin of bench/qemu_counter.c (built here for the build
# machine) instead of callgrind.
set -eu
mode=$1
program=$2
baseline=$3
shift 3
[ "$mode" != check ] || [ $# -eq 0 ] || { echo "usage: $0 check PROGRAM BASELINE" >&2; exit 2; }
parts=$#
only=${DSP2GUI_BENCH_ONLY:-}
[ -z "$only" ] || [ $# -gt 0 ] || set -- "$only"
valgrind=${DSP2GUI_VALGRIND:-valgrind}
tolerance=1.10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${DSP2GUI_COUNTER:-callgrind}" = qemu-i386 ]; then
    here=$(cd "$(dirname "$0")/.." && pwd)
    ${CC:-cc} -shared -fPIC -O2 -o "$work/counter.so" "$here/bench/qemu_counter.c"
    # The program's own code: its executable load segment (fixed position).
    range=$(readelf -lW "$program" | awk '$1 == "LOAD" && / R E / { print $3, $6; exit }')
    set -- $range "$@"
    low=$(($1)); high=$(($1 + $2)); shift 2
    if ! qemu-i386 -L / -plugin "$work/counter.so,own=$low-$high,out=$work/windows" "$program" "$@" \
            >"$work/paths" 2>"$work/qemu.log"; then
        cat "$work/qemu.log" >&2
        echo "instruction-budget: $program failed under qemu-i386" >&2
        exit 1
    fi
    # The i-th "dump <id> <units>" line names the i-th window the plugin wrote.
    awk 'FILENAME == ARGV[1] { if ($1 == "dump") { name[++dumps] = $2; units[dumps] = $3 } next }
         {
             ++i; id = name[i]
             if (id ~ /\/module-share$/) figure = $2; else if (id ~ /\/(empty-routine|plain-sum)$/) figure = $3; else figure = $1
             printf "%s %.1f\n", id, figure / units[i]
             if (id ~ /\/bare-chain$/) printf "%s/callee %.1f\n", id, $3 / units[i]
         }' "$work/paths" "$work/windows" >"$work/counts"
else
    # Names uncompressed, so that each dump's objects can be told apart by path.
    if ! "$valgrind" --tool=callgrind --collect-atstart=no --combine-dumps=yes --compress-strings=no \
            --callgrind-out-file="$work/callgrind.out" "$program" "$@" >"$work/paths" 2>"$work/valgrind.log"; then
        cat "$work/valgrind.log" >&2
        echo "instruction-budget: $program failed under callgrind" >&2
        exit 1
    fi

    # "<id> <instructions per unit>" for every dump (named "<id> <units>"). A
    # whole path counts every instruction; a module share ("/module-share")
    # counts only the instructions that ran outside the program itself, in the
    # module's file and the libraries it calls: the host's side of each crossing
    # falls inside the collection window but is not the module's. A bare chain
    # also gives its callee side ("<id>/callee": the called function's own
    # instructions). The floors of sampling (an empty routine, a plain sum),
    # which stand beside a module's share, count only the routine's own
    # instructions, as the share counts only the module's.
    awk -v program="/$(basename "$program")" '
        function ownCode(object) { return substr(object, length(object) - length(program) + 1) != program }
        /^desc: Trigger: Client Request: / {
            id = $5; units = $6; share = (id ~ /\/module-share$/); routineOnly = (id ~ /\/(empty-routine|plain-sum)$/)
            outside = 0; callee = 0
            next
        }
        /^ob=/ { inModule = ownCode(substr($0, 4)); next }
        /^fn=/ { inCallee = index($0, "bareLink(") > 0 || index($0, "emptyRoutine(") > 0 || index($0, "plainSum(") > 0; next }
        /^calls=/ { inclusiveNext = 1; next }
        /^[0-9+*-]/ {
            if (inclusiveNext) { inclusiveNext = 0; next }  # a call line: the callee counts in its own block
            if (inModule) outside += $NF
            if (inCallee) callee += $NF
            next
        }
        /^totals: / {
            if (id != "") printf "%s %.1f\n", id, (share ? outside : routineOnly ? callee : $2) / units
            if (id ~ /\/bare-chain$/) printf "%s/callee %.1f\n", id, callee / units
            id = ""
        }' "$work/callgrind.out" >"$work/counts"
    [ -s "$work/counts" ] || { echo "instruction-budget: no counts from callgrind" >&2; exit 1; }
fi
# The module's half of each bare chain: the callee side of its calls into
# module code and the calling side of the module's calls to the host, each
# side's cost per call taken from the chain itself.
awk 'FILENAME == ARGV[1] { if ($1 == "split") { entries[$2] = $3; callbacks[$2] = $4 } next }
     { count[$1] = $2 }
     END {
         for (id in entries) {
             calls = entries[id] + callbacks[id]
             if (calls <= 0 || !((id "/callee") in count)) continue
             callee = count[id "/callee"] / calls; caller = (count[id] - count[id "/callee"]) / calls
             printf "%s/module-half %.1f\n", id, entries[id] * callee + callbacks[id] * caller
         }
     }' "$work/paths" "$work/counts" >>"$work/counts"

if [ -n "$only" ]; then
    awk -v only="$only" 'index($1, only)' "$work/counts" >"$work/only"
    mv "$work/only" "$work/counts"
fi

# make bench keeps the counts for its goals.
[ -n "${DSP2GUI_BENCH_COUNTS:-}" ] && cp "$work/counts" "$DSP2GUI_BENCH_COUNTS"

case "$mode" in
update)
    # Budgets in the baseline's order, new ones after them.
    {
        grep -v '^budget ' "$baseline" 2>/dev/null || true
        awk -v partial=$parts '
            FILENAME == ARGV[1] { if ($1 == "path" && $3 == "ours" && $4 == 1) order[++paths] = $2; next }
            FILENAME == ARGV[2] { count[$1] = $2; next }
            /^budget / { old[$2] = $3; oldOrder[++olds] = $2; next }
            END {
                for (i = 1; i <= paths; i++) if (order[i] in count) measured[order[i]] = 1
                # Every budget in its place: rewritten when asked for, dropped
                # when a full run no longer measures its path, else kept.
                for (i = 1; i <= olds; i++) {
                    id = oldOrder[i]
                    if (partial && (id in measured)) { printf "budget %s %s\n", id, count[id]; changed++ }
                    else if (partial || (id in measured)) { printf "budget %s %s\n", id, old[id]; kept++ }
                    else dropped++
                }
                # New paths (a new module, a new measurement) at the end.
                for (i = 1; i <= paths; i++) {
                    id = order[i]
                    if ((id in measured) && !(id in old)) { printf "budget %s %s\n", id, count[id]; changed++ }
                }
                printf "instruction-budget: %d budgets written, %d kept, %d dropped (paths no longer measured)\n", changed, kept, dropped > "/dev/stderr"
            }' "$work/paths" "$work/counts" "$baseline"
    } >"$work/baseline"
    cp "$work/baseline" "$baseline"
    exit 0
    ;;
check | report) ;;
*)
    echo "usage: $0 check|report|update PROGRAM BASELINE [PART...]" >&2
    exit 2
    ;;
esac

awk -v mode="$mode" -v tolerance="$tolerance" '
    FILENAME == ARGV[1] {           # the program: path <id> <ours|peer> <budgeted> <unit> <group> | <label>
        if ($1 != "path") next
        id = $2; kind[id] = $3; budgeted[id] = $4; unit[id] = $5
        line = $0; sub(/^path [^ ]+ [^ ]+ [^ ]+ [^ ]+ /, "", line)
        split(line, parts, " [|] "); group[id] = parts[1]; label[id] = parts[2]
        order[++paths] = id
        next
    }
    FILENAME == ARGV[2] { count[$1] = $2; next }
    /^budget / { budget[$2] = $3; next }
    /^beats / { beats[++rules] = $2 " " $3; next }
    END {
        failed = 0
        if (mode == "report") {
            printf "\nInstructions per unit of work; ratio = ours / peer\n\n"
            printf "%-58s %-37s %10s %10s %7s\n", "path", "peer", "ours", "peer", "ratio"
            for (i = 1; i <= paths; i++) {
                id = order[i]
                if (kind[id] != "ours") continue
                shown = 0
                for (j = 1; j <= paths; j++) {
                    p = order[j]
                    if (kind[p] != "peer" || group[p] != group[id]) continue
                    printf "%-58s %-37s %10.1f %10.1f %7.3f\n", group[id] " (" unit[id] ")", label[p], count[id], count[p], (count[p] > 0 ? count[id] / count[p] : 0)
                    shown = 1
                }
                if (!shown) printf "%-58s %-37s %10.1f %10s %7s\n", group[id] " (" unit[id] ")", "-", count[id], "-", "-"
            }
            exit 0
        }
        checked = 0
        for (i = 1; i <= paths; i++) {
            id = order[i]
            if (kind[id] != "ours" || budgeted[id] != 1) continue
            if (!(id in budget)) { printf "no budget yet for %s (%.1f per %s): run make bench-baseline\n", id, count[id], unit[id]; continue }
            checked++
            if (count[id] > budget[id] * tolerance) {
                printf "OVER BUDGET %s: %.1f instructions per %s, baseline %.1f (+%.1f %%)\n", id, count[id], unit[id], budget[id], (count[id] / budget[id] - 1) * 100
                failed = 1
            }
        }
        for (id in budget) if (!(id in count)) printf "baseline names %s, which this build does not measure\n", id
        for (r = 1; r <= rules; r++) {
            split(beats[r], pair, " ")
            if (!(pair[1] in count) || !(pair[2] in count)) { printf "cannot compare %s with %s: not measured\n", pair[1], pair[2]; failed = 1; continue }
            if (count[pair[1]] >= count[pair[2]]) {
                printf "%s (%.1f) no longer beats %s (%.1f)\n", pair[1], count[pair[1]], pair[2], count[pair[2]]
                failed = 1
            }
        }
        printf "instruction budget: %d paths checked against their baselines (+10 %% allowed), %d peer comparisons: %s\n", checked, rules, failed ? "FAILED" : "ok"
        exit failed
    }' "$work/paths" "$work/counts" "$baseline"
