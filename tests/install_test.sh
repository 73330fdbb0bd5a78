#!/bin/sh
# Installs the build tree to a temporary prefix and builds the library's
# callers against the installed files only: a C program through pkg-config,
# a Fortran program with a plain link line, and a CMake project through
# find_package(ordperm).
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/hueprep lib/libordperm.a include/ordperm.h lib/pkgconfig/ordperm.pc \
         lib/cmake/ordperm/ordpermConfig.cmake share/man/man1/hueprep.1; do
  test -f "$prefix/$f" || { echo "missing after install: $f"; exit 1; }
done
printf '\n0.1\n' | "$prefix/bin/hueprep" | grep -q 'Error reading file' || { echo "installed hueprep does not run"; exit 1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$source/tests/callers/caller.c" $(pkg-config --cflags --libs ordperm) -o "$work/c_caller"
"$work/c_caller"

gfortran "$source/tests/callers/caller.f90" -L"$prefix/lib" -lordperm -o "$work/fortran_caller"
"$work/fortran_caller"

cmake -S "$source/tests/callers/consumer" -B "$work/consumer" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >"$work/consumer.log" || { cat "$work/consumer.log"; exit 1; }
"$work/consumer/consumer"
echo "install test: ok"
