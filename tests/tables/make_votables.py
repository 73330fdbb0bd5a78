#!/usr/bin/python3
"""Writes the values of a CSV table as VOTables, through astropy, an
independent writer of them. hueprep must read each as it reads the CSV.

    make_votables.py TABLE.csv DIR

The CSV has the columns objID, psfMag_u, psfMagErr_u, ... psfMagErr_z; an
empty field is a missing value, and psfMag_u, psfMag_r and psfMag_z hold
whole numbers. DIR receives, for each serialisation S of tabledata,
binary and binary2:
  scalar_S.vot   float magnitudes, double errors, objID a long; a missing
                 value masked (an empty TD, NaN, BINARY2's flag)
  arrays_S.vot   PSFMAG and ERR_PSFMAG as float[5] arrays (a missing
                 element NaN), and a variable-length string column
  types_S.vot    u a short, r an int, z an unsignedByte, each with a VALUES
                 null, g a float, i a double
and
  ids_only.vot   scalar_binary2.vot with FIELDs named by their ID alone
  two_tables.vot a first TABLE without the columns, then scalar_binary.vot's
  wrapped.vot    scalar_binary2.vot with its base64 in lines of 76
  late_blank.vot scalar_binary.vot with a line end in the middle of its base64
"""
import io
import re
import sys
import textwrap

import numpy as np
from astropy.io.votable import from_table
from astropy.table import MaskedColumn, Table

BANDS = "ugriz"
NAMES = [n for b in BANDS for n in ("psfMag_" + b, "psfMagErr_" + b)]


def read_csv(path):
    lines = open(path).read().split("\n")
    header = lines[0].split(",")
    rows = [l.split(",") for l in lines[1:] if l]
    columns = {name: [r[k] for r in rows] for k, name in enumerate(header)}
    return columns


def masked(texts, dtype):
    mask = [t == "" for t in texts]
    values = np.array([dtype(t) if t != "" else 0 for t in texts], dtype=dtype)
    return MaskedColumn(values, mask=mask, dtype=dtype)


def votable_bytes(table, serialisation, nulls=None):
    v = from_table(table)
    t = v.get_first_table()
    for f in t.fields:
        if nulls and f.name in nulls:
            f.values.null = nulls[f.name]
    out = io.BytesIO()
    v.to_xml(out, tabledata_format=serialisation)
    return out.getvalue()


def scalar_table(columns):
    t = Table()
    t["objID"] = np.array([int(x) for x in columns["objID"]], dtype=np.int64)
    for k, n in enumerate(NAMES):
        t[n] = masked(columns[n], np.float32 if k % 2 == 0 else np.float64)
    return t


def arrays_table(columns):
    t = Table()
    t["objID"] = np.array([int(x) for x in columns["objID"]], dtype=np.int64)
    t["label"] = ["object %d" % k * (1 + k % 3) for k in range(len(t))]
    for name, kind in (("PSFMAG", "psfMag_"), ("ERR_PSFMAG", "psfMagErr_")):
        values = np.array([[np.float32(columns[kind + b][r]) if columns[kind + b][r] != ""
                            else np.nan for b in BANDS] for r in range(len(t))], dtype=np.float32)
        t[name] = values
    return t


def types_table(columns):
    t = Table()
    t["objID"] = np.array([int(x) for x in columns["objID"]], dtype=np.int64)
    kinds = {"psfMag_u": np.int16, "psfMag_g": np.float32, "psfMag_r": np.int32,
             "psfMag_i": np.float64, "psfMag_z": np.uint8}
    for n in NAMES:
        dtype = kinds.get(n, np.float32)
        texts = columns[n]
        if np.issubdtype(dtype, np.integer):
            texts = [str(int(float(x))) if x != "" else "" for x in texts]
        t[n] = masked(texts, dtype)
    return t


def main():
    csv, out = sys.argv[1], sys.argv[2]
    columns = read_csv(csv)
    type_nulls = {"psfMag_u": -32768, "psfMag_r": -1, "psfMag_z": 255}
    for s in ("tabledata", "binary", "binary2"):
        open("%s/scalar_%s.vot" % (out, s), "wb").write(votable_bytes(scalar_table(columns), s))
        open("%s/arrays_%s.vot" % (out, s), "wb").write(votable_bytes(arrays_table(columns), s))
        open("%s/types_%s.vot" % (out, s), "wb").write(
            votable_bytes(types_table(columns), s, type_nulls))
    text = votable_bytes(scalar_table(columns), "binary2").decode()
    text = re.sub(r'(<FIELD[^>]*) name="[^"]*"', r"\1", text)
    open(out + "/ids_only.vot", "w").write(text)
    first = Table()
    first["objID"] = np.arange(3, dtype=np.int64)
    first["ra"] = np.arange(3, dtype=np.float64)
    head = votable_bytes(first, "tabledata").decode()
    second = votable_bytes(scalar_table(columns), "binary").decode()
    resource = second[second.index("<RESOURCE"):second.index("</VOTABLE>")]
    open(out + "/two_tables.vot", "w").write(head.replace("</VOTABLE>", resource + "</VOTABLE>"))
    for name, source, cut in (("wrapped", text, None), ("late_blank", second, 2)):
        start = source.index("<STREAM")
        start = source.index(">", start) + 1
        end = source.index("</STREAM>")
        data = source[start:end].strip()
        if cut is None:
            data = "\n".join(textwrap.wrap(data, 76))
        else:
            middle = len(data) // cut // 4 * 4 + 1
            data = data[:middle] + "\n" + data[middle:]
        open("%s/%s.vot" % (out, name), "w").write(source[:start] + "\n" + data + "\n" + source[end:])


main()
