#!/usr/bin/env bash
# The whole test suite, as CI runs it:
#   1. the plain Release build and its tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (any report fails the run);
#   3. a short run of each fuzz target (FUZZ_SECONDS each, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUEPREP_SANITIZE=ON
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2

fuzz/run.sh "${FUZZ_SECONDS:-60}"
