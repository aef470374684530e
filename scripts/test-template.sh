#!/bin/sh
# The template as a module author uses it: the SDK installed into a new
# prefix, the template copied out of the repository, built against the SDK
# for 64-bit Linux and for 32-bit Windows, and its tests run (the Windows
# module through the installed plughost and its i386 plughost).
# Needs the linux-x64-release, win32 and linux-x86 builds.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/dsp2gui-template.XXXXXX")
trap 'rm -rf "$work"' EXIT
scripts/install-sdk.sh "$work/sdk"
cp -r "$work/sdk/share/dsp2gui/template" "$work/my-modules"
cd "$work/my-modules"
export DSP2GUI_SDK="$work/sdk"
for preset in linux win32; do
    echo "== template, $preset"
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset
    ctest --preset $preset
done
