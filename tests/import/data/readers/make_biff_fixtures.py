#!/usr/bin/python3
"""Writes the .xls fixtures of formula results and older Excel generations by hand, record by
record (run once from this folder with plain python3; the files are kept in the tree):

formulas.xls   Excel 97-2003 (BIFF8): formula cells with each kind of kept result (number, text
               in a STRING record, boolean, error, zero, a date, an empty text), a formula whose
               text result is missing, booleans, errors, RK and MULRK numbers, and a shared text
               spread over two records that changes from one-byte to two-byte characters.
biff5.xls      Excel 5.0/95 (BIFF5, a "Book" stream): texts in code page 1252, a rich text
               (RSTRING), a formula with a text result, a date.
biff4.xls, biff3.xls, biff2.xls
               Excel 4.0, 3.0 and 2.x worksheets (the records are the file): numbers, texts,
               formulas with number and text results, a date.
formula_note.xls
               BIFF8: a title above the header, and a value right of the last caption.
formula_text_missing.xls
               formulas.xls with a formula whose text result the file does not keep.

The tests compare every cell with what is written here, and with python3-xlrd's reading.
"""
import struct

# ---- records -------------------------------------------------------------------------------


def rec(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def u16(v):
    return struct.pack("<H", v)


def f64(v):
    return struct.pack("<d", v)


def uni(text, length_bytes=2):
    """A BIFF8 text: its length, the flags and the characters (one byte each when they fit)."""
    try:
        body = b"\x00" + text.encode("latin-1")
    except UnicodeEncodeError:
        body = b"\x01" + text.encode("utf-16-le")
    head = struct.pack("<B", len(text)) if length_bytes == 1 else u16(len(text))
    return head + body


def number_result(v):
    return f64(v)


def special_result(kind, value=0):
    """A formula's kept result that is not a number: 0 text, 1 boolean, 2 error, 3 empty."""
    return bytes([kind, 0, value, 0, 0, 0, 0xFF, 0xFF])


FORMULA_TOKENS = b"\x1e\x01\x00"  # tInt 1: the formula itself is never read


def formula8(row, col, xf, result):
    return rec(0x0006, struct.pack("<HHH", row, col, xf) + result + u16(0) + b"\0\0\0\0" +
               u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)


# ---- a compound file around one stream --------------------------------------------------------


def compound(stream_name, stream):
    """A compound file (version 3, 512-byte sectors) holding one stream in regular sectors."""
    if len(stream) < 4096:  # smaller streams would go to the mini stream
        stream = stream + b"\0" * (4096 - len(stream))
    sectors = (len(stream) + 511) // 512
    stream = stream + b"\0" * (sectors * 512 - len(stream))
    assert 2 + sectors <= 128
    ENDOFCHAIN, FREESECT, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREESECT) * 108
    assert len(header) == 512
    fat = [FATSECT, ENDOFCHAIN] + [3 + i for i in range(sectors - 1)] + [ENDOFCHAIN]
    fat += [FREESECT] * (128 - len(fat))
    fat_sector = struct.pack("<128I", *fat)

    def entry(name, kind, child, start, size):
        raw = name.encode("utf-16-le") + b"\0\0" if name else b""
        e = raw + b"\0" * (64 - len(raw))
        e += struct.pack("<HBB", len(raw), kind, 1 if name else 0)
        e += struct.pack("<III", NOSTREAM, NOSTREAM, child)
        e += b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
        e += struct.pack("<II", start, size) + b"\0" * 4
        assert len(e) == 128
        return e

    directory = entry("Root Entry", 5, 1, ENDOFCHAIN, 0)
    directory += entry(stream_name, 2, NOSTREAM, 2, sectors * 512)
    directory += entry("", 0, NOSTREAM, 0, 0) * 2
    return header + fat_sector + directory + stream


# ---- BIFF8 -------------------------------------------------------------------------------------

XF_GENERAL = 15
XF_DATE = 16


