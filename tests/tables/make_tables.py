#!/usr/bin/python3
"""Writes the values of a fixed-column catalogue as the tables astronomers
get: CSV, TSV, ECSV and FITS, through astropy, an independent writer of
them. hueprep must read each as it reads the catalogue itself.

    make_tables.py CATALOGUE DIR

DIR receives, with the same values as CATALOGUE:
  casjobs.csv     SkyServer's '#Table1' line, shuffled and extra columns, a
                  quoted text field with a comma and a quote, CR LF line ends,
                  magnitudes as float32 and errors as float64 repr
  short.csv       the short names u, err_u, ... (and some other columns)
  astropy.tsv     astropy's TSV
  astropy.ecsv    astropy's ECSV (space-delimited)
  comma.ecsv      ECSV with a ',' delimiter
  scalar.fits     a FITS binary table of E columns psfMag_x, psfMagErr_x
  dr16q.fits      DR16Q-style: PSFMAG and ERR_PSFMAG as 5E array columns,
                  after an image extension
  double.fits     D columns, PSFMAGERR as a 5D array
  ids.fits        E columns psfMag_x, psfMagErr_x beside identifiers of
                  every kind: NAME, text ended by a NUL before bytes that
                  are no part of it; NULLED, a J column whose TNULL marks
                  every fifth missing; REAL, an E column of NaN in every
                  seventh; SCALED, an E column of TSCAL 2 and TZERO 100;
                  FLAG (L), BITS (8X), COMPLEX (C) and LIST (PJ), which
                  hold neither text nor numbers
and, for the missing values, missing.cat (the catalogue with u = 99.99 on
the rows that miss a value) with missing.csv, missing.ecsv, missing.fits
(NaN, and u as a scaled J column with TNULL) holding the rows' markers.
"""
import sys

import numpy as np
from astropy.io import fits
from astropy.table import Table, MaskedColumn

BANDS = "ugriz"


def read_catalogue(path):
    lines = open(path, "rb").read().decode("latin-1").split("\n")
    lines = [l for l in lines if len(l) > 163]
    values = np.array([[np.float32(t) for t in l[163:218].split()[:10]] for l in lines],
                      dtype=np.float32)
    return lines, values


def psf_names():
    return [n for b in BANDS for n in ("psfMag_" + b, "psfMagErr_" + b)]


def write_casjobs_csv(path, values):
    rng = np.random.default_rng(5)
    names = psf_names()
    order = list(rng.permutation(10))
    header = ["objID", "ra"] + [names[k] for k in order] + ["note", "dec"]
    rows = []
    for i, v in enumerate(values):
        fields = [str(1237650000000000000 + i), repr(float(i) / 7)]
        for k in order:
            # Magnitudes as SQL Server prints a real, errors as a double.
            fields.append(str(v[k]) if k % 2 == 0 else repr(float(v[k])))
        fields.append('"a, ""quoted"" note"' if i % 3 == 0 else "plain")
        fields.append("-1.5")
        rows.append(",".join(fields))
    with open(path, "w", newline="") as f:
        f.write("#Table1\r\n" + ",".join(header) + "\r\n" + "\r\n".join(rows) + "\r\n")


def table_of(values, names=None):
    t = Table()
    t["objID"] = np.arange(len(values), dtype=np.int64) + 1237650000000000000
    for k, n in enumerate(names or psf_names()):
        t[n] = values[:, k]
    t["ra"] = np.linspace(0, 360, len(values))
    return t


def write_fits_tables(directory, values):
    table_of(values).write(directory + "/scalar.fits", overwrite=True)
    mags = values[:, 0::2]
    errs = values[:, 1::2]
    dr16q = fits.BinTableHDU.from_columns([
        fits.Column(name="SDSS_NAME", format="18A", array=np.array(["J%017d" % i for i in range(len(values))])),
        fits.Column(name="THING_ID", format="J", array=np.arange(len(values), dtype=np.int32)),
        fits.Column(name="PSFMAG", format="5E", array=mags),
        fits.Column(name="ERR_PSFMAG", format="5E", array=errs),
    ])
    image = fits.ImageHDU(np.zeros((3, 4), dtype=np.int16))
    fits.HDUList([fits.PrimaryHDU(), image, dr16q]).writeto(directory + "/dr16q.fits", overwrite=True)
    double = fits.BinTableHDU.from_columns(
        [fits.Column(name="psfMag_" + b, format="D", array=mags[:, k].astype(np.float64))
         for k, b in enumerate(BANDS)] +
        [fits.Column(name="PSFMAG", format="5D", array=mags.astype(np.float64)),
         fits.Column(name="PSFMAGERR", format="5D", array=errs.astype(np.float64))])
    # psfMag_x without psfMagErr_x is no convention: only PSFMAG with PSFMAGERR is.
    fits.HDUList([fits.PrimaryHDU(), double]).writeto(directory + "/double.fits", overwrite=True)


