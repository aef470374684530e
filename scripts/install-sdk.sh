#!/bin/sh
# Installs the SDK for module authors into PREFIX from the builds made
# before (make install builds them): plughost, headers, the CMake package,
# the toolchain file and the template from linux-x64-release; the static
# libraries and modules of linux-x64-release and win32; the i386 plughost
# that runs the 32-bit Windows files from linux-x86.
# Usage: scripts/install-sdk.sh PREFIX
set -eu
cd "$(dirname "$0")/.."
prefix=$1
install_component() {
    cmake --install "build/$1" --prefix "$prefix" --component "$2" >/dev/null
}
for component in plughost sdk libraries modules; do
    install_component linux-x64-release $component
done
for component in libraries modules; do
    install_component win32 $component
done
install_component linux-x86 plughost-i386
