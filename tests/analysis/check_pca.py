#!/usr/bin/python3
"""Checks hueprep's --pca report against numpy's eigh on the covariance
matrix it printed, and --components against var.dat's colours times the
printed loadings.

    check_pca.py REPORT [VAR_DAT COMPONENTS [CATALOGUE MAX_ERROR]]

With the fixed-column CATALOGUE and the MAX_ERROR of the run, the centred
colours are formed again as hueprep stores them (singles, from the x87
extended format, numpy's longdouble here), checked against var.dat to the
byte, and each component must be exactly F10.4 of their product, in
double, with the printed loadings.

Prints "ok", or what is wrong.
"""
from fractions import Fraction
import math
import sys

import numpy as np


def fields(line, start, count):
    return [float(line[start + 22 * k:start + 22 * (k + 1)]) for k in range(count)]


def main():
    lines = open(sys.argv[1]).read().split("\n")
    at = lines.index("# cov(i,j) = ")
    cov = np.array([fields(lines[at + 1 + j], 0, 4) for j in range(4)])
    header = lines[at + 5]
    assert header.startswith("# pc(i) = "), header
    rows = [lines[at + 6 + p] for p in range(4)]
    for p, row in enumerate(rows):
        assert row.startswith(f"# pc({p + 1}) = "), row
        assert len(row) == 10 + 7 * 22, len(row)
    printed = np.array([fields(row, 10, 7) for row in rows])
    value, fraction, cumulative, loading = printed[:, 0], printed[:, 1], printed[:, 2], printed[:, 3:]
    problems = []

    if not np.isfinite(cov).all():
        if not np.isnan(printed).all():
            problems.append("a matrix with NaN must give NaN everywhere")
        print("ok" if not problems else "; ".join(problems))
        return

    norm = max(np.abs(cov).max(), 1e-300)
    w, v = np.linalg.eigh(cov)
    w, v = w[::-1], v[:, ::-1]
    tolerance = 1e-13 * norm + 1e-16  # the printed figures' last decimal
    if np.abs(value - w).max() > tolerance:
        problems.append(f"eigenvalues {value} against numpy's {w}")
    trace = np.trace(cov)
    with np.errstate(invalid="ignore", divide="ignore"):
        expected_fraction = w / trace
    both_nan = np.isnan(fraction) & np.isnan(expected_fraction)
    if not (both_nan | (np.abs(fraction - expected_fraction) <= 1e-13)).all():
        problems.append(f"fractions {fraction} against {expected_fraction}")
    if not (both_nan | (np.abs(cumulative - np.cumsum(expected_fraction)) <= 1e-13)).all():
        problems.append(f"cumulative fractions {cumulative}")
    for p in range(4):
        big = np.argmax(np.abs(loading[p]))
        if loading[p][big] <= 0:
            problems.append(f"component {p + 1}: its largest loading is not positive")
        if abs(np.linalg.norm(loading[p]) - 1) > 1e-14:
            problems.append(f"component {p + 1} is not a unit vector")
    rebuilt = loading.T @ np.diag(value) @ loading
    if np.abs(rebuilt - cov).max() > 1e-13 * norm + 1e-16:
        problems.append(f"V L V^T differs from the matrix by {np.abs(rebuilt - cov).max()}")
    # Eigenvectors of well separated eigenvalues are numpy's, but for the sign.
    gaps = np.abs(np.diff(w))
    for p in range(4):
        separated = (p == 0 or gaps[p - 1] > 1e-6 * norm) and (p == 3 or gaps[p] > 1e-6 * norm)
        if separated and abs(abs(loading[p] @ v[:, p]) - 1) > 1e-9:
            problems.append(f"component {p + 1} is not numpy's eigenvector")

    if len(sys.argv) > 2:
        var_dat = [l for l in open(sys.argv[2]).read().split("\n")[2:] if l]
        components = [l for l in open(sys.argv[3]).read().split("\n") if l]
        if len(var_dat) != len(components):
            problems.append(f"{len(components)} component lines for {len(var_dat)} rows")
        for row, comp in zip(var_dat, components):
            colours = np.array([float(row[21 * j:21 * j + 10]) for j in range(4)])
            assert len(comp) == 43, comp
            got = np.array([float(comp[11 * c:11 * c + 10]) for c in range(4)])
            # var.dat's colours carry four decimals: 4 x 0.00005, and the
            # component's own rounding.
            if np.abs(loading @ colours - got).max() > 2.6e-4:
                problems.append(f"components {got} of colours {colours}")
                break
        if len(sys.argv) > 4 and not problems:
            problems += exact_components(sys.argv[4], sys.argv[5], var_dat, components, loading)
    print("ok" if not problems else "; ".join(problems))


