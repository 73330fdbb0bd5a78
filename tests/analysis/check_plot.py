#!/usr/bin/python3
"""Checks the ellipses of an SVG corner plot against the covariance matrix
that the run printed: each panel's ellipses hold 1 and 2 sigma of its pair
of colours, their semi-axes k sqrt(eigenvalue) of the 2 x 2 covariance,
along its eigenvectors, centred on the mean in the survey's true colours
(the printed average plus the offset the survey takes off).

    check_plot.py REPORT PLOT.svg PLOT.pdf

or checks that the one object of a picture is drawn at its colours: on
each diagonal panel, its histogram's one bar spans the object's colour.

    check_plot.py --object PLOT.svg PLOT.pdf U-G G-R G-I G-Z

The panels are the black frames of the SVG; what each maps onto its width
is read from the tick labels of the bottom row, as the PDF of the same run
holds them (the same page, with its text). Prints "ok", or what is wrong.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np

# What the survey's offsets take off u-g, g-r, g-i and g-z.
OFFSETS = np.array([1.32, 0.45, 0.55, 0.59])


def points(d):
    numbers = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", d)]
    return np.array(numbers).reshape(-1, 2)


def tick_labels(pdf):
    """The numbers on the page, as (value, centre x, top y)."""
    text = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    words = []
    for m in re.finditer(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<',
                         text):
        try:
            value = float(m.group(4))
        except ValueError:
            continue
        words.append((value, (float(m.group(1)) + float(m.group(3))) / 2, float(m.group(2))))
    return words


def panels(svg):
    """The panels, (row, column) to (x, y, width), and the SVG's paths."""
    paths = [e for e in ET.parse(svg).iter() if e.tag.endswith("path")]
    frames = []
    for p in paths:
        style, d = p.get("style", ""), p.get("d", "")
        if "stroke:rgb(0%,0%,0%)" in style and "stroke-width:0.75" in style and "Z" in d:
            corners = points(d)
            width = corners[:, 0].max() - corners[:, 0].min()
            height = corners[:, 1].max() - corners[:, 1].min()
            if width > 100 and abs(width - height) < 1e-6:  # a panel, not the colour key
                frames.append((corners[:, 0].min(), corners[:, 1].min(), width))
    frames.sort(key=lambda f: (round(f[1]), f[0]))
    if len(frames) != 10:
        return None, paths
    # The frames row by row: row i holds panels (i, 0) .. (i, i).
    panel, k = {}, 0
    for i in range(4):
        for j in range(i + 1):
            panel[(i, j)] = frames[k]
            k += 1
    return panel, paths


def ranges(panel, pdf):
    """Each colour's range, (low end, width), from the labels under its
    column of the bottom row; None where fewer than two."""
    found = []
    for j in range(4):
        x0, y0, width = panel[(3, j)]
        under = [(v, x) for v, x, y in tick_labels(pdf)
                 if x0 <= x <= x0 + width and y0 + width < y < y0 + width + 20]
        if len(under) < 2:
            return None
        slope, intercept = np.polyfit([x for _, x in under], [v for v, _ in under], 1)
        found.append((intercept + slope * x0, slope * width))
    return found


def one_object(svg, pdf, colours):
    panel, paths = panels(svg)
    if panel is None:
        print("not 10 panels")
        return
    axes = ranges(panel, pdf)
    if axes is None:
        print("too few tick labels")
        return
    bars = sorted((points(p.get("d", "")) for p in paths
                   if "fill:rgb(16%,36%,62%)" in p.get("style", "")), key=lambda b: b[0, 0])
    if len(bars) != 4:
        print(f"{len(bars)} bars, not 4")
        return
    problems = []
    for j, bar in enumerate(bars):
        x0, _, width = panel[(j, j)]
        lo, span = axes[j]
        drawn = [lo + (x - x0) / width * span for x in (bar[:, 0].min(), bar[:, 0].max())]
        # The axes read from the labels hold to a few 1e-4 mag; a lone
        # object lies on a bin's edge, its colour rounded to single.
        if not drawn[0] - 1e-3 <= colours[j] <= drawn[1] + 1e-3:
            problems.append(f"colour {j}: {colours[j]} drawn over {drawn}")
    print("ok" if not problems else "; ".join(problems))


def main():
    if sys.argv[1] == "--object":
        one_object(sys.argv[2], sys.argv[3], [float(v) for v in sys.argv[4:8]])
        return
    lines = open(sys.argv[1]).read().split("\n")
    avg = np.array([float(lines[k][10:]) for k in range(1, 5)])
    at = lines.index("# cov(i,j) = ")
    cov = np.array([[float(lines[at + 1 + j][22 * l:22 * (l + 1)]) for l in range(4)]
                    for j in range(4)])
    mean_true = avg + OFFSETS
    panel, paths = panels(sys.argv[2])
    ellipses = [points(p.get("d", "")) for p in paths
                if "stroke:rgb(85%,10%,10%)" in p.get("style", "") and " C " in p.get("d", "")]
    if panel is None or len(ellipses) != 12:
        print(f"{'10' if panel else 'not 10'} frames and {len(ellipses)} ellipses, not 10 and 12")
        return
    colour_axes = ranges(panel, sys.argv[3])
    if colour_axes is None:
        print("too few tick labels")
        return
    problems = []
    order = [(i, j) for i in range(4) for j in range(i)]
    for n, e in enumerate(ellipses):
        i, j = order[n // 2]
        scale = 1 + n % 2
        x0, y0, width = panel[(i, j)]
        # The points at angles 0, pi/2, pi, 3 pi/2: the ends of the axes.
        ends = e[[0, 3, 6, 9]]
        centre = (ends[0] + ends[2]) / 2
        # Points to magnitudes: x grows to the right, y upwards.
        (lo_x, span_x), (lo_y, span_y) = colour_axes[j], colour_axes[i]
        to_data = np.array([span_x / width, -span_y / width])
        mean = mean_true[[j, i]]
        centre_data = np.array([lo_x + (centre[0] - x0) * to_data[0],
                                lo_y + span_y + (centre[1] - y0) * to_data[1]])
        sigma = np.sqrt(np.diag(cov))[[j, i]]
        if np.abs(centre_data - mean).max() > 1e-3 * sigma.max():
            problems.append(f"panel {i},{j}: centre {centre_data}, mean {mean}")
        sub = cov[np.ix_([j, i], [j, i])]
        w, v = np.linalg.eigh(sub)
        axes = [(ends[0] - centre) * to_data, (ends[1] - centre) * to_data]
        lengths = sorted(np.linalg.norm(a) for a in axes)
        expected = sorted(scale * np.sqrt(np.maximum(w, 0)))
        if np.abs(np.array(lengths) - expected).max() > 1e-3 * expected[1]:
            problems.append(f"panel {i},{j} ({scale} sigma): semi-axes {lengths}, not {expected}")
        major = max(axes, key=np.linalg.norm)
        if abs(abs(major @ v[:, 1]) / np.linalg.norm(major) - 1) > 1e-3:
            problems.append(f"panel {i},{j}: the major axis is not the first eigenvector")
    print("ok" if not problems else "; ".join(problems))


main()
