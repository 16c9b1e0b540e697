#!/usr/bin/python3
"""Writes fuzz/corpus/xlsx/styled.xlsx: a small workbook with every part the reader looks at
(shared texts with runs and phonetic hints, styles with a date format, a hidden sheet)."""
import zipfile

PARTS = {
    "xl/workbook.xml":
        b'<workbook xmlns:r="urn:r"><workbookPr date1904="0"/><sheets>'
        b'<sheet name="H" state="hidden" r:id="rId2"/><sheet name="S" r:id="rId1"/></sheets>'
        b'</workbook>',
    "xl/_rels/workbook.xml.rels":
        b'<Relationships><Relationship Id="rId1" Target="/xl/worksheets/../worksheets/s1.xml"/>'
        b'<Relationship Id="rId2" Target="worksheets/s2.xml"/></Relationships>',
    "xl/sharedStrings.xml":
        b'<sst><si><t>Name</t></si><si><r><t>Da</t></r><r><t>te</t></r><rPh><t>x</t></rPh></si>'
        b'</sst>',
    "xl/styles.xml":
        b'<styleSheet><numFmts><numFmt numFmtId="164" formatCode="d/m/yyyy;@"/></numFmts>'
        b'<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs>'
        b'</styleSheet>',
    "xl/worksheets/s1.xml":
        b'<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v>'
        b'</c></row><row r="3"><c r="A3" t="inlineStr"><is><t>PC</t></is></c><c r="B3" s="1">'
        b'<v>44269.5</v></c><c r="D3" t="b"><v>1</v></c><c r="E3" t="e"><v>#N/A</v></c></row>'
        b'<row><c t="str"><f>A1</f><v>Name</v></c><c s="2"><v>1</v></c></row></sheetData>'
        b'</worksheet>',
    "xl/worksheets/s2.xml": b'<worksheet><sheetData/></worksheet>',
}
with zipfile.ZipFile("corpus/xlsx/styled.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in PARTS.items():
        z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
