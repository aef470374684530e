#!/bin/sh
# Writes the module reference anew from the modules built by
# linux-x64-release (make docs builds them first): the sampling plots
# docs/<module>-sampling.svg; docs/modules.md, the module authors' reference,
# which joins each built module's pin table and about text with its notes
# (modules/<name>/reference.md) and its examples as plughost plays them; and
# docs/manual.html, the synth builders' manual of the release archive, from
# the same sources, the examples told in the host's terms.
set -eu
cd "$(dirname "$0")/.."
build=build/linux-x64-release
scripts/plots.sh "$build" docs
"$build/host/plughost" doc --notes modules --examples examples -o docs/modules.md "$build"/modules/*.sem
echo "docs/modules.md written from $(ls "$build"/modules/*.sem | wc -l) modules"
version=$(sed -n 's/^project(dsp2gui VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
python3 scripts/manual.py --plughost "$build/host/plughost" --notes modules --examples examples --plots docs \
    --version "$version" -o docs/manual.html "$build"/modules/*.sem
echo "docs/manual.html written for dsp2gui $version"
