#!/usr/bin/python3
"""Writes tables of fluxes and of extinction, and beside each the magnitude
table that numpy and astropy compute from it, independently of hueprep: a
run on the one must give the report of a run on the other.

    make_photometry_tables.py fluxes DIR        fluxes of every kind
    make_photometry_tables.py inverse CSV DIR   the fluxes of a magnitude table
    make_photometry_tables.py deredden DIR      magnitudes with extinction
    make_photometry_tables.py markers DIR       the markers of no measurement

Beside the CSV tables of fluxes, of markers and of extinction, the same
values as astropy's basic and IPAC tables (NAME_basic.txt, NAME.tbl) and as
VOTables, TABLEDATA and BINARY2 (NAME.vot, NAME_binary2.vot): a run on any
must give the CSV run's report.
"""
import sys

import numpy as np
from astropy.io import fits
from astropy.io.votable import from_table
from astropy.table import Table

BANDS = "ugriz"
# SDSS's softening parameters, in maggies.
SOFTENING = np.array([1.4e-10, 0.9e-10, 1.2e-10, 1.8e-10, 7.4e-10])
POGSON = 2.5 / np.log(10.0)
MARKERS = (-9999.0, -999.0)


def with_markers_missing(values):
    values = np.array(values, dtype=np.float64)
    values[np.isin(values, MARKERS)] = np.nan
    return values


def magnitudes(scale, band, flux, sigma):
    """The magnitude and its error of each flux in double, NaN where there is none."""
    flux, sigma = with_markers_missing(flux), with_markers_missing(sigma)
    sigma = np.where(sigma >= 0, sigma, np.nan)
    flux = np.where(np.isfinite(flux), flux, np.nan)
    with np.errstate(all="ignore"):
        if scale == "asinh":
            b = SOFTENING[band]
            x = flux * 1e-9
            mag = -POGSON * (np.arcsinh(x / (2 * b)) + np.log(b))
            err = POGSON * (sigma * 1e-9) / np.hypot(x, 2 * b)
        else:
            zero = 22.5 if scale == "pogson" else 31.4
            positive = np.where(flux > 0, flux, np.nan)
            mag = zero - 2.5 * np.log10(positive)
            err = POGSON * sigma / positive
    return mag, err


def single(values):
    """Rounded once to single; a value that is no measurement, NaN."""
    s = np.asarray(values, dtype=np.float64).astype(np.float32)
    s[np.isin(s, np.float32(MARKERS))] = np.nan
    return s


def write_csv(path, names, columns):
    with open(path, "w") as out:
        out.write(",".join(names) + "\n")
        for row in zip(*columns):
            out.write(",".join(repr(float(v)) if np.isfinite(v) or np.isinf(v) else "nan"
                               for v in row).replace("inf", "Infinity") + "\n")


def write_magnitudes(path, mags, errs):
    names, columns = [], []
    for b, x in enumerate(BANDS):
        names += ["psfMag_" + x, "psfMagErr_" + x]
        columns += [single(mags[b]), single(errs[b])]
    with open(path, "w") as out:
        out.write(",".join(names) + "\n")
        for row in zip(*columns):
            out.write(",".join("%.9g" % v for v in row) + "\n")


def write_other_formats(path, columns):
    """The columns of the CSV table at path as astropy's basic and IPAC
    tables and as VOTables beside it, each value written to its last bit."""
    t = Table(columns)
    stem = path[:-len(".csv")]
    t.write(stem + "_basic.txt", format="ascii.basic", overwrite=True)
    t.write(stem + ".tbl", format="ascii.ipac", overwrite=True)
    for serialisation, name in (("tabledata", ".vot"), ("binary2", "_binary2.vot")):
        from_table(t).to_xml(stem + name, tabledata_format=serialisation)


