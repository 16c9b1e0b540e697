#pragma once

#include "platform/fileio/TableReader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

namespace ty3::fileio {

/// Character sets a text file may be in. Files we write are UTF-8; older exports are often in
/// the Windows character set.
enum class TextEncoding { Utf8, Windows1252, Latin1 };

QString encodingName(TextEncoding encoding);
/// The encoding of a name given by encodingName(); UTF-8 for anything else.
TextEncoding encodingFromName(const QString& name);
/// UTF-8 when the sample is valid UTF-8 (a sequence cut off at the sample's end is allowed),
/// otherwise the Windows character set.
TextEncoding detectEncoding(const QByteArray& sample);

/// How a text file is laid out.
struct TextOptions {
    enum class Layout { Delimited, FixedWidth };
    Layout layout = Layout::Delimited;
    TextEncoding encoding = TextEncoding::Utf8;
    QChar delimiter = QLatin1Char(',');
    /// The text qualifier; a null QChar for none.
    QChar qualifier = QLatin1Char('"');
    bool headerRow = true;
    /// Fixed width only: the width of each column in characters.
    QList<int> widths;
};

/// What a first look at a text file suggests, for the wizard's defaults.
struct TextGuess {
    TextEncoding encoding = TextEncoding::Utf8;
    QChar delimiter = QLatin1Char(',');
};

/// Looks at the beginning of the file. Throws FileError when it is missing, unreadable, empty
/// or not text.
TextGuess guessTextOptions(const QString& fileName);

/// Reads delimited text (quotes doubled inside quoted fields, line breaks allowed inside them,
/// CR LF, LF or CR between rows) or fixed-width text, streaming from the file.
///
/// A row with broken quoting (a quote that is never closed, text after a closing quote) is
/// returned with an error, and reading goes on at the line after the one where that row began, so
/// one bad row never swallows the rows behind it. Empty lines between rows are skipped.
class TextReader final : public TableReader {
public:
    /// Opens the file and reads the header row when there is one. Throws FileError when the file
    /// is missing, unreadable, empty or not text (binary, UTF-16).
    TextReader(const QString& fileName, const TextOptions& options);
    ~TextReader() override;

    QStringList columnNames() const override;
    bool next(ReadRow& row) override;
    double progress() const override;

private:
    enum class Scan { Row, End };
    Scan readDelimited(ReadRow& row);
    Scan readFixed(ReadRow& row);
    /// Reads more of the file into the buffer, keeping the bytes from m_pos on; false at the end
    /// of the file.
    bool readMore();
    /// Reads one physical line as bytes, without its line break; false at the end of the file.
    bool readLine(QByteArray& line);
    int peekByte();
    int getByte();
    void seekTo(qint64 offset);
    qint64 offset() const { return m_bufferStart + m_pos; }
    bool decode(const char* bytes, qsizetype size, QString& out) const;

    QString m_fileName;
    TextOptions m_options;
    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0; // file offset of m_buffer[0]
    qsizetype m_pos = 0;
    bool m_eof = false;   // the file has no bytes after the buffer
    QByteArray m_scratch; // a quoted field with its quotes undoubled
    qint64 m_line = 1;    // line of the next byte
    QStringList m_columns;
    bool m_havePending = false; // the first data row, read to count columns when there is no header
    ReadRow m_pending;
};

} // namespace ty3::fileio
