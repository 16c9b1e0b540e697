#pragma once

#include "platform/fileio/SheetReader.h"

#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace ty3::fileio {

/// Reads the first worksheet of an Excel workbook (.xlsx), streaming the sheet out of the zip
/// file. Numbers come as plain numbers ("1234.5"), dates (numbers with a date format) as
/// "yyyy-MM-dd" with the time when there is one, yes/no cells as True/False, formulas as their
/// stored values.
///
/// Parts that are read whole (the shared texts, the styles) are limited in size, and a sheet
/// that unpacks to far more than a sheet can is refused, so a damaged or hostile file cannot
/// fill the memory or keep the import busy without end.
class XlsxReader final : public SheetReader {
public:
    /// Throws FileError when the file is missing, is no workbook, is protected with a password or
    /// its first worksheet holds no rows.
    XlsxReader(const QString& fileName, bool headerRow, qint64 headerLine = 0);
    ~XlsxReader() override;

    double progress() const override;

    /// The most that a part read whole may unpack to.
    static constexpr qint64 kMaxPartBytes = 256 * 1024 * 1024;
    /// The most of the worksheet that may be unpacked for one text or tag: a cell's most
    /// characters in UTF-8, and room for the tags around them.
    static constexpr qint64 kMaxTokenBytes = 4 * kMaxCellChars + 1024 * 1024;

private:
    class Zip;
    bool readRow(ReadRow& row) override;
    QXmlStreamReader::TokenType nextToken();
    /// The text of the current element and all inside it, up to its end.
    QString elementText(QString* error);
    /// The text of an <si> or <is> element: its <t> runs, phonetic hints left out.
    QString richText(QString* error);
    /// The text of a cell; `timed` is set to 1 for a time of day alone, 2 for a duration, 0
    /// otherwise.
    QString cellText(const QString& type, int style, const QString& value, QString* error,
                     int* timed) const;
    void readWorkbook(QString* sheetPath);
    void readSharedStrings();
    void readStyles();
    [[noreturn]] void fail(const QString& why) const;

    std::unique_ptr<Zip> m_zip;
    QXmlStreamReader m_xml;
    bool m_date1904 = false;
    QStringList m_strings;
    std::vector<quint8> m_formatKinds; // per cell style: what its number format shows
    qint64 m_lastRow = 0;
    bool m_streaming = false;  // the sheet is fed to m_xml as it is unpacked
    qint64 m_pendingBytes = 0; // fed to m_xml since it last gave a token
    bool m_done = false;
};

} // namespace ty3::fileio
