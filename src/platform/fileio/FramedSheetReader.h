#pragma once

#include "platform/fileio/SheetReader.h"

#include <QByteArray>

#include <memory>

namespace ty3::fileio {

/// Limits of the helper process that reads .xls, Lotus and Quattro files.
struct HelperLimits {
    /// The longest wait for the helper's next bytes; it may wait itself while the import works
    /// on what it sent, so this is no limit on the whole run.
    int idleSeconds = 60;
    /// Processor time the helper may use in all.
    int cpuSeconds = 120;
    /// Address space of the helper.
    qint64 memoryBytes = qint64(1) << 30;
};

/// The helper program; by default ty3sheetread beside the running program. Tests point it at
/// the build's bin folder (or at a stand-in).
QString sheetHelperProgram();
void setSheetHelperProgram(const QString& path);
HelperLimits sheetHelperLimits();
void setSheetHelperLimits(const HelperLimits& limits);

/// Reads the first worksheet of a file that a helper process takes apart: the libraries that
/// read Excel 97-2003, Lotus 1-2-3 and Quattro Pro files are not safe against damaged files, so
/// they run in ty3sheetread, under limits, and what comes back is checked frame by frame
/// (platform/fileio/SheetFrames.h). A helper that crashes, hangs or sends anything out of order
/// gives a FileError "<file> could not be read: <why>."; the program goes on.
///
/// Cells come as the other spreadsheet readers give them: numbers as "1234.5", dates as
/// "yyyy-MM-dd" with the time when there is one, yes/no as True/False, errors as "#N/A".
class FramedSheetReader final : public SheetReader {
public:
    /// Where the stream comes from.
    class Source {
    public:
        virtual ~Source();
        /// Up to `max` bytes; 0 at the end. Throws FileError with a reason (without the file's
        /// name) when the producer fails.
        virtual qint64 read(char* data, qint64 max) = 0;
        /// After the end: why the producer failed, or empty when it ended well.
        virtual QString failure() { return {}; }
    };

    /// The file read by the helper in `mode` ("xls" or "wps"); `formatName` ("an Excel 97-2003
    /// workbook (.xls)") completes "it is not ...". Throws FileError when the file is missing,
    /// empty or cannot be read, or its first worksheet holds no rows.
    static std::unique_ptr<FramedSheetReader> open(const QString& fileName, const QString& mode,
                                                   const QString& formatName, bool headerRow,
                                                   qint64 headerLine = 0);

    /// A stream already in memory, as if the helper had sent it for `fileName`.
    static std::unique_ptr<FramedSheetReader>
    fromBytes(const QString& fileName, const QByteArray& stream, bool headerRow,
              const QString& formatName = QStringLiteral("a spreadsheet"), qint64 headerLine = 0);

    FramedSheetReader(const QString& fileName, bool headerRow, const QString& formatName,
                      std::unique_ptr<Source> source, qint64 headerLine = 0);
    ~FramedSheetReader() override;

    double progress() const override;
    /// The names of the workbook's sheets; the first is read.
    QStringList sheetNames() const { return m_sheetNames; }

private:
    struct Frame {
        char type = 0;
        QByteArray payload;
    };
    bool readRow(ReadRow& row) override;
    /// The next frame; false at the end of the stream (only between frames).
    bool nextFrame(Frame& frame);
    /// Exactly `n` bytes; false when the stream ends first.
    bool readExact(char* to, qint64 n);
    void expectEnd();
    [[noreturn]] void fail(const QString& why) const;
    [[noreturn]] void garbage(const QString& what) const;
    [[noreturn]] void failed(const Frame& frame) const;
    /// The stream ended where it must not: why the helper failed, or what is missing.
    [[noreturn]] void endedEarly(const QString& what) const;
    QString cellText(const QByteArray& payload, QString* rowError, QString* unreadable) const;

    QString m_formatName;
    std::unique_ptr<Source> m_source;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_offset = 0; // of the next byte, for messages
    QStringList m_sheetNames;
    quint32 m_rowCount = 0;
    qint64 m_lastRow = -1;
    bool m_done = false;
};

} // namespace ty3::fileio
