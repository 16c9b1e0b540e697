#!/usr/bin/python3
"""Writes the .xls fixtures of the reader tests (run once from this folder; needs python3-xlwt,
which neither the build nor the tests need: the files are kept in the tree).

machines.xls holds the machines of machines.csv; the others are damaged copies of it.
"""
import datetime
import struct

import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Machines")
date = xlwt.easyxf(num_format_str="d mmm yyyy")
stamp = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
for c, h in enumerate(["Description", "Location", "Vendor", "Make", "DateAcquired",
                       "PurchasePrice", "Notes"]):
    sheet.write(0, c, h)
for c, v in enumerate(["PC-101", "Head Office", "Acme Supplies", "Dell"]):
    sheet.write(1, c, v)
sheet.write(1, 4, datetime.date(2021, 3, 14), date)
sheet.write(1, 5, 1234.5)
sheet.write(1, 6, "first line\nsecond line")
sheet.write(2, 0, "PC-102")
sheet.write(2, 1, "Store Room")
sheet.write(2, 3, "HP")
sheet.write(2, 4, datetime.datetime(2020, 12, 1, 9, 30), stamp)
sheet.write(2, 5, 99.99)
sheet.write(2, 6, "Ünïcode € & <notes>")
# A gap row: the reader passes over rows with nothing in them.
sheet.write(4, 0, "PC-103")
sheet.write(4, 2, "Acme Supplies")
sheet.write(4, 3, "Lenovo")
sheet.write(4, 5, 0)
book.add_sheet("Other").write(0, 0, "not read")
book.save("machines.xls")



def long_cell(name, length):
    long_book = xlwt.Workbook(encoding="utf-8")
    long_sheet = long_book.add_sheet("Long")
    long_sheet.write(0, 0, "Name")
    long_sheet.write(1, 0, "".join(chr(ord("a") + i % 26) for i in range(length)))
    long_sheet.write(2, 0, "after")
    long_book.save(name)


# FreeXL 1.0.6 reads a text spread over two records but gives up on the whole workbook when one
# is spread over three: the format's longest text (32767) it cannot read.
long_cell("long_cell.xls", 16384)
long_cell("longest_cell.xls", 32767)

data = bytearray(open("machines.xls", "rb").read())


def records():
    """(offset, type, length) of the workbook stream's records, from its first BOF on."""
    pos = data.find(b"\x09\x08\x10\x00")
    while pos + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, pos)
        yield pos, kind, length
        if kind == 0x000A:  # EOF of the globals
            return
        pos += 4 + length


# The WRITEACCESS record turned into FILEPASS: the workbook says it is encrypted.
protected = bytearray(data)
for pos, kind, length in records():
    if kind == 0x005C:
        struct.pack_into("<H", protected, pos, 0x002F)
        break
else:
    raise SystemExit("no WRITEACCESS record")
open("protected.xls", "wb").write(protected)

# A compound file without a workbook stream, as another program's document is.
other = bytearray(data)
name = "Workbook".encode("utf-16-le")
at = other.find(name)
assert at > 0
other[at:at + len(name)] = "Document".encode("utf-16-le")
open("no_workbook.xls", "wb").write(other)

# The sheet's DIMENSIONS record claims 65536 rows of 256 columns: FreeXL sets aside room for
# every cell (some 260 MB) before it reads one.
big = bytearray(data)
at = big.find(b"\x00\x02\x0e\x00")
assert at > 0
struct.pack_into("<IIHH", big, at + 4, 0, 65536, 0, 256)
open("big_dimensions.xls", "wb").write(big)

open("truncated.xls", "wb").write(data[:3000])
open("not_xls.xls", "wb").write(b"Description,Location\nPC-1,Office\n")
open("empty.xls", "wb").write(b"")
