#!/usr/bin/env bash
# Reading speed of tables of fluxes against the magnitude tables of the
# same objects: the benchmark catalogue's magnitudes as Rubin's nanojanskys
# in a CSV and as SDSS's nanomaggies with inverse variances in a FITS table
# (flux_tables.py), beside the CSV and the FITS table of magnitudes
# (tables.py); then the cost of --plot on the whole run, and of the
# picture's contours on its drawing (plot_bench). Runs in turn, medians;
# files hot in the page cache.
#
#   bench/flux_bench.sh [LINES] [RUNS]      (defaults 2000000 and 11)
#
# Needs python3-astropy. The files are made once in
# ${BENCH_DIR:-/tmp/hueprep-bench}.
set -euo pipefail
lines=${1:-2000000}
runs=${2:-11}
source "$(dirname "$0")/common.sh"
cmake --build "$top/build" --target plot_bench >/dev/null
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
flux_csv=$dir/flux-$lines.csv flux_fits=$dir/flux-$lines.fits
[ -s "$wide" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
[ -s "$flux_fits" ] || /usr/bin/python3 "$here/flux_tables.py" "$catalogue" "$flux_csv" "$flux_fits"
cat "$catalogue" "$csv" "$fits" "$flux_csv" "$flux_fits" > /dev/null   # into the page cache

outputs_in_memory
# Both select the same objects (the fluxes are singles: the last digits of
# the averages may differ).
for pair in "$csv $flux_csv" "$fits $flux_fits"; do
  set -- $pair
  a=$("$hueprep" "$1" $max_error 2>/dev/null | sed -n '1s/.*selected//p')
  b=$("$hueprep" "$2" $max_error 2>/dev/null | sed -n '1s/.*selected//p')
  [ "$a" = "$b" ] || { echo "$2 selects$b, $1$a"; exit 1; }
done

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "sizes: csv $(stat -c %s "$csv") B, flux csv $(stat -c %s "$flux_csv") B," \
  "fits $(stat -c %s "$fits") B, flux fits $(stat -c %s "$flux_fits") B"
echo "medians of $runs runs in turn (seconds, ratio to the first of each group):"
"$here/in_turn.py" "$runs" \
  "csv='$hueprep' '$csv' $max_error" \
  "flux csv='$hueprep' '$flux_csv' $max_error"
"$here/in_turn.py" "$runs" \
  "fits='$hueprep' '$fits' $max_error" \
  "flux fits='$hueprep' '$flux_fits' $max_error"
"$here/in_turn.py" "$runs" \
  "text='$hueprep' '$catalogue' $max_error" \
  "text --plot='$hueprep' --plot p.png '$catalogue' $max_error"
"$top/build/bench/plot_bench" "$runs"
