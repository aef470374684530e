#!/bin/sh
# Writes the module reference docs/modules.md anew from the modules built by
# linux-x64-release (make docs builds them first).
set -eu
cd "$(dirname "$0")/.."
plughost=build/linux-x64-release/host/plughost
$plughost doc -o docs/modules.md build/linux-x64-release/modules/*.sem
echo "docs/modules.md written from $(ls build/linux-x64-release/modules/*.sem | wc -l) modules"
