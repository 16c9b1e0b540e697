#!/usr/bin/python3
"""Writes the Lotus 1-2-3 and Quattro Pro fixtures of formula results by hand, record by record
(run once from this folder with plain python3; the files are kept in the tree). Every file holds
the same sheet:

    Name    Value
    text    a formula whose result is a text, kept in the file's own way (below)
    number  a formula whose result is 7.5
    label   the label "plain"
    lost    a formula whose result is no number, and no text kept for it
    empty   a formula whose result is the empty text

formula_text.wk3, .wk4, .123
    Lotus 1-2-3 release 3, 4 and 97: the result after the FORMULA record (0x19, a 10-byte
    extended value that is a NaN for a text) in a formula string record (0x1A: row, sheet,
    column, LMBCS text ending in a zero byte).
formula_text.wq1, .wq2
    Quattro Pro for DOS: the result in a record 0x33 after the FORMULA record (0x10): the cell
    as the file's cells begin (.wq1: format, column, sheet, row; .wq2: column, sheet, row,
    style), then the text as its labels are, a length byte before the bytes (code page 437).
formula_text.wb1, .wb2, .wb3
    Quattro Pro for Windows 1, 5/6 (the .wb3 inside a compound file, stream
    "PerfectOffice_MAIN"): record 0x33 after the formula (0x10): column, sheet, row, style, an
    alignment mark, then the text ending in a zero byte (Windows-1252).
formula_text.qpw
    Quattro Pro 9 and later (a compound file, stream "NativeContent_MAIN"): cells by column
    (0xA01 opens column, 0xC01 lists its cells, 0xA02 closes it, within a sheet 0x601..0x602);
    the text result in record 0xC02: column, row (four bytes), then the text as the file keeps
    its strings: its length (two bytes), a flag byte, the bytes (Windows-1252) and a zero byte.

The tests compare every cell with the values above.
"""
import math
import struct

from make_biff_fixtures import compound, f64, rec, u16

NAN = float("nan")


def sheet(label, formula, result, text):
    """The cells every file holds (above), written by a format's own records; `text` is the text
    result as the format keeps it."""
    return (label(0, 0, b"Name") + label(0, 1, b"Value") +
            label(1, 0, b"text") + formula(1, 1, NAN) + result(1, 1, text) +
            label(2, 0, b"number") + formula(2, 1, 7.5) +
            label(3, 0, b"label") + label(3, 1, b"plain") +
            label(4, 0, b"lost") + formula(4, 1, NAN) +
            label(5, 0, b"empty") + formula(5, 1, NAN) + result(5, 1, b""))


def f80(v):
    """An 80-bit extended value, as release 3 and later keep numbers."""
    if math.isnan(v):
        return b"\0" * 7 + b"\xC0" + u16(0x7FFF)
    sign = 0x8000 if v < 0 else 0
    m, e = math.frexp(abs(v))
    return struct.pack("<Q", int(m * (1 << 64))) + u16(sign | (e - 1 + 16383))


# ---- Lotus 1-2-3 release 3 and later -----------------------------------------------------------

LMBCS_TEXT = b"caf\x01\x82 \x14\x20\xac5\x0f\x2d\x0f\x2aline"  # "café €5" CR LF "line"
LOTUS_FORMULA = b"\x06abc\x00\x03"  # the constant "abc" and the end: never read by the import


def lotus(version):
    def cell(row, col):
        return u16(row) + b"\0" + bytes([col])

    def label(row, col, text):
        return rec(0x16, cell(row, col) + b"'" + text + b"\0")

    def formula(row, col, value):
        return rec(0x19, cell(row, col) + f80(value) + LOTUS_FORMULA)

    def result(row, col, text):
        return rec(0x1A, cell(row, col) + text + b"\0")

    return (rec(0x00, u16(version) + b"\0" * 24) + sheet(label, formula, result, LMBCS_TEXT) +
            rec(0x01))


# ---- Quattro Pro for DOS -----------------------------------------------------------------------

CP437_TEXT = b"caf\x82\r\nline"  # "café" CR LF "line"
DOS_TOKENS = b"\x06abc\x00\x03"


