#!/bin/sh
# Copies the built module files into dist/<target>/ for every target built
# so far (make builds win32 alone, make test all four) and the release
# archive of the shipped 32-bit Windows set into dist/.
set -eu
cd "$(dirname "$0")/.."
mkdir -p dist
# dist/linux-x64 takes the build without sanitizers, which any host loads.
for target in linux-x64 linux-x86 win32 win64; do
    preset=$target
    [ "$target" = linux-x64 ] && preset=linux-x64-release
    ls build/$preset/modules/*.sem >/dev/null 2>&1 || continue
    rm -rf "dist/$target"
    mkdir -p "dist/$target"
    cp build/$preset/modules/*.sem "dist/$target/"
done
archive=$(cat build/win32/release-archive.txt)
rm -f dist/dsp2gui-*-win32.zip
cp "build/win32/$archive" dist/
echo "dist: $(ls dist/win32 | wc -l) modules in dist/win32; dist/$archive $(stat -c %s "dist/$archive") bytes"
