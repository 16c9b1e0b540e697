#!/usr/bin/python3
"""Writes the binary fixtures of the reader tests (run from this folder).

The .xlsx fixtures of well-formed workbooks are made by the tests themselves with libxlsxwriter;
the ones here are damaged on purpose, which no writer makes.
"""
import zipfile


def write_zip(name, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(name, "w", compression) as z:
        for part, data in parts.items():
            z.writestr(zipfile.ZipInfo(part, (2020, 1, 1, 0, 0, 0)), data, compression)


WORKBOOK = (b'<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
            b'relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = (b'<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>'
        b'</Relationships>')


def sheet(rows):
    return b"<worksheet><sheetData>" + rows + b"</sheetData></worksheet>"


write_zip("no_workbook.xlsx", {"xl/worksheets/sheet1.xml": sheet(b"")})
write_zip("bad_shared_index.xlsx", {
    "xl/workbook.xml": WORKBOOK, "xl/_rels/workbook.xml.rels": RELS,
    "xl/sharedStrings.xml": b"<sst><si><t>Name</t></si></sst>",
    "xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
                                      b'<row r="2"><c r="A2" t="s"><v>7</v></c></row>'
                                      b'<row r="3"><c r="A3" t="s"><v>0</v></c></row>')})
write_zip("cut_sheet.xlsx", {
    "xl/workbook.xml": WORKBOOK, "xl/_rels/workbook.xml.rels": RELS,
    "xl/worksheets/sheet1.xml": b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr">'
                                b'<is><t>Name</t></is></c></row><row r="2"><c r="A2"><v>1'})
write_zip("past_last_column.xlsx", {
    "xl/workbook.xml": WORKBOOK, "xl/_rels/workbook.xml.rels": RELS,
    "xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is>'
                                      b'</c></row><row r="2"><c r="ZZZZ2"><v>1</v></c></row>')})
# Deflate squeezes a run of blanks a thousandfold: a small file that would unpack to 200 MB.
write_zip("bomb.xlsx", {
    "xl/workbook.xml": WORKBOOK, "xl/_rels/workbook.xml.rels": RELS,
    "xl/worksheets/sheet1.xml": b"<worksheet><sheetData>" + b" " * (200 * 1024 * 1024) +
                                b"</sheetData></worksheet>"})
open("protected.xlsx", "wb").write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 504)
