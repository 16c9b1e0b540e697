#pragma once

// Small Lotus 1-2-3 worksheets for the import tests, written here: nothing on this system
// writes Lotus files.

#include <QByteArray>
#include <QtEndian>

namespace ty3test {

/// A Lotus 1-2-3 release 2 worksheet (.wk1): records of a type, a length and the data. Labels
/// are bytes in the DOS code page, with the alignment prefix.
class Wk1Writer {
public:
    Wk1Writer() { record(0x0000, le16(0x0406)); }

    void label(quint16 column, quint16 row, const QByteArray& text)
    {
        record(0x000F, cell(column, row, 0xFF) + '\'' + text + '\0');
    }
    void number(quint16 column, quint16 row, double value, quint8 format = 0xFF)
    {
        QByteArray bits(8, Qt::Uninitialized);
        qToLittleEndian(value, bits.data());
        record(0x000E, cell(column, row, format) + bits);
    }
    void integer(quint16 column, quint16 row, qint16 value)
    {
        record(0x000D, cell(column, row, 0xFF) + le16(quint16(value)));
    }
    void record(quint16 type, const QByteArray& data)
    {
        m_bytes += le16(type) + le16(quint16(data.size())) + data;
    }
    /// The file, with the end record or (for a file cut off) without.
    QByteArray finish(bool end = true) const
    {
        return end ? m_bytes + le16(0x0001) + le16(0) : m_bytes;
    }

private:
    static QByteArray le16(quint16 v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
    static QByteArray cell(quint16 column, quint16 row, quint8 format)
    {
        return QByteArray(1, char(format)) + le16(column) + le16(row);
    }
    QByteArray m_bytes;
};

/// The machines of machines.csv as Lotus 1-2-3 keeps them. A date cell is a day number with a
/// date format, and the library gives only its day, so the date with a time is a label, as a
/// user would type it. The DOS code page has no euro sign (machines_lotus.csv is the same without
/// it); a label's CR LF is a line break.
inline QByteArray machinesWk1()
{
    Wk1Writer w;
    const char* header[] = {"Description",  "Location",      "Vendor", "Make",
                            "DateAcquired", "PurchasePrice", "Notes"};
    for (quint16 c = 0; c < 7; ++c)
        w.label(c, 0, header[c]);
    w.label(0, 1, "PC-101");
    w.label(1, 1, "Head Office");
    w.label(2, 1, "Acme Supplies");
    w.label(3, 1, "Dell");
    w.number(4, 1, 44269, 0x72);  // D1, day-month-year: 14 March 2021
    w.number(5, 1, 1234.5, 0x22); // currency, two decimals
    w.label(6, 1, "first line\r\nsecond line");
    w.label(0, 2, "PC-102");
    w.label(1, 2, "Store Room");
    w.label(3, 2, "HP");
    w.label(4, 2, "2020-12-01 09:30:00");
    w.number(5, 2, 99.99);
    w.label(6, 2,
            "\x9An\x8B"
            "code & <notes>"); // Ünïcode in code page 850
    w.label(0, 3, "PC-103");
    w.label(2, 3, "Acme Supplies");
    w.label(3, 3, "Lenovo");
    w.integer(5, 3, 0);
    return w.finish();
}

} // namespace ty3test