def single(text, known={}):
    """The single nearest to the decimal `text` (ties to even), as hueprep
    reads it: rounded once, not through a double."""
    if text not in known:
        exact = Fraction(text.replace("d", "e").replace("D", "e"))
        near = np.float32(float(exact))
        candidates = [np.nextafter(near, np.float32(-np.inf)), near,
                      np.nextafter(near, np.float32(np.inf))]
        known[text] = min(candidates, key=lambda c: (abs(Fraction(float(c)) - exact),
                                                     int(np.array(c).view(np.uint32)) & 1))
    return known[text]


def stored_colours(catalogue, max_error):
    """The selected objects' centred colours and errors, as hueprep stores
    them: singles rounded once from the extended format."""
    assert np.finfo(np.longdouble).nmant == 63, "needs the x87 extended format"
    ld = np.longdouble
    records = []
    for line in open(catalogue, "rb").read().decode("latin-1").split("\n"):
        tokens = line[163:218].replace(",", " ").split()
        if len(tokens) < 10:
            break
        records.append([single(t) for t in tokens[:10]])
    v = np.array(records, dtype=np.float32)
    mags, errs = v[:, 0::2], v[:, 1::2]
    sg = errs[:, 1].astype(ld)
    # Squares of singles are exact in the extended format; their sum, and
    # its root, are rounded once each.
    sums = np.stack([errs[:, b].astype(ld) * errs[:, b].astype(ld) + sg * sg
                     for b in (0, 2, 3, 4)], axis=1)
    errors = np.sqrt(sums).astype(np.float32)
    # A NaN error compares false, and passes.
    keep = (mags < 99).all(axis=1) & ~(errors > single(max_error)).any(axis=1)
    offsets = [single("1.32"), np.float32(0), single("-0.45"), single("-0.55"),
               np.array(0xBF170A3E, dtype=np.uint32).view(np.float32)]
    corrected = [mags[keep, b].astype(ld) - ld(offsets[b]) for b in range(5)]
    g = corrected[1]
    colours = np.stack([corrected[0] - g, g - corrected[2], g - corrected[3], g - corrected[4]],
                       axis=1).astype(np.float32)
    n = len(colours)
    if n == 0:
        return colours, errors[keep]
    # Sums in row order (accumulate adds one row at a time), stored as
    # double, divided in the extended format, stored as double.
    mean = [ld(np.float64(ld(np.float64(np.add.accumulate(colours[:, j].astype(ld))[-1])) / ld(n)))
            for j in range(4)]
    centred = np.stack([(colours[:, j].astype(ld) - mean[j]).astype(np.float32) for j in range(4)],
                       axis=1)
    return centred, errors[keep]


def exact_components(catalogue, max_error, var_dat, components, loading):
    centred, errors = stored_colours(catalogue, max_error)
    if len(centred) != len(var_dat):
        return [f"{len(centred)} objects selected again, var.dat holds {len(var_dat)}"]
    for k, row in enumerate(var_dat):
        again = "".join("%10.4f %10.4f" % (centred[k, j], errors[k, j]) for j in range(4))
        if row != again:
            return [f"var.dat row {k + 1} is {row!r}, formed again {again!r}"]
    # In double: each product and each sum rounded, u-g first.
    c = centred.astype(np.float64)
    # The loadings printed carry 16 decimals, the program's every bit: the
    # projections may differ by this much, which decides the last digit (or
    # the sign of a zero) only of a projection that close to a boundary.
    margin = 1e-13 * (1 + np.abs(c).sum(axis=1))
    wrong = []
    for p in range(4):
        x = c[:, 0] * loading[p][0]
        for j in range(1, 4):
            x = x + c[:, j] * loading[p][j]
        for k in range(len(x)):
            got = components[k][11 * p:11 * p + 10]
            if got not in {"%10.4f" % (x[k] + d) for d in (-margin[k], 0, margin[k])}:
                wrong.append(f"row {k + 1} component {p + 1}: {got.strip()} for {x[k]!r}")
    if wrong:
        return [f"{len(wrong)} components not F10.4 of the double projection, the first " + wrong[0]]
    return []


main()
