#!/usr/bin/env bash
# Reading speed and memory of hueprep on tables: the values of the
# benchmark's fixed-column catalogue (two million lines of 643 bytes) as a
# CSV and as a FITS table of scalar E columns, each beside the catalogue
# itself, `wc -l` and `cat` of the table, and the FITS table compressed with
# gzip -6 beside `igzip -dc`; then peak memory for every format, by name and
# on a pipe, and of a FITS table of 2 KB rows. Files hot in the page cache.
#
#   bench/table_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs GNU time, igzip (isal) and python3-astropy. The files are
# made once in ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
[ -s "$catalogue" ] || "$top/build/examples/make_catalogue" "$lines" 1 > "$catalogue"
[ -s "$wide" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
[ -s "$fits.gz" ] || gzip -6 -k -f "$fits"
cat "$catalogue" "$csv" "$fits" "$fits.gz" "$wide" > /dev/null   # into the page cache

# The same report from every format.
"$hueprep" "$catalogue" $max_error | tail -n +2 > "$dir/report.txt"
for f in "$csv" "$fits" "$fits.gz" "$wide"; do
  cmp -s "$dir/report.txt" <("$hueprep" "$f" $max_error | tail -n +2) || { echo "$f gave another report"; exit 1; }
done

outputs_in_memory
# In turn, not in batches: this shared machine's speed drifts between
# batches by more than the differences measured.
"$here/in_turn.py" "$runs" \
  "fixed columns='$hueprep' '$catalogue' $max_error" \
  "csv='$hueprep' '$csv' $max_error" \
  "fits='$hueprep' '$fits' $max_error" \
  "wc -l csv=wc -l '$csv'" \
  "cat csv=cat '$csv'" \
  "cat fits=cat '$fits'" > "$dir/table-times.tsv"
"$here/in_turn.py" "$runs" \
  "igzip -dc fits.gz=igzip -dc '$fits.gz'" \
  "fits.gz='$hueprep' '$fits.gz' $max_error" > "$dir/table-gz-times.tsv"

peak() { { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -n 1; }
memory=""
for f in "$catalogue" "$csv" "$fits" "$fits.gz" "$wide"; do
  memory+="$(basename "$f") $(peak "$hueprep" "$f" $max_error) $(peak sh -c "cat '$f' | '$hueprep' - $max_error")\n"
done

python3 - "$dir/table-times.tsv" "$dir/table-gz-times.tsv" "$catalogue" "$csv" "$fits" "$(printf "$memory")" <<'PY'
import os, sys
t, r = {}, {}
for path in sys.argv[1:3]:
    for line in open(path):
        name, seconds, ratio = line.rstrip("\n").split("\t")
        t[name], r[name] = float(seconds), float(ratio)
size = {k: os.path.getsize(p) for k, p in zip(("fixed", "csv", "fits"), sys.argv[3:6])}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians of runs in turn, page cache hot;")
print("ratios are medians of each round's ratio")
print(f"  fixed columns ({size['fixed'] / 1e9:.2f} GB) {t['fixed columns'] * 1000:7.0f} ms")
print(f"  csv ({size['csv'] / 1e6:.0f} MB)          {t['csv'] * 1000:7.0f} ms   / fixed = {r['csv']:.2f}   wc -l {t['wc -l csv'] * 1000:.0f} ms, cat {t['cat csv'] * 1000:.0f} ms")
print(f"  fits ({size['fits'] / 1e6:.0f} MB)          {t['fits'] * 1000:7.0f} ms   / fixed = {r['fits']:.2f}   cat {t['cat fits'] * 1000:.0f} ms")
print(f"  fits.gz               {t['fits.gz'] * 1000:7.0f} ms   / igzip -dc ({t['igzip -dc fits.gz'] * 1000:.0f} ms) = {r['fits.gz']:.2f}")
print("peak RSS, by name and on a pipe:")
for line in sys.argv[6].split("\n"):
    if line:
        name, by_name, piped = line.split()
        print(f"  {name:28} {int(by_name) / 1024:5.1f} MB  {int(piped) / 1024:5.1f} MB")
PY
