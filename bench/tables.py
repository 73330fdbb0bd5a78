#!/usr/bin/python3
"""Writes the values of a fixed-column catalogue as the benchmark's tables:
a CSV holding the catalogue's own decimal text (as an archive prints its
reals), a FITS binary table of scalar E columns, and a FITS table of rows
2 KB wide (the ten columns among 500 others); or, with --votables, the
FITS table's columns as the VOTables PREFIX-tabledata.vot and
PREFIX-binary2.vot.

    tables.py CATALOGUE CSV FITS WIDE_FITS
    tables.py --votables CATALOGUE PREFIX
"""
import sys

import numpy as np
from astropy.io import fits
from astropy.io.votable import from_table
from astropy.table import Table

votables = sys.argv[1] == "--votables"
if votables:
    catalogue, prefix = sys.argv[2:4]
else:
    catalogue, csv_path, fits_path, wide_path = sys.argv[1:5]
columns = [[] for _ in range(10)]
with open(catalogue, "rb") as f:
    for line in f:
        tokens = line[163:218].split()
        for k in range(10):
            columns[k].append(tokens[k])
names = [n for b in "ugriz" for n in ("psfMag_" + b, "psfMagErr_" + b)]
rows = len(columns[0])
table = Table()
table["objID"] = np.arange(rows, dtype=np.int64) + 1237650000000000000
for k, name in enumerate(names):
    table[name] = np.array(columns[k], dtype=np.float32)
if votables:
    votable = from_table(table)
    for serialisation in ("tabledata", "binary2"):
        with open(f"{prefix}-{serialisation}.vot", "wb") as out:
            votable.to_xml(out, tabledata_format=serialisation)
    sys.exit(0)
with open(csv_path, "wb") as out:
    out.write((",".join(["objID"] + names) + "\n").encode())
    ids = [str(1237650000000000000 + i).encode() for i in range(rows)]
    out.write(b"\n".join(b",".join([ids[i]] + [columns[k][i] for k in range(10)])
                         for i in range(rows)) + b"\n")
table.write(fits_path, overwrite=True)
wide = [fits.Column(name=n, format="E", array=table[n]) for n in names]
wide.insert(5, fits.Column(name="OTHER", format="500E", array=np.zeros((rows, 500), np.float32)))
fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns(wide)]).writeto(wide_path, overwrite=True)
