#!/usr/bin/env bash
# Reading speed and memory of hueprep on VOTables: the values of the
# benchmark's fixed-column catalogue (two million lines) as astropy writes
# them in the TABLEDATA and BINARY2 serialisations, beside the CSV of the
# same values, runs in turn; then peak memory of each, by name and on a
# pipe. Files hot in the page cache.
#
#   bench/votable_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs GNU time and python3-astropy. The files are made once in
# ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
votable=$dir/table-$lines
[ -s "$csv" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
[ -s "$votable-binary2.vot" ] ||
  /usr/bin/python3 "$here/tables.py" --votables "$catalogue" "$votable"
cat "$csv" "$votable-tabledata.vot" "$votable-binary2.vot" > /dev/null   # into the page cache

# The same report from every format.
"$hueprep" "$csv" $max_error | tail -n +2 > "$dir/report.txt"
for f in "$votable-tabledata.vot" "$votable-binary2.vot"; do
  cmp -s "$dir/report.txt" <("$hueprep" "$f" $max_error 2>/dev/null | tail -n +2) ||
    { echo "$f gave another report"; exit 1; }
done

outputs_in_memory
"$here/in_turn.py" "$runs" \
  "csv='$hueprep' '$csv' $max_error" \
  "binary2='$hueprep' '$votable-binary2.vot' $max_error" \
  "tabledata='$hueprep' '$votable-tabledata.vot' $max_error" > "$dir/votable-times.tsv"

peak() { { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -n 1; }
memory=""
for f in "$csv" "$votable-binary2.vot" "$votable-tabledata.vot"; do
  memory+="$(basename "$f") $(peak "$hueprep" "$f" $max_error) $(peak sh -c "cat '$f' | '$hueprep' - $max_error")\n"
done

python3 - "$dir/votable-times.tsv" "$csv" "$votable-binary2.vot" "$votable-tabledata.vot" "$(printf "$memory")" <<'PY'
import os, sys
t, r = {}, {}
for line in open(sys.argv[1]):
    name, seconds, ratio = line.rstrip("\n").split("\t")
    t[name], r[name] = float(seconds), float(ratio)
size = {k: os.path.getsize(p) for k, p in zip(("csv", "binary2", "tabledata"), sys.argv[2:5])}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians of runs in turn, page cache hot;")
print("ratios are medians of each round's ratio to the CSV run")
for k in ("csv", "binary2", "tabledata"):
    print(f"  {k:10} ({size[k] / 1e6:4.0f} MB) {t[k] * 1000:7.0f} ms   / csv = {r[k]:.2f}")
print("peak RSS, by name and on a pipe:")
for line in sys.argv[5].split("\n"):
    if line:
        name, by_name, piped = line.split()
        print(f"  {name:28} {int(by_name) / 1024:5.1f} MB  {int(piped) / 1024:5.1f} MB")
PY
