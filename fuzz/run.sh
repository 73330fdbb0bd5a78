#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS seconds, starting
# from the seed corpus in fuzz/corpus/TARGET. New inputs go to a working
# corpus in the build directory, so the repository's seeds stay as they are.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     (default 60 seconds, all targets)
#
# FUZZ_BUILD_ONLY=1 builds and runs nothing; FUZZ_NO_BUILD=1 runs what was
# built (so that several targets can run side by side).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(free_format fields catalogue decompress tables parts ordperm votable)
build=${FUZZ_BUILD:-$top/build-fuzz}

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  # libFuzzer's own advice: -O1 with line tables, which builds in half the
  # time of -O2 -g and runs nearly as fast.
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" \
    -DHUEPREP_FUZZ=ON -DHUEPREP_TESTS=OFF >/dev/null
  cmake --build "$build" --target "${targets[@]/#/fuzz_}" >/dev/null
fi
[ -z "${FUZZ_BUILD_ONLY:-}" ] || exit 0

status=0
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  mkdir -p "$work" "$build/findings"
  echo "== fuzz_$t, $seconds s"
  set +e
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/findings/$t-" "$work" "$here/corpus/$t" > "$build/fuzz_$t.log" 2>&1
  code=$?
  set -e
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done|ERROR|SUMMARY' "$build/fuzz_$t.log" || true
  if [ "$code" -ne 0 ]; then
    echo "fuzz_$t failed (status $code); input and log: $build/findings/$t-*, $build/fuzz_$t.log"
    status=1
  fi
done
exit $status
