#!/usr/bin/env python3
"""Writes the values of a CSV table (argument 1) as each plain-text table
hueprep reads, into a directory (argument 2): astropy's ascii (basic),
commented_header, fixed_width (one with a rule under the header) and
IPAC tables (one with its own null value), a VizieR TSV, and an ECSV
whose magnitudes and errors are array columns. A missing value of the
CSV (an empty field) is masked, and each format writes it its own way."""
import sys

import numpy as np
from astropy.table import MaskedColumn, Table

BANDS = "ugriz"


def vizier_tsv(t, path):
    """VizieR's tsv: comment lines, the names, their units, dashes, rows."""
    lines = ["#", "#   VizieR Astronomical Server", "#RESOURCE=yCat_5147", "#Name: V/147",
             "#Column\tpsfMag_u\t(F6.3)\tPSF magnitude in u\t[ucd=phot.mag;em.opt.U]", ""]
    lines.append("\t".join(t.colnames))
    lines.append("\t".join("mag" if n.startswith("psf") else "" for n in t.colnames))
    widths = [max(len(n), 6) for n in t.colnames]
    lines.append("\t".join("-" * w for w in widths))
    for row in t:
        fields = []
        for n, w in zip(t.colnames, widths):
            v = row[n]
            fields.append("" if np.ma.is_masked(v) else str(v).rjust(w))
        lines.append("\t".join(fields))
    open(path, "w").write("\n".join(lines) + "\n\n")


def arrays(t):
    """The magnitudes and errors as two array columns, PSFMAG and ERR_PSFMAG."""
    out = Table()
    out["objID"] = t["objID"]
    for name, prefix in (("PSFMAG", "psfMag_"), ("ERR_PSFMAG", "psfMagErr_")):
        cols = [t[prefix + b] for b in BANDS]
        data = np.stack([np.ma.getdata(c).astype(np.float64) for c in cols], axis=1)
        mask = np.stack([np.ma.getmaskarray(c) for c in cols], axis=1)
        out[name] = MaskedColumn(data, mask=mask)
    return out


def main():
    source, directory = sys.argv[1], sys.argv[2]
    t = Table.read(source, format="ascii.csv")
    for n in t.colnames:
        if n != "name" and not isinstance(t[n], MaskedColumn):
            t[n] = MaskedColumn(t[n])
    t.meta["comments"] = ["written from " + source.rsplit("/", 1)[-1], "a second comment"]
    t.write(directory + "/ascii.txt", format="ascii", overwrite=True)
    t.write(directory + "/basic.txt", format="ascii.basic", overwrite=True)
    t.write(directory + "/commented.txt", format="ascii.commented_header", overwrite=True)
    t.write(directory + "/fixed_width.txt", format="ascii.fixed_width", overwrite=True)
    # The same with a rule of dashes under the header row.
    lines = open(directory + "/fixed_width.txt").read().split("\n")
    at = next(k for k, line in enumerate(lines) if line.startswith("|"))
    lines.insert(at + 1, "".join(c if c == "|" else "-" for c in lines[at]))
    open(directory + "/fixed_width_ruled.txt", "w").write("\n".join(lines))
    ipac = t.copy()
    ipac.meta = {"comments": ["from the archive"], "keywords": {"fixlen": {"value": "T"}}}
    ipac.write(directory + "/ipac.tbl", format="ascii.ipac", overwrite=True)
    # The same table with -999 as its null value, in the header's null row.
    text = open(directory + "/ipac.tbl").read()
    assert text.count("null") >= len(t.colnames)
    open(directory + "/ipac_999.tbl", "w").write(text.replace("null", "-999"))
    vizier_tsv(t, directory + "/vizier.tsv")
    arrays(t).write(directory + "/arrays.ecsv", format="ascii.ecsv", overwrite=True)


if __name__ == "__main__":
    main()
