#!/usr/bin/env bash
# Reading speed and memory of hueprep on Parquet: the values of the
# benchmark's fixed-column catalogue (two million lines) as the CSV table
# bench/tables.py writes, as one Parquet file compressed with snappy and
# with zstd (FLOAT columns, written by DuckDB from the CSV), and as a HATS
# catalogue of 64 partitions of the snappy file's rows; then peak memory of
# each. Files hot in the page cache; every run on all the machine's cores.
#
#   bench/parquet_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs GNU time, python3-astropy and DuckDB in the build tree
# (scripts/setup duckdb build). The files are made once in
# ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
cmake --build "$top/build" --target duckdb_sql >/dev/null
sql=$top/build/tests/duckdb_sql
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
snappy=$dir/parquet-$lines-snappy.parquet zstd=$dir/parquet-$lines-zstd.parquet
hats=$dir/hats-$lines
[ -s "$csv" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
types=""
for b in u g r i z; do types+="'psfMag_$b':'FLOAT','psfMagErr_$b':'FLOAT',"; done
source_csv="read_csv('$csv', header=true, types={${types%,}})"
[ -s "$snappy" ] || "$sql" "COPY (SELECT * FROM $source_csv) TO '$snappy' (FORMAT parquet, COMPRESSION snappy)"
[ -s "$zstd" ] || "$sql" "COPY (SELECT * FROM $source_csv) TO '$zstd' (FORMAT parquet, COMPRESSION zstd)"
if [ ! -f "$hats/properties" ]; then
  rm -rf "$hats"
  per=$(((lines + 63) / 64))
  statements=()
  for ((p = 0; p < 64; p++)); do
    mkdir -p "$hats/dataset/Norder=3/Dir=0"
    statements+=("COPY (SELECT * EXCLUDE (file_row_number) FROM read_parquet('$snappy', file_row_number=true) WHERE file_row_number >= $((p * per)) AND file_row_number < $(((p + 1) * per)) ORDER BY file_row_number) TO '$hats/dataset/Norder=3/Dir=0/Npix=$p.parquet' (FORMAT parquet, COMPRESSION snappy)")
  done
  "$sql" "${statements[@]}"
  echo "hats_nrows=$lines" > "$hats/properties"
fi
cat "$csv" "$snappy" "$zstd" "$hats"/dataset/*/*/* > /dev/null   # into the page cache

# The same report from every one.
"$hueprep" "$csv" $max_error | tail -n +2 > "$dir/parquet-report.txt"
for f in "$snappy" "$zstd" "$hats"; do
  cmp -s "$dir/parquet-report.txt" <("$hueprep" "$f" $max_error | tail -n +2) || { echo "$f gave another report"; exit 1; }
done

outputs_in_memory
"$here/in_turn.py" "$runs" \
  "csv='$hueprep' '$csv' $max_error" \
  "parquet snappy='$hueprep' '$snappy' $max_error" \
  "parquet zstd='$hueprep' '$zstd' $max_error" \
  "hats 64='$hueprep' '$hats' $max_error" > "$dir/parquet-times.tsv"

peak() { { /usr/bin/time -f '%M' "$@" > /dev/null; } 2>&1 | tail -n 1; }
memory=""
for f in "$csv" "$snappy" "$zstd" "$hats"; do
  memory+="$(basename "$f") $(peak "$hueprep" "$f" $max_error) $(peak "$hueprep" "$f" 0)\n"
done

python3 - "$dir/parquet-times.tsv" "$csv" "$snappy" "$zstd" "$(printf "$memory")" <<'PY'
import os, sys
t, r = {}, {}
for line in open(sys.argv[1]):
    name, seconds, ratio = line.rstrip("\n").split("\t")
    t[name], r[name] = float(seconds), float(ratio)
size = {k: os.path.getsize(p) / 1e6 for k, p in zip(("csv", "snappy", "zstd"), sys.argv[2:5])}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians of runs in turn, page cache hot;")
print("ratios are medians of each round's ratio to the CSV run")
print(f"  csv ({size['csv']:.0f} MB)            {t['csv'] * 1000:6.0f} ms")
print(f"  parquet snappy ({size['snappy']:.0f} MB)  {t['parquet snappy'] * 1000:6.0f} ms   / csv = {r['parquet snappy']:.2f}")
print(f"  parquet zstd ({size['zstd']:.0f} MB)    {t['parquet zstd'] * 1000:6.0f} ms   / csv = {r['parquet zstd']:.2f}")
print(f"  hats, 64 partitions    {t['hats 64'] * 1000:6.0f} ms   / parquet snappy = {t['hats 64'] / t['parquet snappy']:.2f}")
print("peak RSS, selecting at the benchmark's maximum error / selecting nothing (0):")
for line in sys.argv[5].split("\n"):
    if line:
        name, kept, none = line.split()
        print(f"  {name:32} {int(kept) / 1024:6.1f} MB  {int(none) / 1024:6.1f} MB")
PY
