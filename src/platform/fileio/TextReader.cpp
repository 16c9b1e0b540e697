#include "platform/fileio/TextReader.h"

#include "platform/core/Errors.h"
#include "platform/core/TextLength.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QVarLengthArray>

#include <cstring>

namespace ty3::fileio {

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kSample = 64 * 1024;
// The character set is judged on the file's first MiB and pieces from all over the rest.
constexpr qint64 kEncodingHead = 1024 * 1024;
constexpr qint64 kEncodingPiece = 64 * 1024;
constexpr int kEncodingPieces = 16;
// The lines looked through for the first one with a delimiter.
constexpr int kDelimiterLines = 50;
constexpr qsizetype kMaxField = TextReader::kMaxFieldBytes;
constexpr qsizetype kMaxRow = TextReader::kMaxRowBytes;
constexpr qsizetype kMaxFields = TextReader::kMaxFields;

QString quoted(const QString& fileName)
{
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(fileName).fileName());
}

/// Opens the file and checks that it holds text in the character set (any text when none is
/// given); returns its first bytes.
QByteArray openAndSample(QFile& file, const QString& fileName, const QString& encoding)
{
    if (!QFileInfo(fileName).isFile())
        throw FileError(QStringLiteral("The file %1 does not exist.").arg(quoted(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("The file %1 cannot be opened: %2")
                            .arg(quoted(fileName), file.errorString()));
    const QByteArray sample = file.read(kSample);
    file.seek(0);
    if (sample.isEmpty())
        throw FileError(QStringLiteral("The file %1 is empty.").arg(quoted(fileName)));
    if (encoding.isEmpty())
        return sample;
    QByteArray text = sample;
    if (!isUtf8Encoding(encoding)) {
        text.clear();
        TextDecoder(encoding).decode(sample.constData(), sample.size(), text);
    }
    if (text.contains('\0')) {
        const QString wide = detectEncoding(sample);
        if (wide.startsWith(QLatin1String("UTF-16")) || wide.startsWith(QLatin1String("UTF-32")))
            throw FileError(QStringLiteral("The file %1 is %2 text: choose %2 as its character "
                                           "set.")
                                .arg(quoted(fileName), wide));
        throw FileError(QStringLiteral("The file %1 is not a text file in the character set %2.")
                            .arg(quoted(fileName), encoding));
    }
    return sample;
}

QStringList uniqueCaptions(const QStringList& cells)
{
    QStringList out;
    QSet<QString> taken; // case-folded, so that thousands of columns are not compared in pairs
    for (int i = 0; i < cells.size(); ++i) {
        QString name = cells.at(i).trimmed();
        if (name.isEmpty())
            name = TableReader::defaultColumnName(i);
        QString candidate = name;
        for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n)
            candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        taken.insert(candidate.toCaseFolded());
        out << candidate;
    }
    return out;
}

/// The sample the character set is judged on: the first MiB of the file and, of a larger file,
/// pieces spread over the rest, each cut to whole UTF-8 sequences (a file in UTF-16 or UTF-32
/// shows itself in its first MiB).
QByteArray encodingSample(QFile& file, const QByteArray& start)
{
    QByteArray sample = file.read(kEncodingHead);
    if (sample.isEmpty())
        sample = start;
    const qint64 size = file.size();
    if (sample.contains('\0') || size <= kEncodingHead + kEncodingPiece) {
        file.seek(0);
        return sample;
    }
    // From just after the head to the very end.
    const qint64 step = (size - kEncodingHead - kEncodingPiece) / (kEncodingPieces - 1);
    for (int k = 0; k < kEncodingPieces; ++k) {
        if (!file.seek(kEncodingHead + k * step))
            break;
        QByteArray piece = file.read(kEncodingPiece);
        const auto continuation = [&piece](qsizetype i) {
            return (static_cast<unsigned char>(piece.at(i)) & 0xC0) == 0x80;
        };
        qsizetype from = 0;
        while (from < 3 && from < piece.size() && continuation(from))
            ++from;
        // A sequence cut off at the end is dropped with its lead byte.
        qsizetype to = piece.size();
        for (qsizetype back = 1; back <= 3 && to - back >= from; ++back) {
            const auto b = static_cast<unsigned char>(piece.at(to - back));
            if (b < 0x80)
                break;
            if (b >= 0xC0) {
                const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                if (length > back)
                    to -= back;
                break;
            }
        }
        sample += '\n';
        sample += piece.mid(from, to - from);
    }
    file.seek(0);
    return sample;
}

} // namespace

