#!/usr/bin/env bash
# Compressed catalogues: hueprep reading each compressed file by name, side by
# side with the library's own command decompressing it to /dev/null, with the
# old recipe of a decompressor piped into hueprep through /dev/fd/3, and with
# hueprep on the text itself; the files hot in the page cache. Checks that
# every run gives the report and data file of the text, and measures peak
# memory.
#
#   bench/compressed_bench.sh [LINES] [RUNS]      (defaults 2000000 and 5)
#
# Needs hyperfine, GNU time, gzip, igzip (package isal), bzip2, xz and zstd.
# The catalogue and its compressed copies (gzip -6, bzip2, xz -1, zstd -3)
# are made once, in ${BENCH_DIR:-/tmp/hueprep-bench}; bzip2 and xz take
# minutes on a large catalogue.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-5}
source "$(dirname "$0")/common.sh"
[ -s "$catalogue.gz" ] || gzip -6 -c "$catalogue" > "$catalogue.gz"
[ -s "$catalogue.bz2" ] || bzip2 -c "$catalogue" > "$catalogue.bz2"
[ -s "$catalogue.xz" ] || xz -1 -T1 -c "$catalogue" > "$catalogue.xz"
[ -s "$catalogue.zst" ] || zstd -q -3 -c "$catalogue" > "$catalogue.zst"
cat "$catalogue"* > /dev/null   # into the page cache

cd "$dir"
"$hueprep" "$catalogue" "$max_error" > text.report
cp var.dat text.var.dat
for ext in gz bz2 xz zst; do
  "$hueprep" "$catalogue.$ext" "$max_error" > "$ext.report"
  cmp -s <(tail -n +2 text.report) <(tail -n +2 "$ext.report") || { echo "$ext: another report"; exit 1; }
  cmp -s var.dat text.var.dat || { echo "$ext: another var.dat"; exit 1; }
done

hyperfine --shell bash --style basic --warmup 1 --runs "$runs" --export-json "$dir/compressed.json" \
  -n "hueprep text" "'$hueprep' '$catalogue' $max_error > /dev/null" \
  -n "hueprep gz" "'$hueprep' '$catalogue.gz' $max_error > /dev/null" \
  -n "igzip -dc" "igzip -dc '$catalogue.gz' > /dev/null" \
  -n "zcat recipe" "printf '/dev/fd/3\n$max_error\n' | '$hueprep' 3< <(zcat '$catalogue.gz') > /dev/null" \
  -n "hueprep zst" "'$hueprep' '$catalogue.zst' $max_error > /dev/null" \
  -n "zstd -dc" "zstd -qdc '$catalogue.zst' > /dev/null" \
  -n "hueprep bz2" "'$hueprep' '$catalogue.bz2' $max_error > /dev/null" \
  -n "bzip2 -dc" "bzip2 -dc '$catalogue.bz2' > /dev/null" \
  -n "hueprep xz" "'$hueprep' '$catalogue.xz' $max_error > /dev/null" \
  -n "xz -dc" "xz -dc '$catalogue.xz' > /dev/null" >/dev/null

peaks=()
for ext in "" .gz .bz2 .xz .zst; do
  peaks+=("$( { /usr/bin/time -f '%M' "$hueprep" "$catalogue$ext" "$max_error" > /dev/null; } 2>&1 | tail -n 1)")
done

python3 - "$dir/compressed.json" "$catalogue" "${peaks[@]}" <<'PY'
import json, os, statistics, sys
t = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
cat = sys.argv[2]
peak = dict(zip(["text", "gz", "bz2", "xz", "zst"], (int(k) / 1024 for k in sys.argv[3:8])))
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores, Linux {os.uname().release}")
print(f"catalogue: {os.path.getsize(cat) / 1e9:.2f} GB of text; medians of the runs, page cache hot")
print(f"{'':14}{'size':>9}{'hueprep':>10}{'library':>10}{'ratio':>7}  peak RSS")
lib = {"gz": "igzip -dc", "zst": "zstd -dc", "bz2": "bzip2 -dc", "xz": "xz -dc"}
print(f"{'text':14}{os.path.getsize(cat) / 1e6:7.0f}MB{t['hueprep text'] * 1000:8.0f}ms{'':>10}{'':>7}  {peak['text']:.1f} MB")
for ext in ["gz", "zst", "bz2", "xz"]:
    h, l = t[f"hueprep {ext}"], t[lib[ext]]
    print(f"{ext:14}{os.path.getsize(cat + '.' + ext) / 1e6:7.0f}MB{h * 1000:8.0f}ms{l * 1000:8.0f}ms{h / l:7.2f}  {peak[ext]:.1f} MB")
z = t["zcat recipe"]
print(f"zcat | hueprep through /dev/fd/3: {z * 1000:.0f} ms; hueprep on the .gz is {z / t['hueprep gz']:.1f}x faster")
PY
