#!/bin/sh
# Draws the sampling plots anew from a build's plughost and modules and
# compares them with the committed docs/*-sampling.svg; `make docs` redraws them.
#   scripts/check-plots.sh BUILD_DIR
set -u
cd "$(dirname "$0")/.."
build=$1
fresh=$build/plots-check
rm -rf "$fresh"
sh scripts/plots.sh "$build" "$fresh" >/dev/null || exit 1
status=0
for plot in "$fresh"/*-sampling.svg; do
    name=$(basename "$plot")
    if ! cmp -s "$plot" "docs/$name"; then
        echo "docs/$name differs from what the modules draw now; redraw it with make docs"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the $(ls "$fresh"/*-sampling.svg | wc -l) sampling plots in docs/ are current"
exit $status
