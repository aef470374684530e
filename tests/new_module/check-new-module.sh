#!/bin/sh
# scripts/new-module on a copy of the sources: the modules it starts build as
# single targets right away (the copy was configured before they existed),
# their examples pass, `plughost check` and `plughost doc` accept them, and it
# refuses a name it cannot use without writing anything.
#
# check-new-module.sh SOURCE_DIR WORK_DIR PLUGHOST
set -eu
source_dir=$1
work=$2
plughost=$3

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/modules" "$work/examples" "$work/tests/conformance"
for item in CMakeLists.txt CMakePresets.json .clang-format cmake framework convert families scripts; do
    cp -R "$source_dir/$item" "$work/"
done
cp "$source_dir/tests/conformance/relays_test.cpp" "$work/tests/conformance/"
cd "$work"

launcher=
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake --preset linux-x64 -DDSP2GUI_BUILD_TESTS=OFF -DDSP2GUI_BUILD_HOST=OFF $launcher >configure.log 2>&1 ||
    { cat configure.log; fail "the copy does not configure"; }

# One module that converts (its output word names no type) and one that
# passes its value unchanged.
scripts/new-module Int2GuiHex relay --output Text
scripts/new-module Float2GuiFloat relay >/dev/null

for file in modules/int2guihex/int2guihex.cpp modules/int2guihex/reference.md examples/int2guihex.scenario \
    modules/float2guifloat/float2guifloat.cpp modules/float2guifloat/reference.md examples/float2guifloat.scenario; do
    [ -s "$file" ] || fail "$file was not written"
done
grep -q '^    {.deliverable = "int2guihex", .zeroText = ""},$' tests/conformance/relays_test.cpp ||
    fail "no row for int2guihex in kRelays"
grep -q '^    {.deliverable = "float2guifloat"},$' tests/conformance/relays_test.cpp ||
    fail "no row for float2guifloat in kRelays"

cmake --build --preset linux-x64 --target int2guihex float2guifloat -j2 >build.log 2>&1 ||
    { cat build.log; fail "the new modules do not build as targets of the tree configured before them"; }

for module in int2guihex float2guifloat; do
    "$plughost" run "build/linux-x64/modules/$module.sem" "examples/$module.scenario" ||
        fail "the example of $module does not pass"
    "$plughost" check --time 1 "build/linux-x64/modules/$module.sem" >check.log 2>&1 ||
        { cat check.log; fail "plughost check finds faults in $module"; }
done
"$plughost" doc --notes modules --examples examples build/linux-x64/modules/int2guihex.sem \
    build/linux-x64/modules/float2guifloat.sem >reference.md 2>doc.log ||
    { cat doc.log; fail "plughost doc does not accept the notes and examples"; }
grep -q '^## VEK Int2GuiHex$' reference.md || fail "the reference lacks VEK Int2GuiHex"

# Refusals leave the tree as it was.
snapshot() { find modules examples tests -type f -exec cksum {} + | sort; }
before=$(snapshot)
for arguments in "Int2GuiHex relay --output Text" "Int2GuiHex relay" "Hex2GuiText relay" "Int2GuiText volts" \
    "int2guitext relay" "Int2Text relay"; do
    # shellcheck disable=SC2086
    if scripts/new-module $arguments 2>/dev/null; then fail "new-module $arguments was accepted"; fi
done
[ "$(snapshot)" = "$before" ] || fail "a refused new-module changed files"

cd /
rm -rf "$work"
echo "new-module: two modules started, built, played, checked and documented"
