#!/usr/bin/env python3
"""Checks that the program's folders keep their floors: a file includes
headers of its own folder and of the folders below it, never of one above
(the order below, which hueprep/CMakeLists.txt adds the libraries in).
A format's folder reaches the shared part of formats/ and itself, never
another format's folder. Prints each include that breaks this; exits 1 if
any does."""
import pathlib
import re
import sys

FLOORS = ["base", "source", "numbers", "progress", "formats", "select", "analysis", "output",
          "cli", "mpi"]
# Folders on the same floor that know nothing of each other.
SIDE_BY_SIDE = {"source", "numbers", "progress"}


def place(path):
    """The floor of a file under hueprep/, and its format or plot folder."""
    parts = pathlib.PurePosixPath(path).parts[1:]  # without hueprep/
    if len(parts) == 1:
        return "main", None
    sub = parts[1] if len(parts) > 2 else None
    return parts[0], sub


def allowed(source, target):
    (floor, sub), (tfloor, tsub) = source, target
    if floor == "main":
        return True
    if tfloor == floor:
        # formats/X may use formats/ and itself; formats/ itself (the
        # detection) may use every format; the same for output/plot.
        return tsub is None or tsub == sub or sub is None and floor == "formats"
    if floor in SIDE_BY_SIDE and tfloor in SIDE_BY_SIDE:
        return False
    return FLOORS.index(tfloor) < FLOORS.index(floor) or tfloor in ("base",)


def main(root):
    root = pathlib.Path(root)
    broken = []
    for path in sorted((root / "hueprep").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(root).as_posix()
        for line_no, line in enumerate(path.read_text().splitlines(), 1):
            m = re.match(r'#include "(hueprep/[^"]+)"', line)
            if m and not allowed(place(rel), place(m.group(1))):
                broken.append(f"{rel}:{line_no}: includes {m.group(1)}, a floor above or beside")
    for b in broken:
        print(b)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