def globals8(sheets, sst=b"", extra=b""):
    """The workbook globals of BIFF8; `sheets` are (name, substream) pairs."""
    head = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0x06))
    head += rec(0x0042, u16(1200))  # CODEPAGE: UTF-16
    head += rec(0x0022, u16(0))  # DATEMODE: 1900
    for _ in range(4):
        head += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) +
                    uni("Arial", 1))
    head += rec(0x041E, u16(164) + uni("d mmm yyyy"))
    xf_style = struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0, 0, 0x20C0)
    for _ in range(15):
        head += rec(0x00E0, xf_style)
    head += rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0x0001, 0x20, 0, 0, 0, 0, 0, 0x20C0))
    head += rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 164, 0x0001, 0x20, 0, 0, 0x04, 0, 0, 0x20C0))
    head += rec(0x0293, struct.pack("<HBB", 0x8000, 0, 0xFF))  # STYLE
    # BOUNDSHEET records hold where each sheet begins: work it out from their sizes.
    bound_sizes = sum(4 + 4 + 2 + len(uni(name, 1)) for name, _ in sheets)
    tail = sst + extra + rec(0x000A)
    offset = len(head) + bound_sizes + len(tail)
    bounds = b""
    for name, body in sheets:
        bounds += rec(0x0085, struct.pack("<IBB", offset, 0, 0) + uni(name, 1))
        offset += len(body)
    return head + bounds + tail + b"".join(body for _, body in sheets)


def sheet8(cells, rows, cols):
    body = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x06))
    body += rec(0x0200, struct.pack("<IIHHH", 0, rows, 0, cols, 0))
    return body + cells + rec(0x000A)


def sst(texts, split_at=None):
    """An SST; with `split_at` (text index, characters in the first record) that text runs on in
    a CONTINUE record, whose first byte gives the width of the rest of it."""
    body = struct.pack("<II", len(texts), len(texts))
    records = []
    for i, t in enumerate(texts):
        if split_at and split_at[0] == i:
            first, rest = t[:split_at[1]], t[split_at[1]:]
            body += u16(len(t)) + b"\x00" + first.encode("latin-1")
            records.append(body)
            body = b"\x01" + rest.encode("utf-16-le")
        else:
            body += uni(t)
    records.append(body)
    out = rec(0x00FC, records[0])
    for r in records[1:]:
        out += rec(0x003C, r)
    return out


def rk_int(v):
    return ((v << 2) | 2) & 0xFFFFFFFF


def make_formulas():
    texts = ["Name", "Ten", "Twenty", "Sum", "Text", "Flag", "Error", "Zero", "When", "Empty",
             "PC-1", "PC-2", "PC-3", "Ünïcode € across two records"]
    cells = b""
    for c in range(10):
        cells += rec(0x00FD, struct.pack("<HHHI", 0, c, XF_GENERAL, c))
    # Row 2: every kind of kept result.
    cells += rec(0x00FD, struct.pack("<HHHI", 1, 0, XF_GENERAL, 10))
    cells += rec(0x0203, struct.pack("<HHH", 1, 1, XF_GENERAL) + f64(10))
    cells += rec(0x027E, struct.pack("<HHHI", 1, 2, XF_GENERAL, rk_int(20)))
    cells += formula8(1, 3, XF_GENERAL, number_result(30))
    cells += formula8(1, 4, XF_GENERAL, special_result(0))
    cells += rec(0x0207, uni("abc"))
    cells += formula8(1, 5, XF_GENERAL, special_result(1, 1))
    cells += formula8(1, 6, XF_GENERAL, special_result(2, 0x07))
    cells += formula8(1, 7, XF_GENERAL, number_result(0))
    cells += formula8(1, 8, XF_DATE, number_result(44269))
    cells += formula8(1, 9, XF_GENERAL, special_result(3))
    # Row 3: constants of the other kinds; a shared formula between a formula and its text.
    cells += rec(0x00FD, struct.pack("<HHHI", 2, 0, XF_GENERAL, 11))
    cells += rec(0x00BD, struct.pack("<HHHIHIH", 2, 1, XF_GENERAL, rk_int(7) | 1, XF_GENERAL,
                                     rk_int(-3), 2))  # 0.07 and -3
    cells += rec(0x0205, struct.pack("<HHHBB", 2, 3, XF_GENERAL, 0, 0))  # FALSE
    cells += formula8(2, 4, XF_GENERAL, special_result(0))
    cells += rec(0x04BC, struct.pack("<HHBBH", 2, 2, 4, 4, 0) + u16(len(FORMULA_TOKENS)) +
                 FORMULA_TOKENS)
    cells += rec(0x0207, uni("x\ny"))
    cells += rec(0x0205, struct.pack("<HHHBB", 2, 5, XF_GENERAL, 1, 0))  # TRUE
    cells += rec(0x0205, struct.pack("<HHHBB", 2, 6, XF_GENERAL, 0x2A, 1))  # #N/A
    cells += rec(0x0203, struct.pack("<HHH", 2, 8, XF_DATE) + f64(36526.5))
    cells += rec(0x00FD, struct.pack("<HHHI", 2, 9, XF_GENERAL, 13))
    row4 = rec(0x00FD, struct.pack("<HHHI", 3, 0, XF_GENERAL, 12))
    row4 += rec(0x0203, struct.pack("<HHH", 3, 7, XF_GENERAL) + f64(-0.5))
    stream = globals8([("Formulas", sheet8(cells + row4, 4, 10))],
                      sst(texts, split_at=(13, 8)))
    open("formulas.xls", "wb").write(compound("Workbook", stream))
    # The same with a formula in row 4 whose text result is missing: another cell follows it at
    # once instead of its STRING record.
    row4 = rec(0x00FD, struct.pack("<HHHI", 3, 0, XF_GENERAL, 12))
    row4 += formula8(3, 4, XF_GENERAL, special_result(0))
    row4 += rec(0x0203, struct.pack("<HHH", 3, 7, XF_GENERAL) + f64(-0.5))
    stream = globals8([("Formulas", sheet8(cells + row4, 4, 10))],
                      sst(texts, split_at=(13, 8)))
    open("formula_text_missing.xls", "wb").write(compound("Workbook", stream))