def fluxes(out):
    rng = np.random.default_rng(20261214)
    n = 600
    flux = rng.lognormal(np.log(30.0), 1.2, (5, n))
    sigma = flux * rng.uniform(0.002, 0.08, (5, n))
    flux[:, ::17] *= -0.05  # fluxes below zero, as the asinh magnitudes allow
    # The edges: zero, negative, tiny, subnormal and huge fluxes, no
    # measurement of every kind; each in one band of one row.
    edges = [(0.0, 1.0), (-5.0, 1.0), (-1e-3, 1.0), (1e-38, 1e-39), (1e-45, 1e-45),
             (3e38, 1e37), (3e38, 3e38), (np.nan, 1.0), (np.inf, 1.0), (-np.inf, 1.0),
             (20.0, np.nan), (20.0, -0.5), (20.0, 0.0), (20.0, np.inf),
             (-9999.0, 1.0), (-999.0, 1.0), (20.0, -9999.0), (20.0, -999.0)]
    for k, (f, s) in enumerate(edges):
        for b in range(5):
            flux[b, 5 * k + b], sigma[b, 5 * k + b] = f, s
    # As a FITS E column holds them: every value a single.
    flux = flux.astype(np.float32).astype(np.float64)
    sigma = sigma.astype(np.float32).astype(np.float64)
    with np.errstate(all="ignore"):
        ivar = np.where(np.isin(sigma, MARKERS), sigma, 1.0 / sigma ** 2)
    ivar[:, 7] = 0.0  # no measurement
    ivar[:, 8] = -1.0
    with np.errstate(over="ignore"):
        ivar = ivar.astype(np.float32).astype(np.float64)
    sigma_of_ivar = np.where(ivar > 0, 1.0 / np.sqrt(np.where(ivar > 0, ivar, 1.0)), np.nan)
    sigma_of_ivar[np.isin(ivar, MARKERS)] = -9999.0

    # SDSS: nanomaggies with inverse variances, as a FITS table and as CSV.
    ids = np.arange(1, n + 1, dtype=np.int64)
    Table({"objID": ids, "PSFFLUX": flux.T.astype(np.float32),
           "PSFFLUX_IVAR": ivar.T.astype(np.float32)}).write(out + "/sdss.fits", overwrite=True)
    names, columns = [], []
    for b, x in enumerate(BANDS):
        names += ["flux_" + x, "ivar_" + x]
        columns += [flux[b], ivar[b]]
    write_csv(out + "/sdss.csv", names, columns)
    write_other_formats(out + "/sdss.csv", dict(zip(names, columns)))
    # As a TAP service answers them: float FIELDs, each TD the text of a single.
    with np.errstate(over="ignore"):
        singles = Table({name: column.astype(np.float32) for name, column in zip(names, columns)})
    from_table(singles).to_xml(out + "/sdss_float.vot", tabledata_format="tabledata")
    singles.write(out + "/sdss_float.ecsv", format="ascii.ecsv", overwrite=True)
    for scale in ("asinh", "pogson"):
        m, e = zip(*(magnitudes(scale, b, flux[b], sigma_of_ivar[b]) for b in range(5)))
        write_magnitudes(out + "/sdss_" + scale + ".csv", m, e)
    # The same fluxes with their errors, in SDSS's units.
    names, columns = [], []
    for b, x in enumerate(BANDS):
        names += ["flux_" + x, "sigma_" + x]
        columns += [flux[b], sigma[b]]
    write_csv(out + "/sdss_sigma.csv", names, columns)
    m, e = zip(*(magnitudes("asinh", b, flux[b], sigma[b]) for b in range(5)))
    write_magnitudes(out + "/sdss_sigma_asinh.csv", m, e)

    # Rubin: nanojanskys with errors (1 nanomaggy is 3631 nJy), as CSV and
    # as a FITS table of D columns, values no single holds among them.
    njy, njy_err = flux * 3631.0, sigma * 3631.0
    for b in range(5):
        for k, (f, s) in enumerate(edges):
            if f in MARKERS or s in MARKERS or not np.isfinite(f):
                njy[b, 5 * k + b], njy_err[b, 5 * k + b] = f, s
    cols = {"objectId": ids}
    for b, x in enumerate(BANDS):
        cols[x + "_psfFlux"] = njy[b]
        cols[x + "_psfFluxErr"] = njy_err[b]
    Table(cols).write(out + "/rubin.fits", overwrite=True)
    write_csv(out + "/rubin.csv", list(cols), list(cols.values()))
    write_other_formats(out + "/rubin.csv", cols)
    m, e = zip(*(magnitudes("nanojansky", b, njy[b], njy_err[b]) for b in range(5)))
    write_magnitudes(out + "/rubin_mags.csv", m, e)


