#pragma once

#include "platform/fileio/SheetReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace ty3::fileio {

/// Reads an XML file, streaming, in one of two shapes:
/// - records: the element repeated most often (one per record) whose attributes and child
///   elements are the fields, e.g. <machines><machine><Name>PC-1</Name>...</machine>...; the
///   columns are the field names in the order first seen, a field a record lacks is empty;
/// - the spreadsheet XML that older office programs wrote (Workbook/Worksheet/Table/Row/Cell):
///   the first worksheet, its first row the header when `headerRow` is set.
/// The whole file is checked first, so a file that is not well-formed is refused with the line
/// of the fault before any row is imported. Nothing outside the file is ever read: external
/// entities are not resolved, and entity expansion is limited.
class XmlReader final : public SheetReader {
public:
    /// Throws FileError when the file is missing, empty, not well-formed or holds no records.
    XmlReader(const QString& fileName, bool headerRow);
    ~XmlReader() override;

    double progress() const override;

    /// At most this many different fields in a record.
    static constexpr int kMaxFields = 1024;

private:
    bool readRow(ReadRow& row) override;
    void scan();
    bool readRecord(ReadRow& row);
    bool readSpreadsheetRow(ReadRow& row);
    /// The text of the current element and all inside it, up to its end.
    QString elementText(QString* error);
    QString streamError() const;

    QFile m_file;
    qint64 m_size = 0;
    QXmlStreamReader m_xml;
    bool m_spreadsheet = false;
    QString m_recordPath; // records: the path of the record element, e.g. "/machines/machine"
    QStringList m_fields;
    QStringList m_path;
    bool m_done = false;
    bool m_inWorksheet = false;
};

} // namespace ty3::fileio
