#!/bin/sh
# Plots of the voltage modules' four sampling methods, one input signal each:
# <out>/<module>-sampling.svg from `plughost run --series` and gnuplot.
#   scripts/plots.sh [BUILD_DIR [OUT_DIR]]   (defaults build/linux-x64-release, docs)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/linux-x64-release}
out=${2:-docs}
work=$build/plots
mkdir -p "$work" "$out"
for module in volts2guitext volts2guiint volts2guilist volts2guifloat; do
    # Volts2GuiList's sampling parameters belong to its DSP part alone.
    rate="edit \"Sample Rate (Hz)\" 20"
    method=edit
    list=""
    if [ $module = volts2guilist ]; then
        rate="set \"Sampling Rate (Hz)\" 20"
        method=set
        list='list List "-4=-4,-3,-2,-1,0,1,2,3,4"'
    fi
    for m in 0 1 2 3; do
        printf '%s\nopen\n%s\n%s "Sampling Method" %s\nvolts Volts sine 0.4 3\nrun 22050\n' \
            "$list" "$rate" "$method" "$m" >"$work/$module-$m.scenario"
        "$build/host/plughost" run --series "$work/$module-$m.csv" "$build/modules/$module.sem" \
            "$work/$module-$m.scenario" >/dev/null
        # The input every 49th sample; the relayed value where it changes.
        awk -F, -v input="$work/$module-$m-input.dat" -v relayed="$work/$module-$m-relayed.dat" '
            NR == 1 { next }
            $1 % 49 == 0 { printf "%.3f %s\n", $1 / 44.1, $2 * 10 > input }
            $3 != "" && ($3 "") != last { printf "%.3f %s\n", $1 / 44.1, $3 > relayed; last = $3 "" }
            { end = $1 }
            END { printf "%.3f %s\n", end / 44.1, last > relayed }' "$work/$module-$m.csv"
    done
    gnuplot -e "module='$module'; work='$work'" scripts/sampling.gp >"$out/$module-sampling.svg"
done
echo "plots: $(ls "$out"/*-sampling.svg | wc -l) written to $out/"
