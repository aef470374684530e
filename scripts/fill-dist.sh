#!/bin/sh
# Copies the built module files into dist/<target>/ and packs the shipped
# 32-bit Windows set as dist/dsp2gui-win32.zip.
set -eu
cd "$(dirname "$0")/.."
# dist/linux-x64 takes the build without sanitizers, which any host loads.
for target in linux-x64 linux-x86 win32 win64; do
    preset=$target
    [ "$target" = linux-x64 ] && preset=linux-x64-release
    rm -rf "dist/$target"
    mkdir -p "dist/$target"
    cp build/$preset/modules/*.sem "dist/$target/"
done
rm -f dist/dsp2gui-win32.zip
(cd dist/win32 && zip -q -X ../dsp2gui-win32.zip *.sem)
echo "dist: $(ls dist/win32 | wc -l) modules per target; dist/dsp2gui-win32.zip $(stat -c %s dist/dsp2gui-win32.zip) bytes"
