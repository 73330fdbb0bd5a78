# What every benchmark script sets up, sourced after `set -euo pipefail`
# with LINES and RUNS from its arguments: the Release build of hueprep, the
# generated catalogue of LINES lines (made once), and where the figures go.
#   here, top        the bench directory and the project
#   lines, runs      the arguments, or the defaults the script gave
#   max_error        0.06, which selects about 14 % of the generated objects
#   dir              ${BENCH_DIR:-/tmp/hueprep-bench}, where files are kept
#   hueprep          the program
#   catalogue        the catalogue of LINES lines
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
max_error=0.06
dir=${BENCH_DIR:-/tmp/hueprep-bench}
mkdir -p "$dir"

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target hueprep make_catalogue >/dev/null
hueprep=$top/build/hueprep/hueprep
catalogue=$dir/catalogue-$lines.txt
[ -s "$catalogue" ] || "$top/build/examples/make_catalogue" "$lines" 1 > "$catalogue"

# Moves into a directory for the runs' outputs: in memory (/dev/shm) where
# there is one, as a disk's writeback makes the times wander; removed at the
# end.
outputs_in_memory() {
  local out=$dir
  if [ -d /dev/shm ]; then
    out=$(mktemp -d /dev/shm/hueprep-bench.XXXXXX)
    trap 'rm -rf "'"$out"'"' EXIT
  fi
  cd "$out"
}
