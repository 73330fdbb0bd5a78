#!/usr/bin/python3
"""Checks hueprep's --pca report against numpy's eigh on the covariance
matrix it printed, and --components against var.dat's colours times the
printed loadings.

    check_pca.py REPORT [VAR_DAT COMPONENTS]

Prints "ok", or what is wrong.
"""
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
    print("ok" if not problems else "; ".join(problems))


main()