def inverse(catalogue, out):
    """The fluxes that give a magnitude table's magnitudes, as SDSS's sweeps
    and Rubin's tables would hold them."""
    t = Table.read(catalogue, format="ascii.csv", comment="#")
    mags = np.array([np.asarray(t["psfMag_" + x], dtype=np.float64) for x in BANDS])
    errs = np.array([np.asarray(t["psfMagErr_" + x], dtype=np.float64) for x in BANDS])
    x = 2 * SOFTENING[:, None] * np.sinh(-mags / POGSON - np.log(SOFTENING[:, None]))
    sigma_x = errs / POGSON * np.hypot(x, 2 * SOFTENING[:, None])
    sweep = Table({"OBJID": np.arange(len(t), dtype=np.int64),
                   "PSFFLUX": (x * 1e9).T, "PSFFLUX_IVAR": (1.0 / (sigma_x * 1e9) ** 2).T})
    sweep.write(out + "/sweep.fits", overwrite=True)
    njy = 10 ** ((31.4 - mags) / 2.5)
    cols = {"objectId": np.arange(len(t), dtype=np.int64)}
    for b, band in enumerate(BANDS):
        cols[band + "_psfFlux"] = njy[b]
        cols[band + "_psfFluxErr"] = errs[b] / POGSON * njy[b]
    write_csv(out + "/object.csv", list(cols), list(cols.values()))


def deredden(out):
    rng = np.random.default_rng(1214)
    n = 300
    t = Table()
    t["objID"] = np.arange(n, dtype=np.int64)
    for b, x in enumerate(BANDS):
        t["psfMag_" + x] = rng.uniform(16, 22, n).astype(np.float32)
        t["psfMagErr_" + x] = rng.uniform(0.005, 0.06, n).astype(np.float32)
        t["extinction_" + x] = rng.uniform(0.0, 0.6, n).astype(np.float32)
    t["psfMag_u"][3] = 99.99  # no detection: it stays one
    t["extinction_g"][5] = np.nan  # no extinction known: counted, not selected
    t["extinction_r"][6] = -9999
    t.write(out + "/extinction.csv", format="ascii.csv", overwrite=True)
    write_other_formats(out + "/extinction.csv", t)
    # The same, the extinction under names of the user's.
    renamed = t.copy()
    for x in BANDS:
        renamed.rename_column("extinction_" + x, "A_" + x)
    renamed.write(out + "/extinction_named.csv", format="ascii.csv", overwrite=True)
    # As the FITS catalogues hold them: arrays.
    Table({"PSFMAG": np.array([t["psfMag_" + x] for x in BANDS]).T,
           "ERR_PSFMAG": np.array([t["psfMagErr_" + x] for x in BANDS]).T,
           "EXTINCTION": np.array([t["extinction_" + x] for x in BANDS]).T}).write(
        out + "/extinction.fits", overwrite=True)
    # astropy's arithmetic on the single columns: one rounding to single.
    d = Table()
    for x in BANDS:
        mag, ext = t["psfMag_" + x], t["extinction_" + x]
        dered = mag - ext
        assert dered.dtype == np.float32
        dered = np.where(mag >= 99, mag, dered)
        dered[np.isin(ext, np.float32(MARKERS)) | ~np.isfinite(ext)] = np.nan
        d["psfMag_" + x] = dered
        d["psfMagErr_" + x] = t["psfMagErr_" + x]
    with open(out + "/dereddened.csv", "w") as f:
        f.write(",".join(d.colnames) + "\n")
        for row in d:
            f.write(",".join("%.9g" % v for v in row) + "\n")


def markers(out):
    """A FITS table of E columns: one good row, and one per marker."""
    mags = np.tile(np.array([20.1, 19.2, 18.7, 18.4, 18.3], dtype=np.float32), (6, 1))
    errs = np.tile(np.array([0.05, 0.02, 0.02, 0.02, 0.03], dtype=np.float32), (6, 1))
    mags[1, 0] = -np.inf
    mags[2, 2] = np.inf
    errs[3, 1] = -9999
    mags[4, 3] = -999
    errs[5, 4] = -0.25
    Table({"PSFMAG": mags, "ERR_PSFMAG": errs}).write(out + "/markers.fits", overwrite=True)
    # As a table of scalar columns, the two markers' other places too, and
    # a good row between the others.
    mags = np.vstack([mags, mags[:1], mags[:1], mags[:1]])
    errs = np.vstack([errs, errs[:1], errs[:1], errs[:1]])
    mags[6, 1] = -9999
    errs[7, 2] = -999
    t = Table()
    t["objID"] = np.arange(len(mags), dtype=np.int64)
    for b, x in enumerate(BANDS):
        t["psfMag_" + x] = mags[:, b]
        t["psfMagErr_" + x] = errs[:, b]
    t.write(out + "/markers.csv", format="ascii.csv", overwrite=True)
    write_other_formats(out + "/markers.csv", t)


if __name__ == "__main__":
    if sys.argv[1] == "markers":
        markers(sys.argv[2])
    elif sys.argv[1] == "fluxes":
        fluxes(sys.argv[2])
    elif sys.argv[1] == "inverse":
        inverse(sys.argv[2], sys.argv[3])
    else:
        deredden(sys.argv[2])
