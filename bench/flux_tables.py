#!/usr/bin/python3
"""Writes the fluxes of a fixed-column catalogue's magnitudes as the
benchmark's flux tables: a Rubin-style CSV (u_psfFlux, u_psfFluxErr ... in
nanojanskys, as singles print) and an SDSS sweep-style FITS table
(PSFFLUX[5] and PSFFLUX_IVAR[5] in nanomaggies, E arrays), beside the
magnitude tables tables.py writes from the same catalogue.

    flux_tables.py CATALOGUE CSV FITS
"""
import sys

import numpy as np
from astropy.table import Table

catalogue, csv_path, fits_path = sys.argv[1:4]
columns = [[] for _ in range(10)]
with open(catalogue, "rb") as f:
    for line in f:
        tokens = line[163:218].split()
        for k in range(10):
            columns[k].append(float(tokens[k]))
values = np.array(columns, dtype=np.float64)
mags, errs = values[0::2], values[1::2]
rows = mags.shape[1]
pogson = 2.5 / np.log(10.0)
softening = np.array([1.4e-10, 0.9e-10, 1.2e-10, 1.8e-10, 7.4e-10])[:, None]

# Rubin: AB magnitudes of nanojanskys.
njy = (10 ** ((31.4 - mags) / 2.5)).astype(np.float32)
njy_err = (errs / pogson * njy).astype(np.float32)
names = [n for b in "ugriz" for n in (b + "_psfFlux", b + "_psfFluxErr")]
with open(csv_path, "w") as out:
    out.write(",".join(["objectId"] + names) + "\n")
    interleaved = np.empty((10, rows), dtype=np.float32)
    interleaved[0::2], interleaved[1::2] = njy, njy_err
    ids = np.arange(rows) + 1237650000000000000
    for start in range(0, rows, 100000):
        block = interleaved[:, start:start + 100000].T
        out.write("".join(f"{ids[start + i]}," + ",".join(f"{v:.9g}" for v in row) + "\n"
                          for i, row in enumerate(block)))

# SDSS: asinh magnitudes of nanomaggies, with inverse variances.
x = 2 * softening * np.sinh(-mags / pogson - np.log(softening))
sigma = errs / pogson * np.hypot(x, 2 * softening)
Table({"objID": np.arange(rows, dtype=np.int64) + 1237650000000000000,
       "PSFFLUX": (x * 1e9).T.astype(np.float32),
       "PSFFLUX_IVAR": (1.0 / (sigma * 1e9) ** 2).T.astype(np.float32)}).write(fits_path,
                                                                            overwrite=True)
