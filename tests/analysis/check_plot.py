#!/usr/bin/python3
"""Checks the ellipses of an SVG corner plot against the covariance matrix
that the run printed: each panel's ellipses hold 1 and 2 sigma of its pair
of colours, their semi-axes k sqrt(eigenvalue) of the 2 x 2 covariance,
along its eigenvectors, centred on the mean.

    check_plot.py REPORT PLOT.svg

The panels are the black frames; each maps its colour's mean give or take
four standard deviations onto its width. Prints "ok", or what is wrong.
"""
import re
import sys
import xml.etree.ElementTree as ET

import numpy as np


def points(d):
    numbers = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", d)]
    return np.array(numbers).reshape(-1, 2)


def main():
    lines = open(sys.argv[1]).read().split("\n")
    avg = np.array([float(lines[k][10:]) for k in range(1, 5)])
    at = lines.index("# cov(i,j) = ")
    cov = np.array([[float(lines[at + 1 + j][22 * l:22 * (l + 1)]) for l in range(4)]
                    for j in range(4)])
    sigma = np.sqrt(np.diag(cov))
    paths = [e for e in ET.parse(sys.argv[2]).iter() if e.tag.endswith("path")]
    frames, ellipses = [], []
    for p in paths:
        style, d = p.get("style", ""), p.get("d", "")
        if "stroke:rgb(0%,0%,0%)" in style and "stroke-width:1.5" in style and "Z" in d:
            corners = points(d)
            frames.append((corners[:, 0].min(), corners[:, 1].min(),
                           corners[:, 0].max() - corners[:, 0].min()))
        if "stroke:rgb(85%,10%,10%)" in style and " C " in d:
            ellipses.append(points(d))
    frames.sort(key=lambda f: (round(f[1]), f[0]))
    if len(frames) != 10 or len(ellipses) != 12:
        print(f"{len(frames)} frames and {len(ellipses)} ellipses, not 10 and 12")
        return
    # The frames row by row: row i holds panels (i, 0) .. (i, i).
    panel = {}
    k = 0
    for i in range(4):
        for j in range(i + 1):
            panel[(i, j)] = frames[k]
            k += 1
    problems = []
    order = [(i, j) for i in range(4) for j in range(i)]
    for n, e in enumerate(ellipses):
        i, j = order[n // 2]
        scale = 1 + n % 2
        x0, y0, width = panel[(i, j)]
        # The points at angles 0, pi/2, pi, 3 pi/2: the ends of the axes.
        ends = e[[0, 3, 6, 9]]
        centre = (ends[0] + ends[2]) / 2
        # Pixels to magnitudes: x grows to the right, y upwards.
        to_data = np.array([8 * sigma[j] / width, -8 * sigma[i] / width])
        mean = avg[[j, i]]
        centre_data = np.array([mean[0] - 4 * sigma[j] + (centre[0] - x0) * to_data[0],
                                mean[1] + 4 * sigma[i] + (centre[1] - y0) * to_data[1]])
        if np.abs(centre_data - mean).max() > 1e-3 * sigma[[j, i]].max():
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