TextGuess guessTextOptions(const QString& fileName)
{
    QFile file(fileName);
    const QByteArray raw = openAndSample(file, fileName, QString());
    TextGuess guess;
    guess.encoding = detectEncoding(encodingSample(file, raw));
    // The delimiters are looked for in the text, whatever bytes the set writes them with.
    QByteArray sample = raw;
    if (!isUtf8Encoding(guess.encoding)) {
        sample.clear();
        TextDecoder(guess.encoding).decode(raw.constData(), raw.size(), sample);
    }
    if (sample.contains('\0'))
        throw FileError(QStringLiteral("The file %1 is not a text file.").arg(quoted(fileName)));
    // The delimiter that appears most often on the first line that has one, outside quotes (a
    // title above the table may have none; rows may end with CR alone, as on older Macs).
    qsizetype from = 0;
    for (int line = 0; line < kDelimiterLines && from < sample.size(); ++line) {
        qsizetype eol = sample.indexOf('\n', from);
        const qsizetype cr = sample.indexOf('\r', from);
        if (cr >= 0 && (eol < 0 || cr < eol))
            eol = cr;
        const QByteArray text = sample.mid(from, eol < 0 ? -1 : eol - from);
        from = eol < 0 ? sample.size() : eol + 1;
        int best = 0;
        for (char d : {',', ';', '\t', '|'}) {
            int count = 0;
            bool inQuotes = false;
            for (char c : text) {
                if (c == '"')
                    inQuotes = !inQuotes;
                else if (c == d && !inQuotes)
                    ++count;
            }
            if (count > best) {
                best = count;
                guess.delimiter = QLatin1Char(d);
            }
        }
        if (best > 0)
            break;
    }
    return guess;
}

TextReader::TextReader(const QString& fileName, const TextOptions& options)
    : m_fileName(fileName), m_options(options), m_file(fileName)
{
    const QByteArray sample = openAndSample(m_file, fileName, m_options.encoding);
    m_size = m_file.size();
    if (!isUtf8Encoding(m_options.encoding))
        m_decoder = std::make_unique<TextDecoder>(m_options.encoding);
    else if (sample.startsWith("\xEF\xBB\xBF"))
        m_file.seek(3);
    if (m_options.layout == TextOptions::Layout::Delimited &&
        (m_options.delimiter.unicode() > 0x7F || m_options.delimiter.isNull() ||
         m_options.qualifier.unicode() > 0x7F || m_options.delimiter == m_options.qualifier))
        throw FileError(QStringLiteral("The field delimiter and the text qualifier must be two "
                                       "different plain (ASCII) characters."));
    if (m_options.layout == TextOptions::Layout::FixedWidth) {
        if (m_options.widths.isEmpty())
            throw FileError(QStringLiteral("Give the width of every column of the file."));
        for (int w : std::as_const(m_options.widths)) {
            if (w <= 0)
                throw FileError(
                    QStringLiteral("Every column must be at least one character wide."));
        }
    }

    // The characters that end a stretch of plain text, outside quotes and inside them.
    m_plainStop.fill(false);
    m_quotedStop.fill(false);
    for (const int c : {int('\n'), int('\r')}) {
        m_plainStop[std::size_t(c)] = true;
        m_quotedStop[std::size_t(c)] = true;
    }
    m_plainStop[static_cast<unsigned char>(m_options.delimiter.toLatin1())] = true;
    if (!m_options.qualifier.isNull())
        m_quotedStop[static_cast<unsigned char>(m_options.qualifier.toLatin1())] = true;

    ReadRow first;
    const bool delimited = m_options.layout == TextOptions::Layout::Delimited;
    // The rows above the header chosen are no records: each is read (within the limits of a
    // row) and passed over.
    const qint64 headerLine = m_options.headerRow ? m_options.headerLine : 0;
    do {
        if ((delimited ? readDelimited(first) : readFixed(first)) == Scan::End)
            throw FileError(
                headerLine > 1
                    ? QStringLiteral("The file %1 has no row at line %2 or "
                                     "below it, where the column names "
                                     "were to be.")
                          .arg(quoted(fileName))
                          .arg(headerLine)
                    : QStringLiteral("The file %1 holds no rows.").arg(quoted(fileName)));
    } while (first.line < headerLine);
    if (m_options.headerRow) {
        if (!first.error.isEmpty())
            throw FileError(
                (headerLine > 1
                     ? QStringLiteral("The row at line %1 of %2 cannot be read as column names: "
                                      "%3")
                           .arg(first.line)
                     : QStringLiteral("The first row of %2 cannot be read as column names: %3"))
                    .arg(quoted(fileName), first.error));
        m_columns = uniqueCaptions(first.cells);
    } else {
        const qsizetype count = delimited ? first.cells.size() : m_options.widths.size();
        for (int i = 0; i < count; ++i)
            m_columns << defaultColumnName(i);
        m_pending = std::move(first);
        m_havePending = true;
    }
}

