#!/bin/sh
# The SDK as one archive for the release page, beside the release archive:
# dist/dsp2gui-<version>-sdk-linux-x64.tar.gz, the tree `make install`
# puts in PREFIX, under one folder. Needs the builds make sdk makes.
set -eu
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(dsp2gui VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=dsp2gui-$version-sdk-linux-x64
rm -rf "build/sdk/$name"
mkdir -p build/sdk dist
scripts/install-sdk.sh "build/sdk/$name"
tar -C build/sdk --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -czf "dist/$name.tar.gz" "$name"
echo "sdk: dist/$name.tar.gz $(stat -c %s "dist/$name.tar.gz") bytes"
