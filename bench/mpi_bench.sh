#!/usr/bin/env bash
# hueprep-mpi on one machine against hueprep: `mpirun -n 2` (a thread on
# each rank) against `hueprep --threads=2`, and `mpirun -n 1` against
# `hueprep --threads=1` (what MPI itself costs: starting the job, the
# relays), on the benchmark's catalogue, its CSV and its 64 gzip pieces;
# then the relay's own work per million selected rows (relay_bench). Every
# pair first gives the same outputs, byte for byte; then the runs go in
# turn, and each line tells the median time and the median of its ratio to
# the first command of its group. Files hot in the page cache, outputs in
# memory.
#
#   bench/mpi_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs Open MPI (scripts/setup) and the files bench/threads_bench.sh makes
# in ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
cmake --build "$top/build" --target hueprep-mpi relay_bench >/dev/null
mpi=$top/build/hueprep/hueprep-mpi
csv=$dir/table-$lines.csv pieces=$dir/gzip64-$lines
[ -d "$pieces" ] && [ -s "$csv" ] || { echo "run bench/threads_bench.sh first"; exit 1; }
cat "$catalogue" "$csv" "$pieces"/* > /dev/null   # into the page cache

# Shared memory between the ranks, no network transport looked for.
export OMPI_MCA_btl=self,vader OMPI_MCA_pml=ob1 OMPI_MCA_osc=pt2pt OMPI_MCA_mtl=^ofi \
  OMPI_MCA_coll=^hcoll
run_as=()
[ "$(id -u)" -ne 0 ] || run_as=(--allow-run-as-root)
mpirun="mpirun ${run_as[*]} -q --bind-to none"

outputs_in_memory
for input in "$catalogue" "$csv" "$pieces"; do
  "$hueprep" --no-progress --threads=2 -o 1.dat --ids=1.ids -e $max_error "$input" > 1.txt 2> 1.err
  $mpirun -n 2 "$mpi" --no-progress --threads=1 -o 2.dat --ids=2.ids -e $max_error "$input" \
    > 2.txt 2> 2.err
  for f in .dat .ids .txt .err; do
    cmp -s "1$f" "2$f" || { echo "$input: hueprep-mpi differs from hueprep"; exit 1; }
  done
done

h="$hueprep --no-progress -o var.dat"
m="$mpi --no-progress -o var.dat"
in_turn() { /usr/bin/python3 "$here/in_turn.py" "$runs" "$@"; echo; }
for input in "$catalogue" "$csv" "-e $max_error $pieces"; do
  args="$input"
  [ "${input#-e}" != "$input" ] || args="$input $max_error"
  echo "$input"
  in_turn "hueprep 2 threads=$h --threads=2 $args" \
    "mpirun -n 2, 1 thread each=$mpirun -n 2 $m --threads=1 $args"
  in_turn "hueprep 1 thread=$h --threads=1 $args" \
    "mpirun -n 1, 1 thread=$mpirun -n 1 $m --threads=1 $args"
done
"$top/build/bench/relay_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
