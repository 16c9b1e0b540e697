#!/usr/bin/python3
"""Writes the seeds of the helper's targets (run from fuzz/ with the built helper's path):
corpus/xls/machines.xls (the tests' fixture), corpus/wps/machines.wk1 (a small Lotus worksheet),
the tests' Lotus and Quattro files with formula text results (whole, and the plain ones cut off
inside the record that keeps the text), and in corpus/frames what the helper makes of the first
two and of a Lotus 1-2-3 release 3 file with a cell that cannot be read, plus a stream with every
kind of cell."""
import shutil
import struct
import subprocess
import sys

helper = sys.argv[1] if len(sys.argv) > 1 else "../build-test/bin/ty3sheetread"


def rec(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def label(col, row, text):
    return rec(0x0F, struct.pack("<BHH", 0xFF, col, row) + b"'" + text + b"\0")


def number(col, row, value, fmt=0xFF):
    return rec(0x0E, struct.pack("<BHHd", fmt, col, row, value))


wk1 = rec(0x00, struct.pack("<H", 0x0406))
wk1 += label(0, 0, b"Description") + label(1, 0, b"DateAcquired") + label(2, 0, b"Price")
wk1 += label(0, 1, b"PC-101") + number(1, 1, 44269, 0x72) + number(2, 1, 1234.5, 0x22)
wk1 += label(0, 2, b"\x9An\x8Bcode\r\nzwei") + rec(0x0D, struct.pack("<BHHh", 0xFF, 2, 2, 7))
wk1 += rec(0x01, b"")
open("corpus/wps/machines.wk1", "wb").write(wk1)
shutil.copyfile("../tests/import/data/readers/machines.xls", "corpus/xls/machines.xls")

for suffix in ("wk3", "wq1", "wq2", "wb2", "wb3", "qpw"):
    name = "formula_text." + suffix
    whole = open("../tests/import/data/readers/" + name, "rb").read()
    open("corpus/wps/" + name, "wb").write(whole)
    if suffix in ("wb3", "qpw"):
        continue  # a compound file cut off is no compound file
    at = 0
    while at + 4 <= len(whole):
        kind, length = struct.unpack("<HH", whole[at:at + 4])
        if kind in (0x1A, 0x33):
            open("corpus/wps/cut_" + name, "wb").write(whole[:at + 4 + length // 2])
            break
        at += 4 + length

for mode, source, seed in (("xls", "corpus/xls/machines.xls", "machines_xls.frames"),
                           ("wps", "corpus/wps/machines.wk1", "machines_wk1.frames"),
                           ("wps", "corpus/wps/formula_text.wk3", "formula_text_wk3.frames")):
    out = subprocess.run([helper, mode, source], check=True, capture_output=True).stdout
    open("corpus/frames/" + seed, "wb").write(out)


def frame(kind, payload):
    return kind + struct.pack("<I", len(payload)) + payload


def cell(col, kind, value):
    return frame(b"C", struct.pack("<IB", col, kind) + value)


stream = b"TY3SHT\x01\n"
stream += frame(b"W", struct.pack("<II", 1, 4) + b"Data")
stream += frame(b"S", struct.pack("<II", 0, 4))
stream += frame(b"R", struct.pack("<II", 0, 2)) + cell(0, 1, b"Name") + cell(3, 1, b"Far")
stream += frame(b"R", struct.pack("<II", 2, 6)) + cell(0, 2, struct.pack("<d", -2.5e-7))
stream += cell(1, 3, b"2020-12-01 09:30:00") + cell(2, 3, b"13:45:00") + cell(3, 4, b"\x01")
stream += cell(4, 5, b"#N/A") + cell(5, 6, b"")
stream += frame(b"R", struct.pack("<II", 3, 1)) + cell(0, 3, b"2021-03-14")
stream += frame(b"E", b"")
open("corpus/frames/every_cell.frames", "wb").write(stream)