def write_ids_fits(directory, values):
    rows = len(values)
    columns = [fits.Column(name=n, format="E", array=values[:, k]) for k, n in enumerate(psf_names())]
    # What follows a NUL in a text field is undefined: a writer's leftovers.
    columns.append(fits.Column(name="NAME", format="9A",
                               array=np.array([b"J%d\0%03d" % (i, i * 7 % 1000) for i in range(rows)])))
    numbers = np.arange(rows)
    columns.append(fits.Column(name="NULLED", format="J", null=-99,
                               array=np.where(numbers % 5 == 2, -99, numbers).astype(np.int32)))
    columns.append(fits.Column(name="REAL", format="E",
                               array=np.where(numbers % 7 == 1, np.nan, numbers + 0.5).astype(np.float32)))
    columns += [
        # astropy writes (value - 100) / 2: the column's own numbers 0, 1, 2 ...
        fits.Column(name="SCALED", format="E", bscale=2.0, bzero=100.0, array=2.0 * numbers + 100),
        fits.Column(name="FLAG", format="L", array=numbers % 2 == 0),
        fits.Column(name="BITS", format="8X", array=np.ones((rows, 8), dtype=bool)),
        fits.Column(name="COMPLEX", format="C", array=(numbers + 2j).astype(np.complex64)),
        fits.Column(name="LIST", format="PJ()", array=[np.arange(i % 3, dtype=np.int32) for i in range(rows)]),
    ]
    fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns(columns)]).writeto(
        directory + "/ids.fits", overwrite=True)


def write_missing(directory, lines, values):
    missing = [i for i in range(len(values)) if i % 7 == 3]
    fixed = list(lines)
    for i in missing:
        tokens = fixed[i][163:218].split()
        tokens[0] = "99.99"
        slice_ = " ".join(tokens).ljust(55)
        assert len(slice_) == 55
        fixed[i] = fixed[i][:163] + slice_ + fixed[i][218:]
    open(directory + "/missing.cat", "wb").write(("\n".join(fixed) + "\n").encode("latin-1"))

    names = psf_names()
    markers = ["", "null", "NULL", "NaN", "nan"]
    rows = [",".join(names)]
    for i, v in enumerate(values):
        fields = [str(x) for x in v]
        if i % 7 == 3:
            fields[(i // 7) % 10] = markers[(i // 7) % len(markers)]
        rows.append(",".join(fields))
    open(directory + "/missing.csv", "w").write("\n".join(rows) + "\n")

    t = Table()
    for k, n in enumerate(names):
        mask = np.array([i % 7 == 3 and (i // 7) % 10 == k for i in range(len(values))])
        t[n] = MaskedColumn(values[:, k], mask=mask)
    t.write(directory + "/missing.ecsv", format="ascii.ecsv", overwrite=True)

    # u as hundredths in a J column (TSCAL 0.01) whose TNULL marks a missing
    # value; the other values NaN where missing.
    u = np.round(values[:, 0].astype(np.float64) * 100).astype(np.int32)
    columns = []
    for k, n in enumerate(names):
        if k == 0:
            raw = np.where([i % 7 == 3 and (i // 7) % 2 == 0 for i in range(len(values))], -999, u)
            columns.append(fits.Column(name=n, format="J", array=raw, null=-999))
        else:
            col = values[:, k].copy()
            col[[i for i in range(len(values)) if i % 7 == 3 and (i // 7) % 2 == 1]] = np.nan
            columns.append(fits.Column(name=n, format="E", array=col))
    path = directory + "/missing.fits"
    fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns(columns)]).writeto(
        path, overwrite=True)
    # TSCAL1 written into the header as is: astropy would scale the raw
    # values on the way out.
    data = bytearray(open(path, "rb").read())
    end = data.index(b"END" + b" " * 77, 2880)
    assert data[end + 80:end + 160] == b" " * 80
    data[end:end + 160] = b"TSCAL1  =                 0.01".ljust(80) + b"END".ljust(80)
    open(path, "wb").write(bytes(data))


def main():
    catalogue, directory = sys.argv[1], sys.argv[2]
    lines, values = read_catalogue(catalogue)
    write_casjobs_csv(directory + "/casjobs.csv", values)
    short = table_of(values, [n for b in BANDS for n in (b, "err_" + b)])
    short.write(directory + "/short.csv", format="ascii.csv", overwrite=True)
    t = table_of(values)
    t.write(directory + "/astropy.tsv", format="ascii.tab", overwrite=True)
    t.write(directory + "/astropy.ecsv", format="ascii.ecsv", overwrite=True)
    t.write(directory + "/comma.ecsv", format="ascii.ecsv", delimiter=",", overwrite=True)
    write_fits_tables(directory, values)
    write_ids_fits(directory, values)
    write_missing(directory, lines, values)


if __name__ == "__main__":
    main()
