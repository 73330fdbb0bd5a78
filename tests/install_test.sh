#!/bin/sh
# Installs the build tree to a temporary prefix and builds the library's
# callers against the installed files only: a C program through pkg-config,
# a Fortran program through the installed interface module (and checks that
# a call with the wrong kinds does not compile), and a C++ and a Fortran
# CMake project through find_package(ordperm), the Fortran one with two
# targets that link ordperm::fortran. Installs to a libdir of Debian's form too.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/hueprep "$libdir/libordperm.a" include/ordperm.h include/ordperm.f90 "$libdir/pkgconfig/ordperm.pc" \
         "$libdir/cmake/ordperm/ordpermConfig.cmake" share/man/man1/hueprep.1 share/man/man3/ordperm.3; do
  test -f "$prefix/$f" || { echo "missing after install: $f"; exit 1; }
done
printf '\n0.1\n' | "$prefix/bin/hueprep" | grep -q 'Error reading file' || { echo "installed hueprep does not run"; exit 1; }

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$source/tests/callers/caller.c" $(pkg-config --cflags --libs ordperm) -o "$work/c_caller"
"$work/c_caller"

cd "$work"
gfortran "$prefix/include/ordperm.f90" "$source/tests/callers/caller.f90" -L"$prefix/$libdir" -lordperm -o fortran_caller
./fortran_caller
for wrong in "$source/tests/callers/wrong_kind.f90" "-fdefault-integer-8 $source/tests/callers/caller.f90"; do
  # shellcheck disable=SC2086
  if gfortran "$prefix/include/ordperm.f90" $wrong -L"$prefix/$libdir" -lordperm -o wrong 2>/dev/null; then
    echo "compiled, but must not: $wrong"
    exit 1
  fi
done
echo "Fortran calls with the wrong kinds: rejected"

# A libdir of Debian's form: the pkg-config file still finds its prefix.
cmake -S "$source" -B "$work/multiarch" -G Ninja -DHUEPREP_TESTS=OFF \
      -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu >/dev/null
mkdir -p "$work/m/lib/x86_64-linux-gnu/pkgconfig"
cp "$work/multiarch/ordperm/ordperm.pc" "$work/m/lib/x86_64-linux-gnu/pkgconfig/"
PKG_CONFIG_PATH="$work/m/lib/x86_64-linux-gnu/pkgconfig" pkg-config --libs ordperm |
  grep -q -- "-L$work/m/lib/x86_64-linux-gnu/pkgconfig/../../../lib/x86_64-linux-gnu " ||
  { echo "pkg-config points elsewhere"; exit 1; }

cmake -S "$source/tests/callers/consumer" -B "$work/consumer" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >"$work/consumer.log" || { cat "$work/consumer.log"; exit 1; }
"$work/consumer/consumer"

cmake -S "$source/tests/callers/fortran_consumer" -B "$work/fortran_consumer" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/fortran_consumer" >"$work/fortran_consumer.log" ||
  { cat "$work/fortran_consumer.log"; exit 1; }
"$work/fortran_consumer/fortran_consumer"
"$work/fortran_consumer/second_fortran_consumer"
echo "install test: ok"
