#!/usr/bin/env bash
# The whole test suite, as CI runs it; each stage is announced, and the last
# line counts every stage's tests: "N passed, N failed".
#   1. set-up: installs what the tests need, if missing (scripts/setup test);
#   2. format: clang-format has nothing to change;
#   3. the Release build, warnings as errors, and its tests;
#   4. the same tests but the sweeps, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (any report fails the test), built beside
#      the Release tests;
#   5. the fuzz targets, built beside the sanitizer tests, then run two at a
#      time on the two cores, FUZZ_SECONDS each (default 5, to keep the whole
#      near five minutes on two cores; `fuzz/run.sh 3600` for a long run).
# The slow differential sweeps (CTest label `sweep`) take a few of their
# cases, in the plain build only; `ctest -L sweep` there runs them whole.
# Keeps going after a failing stage, so the count covers the whole suite.
set -uo pipefail
export HUEPREP_SWEEPS=brief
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

# Configures and builds a tree: $1 the stage's name, $2 the tree, $3 the
# targets to build (all, or the tests alone), then cmake's options. Its
# output goes to the tree's build-output.log, whose end is shown on failure.
build_tree() {
  local name=$1 tree=$2 targets=$3
  shift 3
  # shellcheck disable=SC2086
  if ! { cmake -S . -B "$tree" -G Ninja "$@" >/dev/null &&
         cmake --build "$tree" --target $targets > "$tree/build-output.log" 2>&1; }; then
    echo "$name: the build failed"
    tail -n 40 "$tree/build-output.log"
    return 1
  fi
}

# Runs a built tree's tests: $1 the stage's name, $2 the tree, then ctest's
# own options. (Three at a time on two cores was measured: slower, the
# sanitizer tests being short of CPU, not of waiting.)
test_tree() {
  local name=$1 tree=$2
  shift 2
  stage "$name: tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$tree" --output-on-failure -j2 "$@" > "$tree/test-output.log" 2>&1
  grep -E 'tests passed|\*\*\*|Total Test time' "$tree/test-output.log"
  grep -q ' 0 tests failed' "$tree/test-output.log" || sed -n '/The following tests FAILED/,$p;/Failure/,+6p' "$tree/test-output.log" | head -n 60
  count_ctest "$tree/test-output.log"
}

# The next stage's build runs beside the tests before it, at the lowest
# priority: many tests wait on pipes, terminals and timers, and the build
# takes the cores they leave idle without slowing them. Its output is
# shown once it is waited for.
background() {
  local log=$1
  shift
  ( renice -n 19 -p "$BASHPID" > /dev/null; "$@" ) > "$log" 2>&1 &
  background_pid=$!
}
finish_background() {
  local pid=$1 log=$2
  if wait "$pid"; then cat "$log"; return 0; fi
  cat "$log"
  return 1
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

mkdir -p build build-asan build-fuzz
stage "Release: build"
release_failed=0
build_tree Release build all -DCMAKE_BUILD_TYPE=Release -DHUEPREP_TESTS=ON -DHUEPREP_WERROR=ON ||
  { fail; release_failed=1; }
# The sanitizer tree needs only what its tests run, built at -O1 with line
# tables: quicker to build than -O2, and enough for the reports.
stage "sanitizers: build, beside the Release tests"
background build-asan/stage.log build_tree sanitizers build-asan \
  "unit_tests run_tests ordperm_tests" \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DHUEPREP_TESTS=ON -DHUEPREP_SANITIZE=ON -DHUEPREP_WERROR=ON
asan_build=$background_pid
((release_failed != 0)) || test_tree Release build
stage "sanitizers: waiting for the build"
asan_failed=0
finish_background "$asan_build" build-asan/stage.log || { fail; asan_failed=1; }

targets=(free_format fields catalogue decompress tables parts votable ordperm)
stage "fuzz: build, beside the sanitizer tests"
background build-fuzz/stage.log env FUZZ_BUILD_ONLY=1 fuzz/run.sh 0 "${targets[@]}"
fuzz_build=$background_pid
# The sweeps compare the same readings in many ways: the plain build runs
# them, and under the sanitizers the fuzz target of the parts does.
((asan_failed != 0)) || test_tree sanitizers build-asan -LE sweep
stage "fuzz: waiting for the build"
if finish_background "$fuzz_build" build-fuzz/stage.log; then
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
  echo "fuzz: the build failed"
  fail
fi

stage "done in $(($(date +%s) - start)) s"
((skipped == 0)) || echo "$skipped skipped"
echo "$passed passed, $failed failed"
((failed == 0))
