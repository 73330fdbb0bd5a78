#!/usr/bin/env bash
# Reading speed and peak memory of hueprep on the plain-text tables: the
# values of the benchmark's fixed-column catalogue (two million lines) as a
# CSV, a basic, a commented_header, a fixed_width and an IPAC table, a
# VizieR TSV and an ECSV of array columns; each against the CSV, run in
# turn, and its peak memory by name and on a pipe. Files hot in the page
# cache.
#
#   bench/text_tables_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs GNU time. The tables are made once in
# ${BENCH_DIR:-/tmp/hueprep-bench}/text-tables-LINES.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
tables=$dir/text-tables-$lines
formats=(table.csv basic.txt commented.txt fixed_width.txt ipac.tbl vizier.tsv arrays.ecsv)
mkdir -p "$tables"
[ -s "$tables/arrays.ecsv" ] || /usr/bin/python3 "$here/text_tables.py" "$catalogue" "$tables"
for f in "${formats[@]}"; do cat "$tables/$f" > /dev/null; done   # into the page cache

outputs_in_memory
# The same report from every table, and the same var.dat.
"$hueprep" "$tables/table.csv" $max_error | tail -n +2 > report.txt
cp var.dat csv.dat
for f in "${formats[@]:1}"; do
  cmp -s report.txt <("$hueprep" "$tables/$f" $max_error 2> /dev/null | tail -n +2) &&
    cmp -s var.dat csv.dat || { echo "$f gave another report or var.dat"; exit 1; }
done

commands=()
for f in "${formats[@]}"; do commands+=("$f='$hueprep' '$tables/$f' $max_error"); done
"$here/in_turn.py" "$runs" "${commands[@]}" > text-times.tsv

peak() { /usr/bin/time -f '%M' -o peak.txt "$@" > /dev/null 2>&1; cat peak.txt; }
memory=""
for f in "${formats[@]}"; do
  memory+="$f $(peak "$hueprep" "$tables/$f" $max_error) $(peak sh -c "cat '$tables/$f' | '$hueprep' - $max_error")\n"
done
selected=$(($(wc -l < var.dat) - 2))

python3 - text-times.tsv "$tables" "$selected" "$(printf "$memory")" <<'PY'
import os, sys
t, r = {}, {}
for line in open(sys.argv[1]):
    name, seconds, ratio = line.rstrip("\n").split("\t")
    t[name], r[name] = float(seconds), float(ratio)
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians of runs in turn, page cache hot;")
print(f"ratios are medians of each round's ratio to the first command (the CSV); {sys.argv[3]} rows selected")
for name in t:
    size = os.path.getsize(os.path.join(sys.argv[2], name)) / 1e6
    print(f"  {name:16} ({size:4.0f} MB) {t[name] * 1000:7.0f} ms   / csv = {r[name]:.2f}")
print("peak RSS, by name and on a pipe:")
for line in sys.argv[4].split("\n"):
    if line:
        name, by_name, piped = line.split()
        print(f"  {name:16} {int(by_name) / 1024:5.1f} MB  {int(piped) / 1024:5.1f} MB")
PY
