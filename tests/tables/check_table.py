#!/usr/bin/python3
"""Checks hueprep's --table against the other outputs of the same run.

    check_table.py TABLE REPORT VAR_DAT IDS [COMPONENTS] [--catalogues A,B,...]
    check_table.py TABLE --same-as OTHER_TABLE

TABLE is read with astropy (its format by the extension). Each row must be
var.dat's row of the same place: the true colours less the printed averages
and the survey's offsets give var.dat's centred colours (to its four
decimals), the errors print as var.dat's, the projections as the components
file's; catalogue, line or row and identifier must be the --ids file's line
(its catalogue name first when several are named). Colours and units are
checked in ECSV and FITS. With --same-as, every value must equal the other
table's exactly, the errors as singles.

Prints "ok", or what is wrong.
"""
import struct
import sys

import numpy as np
from astropy.table import Table

OFFSETS = [np.float32(1.32) - np.float32(0.0),
           np.float32(0.0) - np.float32(-0.45),
           np.float32(0.0) - np.float32(-0.55),
           np.float32(0.0) - np.frombuffer(struct.pack("<I", 0xBF170A3E), "<f4")[0]]
COLOURS = ["u_g", "g_r", "g_i", "g_z"]


def f10_4(x):
    text = "%10.4f" % x
    return text if len(text) == 10 else "*" * 10


def read(path):
    if path.endswith(".csv"):
        return Table.read(path, format="ascii.csv")
    return Table.read(path)


def text(value):
    if isinstance(value, bytes):
        return value.decode()
    return str(value)


def main():
    args = sys.argv[1:]
    catalogues, same_as = [], None
    if "--catalogues" in args:
        at = args.index("--catalogues")
        catalogues = args[at + 1].split(",")
        del args[at:at + 2]
    if "--same-as" in args:
        at = args.index("--same-as")
        same_as = args[at + 1]
        del args[at:at + 2]
    table_path = args[0]
    table = read(table_path)
    problems = []
    if same_as is not None:
        problems += same_values(table, read(same_as), same_as)
    else:
        problems += against_outputs(table, table_path, args[1:], catalogues)
    print("\n".join(problems[:10]) if problems else "ok")


def same_values(table, other, other_path):
    problems = []
    if table.colnames != other.colnames or len(table) != len(other):
        return ["columns %s of %d rows, %s's %s of %d" % (table.colnames, len(table), other_path,
                                                       other.colnames, len(other))]
    for c in table.colnames:
        if c in ("catalogue", "id", "row", "line"):
            same = [text(a) for a in table[c]] == [text(b) for b in other[c]]
        else:
            kind = np.float32 if c.endswith("_err") else np.float64
            a = np.asarray(table[c], dtype=np.float64).astype(kind)
            b = np.asarray(other[c], dtype=np.float64).astype(kind)
            same = a.tobytes() == b.tobytes()
        if not same:
            problems.append("%s differs from %s's" % (c, other_path))
    return problems


def against_outputs(table, table_path, args, catalogues):
    report, var_dat, ids = args[:3]
    components = args[3] if len(args) > 3 else None
    lines = open(report).read().split("\n")
    avg = [float(next(l for l in lines if l.startswith("# avg(%d) =" % (j + 1))).split("=")[1])
           for j in range(4)]
    rows = open(var_dat).read().split("\n")[2:-1]
    id_lines = open(ids).read().split("\n")[:-1]
    problems = []
    if len(table) != len(rows) or len(id_lines) != len(rows):
        problems.append("rows: table %d, var.dat %d, ids %d" % (len(table), len(rows), len(id_lines)))
    places = []  # (catalogue, number, identifier) of each --ids line
    for place in id_lines:
        catalogue = None
        if len(catalogues) > 1:
            catalogue = next(c for c in catalogues if place.startswith(c + " "))
            place = place[len(catalogue) + 1:]
        number, _, ident = place.partition(" ")
        places.append((catalogue, number, ident))
    names = table.colnames
    unit_name = "line" if all(c.endswith(".cat") for c in catalogues) else "row"
    with_id = any(ident for _, _, ident in places)
    expected = ["catalogue", unit_name] + (["id"] if with_id else []) + COLOURS + \
        [c + "_err" for c in COLOURS] + (["pc1", "pc2", "pc3", "pc4"] if components else [])
    if names != expected:
        problems.append("columns %s, not %s" % (names, expected))
    typed = not table_path.endswith(".csv")
    if typed:
        for c in COLOURS + [c + "_err" for c in COLOURS]:
            if str(table[c].unit) != "mag":
                problems.append("%s's unit is %s" % (c, table[c].unit))
        for c in COLOURS:
            if table[c].dtype.kind != "f" or table[c].dtype.itemsize != 8:
                problems.append("%s is %s" % (c, table[c].dtype))
            if table[c + "_err"].dtype.itemsize != 4:
                problems.append("%s_err is %s" % (c, table[c + "_err"].dtype))
    pcs = open(components).read().split("\n")[:-1] if components else None
    for k in range(min(len(table), len(rows), len(id_lines))):
        row = table[k]
        line = rows[k]
        for j, c in enumerate(COLOURS):
            centred = float(np.float32(row[c] - avg[j] - OFFSETS[j]))
            stored = float(line[21 * j:21 * j + 10])
            if abs(centred - stored) > 0.00005 + 1e-7:
                problems.append("row %d %s: %r less the average is %r, var.dat %r"
                                % (k, c, row[c], centred, stored))
            error = np.float32(row[c + "_err"])
            if f10_4(error) != line[21 * j + 11:21 * j + 21]:
                problems.append("row %d %s_err: %r, var.dat %r" % (k, c, error, line[21 * j + 11:21 * j + 21]))
        catalogue, number, ident = places[k]
        if catalogue is not None and text(row["catalogue"]) != catalogue:
            problems.append("row %d: catalogue %r, ids %r" % (k, text(row["catalogue"]), catalogue))
        if len(catalogues) == 1 and text(row["catalogue"]) != catalogues[0]:
            problems.append("row %d: catalogue %r" % (k, text(row["catalogue"])))
        if names != expected:
            break
        if int(row[unit_name]) != int(number):
            problems.append("row %d: %s %r, ids %r" % (k, unit_name, row[unit_name], number))
        if with_id and text(row["id"]) != ident:
            problems.append("row %d: id %r, ids %r" % (k, text(row["id"]), ident))
        if pcs is not None:
            printed = " ".join(f10_4(row["pc%d" % (c + 1)]) for c in range(4))
            if printed != pcs[k]:
                problems.append("row %d: projections %r, components %r" % (k, printed, pcs[k]))
        if len(problems) > 10:
            break
    return problems


main()
