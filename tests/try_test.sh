#!/bin/sh
# scripts/try in a copy of the source whose build tree was configured with
# the tests, as tests/run_all.sh leaves it: the example run's report, and the
# tree keeps its tests for ctest.
#   try_test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/source
mkdir "$copy"
(cd "$source" && tar -cf - --exclude='./build*' --exclude=./.git .) | (cd "$copy" && tar -xf -)
# What the build needs is installed (this suite was built): no apt-get here.
printf '#!/bin/sh\n' >"$copy/scripts/setup"
cmake -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUEPREP_TESTS=ON >/dev/null
"$copy/scripts/try" >"$work/try.log"
grep -q 'selected     198\.$' "$work/try.log" || { cat "$work/try.log"; echo "scripts/try: no report"; exit 1; }
grep -qx 'HUEPREP_TESTS:BOOL=ON' "$copy/build/CMakeCache.txt" ||
  { echo "scripts/try turned the tests of the tree off"; exit 1; }
echo "try test: ok"
