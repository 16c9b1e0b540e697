#include "platform/fileio/TextReader.h"

#include "platform/core/Errors.h"
#include "platform/core/TextLength.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <array>

namespace ty3::fileio {

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kSample = 64 * 1024;
// A quoted field longer than this is taken for a quote that was never closed, so that one stray
// quote cannot pull the rest of a large file into memory.
constexpr qsizetype kMaxField = 16 * 1024 * 1024;

// Windows-1252 at 0x80..0x9F; the rest of the set is Latin-1. Undefined places map to U+FFFD.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString fromWindows1252(const char* bytes, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* p = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

bool isUtf8(const char* bytes, qsizetype n, bool allowCutEnd)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int more = 0;
        if (b < 0x80)
            more = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            more = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            more = 3;
        else
            return false;
        if (i + more >= n && more > 0)
            return allowCutEnd && i + more >= n;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

QString quoted(const QString& fileName)
{
    return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(fileName).fileName());
}

/// Opens the file and checks that it holds text; returns its first bytes.
QByteArray openAndSample(QFile& file, const QString& fileName)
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
    if (sample.startsWith("\xFF\xFE") || sample.startsWith("\xFE\xFF"))
        throw FileError(QStringLiteral("The file %1 is UTF-16 text, which cannot be imported. "
                                       "Save it as UTF-8 text and try again.")
                            .arg(quoted(fileName)));
    if (sample.contains('\0'))
        throw FileError(QStringLiteral("The file %1 is not a text file.").arg(quoted(fileName)));
    return sample;
}

QStringList uniqueCaptions(const QStringList& cells)
{
    QStringList out;
    for (int i = 0; i < cells.size(); ++i) {
        QString name = cells.at(i).trimmed();
        if (name.isEmpty())
            name = TableReader::defaultColumnName(i);
        QString candidate = name;
        for (int n = 2; out.contains(candidate, Qt::CaseInsensitive); ++n)
            candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        out << candidate;
    }
    return out;
}

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Latin1:
        return QStringLiteral("ISO-8859-1");
    case TextEncoding::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

