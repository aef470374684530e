#!/bin/sh
# Installs what the build and the tests need on a Debian 12 machine, and
# nothing when it is all there. As root it runs apt-get; otherwise it prints
# the one command to run.
set -eu

packages="cmake make g++ g++-multilib g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
qemu-user wine wine64 googletest libgtest-dev libgtest-dev:i386 libbenchmark-dev zip
clang-14 libclang-rt-14-dev valgrind libclang-rt-19-dev"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

needs_i386=""
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes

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
