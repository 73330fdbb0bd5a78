#!/usr/bin/env bash
# Two builds of hueprep side by side, in turn, on the benchmark's inputs:
# the fixed-column catalogue, its values as CSV and FITS, the catalogue and
# the FITS table compressed with gzip -6, the analysis options, and the
# start-up of a run on an empty catalogue. Each round runs every command of
# both builds once; the figures are medians, and the ratios the medians of
# each round's new / old.
#
#   bench/builds_bench.sh OLD_HUEPREP NEW_HUEPREP [LINES] [RUNS]
#                                          (defaults 2000000 and 11)
#
# Needs python3-astropy (the tables, made once, as table_bench.sh makes
# them) and gzip.
set -euo pipefail
old=$1 new=$2
lines=${3:-2000000}
runs=${4:-11}
source "$(dirname "$0")/common.sh"
csv=$dir/table-$lines.csv fits=$dir/table-$lines.fits wide=$dir/wide-$lines.fits
[ -s "$wide" ] || /usr/bin/python3 "$here/tables.py" "$catalogue" "$csv" "$fits" "$wide"
[ -s "$fits.gz" ] || gzip -6 -k -f "$fits"
[ -s "$catalogue.gz" ] || gzip -6 -k -f "$catalogue"
: > "$dir/empty.txt"
cat "$catalogue" "$catalogue.gz" "$csv" "$fits" "$fits.gz" > /dev/null   # into the page cache

# Both builds give the same report and var.dat on every input.
outputs_in_memory
for f in "$catalogue" "$csv" "$fits" "$fits.gz"; do
  "$old" -o old.dat "$f" $max_error > old.txt
  "$new" -o new.dat "$f" $max_error > new.txt
  cmp -s old.txt new.txt && cmp -s old.dat new.dat || { echo "$f: the builds differ"; exit 1; }
done

inputs=(
  "fixed=$catalogue $max_error"
  "csv=$csv $max_error"
  "fits=$fits $max_error"
  "fits.gz=$fits.gz $max_error"
  "fixed.gz=$catalogue.gz $max_error"
  "analysis=--pca --components c.txt --plot p.png $csv $max_error"
)
for input in "${inputs[@]}"; do
  name=${input%%=*} args=${input#*=}
  "$here/in_turn.py" "$runs" "old=$old $args" "new=$new $args" |
    awk -v n="$name" -F'\t' '{ printf "%-10s %-4s %9.1f ms  new/old %.3f\n", n, $1, $2 * 1000, $3 }'
done
# Start-up: a run on an empty catalogue, many rounds.
"$here/in_turn.py" $((runs * 20)) "old=$old $dir/empty.txt 0.1" "new=$new $dir/empty.txt 0.1" |
  awk -F'\t' '{ printf "%-10s %-4s %9.2f ms  new/old %.3f\n", "empty", $1, $2 * 1000, $3 }'
