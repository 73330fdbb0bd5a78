#!/usr/bin/env bash
# One thread against two on the benchmark's catalogue and its tables: the
# fixed-column text beside `wc -l` of it, the CSV beside `wc -l` of it, the
# FITS table, and the catalogue cut into 64 gzip files read as a survey
# (a directory operand). Every pair first gives the same outputs, byte for
# byte; then the runs go in turn, and each line tells the median time and
# the median of its ratio to the first command of its group. Files hot in
# the page cache, outputs in memory.
#
#   bench/threads_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs python3-astropy for the tables (bench/tables.py). The files are made
# once in ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
pieces=$dir/gzip64-$lines
[ -s "$wide" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
if [ ! -d "$pieces" ]; then
  mkdir -p "$pieces.tmp"
  split -n l/64 -d -a 2 "$catalogue" "$pieces.tmp/cat."
  ls "$pieces.tmp"/cat.* | xargs -P 2 -n 1 gzip -6
  mv "$pieces.tmp" "$pieces"
fi
cat "$catalogue" "$csv" "$fits" "$pieces"/* > /dev/null   # into the page cache

outputs_in_memory
for input in "$catalogue" "$csv" "$fits" "$pieces"; do
  for n in 1 2; do
    "$hueprep" --no-progress --threads=$n -o $n.dat --ids=$n.ids -e $max_error "$input" \
      > $n.txt 2> $n.err
  done
  for f in .dat .ids .txt .err; do
    cmp -s "1$f" "2$f" || { echo "$input: two threads differ from one"; exit 1; }
  done
done

h="$hueprep --no-progress -o var.dat"
in_turn() { /usr/bin/python3 "$here/in_turn.py" "$runs" "$@"; echo; }
in_turn "wc -l=wc -l $catalogue" "1 thread=$h --threads=1 $catalogue $max_error" \
  "2 threads=$h --threads=2 $catalogue $max_error"
in_turn "wc -l=wc -l $csv" "1 thread=$h --threads=1 $csv $max_error" \
  "2 threads=$h --threads=2 $csv $max_error"
in_turn "1 thread=$h --threads=1 $fits $max_error" "2 threads=$h --threads=2 $fits $max_error"
in_turn "1 thread=$h --threads=1 -e $max_error $pieces" \
  "2 threads=$h --threads=2 -e $max_error $pieces"