TextEncoding encodingFromName(const QString& name)
{
    if (name.compare(QLatin1String("Windows-1252"), Qt::CaseInsensitive) == 0)
        return TextEncoding::Windows1252;
    if (name.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        return TextEncoding::Latin1;
    return TextEncoding::Utf8;
}

TextEncoding detectEncoding(const QByteArray& sample)
{
    return isUtf8(sample.constData(), sample.size(), true) ? TextEncoding::Utf8
                                                           : TextEncoding::Windows1252;
}

TextGuess guessTextOptions(const QString& fileName)
{
    QFile file(fileName);
    const QByteArray sample = openAndSample(file, fileName);
    TextGuess guess;
    guess.encoding = detectEncoding(sample);
    // The delimiter that appears most often on the first line, outside quotes.
    const qsizetype eol = sample.indexOf('\n');
    const QByteArray first = eol < 0 ? sample : sample.left(eol);
    int best = 0;
    for (char d : {',', ';', '\t', '|'}) {
        int count = 0;
        bool inQuotes = false;
        for (char c : first) {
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
    return guess;
}

TextReader::TextReader(const QString& fileName, const TextOptions& options)
    : m_fileName(fileName), m_options(options), m_file(fileName)
{
    const QByteArray sample = openAndSample(m_file, fileName);
    m_size = m_file.size();
    if (sample.startsWith("\xEF\xBB\xBF"))
        seekTo(3);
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

    ReadRow first;
    const bool delimited = m_options.layout == TextOptions::Layout::Delimited;
    if ((delimited ? readDelimited(first) : readFixed(first)) == Scan::End)
        throw FileError(QStringLiteral("The file %1 holds no rows.").arg(quoted(fileName)));
    if (m_options.headerRow) {
        if (!first.error.isEmpty())
            throw FileError(QStringLiteral("The first row of %1 cannot be read as column names: %2")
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
    return m_size > 0 ? double(offset()) / double(m_size) : 1.0;
}

int TextReader::peekByte()
{
    if (m_pos >= m_buffer.size()) {
        m_bufferStart += m_buffer.size();
        m_buffer = m_file.read(kChunk);
        m_pos = 0;
        if (m_buffer.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw FileError(QStringLiteral("The file %1 cannot be read: %2")
                                    .arg(quoted(m_fileName), m_file.errorString()));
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

void TextReader::seekTo(qint64 target)
{
    if (target >= m_bufferStart && target < m_bufferStart + m_buffer.size()) {
        m_pos = qsizetype(target - m_bufferStart);
        return;
    }
    if (!m_file.seek(target))
        throw FileError(QStringLiteral("The file %1 cannot be read: %2")
                            .arg(quoted(m_fileName), m_file.errorString()));
    m_buffer.clear();
    m_bufferStart = target;
    m_pos = 0;
    m_eof = false;
}

bool TextReader::decode(const char* bytes, qsizetype size, QString& out) const
{
    switch (m_options.encoding) {
    case TextEncoding::Windows1252:
        out = fromWindows1252(bytes, size);
        return true;
    case TextEncoding::Latin1:
        out = QString::fromLatin1(bytes, size);
        return true;
    case TextEncoding::Utf8:
        break;
    }
    // Plain ASCII, the usual case, reads the same in every encoding.
    unsigned char high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    if (high < 0x80) {
        out = QString::fromLatin1(bytes, size);
        return true;
    }
    if (!isUtf8(bytes, size, false))
        return false;
    out = QString::fromUtf8(bytes, size);
    return true;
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
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_bufferStart += m_pos;
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    const qint64 want = qMax<qint64>(kChunk, had);
    m_buffer.resize(had + qsizetype(want));
    const qint64 got = m_file.read(m_buffer.data() + had, want);
    if (got < 0)
        throw FileError(QStringLiteral("The file %1 cannot be read: %2")
                            .arg(quoted(m_fileName), m_file.errorString()));
    m_buffer.resize(had + qsizetype(got));
    if (got == 0)
        m_eof = true;
    return got > 0;
}

TextReader::Scan TextReader::readDelimited(ReadRow& row)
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
    enum class Outcome { Row, More, Unclosed, TextAfterQuote };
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
                        outcome = Outcome::Unclosed;
                        at = i;
                        break;
                    }
                }
                if (!closed)
                    break;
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
                while (i < n && b[i] != delimiter && b[i] != '\n' && b[i] != '\r')
                    ++i;
                if (more()) {
                    outcome = Outcome::More;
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
        if (outcome == Outcome::More && !readMore())
            m_eof = true; // scanned again, now knowing that nothing follows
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

    const char* b = m_buffer.constData();
    m_pos = at;
    m_line += breaks;
    row.cells.reserve(fields.size());
    for (const Field& f : std::as_const(fields)) {
        const char* data = b + f.begin;
        qsizetype size = f.end - f.begin;
        if (f.unescape) {
            // A doubled quote stands for one; a line break inside quotes is read as LF.
            m_scratch.resize(size);
            char* out = m_scratch.data();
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
            data = m_scratch.constData();
            size = out - m_scratch.constData();
        }
        QString text;
        if (!decode(data, size, text)) {
            row.cells.clear();
            row.error = QStringLiteral("the row is not valid %1 text; choose the file's "
                                       "character set (perhaps Windows-1252)")
                            .arg(encodingName(m_options.encoding));
            return Scan::Row;
        }
        row.cells.append(std::move(text));
    }
    return Scan::Row;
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
    if (!decode(bytes.constData(), bytes.size(), line)) {
        row.error = QStringLiteral("the row is not valid %1 text; choose the file's character "
                                   "set (perhaps Windows-1252)")
                        .arg(encodingName(m_options.encoding));
        return Scan::Row;
    }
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
