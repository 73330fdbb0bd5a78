#!/usr/bin/env bash
# Reading speed and memory of hueprep on a large catalogue, side by side with
# `wc -l` (only finding the lines), bench/hueprep.awk (hueprep's whole job in
# awk) and bench/select.awk (the reading and selection alone in awk), the
# file hot in the page cache. hueprep also runs with a maximum error of 0,
# which turns every object away: the reading and testing alone, without the
# data file. A second catalogue of the same size, its values written in a
# layout of their own on every line (make_catalogue --varying: decimals and
# spacing vary), is timed beside `wc -l` too.
#
#   bench/catalogue_bench.sh [LINES] [RUNS]      (defaults 2000000 and 7)
#
# Needs hyperfine and GNU time (apt-get install hyperfine time). The
# catalogue (about 1.3 GB for two million lines) is made once, in
# ${BENCH_DIR:-/tmp/hueprep-bench}, by examples/make_catalogue.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-7}
source "$(dirname "$0")/common.sh"
varying=$dir/varying-$lines.txt
[ -s "$varying" ] || "$top/build/examples/make_catalogue" --varying "$lines" 1 > "$varying"
printf '%s\n%s\n' "$catalogue" "$max_error" > "$dir/answers"
printf '%s\n0\n' "$catalogue" > "$dir/answers-none"
cat "$catalogue" "$varying" > /dev/null   # into the page cache

cd "$dir"
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$dir/times.json" \
  -n hueprep "'$hueprep' < answers > report.txt" \
  -n "hueprep none" "'$hueprep' < answers-none > /dev/null" \
  -n "wc -l" "wc -l '$catalogue' > /dev/null" \
  -n "hueprep varying" "'$hueprep' '$varying' $max_error > /dev/null" \
  -n "wc -l varying" "wc -l '$varying' > /dev/null" \
  -n "awk job" "awk -v MAXERR=$max_error -f '$here/hueprep.awk' '$catalogue' > awk.txt" \
  -n "awk selection" "awk -v MAXERR=$max_error -f '$here/select.awk' '$catalogue' > /dev/null" >/dev/null

peak_kb=$( { /usr/bin/time -f '%M' "$hueprep" < answers > /dev/null; } 2>&1 | tail -n 1)
piped_kb=$( { /usr/bin/time -f '%M' "$hueprep" 3< "$catalogue" < <(printf '/dev/fd/3\n%s\n' "$max_error") > piped.txt; } 2>&1 | tail -n 1)
cmp -s <(tail -n +4 report.txt) <(tail -n +4 piped.txt) || { echo "piped catalogue gave another report"; exit 1; }

python3 - "$dir/times.json" "$catalogue" "$peak_kb" "$piped_kb" "$(sed -n 3p report.txt)" <<'PY'
import json, os, statistics, sys
times = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
size = os.path.getsize(sys.argv[2])
h, w, a, s = times["hueprep"], times["wc -l"], times["awk job"], times["awk selection"]
n = times["hueprep none"]
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores, Linux {os.uname().release}")
print(sys.argv[5])
print(f"catalogue: {size / 1e9:.2f} GB, medians of the runs, page cache hot")
print(f"  hueprep          {h * 1000:8.0f} ms  {size / h / 1e9:5.2f} GB/s")
print(f"  hueprep, none kept {n * 1000:6.0f} ms  {size / n / 1e9:5.2f} GB/s   (maximum error 0: reading and testing alone)")
print(f"  wc -l            {w * 1000:8.0f} ms  {size / w / 1e9:5.2f} GB/s   hueprep / wc -l = {h / w:.2f}")
print(f"  awk, whole job   {a * 1000:8.0f} ms  {size / a / 1e9:5.2f} GB/s   awk / hueprep = {a / h:.1f}")
print(f"  awk, selection   {s * 1000:8.0f} ms  {size / s / 1e9:5.2f} GB/s   awk / hueprep = {s / h:.1f}")
hv, wv = times["hueprep varying"], times["wc -l varying"]
print(f"varying layouts, {os.path.getsize(sys.argv[2].replace('catalogue-', 'varying-')) / 1e9:.2f} GB:")
print(f"  hueprep          {hv * 1000:8.0f} ms  {size / hv / 1e9:5.2f} GB/s   hueprep / wc -l = {hv / wv:.2f}")
print(f"  wc -l            {wv * 1000:8.0f} ms")
print(f"peak RSS of hueprep: {int(sys.argv[3]) / 1024:.1f} MB (file), {int(sys.argv[4]) / 1024:.1f} MB (pipe)")
PY