def make_note():
    texts = ["Inventory of March", "Name", "Make", "PC-1", "Dell", "stray", "PC-2", "HP"]
    cells = b""
    cells += rec(0x00FD, struct.pack("<HHHI", 0, 0, XF_GENERAL, 0))
    cells += rec(0x00FD, struct.pack("<HHHI", 2, 0, XF_GENERAL, 1))
    cells += rec(0x00FD, struct.pack("<HHHI", 2, 1, XF_GENERAL, 2))
    cells += rec(0x00FD, struct.pack("<HHHI", 3, 0, XF_GENERAL, 3))
    cells += rec(0x00FD, struct.pack("<HHHI", 3, 1, XF_GENERAL, 4))
    cells += rec(0x00FD, struct.pack("<HHHI", 3, 3, XF_GENERAL, 5))
    cells += rec(0x00FD, struct.pack("<HHHI", 4, 0, XF_GENERAL, 6))
    cells += formula8(4, 1, XF_GENERAL, special_result(0))
    cells += rec(0x0207, uni("HP"))
    body = sheet8(cells, 5, 4)
    stream = globals8([("Machines", body)], sst(texts))
    open("formula_note.xls", "wb").write(compound("Workbook", stream))


# ---- BIFF5 -------------------------------------------------------------------------------------


def bytestr(text, length_bytes=2, codec="cp1252"):
    raw = text.encode(codec)
    return (struct.pack("<B", len(raw)) if length_bytes == 1 else u16(len(raw))) + raw