def quattro_dos(version):
    def cell(row, col):
        if version == 0x5120:
            return b"\xFF" + bytes([col, 0]) + u16(row)
        return bytes([col, 0]) + u16(row) + u16(0xFF0F)

    def label(row, col, text):
        return rec(0x0F, cell(row, col) + b"'" + bytes([len(text)]) + text)

    def formula(row, col, value):
        size = len(DOS_TOKENS) + (4 if version == 0x5120 else 2)
        places = u16(size) * (2 if version == 0x5120 else 1)
        return rec(0x10, cell(row, col) + f64(value) + u16(size) + places + DOS_TOKENS)

    def result(row, col, text):
        return rec(0x33, cell(row, col) + bytes([len(text)]) + text + b"\0")

    return rec(0x00, u16(version)) + sheet(label, formula, result, CP437_TEXT) + rec(0x01)


# ---- Quattro Pro for Windows 1 to 8 ------------------------------------------------------------

CP1252_TEXT = b"caf\xe9 \x805\r\nline"  # "café €5" CR LF "line"
WIN_TOKENS = b"\x06abc\x00\x03"


def quattro_win(version):
    def cell(row, col):
        return bytes([col, 0]) + u16(row) + u16(0)

    def label(row, col, text):
        return rec(0x0F, cell(row, col) + b"'" + text + b"\0")

    def formula(row, col, value):
        size = len(WIN_TOKENS)
        return rec(0x10, cell(row, col) + f64(value) + u16(0) + u16(size) + u16(size) +
                   WIN_TOKENS)

    def result(row, col, text):
        return rec(0x33, cell(row, col) + b"'" + text + b"\0")

    return rec(0x00, u16(version)) + sheet(label, formula, result, CP1252_TEXT) + rec(0x01)


# ---- Quattro Pro 9 and later -------------------------------------------------------------------


def pstring(text):
    return u16(len(text)) + b"\0" + text + b"\0"


def quattro9():
    strings = [b"Name", b"Value", b"text", b"number", b"label", b"plain", b"lost", b"empty"]

    def index(text):
        return 1 + strings.index(text)

    def string_cell(text):
        return b"\x07" + struct.pack("<I", index(text))

    def formula_cell(value):
        return b"\x08" + f64(value) + u16(0) + struct.pack("<I", 0)

    def column(col, cells):
        body = rec(0xA01, u16(col) + struct.pack("<II", 0, len(cells) - 1))
        body += rec(0xC01, struct.pack("<II", 0, len(cells)) + b"".join(cells))
        return body

    def result(col, row, text):
        return rec(0xC02, u16(col) + struct.pack("<I", row) + pstring(text))

    out = rec(0x0001, b"QPW9" + u16(0) + u16(0) + u16(1) + u16(0) + u16(0))
    out += rec(0x0407, struct.pack("<III", len(strings), 0, 0) +
               b"".join(pstring(s) for s in strings))
    out += rec(0x0411, b"\0")
    out += rec(0x0601, u16(0) + u16(0) + u16(1) + u16(0) + u16(0) + u16(5) + u16(0) +
               u16(0xFFFF) + u16(0) + pstring(b"A"))
    out += column(0, [string_cell(t) for t in
                      (b"Name", b"text", b"number", b"label", b"lost", b"empty")])
    out += rec(0xA02, struct.pack("<II", 0, 0))
    out += column(1, [string_cell(b"Value"), formula_cell(NAN), formula_cell(7.5),
                      string_cell(b"plain"), formula_cell(NAN), formula_cell(NAN)])
    out += result(1, 1, CP1252_TEXT) + result(1, 5, b"")
    out += rec(0xA02, struct.pack("<II", 0, 0))
    out += rec(0x0602, struct.pack("<II", 0, 0))
    return out


if __name__ == "__main__":
    for suffix, version in (("wk3", 0x1000), ("wk4", 0x1002), ("123", 0x1003)):
        open("formula_text." + suffix, "wb").write(lotus(version))
    open("formula_text.wq1", "wb").write(quattro_dos(0x5120))
    open("formula_text.wq2", "wb").write(quattro_dos(0x5121))
    open("formula_text.wb1", "wb").write(quattro_win(0x1001))
    open("formula_text.wb2", "wb").write(quattro_win(0x1002))
    open("formula_text.wb3", "wb").write(compound("PerfectOffice_MAIN", quattro_win(0x1007)))
    open("formula_text.qpw", "wb").write(compound("NativeContent_MAIN", quattro9()))
