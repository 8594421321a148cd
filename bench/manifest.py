"""Reading the MANIFEST.tsv that bench/make-library writes beside its
library: one row a file, its path escaped (backslash, tab, CR and LF as
\\\\, \\t, \\r, \\n; bytes that are not UTF-8, as in Latin-1 names, as \\xNN)."""
import csv
import os


def escape(value):
    """A text or a path's bytes as the manifest holds it."""
    if isinstance(value, bytes):
        value = value.decode("utf-8", "surrogateescape")
    out = str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
    return "".join("\\x%02x" % (ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c for c in out)


def unescape(text):
    """A manifest text as the bytes it stands for."""
    out, i = bytearray(), 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(int(text[i + 2:i + 4], 16))
                i += 4
                continue
            out += {"t": b"\t", "r": b"\r", "n": b"\n", "\\": b"\\"}[n]
            i += 2
            continue
        out += c.encode("utf-8")
        i += 1
    return bytes(out)


def rows(library):
    """The manifest's rows as dicts of texts, each with "file": the file's
    full path as bytes."""
    with open(os.path.join(library, "MANIFEST.tsv"), encoding="utf-8", newline="") as f:
        found = list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    for row in found:
        row["file"] = os.path.join(os.fsencode(library), unescape(row["path"]))
    return found
