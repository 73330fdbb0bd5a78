#!/usr/bin/python3
"""Checks that no two words of a PDF page overlap: the labels of a plot
do not run into each other.

    check_labels.py PLOT.pdf

Prints "ok", or the words that overlap.
"""
import re
import subprocess
import sys

text = subprocess.run(["pdftotext", "-bbox", sys.argv[1], "-"], capture_output=True, text=True,
                      check=True).stdout
words = [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in re.findall(
    r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', text)]
clashes = []
for k, (x0, y0, x1, y1, w) in enumerate(words):
    for (u0, v0, u1, v1, o) in words[k + 1:]:
        if x0 < u1 and u0 < x1 and y0 < v1 and v0 < y1:
            clashes.append(f"'{w}' and '{o}'")
print("ok" if words and not clashes else "no words" if not words else "; ".join(clashes))