TextReader::~TextReader() = default;

QStringList TextReader::columnNames() const
{
    return m_columns;
}

bool TextReader::next(ReadRow& row)
{
    if (m_havePending) {
        m_havePending = false;
        row = std::move(m_pending);
        return true;
    }
    const bool delimited = m_options.layout == TextOptions::Layout::Delimited;
    return (delimited ? readDelimited(row) : readFixed(row)) == Scan::Row;
}

double TextReader::progress() const
{
    // What is still in the buffers is near enough to the file's position for a progress bar.
    return m_size > 0 ? qMin(1.0, double(m_file.pos()) / double(m_size)) : 1.0;
}

int TextReader::peekByte()
{
    if (m_pos >= m_buffer.size()) {
        m_buffer.resize(kChunk);
        const qint64 got = readSource(m_buffer.data(), kChunk);
        m_buffer.resize(qsizetype(got));
        m_pos = 0;
        if (m_buffer.isEmpty()) {
            m_eof = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(m_buffer.at(m_pos));
}

int TextReader::getByte()
{
    const int c = peekByte();
    if (c >= 0)
        ++m_pos;
    return c;
}

qint64 TextReader::readSource(char* to, qint64 max)
{
    if (!m_decoder) {
        const qint64 got = m_file.read(to, max);
        if (got < 0)
            throw FileError(QStringLiteral("The file %1 cannot be read: %2")
                                .arg(quoted(m_fileName), m_file.errorString()));
        return got;
    }
    while (m_converted.size() - m_convertedPos < max && !m_sourceEnd) {
        if (m_convertedPos > 0) {
            m_converted.remove(0, m_convertedPos);
            m_convertedPos = 0;
        }
        const QByteArray raw = m_file.read(kChunk);
        if (raw.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw FileError(QStringLiteral("The file %1 cannot be read: %2")
                                    .arg(quoted(m_fileName), m_file.errorString()));
            m_sourceEnd = true;
        }
        m_decoder->decode(raw.constData(), raw.size(), m_converted, m_sourceEnd);
    }
    const qint64 n = qMin<qint64>(max, m_converted.size() - m_convertedPos);
    memcpy(to, m_converted.constData() + m_convertedPos, size_t(n));
    m_convertedPos += qsizetype(n);
    return n;
}

bool TextReader::decode(const char* bytes, qsizetype size, QString& out) const
{
    // The text is UTF-8 here, converted when the file is in another set. Plain ASCII, the usual
    // case, needs no check.
    unsigned char high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    if (high < 0x80) {
        out = QString::fromLatin1(bytes, size);
        return true;
    }
    // Bytes that are not valid in the set show as U+FFFD.
    out = QString::fromUtf8(bytes, size);
    return isValidUtf8(bytes, size, false);
}

QString TextReader::badBytesError() const
{
    return QStringLiteral("the row holds bytes that are not valid %1 text (shown as \uFFFD); "
                          "choose the file's character set")
        .arg(m_options.encoding);
}

bool TextReader::readLine(QByteArray& line)
{
    line.clear();
    int c = peekByte();
    if (c < 0)
        return false;
    while ((c = getByte()) >= 0) {
        if (c == '\n')
            break;
        if (c == '\r') {
            if (peekByte() == '\n')
                getByte();
            break;
        }
        if (line.size() >= kMaxRow)
            throw FileError(QStringLiteral("Line %1 of %2 is longer than %3 MB, the most one row "
                                           "may take here.")
                                .arg(QString::number(m_line), quoted(m_fileName),
                                     QString::number(kMaxRow / (1024 * 1024))));
        line += char(c);
    }
    ++m_line;
    return true;
}

bool TextReader::readMore()
{
    if (m_eof)
        return false;
    // Keep the row being read (from m_pos on) and read at least as much again, so that a long
    // row is scanned a bounded number of times.
    // The rest moved to the front of the same storage: taking it off the front would leave the
    // room behind it too small, and every refill would take new memory.
    if (m_pos > 0) {
        const qsizetype rest = m_buffer.size() - m_pos;
        char* data = m_buffer.data();
        std::memmove(data, data + m_pos, std::size_t(rest));
        m_buffer.resize(rest);
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    // No more than a row may take, and a little to see that it takes more.
    const qint64 want = qMax<qint64>(kChunk, qMin<qint64>(had, kMaxRow + kChunk - had));
    m_buffer.resize(had + qsizetype(want));
    const qint64 got = readSource(m_buffer.data() + had, want);
    m_buffer.resize(had + qsizetype(got));
    if (got == 0)
        m_eof = true;
    return got > 0;
}

TextReader::Scan TextReader::scanDelimited(RawRow& row)
{
    // Empty lines between rows carry nothing.
    for (;;) {
        const int c = peekByte();
        if (c < 0)
            return Scan::End;
        if (c != '\n' && c != '\r')
            break;
        getByte();
        if (c == '\r' && peekByte() == '\n')
            getByte();
        ++m_line;
    }

    const qint64 startLine = m_line;
    row.line = startLine;
    row.cells.clear();
    row.error.clear();
    const char delimiter = char(m_options.delimiter.toLatin1());
    const int qualifier = m_options.qualifier.isNull() ? -1 : m_options.qualifier.toLatin1();

    // The row is scanned in the buffer, which is refilled and the row scanned again from its
    // start when it runs past the buffer's end.
    struct Field {
        qsizetype begin;
        qsizetype end;
        bool unescape; // doubled quotes or CR line breaks inside quotes
    };
    enum class Outcome {
        Row,
        More,
        Unclosed,
        TextAfterQuote,
        FieldTooLong,
        QuotedTooLong,
        TooManyFields,
        RowTooLong
    };
    QVarLengthArray<Field, 32> fields;
    qsizetype at = 0;               // where the scan stopped
    qsizetype afterFirstBreak = -1; // just after the first line break inside the row
    qint64 breaks = 0;              // line breaks inside quoted fields
    Outcome outcome = Outcome::More;
    while (outcome == Outcome::More) {
        fields.clear();
        afterFirstBreak = -1;
        breaks = 0;
        const char* b = m_buffer.constData();
        const qsizetype n = m_buffer.size();
        qsizetype i = m_pos;
        // At the buffer's end: more is needed unless the file has ended.
        const auto more = [&] { return i >= n && !m_eof; };
        for (;;) {
            if (qualifier >= 0 && i < n && static_cast<unsigned char>(b[i]) == qualifier) {
                const qsizetype open = ++i;
                bool unescape = false;
                bool closed = false;
                while (!closed) {
                    if (i >= n) {
                        outcome = m_eof ? Outcome::Unclosed : Outcome::More;
                        at = i;
                        break;
                    }
                    // Plain characters first, without looking at each more than once.
                    while (i < n && !m_quotedStop[static_cast<unsigned char>(b[i])])
                        ++i;
                    if (i >= n) {
                        if (i - open > kMaxField) {
                            outcome = Outcome::QuotedTooLong;
                            at = i;
                            break;
                        }
                        continue;
                    }
                    // A quote or CR at the buffer's end is judged again once more is read:
                    // the scan stops there below.
                    const auto c = static_cast<unsigned char>(b[i]);
                    if (c == qualifier) {
                        if (i + 1 < n && static_cast<unsigned char>(b[i + 1]) == qualifier) {
                            unescape = true;
                            i += 2;
                        } else {
                            closed = true;
                        }
                    } else if (c == '\n' || c == '\r') {
                        if (c == '\r') {
                            unescape = true;
                            if (i + 1 < n && b[i + 1] == '\n')
                                ++i;
                        }
                        ++i;
                        ++breaks;
                        if (afterFirstBreak < 0)
                            afterFirstBreak = i;
                    } else {
                        ++i;
                    }
                    if (!closed && i - open > kMaxField) {
                        outcome = Outcome::QuotedTooLong;
                        at = i;
                        break;
                    }
                }
                if (!closed)
                    break;
                if (i - open > kMaxField) {
                    outcome = Outcome::QuotedTooLong;
                    break;
                }
                if (fields.size() >= kMaxFields) {
                    outcome = Outcome::TooManyFields;
                    break;
                }
                fields.append(Field{open, i, unescape});
                ++i; // the closing quote
                if (more()) {
                    outcome = Outcome::More;
                    break;
                }
                if (i < n && b[i] == delimiter) {
                    ++i;
                    continue;
                }
                if (i < n && b[i] != '\n' && b[i] != '\r') {
                    fields.pop_back(); // named by its number below
                    at = i;
                    outcome = Outcome::TextAfterQuote;
                    break;
                }
            } else {
                const qsizetype begin = i;
                while (i < n && !m_plainStop[static_cast<unsigned char>(b[i])])
                    ++i;
                if (i - begin > kMaxField) {
                    outcome = Outcome::FieldTooLong;
                    break;
                }
                if (more()) {
                    outcome = Outcome::More;
                    break;
                }
                if (fields.size() >= kMaxFields) {
                    outcome = Outcome::TooManyFields;
                    break;
                }
                fields.append(Field{begin, i, false});
                if (i < n && b[i] == delimiter) {
                    ++i;
                    continue;
                }
            }
            // The end of the row: a line break (CR LF counts once) or the end of the file.
            if (i < n && b[i] == '\r') {
                if (i + 1 >= n && !m_eof) {
                    outcome = Outcome::More;
                    break;
                }
                if (i + 1 < n && b[i + 1] == '\n')
                    ++i;
            }
            if (i < n) {
                ++i;
                ++breaks;
            }
            at = i;
            outcome = Outcome::Row;
            break;
        }
        if (outcome == Outcome::More && n - m_pos > kMaxRow)
            outcome = Outcome::RowTooLong;
        if (outcome == Outcome::More && !readMore())
            m_eof = true; // scanned again, now knowing that nothing follows
    }

    // Past a limit nothing after the row can be trusted to begin a row: reading stops here.
    const auto where = [&] {
        return QStringLiteral("Line %1 of %2").arg(QString::number(startLine), quoted(m_fileName));
    };
    switch (outcome) {
    case Outcome::FieldTooLong:
    case Outcome::QuotedTooLong:
        throw FileError(
            QStringLiteral("%1: field %2 is longer than %3 MB, the most one field may hold here.%4")
                .arg(where(), QString::number(fields.size() + 1),
                     QString::number(kMaxField / (1024 * 1024)),
                     outcome == Outcome::QuotedTooLong
                         ? QStringLiteral(" Perhaps the quote that opens it is never closed.")
                         : QString()));
    case Outcome::TooManyFields:
        throw FileError(QStringLiteral("%1 has more than %2 fields, the most a row may have here.")
                            .arg(where(), QLocale(QLocale::English).toString(kMaxFields)));
    case Outcome::RowTooLong:
        throw FileError(QStringLiteral("%1 is longer than %2 MB, the most one row may take here.")
                            .arg(where(), QString::number(kMaxRow / (1024 * 1024))));
    default:
        break;
    }

    if (outcome != Outcome::Row) {
        const int field = int(fields.size()) + 1;
        row.error = outcome == Outcome::Unclosed
                        ? QStringLiteral("the quote that opens field %1 is never closed").arg(field)
                        : QStringLiteral("text follows the closing quote of field %1 (a quote "
                                         "inside a quoted field must be doubled)")
                              .arg(field);
        if (afterFirstBreak >= 0) {
            // Read on from the line after the one where the row began.
            m_pos = afterFirstBreak;
            m_line = startLine + 1;
        } else {
            // Read on after the line where reading stopped.
            m_pos = at;
            int c;
            while ((c = getByte()) >= 0 && c != '\n' && c != '\r') {
            }
            if (c >= 0) {
                if (c == '\r' && peekByte() == '\n')
                    getByte();
                ++m_line;
            }
        }
        return Scan::Row;
    }

    // The row is read: the byte after each field (a delimiter, a closing quote, a line break, or
    // the zero that ends the buffer) is no longer needed, and ends the field as a C string.
    char* b = m_buffer.data();
    m_pos = at;
    m_line += breaks;
    // The fields with doubled quotes or CR line breaks are written out anew, each in a place of
    // its own, so that every cell of the row stays readable until the next row is read.
    qsizetype unescaped = 0;
    for (const Field& f : std::as_const(fields)) {
        if (f.unescape)
            unescaped += f.end - f.begin + 1;
    }
    if (m_scratch.size() < unescaped)
        m_scratch.resize(unescaped);
    char* out = m_scratch.data();
    for (const Field& f : std::as_const(fields)) {
        const char* data = b + f.begin;
        const qsizetype size = f.end - f.begin;
        if (!f.unescape) {
            b[f.end] = '\0';
            row.cells.append(RawCell{data, size});
            continue;
        }
        // A doubled quote stands for one; a line break inside quotes is read as LF.
        char* const start = out;
        for (qsizetype k = 0; k < size; ++k) {
            const char c = data[k];
            if (static_cast<unsigned char>(c) == qualifier)
                ++k;
            else if (c == '\r') {
                if (k + 1 < size && data[k + 1] == '\n')
                    ++k;
                *out++ = '\n';
                continue;
            }
            *out++ = c;
        }
        row.cells.append(RawCell{start, out - start});
        *out++ = '\0';
    }
    return Scan::Row;
}

TextReader::Scan TextReader::readDelimited(ReadRow& row)
{
    const Scan scan = scanDelimited(m_raw);
    if (scan == Scan::End)
        return scan;
    toReadRow(m_raw, row);
    return scan;
}

void TextReader::toReadRow(const RawRow& raw, ReadRow& row) const
{
    row.line = raw.line;
    row.error = raw.error;
    row.cells.clear();
    row.cells.reserve(raw.cells.size());
    bool valid = true;
    for (const RawCell& c : raw.cells) {
        QString text;
        if (!decode(c.data, c.size, text))
            valid = false;
        row.cells.append(std::move(text));
    }
    if (!valid && row.error.isEmpty())
        row.error = badBytesError();
}

bool TextReader::nextRaw(RawRow& row)
{
    if (m_options.layout != TextOptions::Layout::Delimited)
        return false;
    if (m_havePending) {
        // The first row, read as text to count the columns: handed over as UTF-8 again.
        m_havePending = false;
        row.line = m_pending.line;
        row.error = m_pending.error;
        row.cells.clear();
        m_pendingBytes.clear();
        for (const QString& c : std::as_const(m_pending.cells))
            m_pendingBytes.push_back(c.toUtf8());
        for (const QByteArray& c : m_pendingBytes)
            row.cells.append(RawCell{c.constData(), c.size()});
        return true;
    }
    return scanDelimited(row) == Scan::Row;
}

TextReader::Scan TextReader::readFixed(ReadRow& row)
{
    QByteArray bytes;
    do {
        row.line = m_line;
        if (!readLine(bytes))
            return Scan::End;
    } while (bytes.trimmed().isEmpty());
    row.cells.clear();
    row.error.clear();
    QString line;
    if (!decode(bytes.constData(), bytes.size(), line))
        row.error = badBytesError();
    // Widths count characters: a character outside the Basic Multilingual Plane is never split.
    qsizetype pos = 0;
    for (int width : std::as_const(m_options.widths)) {
        const qsizetype end = pos + charOffset(QStringView(line).mid(pos), width);
        row.cells << line.mid(pos, end - pos).trimmed();
        pos = end;
    }
    return Scan::Row;
}

} // namespace ty3::fileio
