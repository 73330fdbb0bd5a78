#!/usr/bin/env bash
# What --pca, --components and --plot add to a run on the benchmark's
# fixed-column catalogue (two million lines, about 280,000 objects
# selected), the catalogue hot in the page cache: the run without them and
# with all three, the plot as PNG, SVG and PDF.
#
#   bench/analysis_bench.sh [LINES] [RUNS]      (defaults 2000000 and 15)
#
# Needs hyperfine. The catalogue is made once in ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-15}
source "$(dirname "$0")/common.sh"
cat "$catalogue" > /dev/null

outputs_in_memory
hyperfine --style basic --warmup 3 --runs "$runs" --export-json "$dir/analysis-times.json" -N \
  -n plain "'$hueprep' '$catalogue' $max_error" \
  -n "pca, components, png" "'$hueprep' --pca --components comp.txt --plot plot.png '$catalogue' $max_error" \
  -n "plot svg" "'$hueprep' --plot plot.svg '$catalogue' $max_error" \
  -n "plot pdf" "'$hueprep' --plot plot.pdf '$catalogue' $max_error" >/dev/null

python3 - "$dir/analysis-times.json" "$(sed -n 1p <("$hueprep" "$catalogue" $max_error))" <<'PY'
import json, os, statistics, sys
t = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores; medians, page cache hot")
print(sys.argv[2])
base = t["plain"]
for name in ("plain", "pca, components, png", "plot svg", "plot pdf"):
    print(f"  {name:22} {t[name] * 1000:7.0f} ms   {100 * (t[name] / base - 1):+5.1f} %")
PY
