#pragma once

#include "platform/fileio/SheetReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace ty3::fileio {

/// Reads an XML file, streaming, in one of two shapes:
/// - records: an element (one per record) whose attributes and child elements are the fields,
///   e.g. <machines><machine><Name>PC-1</Name>...</machine>...; the columns are the field names
///   in the order first seen, a field a record lacks is empty. Unless the caller names it, the
///   record is the repeated element with the most fields that hold a value (attributes and
///   elements of text only), or, when none repeats, the element with the most such fields;
/// - the spreadsheet XML that older office programs wrote (Workbook/Worksheet/Table/Row/Cell):
///   the first worksheet, its first row the header when `headerRow` is set.
/// The whole file is checked first, so a file that is not well-formed is refused with the line
/// of the fault before any row is imported. Nothing outside the file is ever read: external
/// entities are not resolved, and entity expansion is limited.
class XmlReader final : public SheetReader {
public:
    /// `recordPath`: the record element's path ("/inventory/device"), empty to let the reader
    /// choose. Throws FileError when the file is missing, empty, not well-formed or holds no
    /// records (or none at `recordPath`).
    XmlReader(const QString& fileName, bool headerRow, qint64 headerLine = 0,
              const QString& recordPath = QString());
    ~XmlReader() override;

    double progress() const override;
    bool numbersAsWritten() const override { return true; }
    std::unique_ptr<TableReader> reopen() const override
    {
        return std::make_unique<XmlReader>(m_fileName, m_openedHeaderRow, m_openedHeaderLine,
                                           m_recordPath);
    }

    /// At most this many different fields in a record.
    static constexpr int kMaxFields = 1024;
    /// At most this many record elements offered.
    static constexpr int kMaxChoices = 50;

    /// An element that could be the record.
    struct RecordChoice {
        QString path; // "/inventory/device"
        int count = 0;
        QStringList fields;
    };
    /// Records: the elements that could be the record, the likeliest (the one read unless the
    /// caller named another) first. Empty for spreadsheet XML.
    QList<RecordChoice> recordChoices() const { return m_choices; }
    /// The record element read ("/inventory/device"); empty for spreadsheet XML.
    QString recordPath() const { return m_recordPath; }

private:
    bool readRow(ReadRow& row) override;
    void scan(const QString& wantedRecord);
    bool readRecord(ReadRow& row);
    bool readSpreadsheetRow(ReadRow& row);
    /// The text of the current element and all inside it, up to its end.
    QString elementText(QString* error);
    QString streamError() const;

    bool m_openedHeaderRow;
    qint64 m_openedHeaderLine;
    QFile m_file;
    qint64 m_size = 0;
    QXmlStreamReader m_xml;
    bool m_spreadsheet = false;
    QString m_recordPath; // records: the path of the record element, e.g. "/machines/machine"
    QStringList m_fields;
    QList<RecordChoice> m_choices;
    QStringList m_path;
    bool m_done = false;
    bool m_inWorksheet = false;
};

} // namespace ty3::fileio