def make_biff5():
    head = rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0005, 0x0DBB, 0x07CC))
    head += rec(0x0042, u16(1252))
    head += rec(0x0022, u16(0))
    for _ in range(4):
        head += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) +
                    bytestr("Arial", 1))
    head += rec(0x041E, u16(164) + bytestr("dd.mm.yyyy", 1))
    xf = struct.pack("<HHHBBBBIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0, 0, 0)
    for _ in range(15):
        head += rec(0x00E0, xf)
    head += rec(0x00E0, struct.pack("<HHHBBBBIH", 0, 0, 0x0001, 0x20, 0, 0, 0, 0, 0))
    head += rec(0x00E0, struct.pack("<HHHBBBBIH", 0, 164, 0x0001, 0x20, 0, 0, 0, 0, 0))
    cells = rec(0x0204, struct.pack("<HHH", 0, 0, 15) + bytestr("Größe"))
    cells += rec(0x0204, struct.pack("<HHH", 0, 1, 15) + bytestr("Menge"))
    cells += rec(0x0204, struct.pack("<HHH", 0, 2, 15) + bytestr("Formel"))
    cells += rec(0x0204, struct.pack("<HHH", 0, 3, 15) + bytestr("Datum"))
    # A rich text: its runs of formatting follow the characters.
    cells += rec(0x00D6, struct.pack("<HHH", 1, 0, 15) + bytestr("Äpfel & Birnen") +
                 struct.pack("<BBBBB", 2, 0, 5, 6, 1))
    cells += rec(0x0203, struct.pack("<HHH", 1, 1, 15) + f64(12.25))
    cells += rec(0x0006, struct.pack("<HHH", 1, 2, 15) + special_result(0) + u16(0) +
                 b"\0\0\0\0" + u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    cells += rec(0x0207, bytestr("Straße"))
    cells += rec(0x0006, struct.pack("<HHH", 1, 3, 16) + f64(44269) + u16(0) + b"\0\0\0\0" +
                 u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    cells += rec(0x0204, struct.pack("<HHH", 2, 0, 15) + bytestr("Kiwi"))
    cells += rec(0x0006, struct.pack("<HHH", 2, 1, 15) + f64(0) + u16(0) + b"\0\0\0\0" +
                 u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    cells += rec(0x0006, struct.pack("<HHH", 2, 2, 15) + special_result(1, 0) + u16(0) +
                 b"\0\0\0\0" + u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    body = rec(0x0809, struct.pack("<HHHH", 0x0500, 0x0010, 0x0DBB, 0x07CC))
    body += rec(0x0000, struct.pack("<HHHHH", 0, 3, 0, 4, 0))  # DIMENSIONS of BIFF5
    body += cells + rec(0x000A)
    bound_size = 4 + 4 + 2 + len(bytestr("Tabelle1", 1))
    offset = len(head) + bound_size + 4
    head += rec(0x0085, struct.pack("<IBB", offset, 0, 0) + bytestr("Tabelle1", 1))
    stream = head + rec(0x000A) + body
    open("biff5.xls", "wb").write(compound("Book", stream))


# ---- BIFF2 to BIFF4: the records are the file -------------------------------------------------


def make_old(version):
    bof = {2: 0x0009, 3: 0x0209, 4: 0x0409}[version]
    out = rec(bof, struct.pack("<HH", 0, 0x0010) + (b"" if version == 2 else b"\0\0"))
    out += rec(0x0042, u16(0x8001))  # CODEPAGE: Windows ANSI
    formats = ["General", "0.00", "d/m/yyyy"]
    for f in formats:
        kind = 0x041E if version == 4 else 0x001E
        out += rec(kind, (b"\0\0" if version == 4 else b"") + bytestr(f, 1))
    if version == 2:
        # Cells carry their attributes: the second byte names the number format.
        def attr(fmt):
            return bytes([0, fmt, 0])
        out += rec(0x0004, struct.pack("<HH", 0, 0) + attr(0) + bytestr("Name", 1))
        out += rec(0x0004, struct.pack("<HH", 0, 1) + attr(0) + bytestr("Count", 1))
        out += rec(0x0004, struct.pack("<HH", 0, 2) + attr(0) + bytestr("Label", 1))
        out += rec(0x0004, struct.pack("<HH", 0, 3) + attr(0) + bytestr("When", 1))
        out += rec(0x0004, struct.pack("<HH", 1, 0) + attr(0) + bytestr("Café", 1))
        out += rec(0x0002, struct.pack("<HH", 1, 1) + attr(0) + u16(42))
        out += rec(0x0006, struct.pack("<HH", 1, 2) + attr(0) + special_result(0) +
                   bytes([0, len(FORMULA_TOKENS)]) + FORMULA_TOKENS)
        out += rec(0x0007, bytestr("old text", 1))
        out += rec(0x0003, struct.pack("<HH", 1, 3) + attr(2) + f64(44269))
        out += rec(0x0006, struct.pack("<HH", 2, 1) + attr(1) + f64(2.5) +
                   bytes([0, len(FORMULA_TOKENS)]) + FORMULA_TOKENS)
        out += rec(0x0004, struct.pack("<HH", 2, 0) + attr(0) + bytestr("Tee", 1))
        return out + rec(0x000A)
    xf_kind = {3: 0x0243, 4: 0x0443}[version]
    xf_body = {3: 12, 4: 16}[version]
    for fmt in (0, 2):
        out += rec(xf_kind, bytes([0, fmt]) + b"\0" * (xf_body - 2))
    formula = {3: 0x0206, 4: 0x0406}[version]

    def label(r, c, text):
        return rec(0x0204, struct.pack("<HHH", r, c, 0) + bytestr(text))
    out += label(0, 0, "Name") + label(0, 1, "Count") + label(0, 2, "Label") + label(0, 3, "When")
    out += label(1, 0, "Café")
    out += rec(0x0203, struct.pack("<HHH", 1, 1, 0) + f64(42))
    out += rec(formula, struct.pack("<HHH", 1, 2, 0) + special_result(0) + u16(0) +
               u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    out += rec(0x0207, bytestr("old text"))
    out += rec(0x027E, struct.pack("<HHHI", 1, 3, 1, rk_int(44269)))
    out += label(2, 0, "Tee")
    out += rec(formula, struct.pack("<HHH", 2, 1, 0) + f64(2.5) + u16(0) +
               u16(len(FORMULA_TOKENS)) + FORMULA_TOKENS)
    return out + rec(0x000A)


if __name__ == "__main__":
    make_formulas()
    make_note()
    make_biff5()
    for v in (2, 3, 4):
        open("biff%d.xls" % v, "wb").write(make_old(v))
