#!/bin/sh
# Writes the module reference anew from the modules built by
# linux-x64-release (make docs builds them first): the sampling plots
# docs/<module>-sampling.svg and docs/modules.md, which joins each built
# module's pin table and about text with its notes (modules/<name>/reference.md)
# and its examples as plughost plays them.
set -eu
cd "$(dirname "$0")/.."
build=build/linux-x64-release
scripts/plots.sh "$build" docs
"$build/host/plughost" doc --notes modules --examples examples -o docs/modules.md "$build"/modules/*.sem
echo "docs/modules.md written from $(ls "$build"/modules/*.sem | wc -l) modules"
