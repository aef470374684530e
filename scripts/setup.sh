#!/bin/sh
# Installs the Debian 12 packages a command needs, and nothing when they are
# all there. As root it runs apt-get; otherwise it prints the one command to run.
#   scripts/setup.sh         what `make` needs: the Windows modules and plughost
#   scripts/setup.sh docs    also gnuplot and python3, for the plots and the manual of `make docs`
#   scripts/setup.sh test    everything `make test` builds and runs, gnuplot included (the plots are
#                            checked), python3-html5lib and chromium for the archive's manual
set -eu

build="cmake make g++ g++-mingw-w64-i686 binutils-mingw-w64-i686"
docs="gnuplot-nox python3"
tests="g++-multilib g++-mingw-w64-x86-64
qemu-user wine wine64 procps googletest libgtest-dev libgtest-dev:i386 libbenchmark-dev
clang-14 libclang-rt-14-dev valgrind libclang-rt-19-dev gnuplot-nox
python3 python3-html5lib chromium"

case "${1:-}" in
    "") packages="$build" ;;
    docs) packages="$build $docs" ;;
    test) packages="$build $tests" ;;
    *) echo "usage: scripts/setup.sh [docs|test]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

# Only the test set has an i386 package.
needs_i386=""
case "$missing" in
    *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    printf 'Run: sudo sh -c "%sapt-get update && apt-get install -y%s"\n' \
        "${needs_i386:+dpkg --add-architecture i386 && }" "$missing" >&2
    exit 1
fi

echo "Installing:$missing"
[ -n "$needs_i386" ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $missing
