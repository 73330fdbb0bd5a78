#!/usr/bin/env bash
# What --table adds to a run on the benchmark's fixed-column catalogue (two
# million lines, about 280,000 objects selected), the catalogue hot in the
# page cache: the run with --ids alone, and with --ids and a table as CSV,
# ECSV, FITS and Parquet (the table written beside var.dat on the second
# thread).
#
#   bench/selection_table_bench.sh [LINES] [RUNS]      (defaults 2000000 and 15)
#
# The catalogue is made once in ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-15}
source "$(dirname "$0")/common.sh"
cat "$catalogue" > /dev/null

outputs_in_memory
# In turn, not in batches: this shared machine's speed drifts between
# batches by more than the differences measured.
"$here/in_turn.py" "$runs" \
  "plain='$hueprep' '$catalogue' $max_error" \
  "ids='$hueprep' --ids ids.txt '$catalogue' $max_error" \
  "table csv='$hueprep' --table t.csv '$catalogue' $max_error" \
  "table ecsv='$hueprep' --table t.ecsv '$catalogue' $max_error" \
  "table fits='$hueprep' --table t.fits '$catalogue' $max_error" \
  "table parquet='$hueprep' --table t.parquet '$catalogue' $max_error" \
  > "$dir/selection-table-times.tsv"

python3 - "$dir/selection-table-times.tsv" "$(sed -n 1p <("$hueprep" "$catalogue" $max_error))" <<'PY'
import os, sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians of runs in turn, page cache hot;")
print("added: the median of each round's ratio to the plain run")
print(sys.argv[2])
for name, seconds, ratio in rows:
    print(f"  {name:22} {float(seconds) * 1000:7.0f} ms   {100 * (float(ratio) - 1):+5.1f} %")
PY
