#!/usr/bin/env bash
# The whole test suite, as CI runs it; each stage is announced, and the last
# line counts every stage's tests: "N passed, N failed".
#   1. set-up: installs what the tests need, if missing (scripts/setup test);
#   2. format: clang-format has nothing to change;
#   3. the Release build, warnings as errors, and its tests;
#   4. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#      (any report fails the test);
#   5. the fuzz targets, two at a time on the two cores, FUZZ_SECONDS each
#      (default 10, to keep the whole near five minutes on two cores;
#      `fuzz/run.sh 3600` for a long run).
# Keeps going after a failing stage, so the count covers the whole suite.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
start=$(date +%s)
passed=0 failed=0 skipped=0

stage() { printf '\n== %s (%ds)\n' "$1" "$(($(date +%s) - start))"; }
pass() { passed=$((passed + ${1:-1})); }
fail() { failed=$((failed + ${1:-1})); }

# Adds the counts of a ctest run, whose output is in $1.
count_ctest() {
  local total failures skips
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$1" | tail -n 1)
  failures=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$1" | tail -n 1)
  skips=$(grep -c '(Skipped)' "$1")
  if [ -z "$total" ]; then fail; return; fi
  pass $((total - failures - skips))
  fail "$failures"
  skipped=$((skipped + skips))
  ((skips == 0)) || grep '(Skipped)' "$1" | sed 's/^/   skipped: /'
}

# Builds a tree and runs its tests: $1 the stage's name, $2 the tree, $3 the
# targets to build (all, or the tests alone), then cmake's options.
build_and_test() {
  local name=$1 tree=$2 targets=$3
  shift 3
  stage "$name: build"
  # shellcheck disable=SC2086
  if ! { cmake -S . -B "$tree" -G Ninja "$@" >/dev/null &&
         cmake --build "$tree" --target $targets > "$tree/build-output.log" 2>&1; }; then
    tail -n 40 "$tree/build-output.log"
    fail
    return
  fi
  stage "$name: tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$tree" --output-on-failure -j2 > "$tree/test-output.log" 2>&1
  grep -E 'tests passed|\*\*\*|Total Test time' "$tree/test-output.log"
  grep -q ' 0 tests failed' "$tree/test-output.log" || sed -n '/The following tests FAILED/,$p;/Failure/,+6p' "$tree/test-output.log" | head -n 60
  count_ctest "$tree/test-output.log"
}

stage "set-up"
if scripts/setup test; then pass; else fail; echo "set-up failed"; fi

stage "format"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if clang-format --dry-run --Werror "${sources[@]}" 2> format.log; then
  pass
  echo "clang-format: nothing to change in ${#sources[@]} files"
else
  head -n 30 format.log
  fail
fi
rm -f format.log

build_and_test "Release" build all -DCMAKE_BUILD_TYPE=Release -DHUEPREP_TESTS=ON -DHUEPREP_WERROR=ON
# The sanitizer tree needs only what its tests run, built at -O1 with line
# tables: quicker to build than -O2, and enough for the reports.
build_and_test "sanitizers" build-asan "unit_tests run_tests ordperm_tests" \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DHUEPREP_TESTS=ON -DHUEPREP_SANITIZE=ON -DHUEPREP_WERROR=ON

stage "fuzz: build"
targets=(free_format fields catalogue decompress tables parts ordperm votable)
if FUZZ_BUILD_ONLY=1 fuzz/run.sh 0 "${targets[@]}"; then
  seconds=${FUZZ_SECONDS:-5}
  stage "fuzz: ${#targets[@]} targets, $seconds s each, two at a time"
  for ((k = 0; k < ${#targets[@]}; k += 2)); do
    pair=("${targets[@]:k:2}")
    pids=()
    for t in "${pair[@]}"; do
      FUZZ_NO_BUILD=1 fuzz/run.sh "$seconds" "$t" > "build-fuzz/run-$t.log" 2>&1 &
      pids+=($!)
    done
    for i in "${!pair[@]}"; do
      if wait "${pids[$i]}"; then pass; else fail; fi
      cat "build-fuzz/run-${pair[$i]}.log"
    done
  done
else
  fail
fi

stage "done in $(($(date +%s) - start)) s"
((skipped == 0)) || echo "$skipped skipped"
echo "$passed passed, $failed failed"
((failed == 0))
