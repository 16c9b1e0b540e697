#pragma once

// What the export writers share: byte output that is put in place only on commit, and the
// encoding of values into UTF-8 without a copy per value. Internal to platform/fileio.

#include "platform/core/AtomicFile.h"
#include "platform/fileio/TableWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

namespace ty3::fileio::internal {

/// Bytes written to a file through a buffer; the file replaces the target only on commit().
/// Destroyed without commit(), it leaves the target as it was.
class ByteFile {
public:
    explicit ByteFile(const QString& fileName);

    /// The buffer to append to; flush() hands it to the file when it has grown.
    QByteArray& buffer() { return m_buffer; }
    void flush(bool always = false);
    void commit();

private:
    AtomicFile m_file;
    QByteArray m_buffer;
};

/// Appends `text` as UTF-8 (an unpaired surrogate becomes U+FFFD).
void appendUtf8(QByteArray& out, QStringView text);

/// Appends the text of a value that is not Text (see exportText()); ASCII only.
void appendPlain(QByteArray& out, const ExportCell& cell, bool zeroAsBlank);

std::unique_ptr<TableWriter> makeXlsxWriter(const QString& fileName,
                                            const ExportSettings& settings);
std::unique_ptr<TableWriter> makeWorksheetWriter(const QString& fileName,
                                                 const ExportSettings& settings, bool quattro);

} // namespace ty3::fileio::internal
