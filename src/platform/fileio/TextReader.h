#pragma once

#include "platform/fileio/Encodings.h"
#include "platform/fileio/TableReader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <QVarLengthArray>

#include <array>
#include <memory>
#include <vector>

namespace ty3::fileio {

/// How a text file is laid out.
struct TextOptions {
    enum class Layout { Delimited, FixedWidth };
    Layout layout = Layout::Delimited;
    /// The character set, as the C library's converter names it (textEncodings()).
    QString encoding = QStringLiteral("UTF-8");
    QChar delimiter = QLatin1Char(',');
    /// The text qualifier; a null QChar for none.
    QChar qualifier = QLatin1Char('"');
    bool headerRow = true;
    /// With a header row: the line (as ReadRow::line) of the row that holds the column names,
    /// the rows above it (a title, an account's details) left out; 0 for the first row.
    qint64 headerLine = 0;
    /// Fixed width only: the width of each column in characters.
    QList<int> widths;
};

/// What a first look at a text file suggests, for the wizard's defaults.
struct TextGuess {
    /// The character set, as the C library's converter names it (textEncodings()).
    QString encoding = QStringLiteral("UTF-8");
    QChar delimiter = QLatin1Char(',');
};

/// Looks at the beginning of the file. Throws FileError when it is missing, unreadable, empty
/// or not text.
TextGuess guessTextOptions(const QString& fileName);

/// A cell of a delimited row as UTF-8 bytes (converted when the file is in another character
/// set), quotes undoubled, followed by a zero byte; not checked to be valid UTF-8.
struct RawCell {
    const char* data;
    qsizetype size;
};

/// A delimited row as bytes: valid until the next row is read.
struct RawRow {
    qint64 line = 0;
    QVarLengthArray<RawCell, 32> cells;
    /// As ReadRow::error, except that bytes not valid in the character set are not looked for.
    QString error;
};

/// Reads delimited text (quotes doubled inside quoted fields, line breaks allowed inside them,
/// CR LF, LF or CR between rows) or fixed-width text, streaming from the file, in any character
/// set the C library's converter knows.
///
/// A row with bytes that are not valid in the character set is returned with an error and its
/// cells as far as they can be read (the faulty bytes as U+FFFD), for a preview to show. A row
/// with broken quoting (a quote that is never closed, text after a closing quote) is returned
/// with an error, and reading goes on at the line after the one where that row began, so
/// one bad row never swallows the rows behind it. Empty lines between rows are skipped.
class TextReader final : public TableReader {
public:
    /// The most one field, one row (a line, or the lines of a row with line breaks inside
    /// quotes) and the fields of one row may take: checked while the row is read, so that a
    /// quote never closed or a line of millions of fields stops reading with a message that
    /// names the limit (a ty3::FileError), instead of taking the memory of the whole file.
    static constexpr qsizetype kMaxFieldBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxRowBytes = 64 * 1024 * 1024;
    static constexpr int kMaxFields = 16384;

    /// Opens the file and reads the header row when there is one (the rows above it passed over).
    /// Throws FileError when the file is missing, unreadable, empty, not text in the character
    /// set (binary, UTF-16 read as UTF-8), the character set is unknown, it has no row at the
    /// header's line or below, or a row up to the header is past a limit above.
    TextReader(const QString& fileName, const TextOptions& options);
    ~TextReader() override;

    QStringList columnNames() const override;
    bool next(ReadRow& row) override;
    double progress() const override;
    bool numbersAsWritten() const override { return true; }
    std::unique_ptr<TableReader> reopen() const override
    {
        return std::make_unique<TextReader>(m_fileName, m_options);
    }

    bool isDelimited() const { return m_options.layout == TextOptions::Layout::Delimited; }
    /// Reads the next row of a delimited file as bytes, without a text for every cell (for a
    /// caller that hands them on as they are); false at the end of the data, and always for fixed
    /// widths. Rows are read by either next() or this, never by both.
    bool nextRaw(RawRow& row);
    /// The row as next() would have given it.
    void toReadRow(const RawRow& raw, ReadRow& row) const;

private:
    enum class Scan { Row, End };
    Scan scanDelimited(RawRow& row);
    Scan readDelimited(ReadRow& row);
    Scan readFixed(ReadRow& row);
    /// Reads more of the file into the buffer, keeping the bytes from m_pos on; false at the end
    /// of the file.
    bool readMore();
    /// Reads one physical line as bytes, without its line break; false at the end of the file.
    bool readLine(QByteArray& line);
    int peekByte();
    int getByte();
    /// Reads up to `max` bytes of the text as UTF-8 (converted when the file is in another
    /// set); 0 at the end of the file.
    qint64 readSource(char* to, qint64 max);
    bool decode(const char* bytes, qsizetype size, QString& out) const;
    QString badBytesError() const;

    QString m_fileName;
    TextOptions m_options;
    QFile m_file;
    qint64 m_size = 0;
    std::unique_ptr<TextDecoder> m_decoder; // none for UTF-8, which is read as it stands
    QByteArray m_converted;                 // converted text not yet handed to the buffer
    qsizetype m_convertedPos = 0;
    bool m_sourceEnd = false;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;                  // the file has no bytes after the buffer
    QByteArray m_scratch;                // the quoted fields of the row with their quotes undoubled
    RawRow m_raw;                        // the row being read by next()
    std::array<bool, 256> m_plainStop{}; // bytes that end an unquoted field
    std::array<bool, 256> m_quotedStop{}; // bytes to look at inside quotes
    qint64 m_line = 1;                    // line of the next byte
    QStringList m_columns;
    bool m_havePending = false; // the first data row, read to count columns when there is no header
    ReadRow m_pending;
    std::vector<QByteArray> m_pendingBytes; // its cells, for nextRaw()
};

} // namespace ty3::fileio
