#!/usr/bin/python3
"""Writes the values of a fixed-column catalogue, as the catalogue's own
decimal text, into the plain-text tables hueprep reads, laid out as astropy,
IRSA and VizieR write them (written here directly: astropy takes minutes
over millions of rows): a CSV, a basic and a commented_header table, a
fixed_width table, an IPAC table, a VizieR TSV and an ECSV of array columns.

    text_tables.py CATALOGUE DIRECTORY
"""
import sys

catalogue, directory = sys.argv[1:3]
names = [n for b in "ugriz" for n in ("psfMag_" + b, "psfMagErr_" + b)]
rows = []
with open(catalogue, "rb") as f:
    for i, line in enumerate(f):
        rows.append([str(1237650000000000000 + i).encode()] + line[163:218].split()[:10])
header = ["objID"] + names
width = 19  # the identifier's digits; a magnitude's text is shorter


def write(name, head, row_of, tail=b""):
    with open(directory + "/" + name, "wb") as out:
        out.write(head)
        out.writelines(row_of(r) for r in rows)
        out.write(tail)


def bars(fields):
    return b"|" + b"|".join(f.rjust(width) for f in fields) + b"|\n"


write("table.csv", (",".join(header) + "\n").encode(), lambda r: b",".join(r) + b"\n")
write("basic.txt", b"# a comment\n" + (" ".join(header) + "\n").encode(),
      lambda r: b" ".join(r) + b"\n")
write("commented.txt", ("# " + " ".join(header) + "\n").encode(), lambda r: b" ".join(r) + b"\n")
write("fixed_width.txt", bars([h.encode() for h in header]).replace(b"|", b" | ")[1:],
      lambda r: b" | ".join(f.rjust(width) for f in r).join([b"| ", b" |\n"]))
ipac_head = b"\\fixlen = T\n" + bars([h.encode() for h in header]) + bars(
    [b"long"] + [b"float"] * 10) + bars([b""] + [b"mag"] * 10) + bars([b"null"] * 11)
write("ipac.tbl", ipac_head, lambda r: b" " + b" ".join(f.rjust(width) for f in r) + b" \n")
write("vizier.tsv",
      b"#\n#   VizieR Astronomical Server\n#RESOURCE=yCat\n\n" + ("\t".join(header) + "\n").encode() +
      b"\t" + b"\t".join([b"mag"] * 10) + b"\n" + b"\t".join([b"-" * 8] * 11) + b"\n",
      lambda r: b"\t".join(r) + b"\n", b"\n")
ecsv_head = (b"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: objID, datatype: int64}\n"
             b"# - {name: PSFMAG, datatype: string, subtype: 'float32[5]'}\n"
             b"# - {name: ERR_PSFMAG, datatype: string, subtype: 'float32[5]'}\n"
             b"# schema: astropy-2.0\nobjID PSFMAG ERR_PSFMAG\n")
write("arrays.ecsv", ecsv_head,
      lambda r: r[0] + b" [" + b",".join(r[1:11:2]) + b"] [" + b",".join(r[2:11:2]) + b"]\n")
