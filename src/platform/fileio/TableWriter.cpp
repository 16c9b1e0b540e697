/*
 * Turns rows of typed cells into export files or clipboard text: delimited text, HTML, XML, SYLK
 * and DIF writers are defined here, and createTableWriter picks one of them or a spreadsheet
 * writer from makeXlsxWriter or makeWorksheetWriter. A caller calls begin with the captions and
 * the row count, writeRow once per row, then commit, which closes the document and hands it to the
 * file or the clipboard; begin sets state (tags, root name, row numbers) that the later calls use.
 * The file writers build bytes in a ByteFile buffer that goes to disk in large pieces. Numbers,
 * amounts and dates are rendered by the shared appendPlain, and text is encoded as UTF-8 or, for
 * SYLK and DIF, as Windows-1252. Whatever a format could not keep is counted per kind of loss and
 * reported by warnings().
 */
#include "platform/fileio/TableWriter.h"

#include "platform/core/Errors.h"
#include "platform/fileio/TableWriterSupport.h"

#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ty3::fileio {

using internal::appendPlain;
using internal::appendUtf8;
using internal::ByteFile;

// --- Formats ------------------------------------------------------------------------------------

QList<ExportFormat> exportFormats()
{
    // The order in which callers get the formats; Clipboard, which needs no file name, comes last.
    return {ExportFormat::Text,    ExportFormat::Html, ExportFormat::Excel,
            ExportFormat::Sylk,    ExportFormat::Dif,  ExportFormat::Lotus,
            ExportFormat::Quattro, ExportFormat::Xml,  ExportFormat::Clipboard};
}

// Every enumerator returns its own caption; exportFileFilter puts this caption in front of the
// suffix pattern.
QString exportFormatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text:
        return QStringLiteral("Text file, comma delimited (.txt)");
    case ExportFormat::Html:
        return QStringLiteral("HTML page (.htm)");
    case ExportFormat::Excel:
        return QStringLiteral("Excel workbook (.xlsx)");
    case ExportFormat::Sylk:
        return QStringLiteral("SYLK (.slk)");
    case ExportFormat::Dif:
        return QStringLiteral("DIF (.dif)");
    case ExportFormat::Lotus:
        return QStringLiteral("Lotus 1-2-3 worksheet (.wk1)");
    case ExportFormat::Quattro:
        return QStringLiteral("Quattro Pro worksheet (.wq1)");
    case ExportFormat::Xml:
        return QStringLiteral("XML (.xml)");
    case ExportFormat::Clipboard:
        return QStringLiteral("Clipboard");
    }
    // Reached only for a value that is none of the enumerators, since every case returns.
    return QString();
}

// The suffix without its dot; Clipboard falls through to the empty result, which exportFileFilter
// treats as having no file type of its own.
QString exportFormatSuffix(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text:
        return QStringLiteral("txt");
    case ExportFormat::Html:
        return QStringLiteral("htm");
    case ExportFormat::Excel:
        return QStringLiteral("xlsx");
    case ExportFormat::Sylk:
        return QStringLiteral("slk");
    case ExportFormat::Dif:
        return QStringLiteral("dif");
    case ExportFormat::Lotus:
        return QStringLiteral("wk1");
    case ExportFormat::Quattro:
        return QStringLiteral("wq1");
    case ExportFormat::Xml:
        return QStringLiteral("xml");
    case ExportFormat::Clipboard:
        break;
    }
    return QString();
}

// For Html this gives "HTML page (.htm) (*.htm);;All files (*)"; for Clipboard only the catch-all
// filter.
QString exportFileFilter(ExportFormat format)
{
    const QString suffix = exportFormatSuffix(format);
    if (suffix.isEmpty())
        return QStringLiteral("All files (*)");
    return QStringLiteral("%1 (*.%2);;All files (*)").arg(exportFormatName(format), suffix);
}

// Excel and SYLK share one note and Lotus and Quattro another; every other format, the clipboard
// included, gets the ISO 8601 note through the default branch.
QString exportDateNote(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Excel:
    case ExportFormat::Sylk:
        return QStringLiteral("Dates are written as dates, shown year first (2024-03-15, "
                              "2024-03-15 14:30:00).");
    case ExportFormat::Lotus:
    case ExportFormat::Quattro:
        return QStringLiteral("Dates are written as dates in the worksheet's own date form; a "
                              "date with a time as text, year first (2024-03-15 14:30:00).");
    default:
        return QStringLiteral("Dates are written year first, as ISO 8601 gives them "
                              "(2024-03-15, 2024-03-15 14:30:00).");
    }
}

// Builds a sentence list of what the chosen format alters in the data; the DOS text is a template
// whose %1 is the longest text, 240 for Lotus and 255 for Quattro.
QString exportFormatChanges(ExportFormat format, const ExportSettings& settings)
{
    QStringList changes;
    const QString windows = QStringLiteral("It is written in the Windows character set "
                                           "(Windows-1252): letters that set lacks are written as "
                                           "\"?\".");
    const QString dos = QStringLiteral("A worksheet of this kind holds 8,190 rows of records "
                                       "(after the captions) and 256 columns, and the letters of "
                                       "the DOS code page 437: others are written as \"?\". A text "
                                       "holds %1 characters: longer ones are cut.");
    switch (format) {
    case ExportFormat::Excel:
        changes << QStringLiteral("A cell holds 32,767 characters: longer texts are cut. A "
                                  "worksheet holds 1,048,574 rows of records (after the "
                                  "captions).");
        break;
    case ExportFormat::Sylk:
        changes << windows;
        break;
    case ExportFormat::Dif:
        changes << windows << QStringLiteral("A line break in a text is written as a space.");
        break;
    case ExportFormat::Lotus:
        changes << dos.arg(240);
        break;
    case ExportFormat::Quattro:
        changes << dos.arg(255);
        break;
    case ExportFormat::Xml:
        changes << QStringLiteral("Control characters, which XML cannot hold, are left out.");
        break;
    case ExportFormat::Text:
    case ExportFormat::Html:
    case ExportFormat::Clipboard:
        break;
    }
    // The zero note depends only on the settings, so it is added for every format, after the
    // format's own notes.
    if (settings.zeroAsBlank)
        changes << QStringLiteral("Numbers and amounts of zero are written as blanks.");
    // Joined with spaces into one paragraph; empty for Text, Html and Clipboard when zeroAsBlank
    // is off.
    return changes.join(QLatin1Char(' '));
}

// --- Values -------------------------------------------------------------------------------------

double ExportDate::serial() const
{
    // Days from 30 December 1899 plus the time as a fraction of a day: 1900-03-01 14:30:00 gives
    // 61 + 52200 / 86400, about 61.604.
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(QDate(year, month, day))) +
           double(hour * 3600 + minute * 60 + second) / 86400.0;
}

// Only Integer, Money and Number can count as zero; Money compares its raw ten-thousandths, and a
// Number of -0.0 compares equal to 0 too. Text, Date, Boolean and Null are never zero.
bool ExportCell::isZero() const
{
    switch (kind) {
    case Kind::Integer:
    case Kind::Money:
        return integer == 0;
    case Kind::Number:
        return number == 0;
    default:
        return false;
    }
}

// Text comes back unchanged; every other kind goes through appendPlain, which writes only ASCII
// for them, so decoding the bytes as Latin-1 loses nothing.
QString exportText(const ExportCell& cell, bool zeroAsBlank)
{
    if (cell.kind == ExportCell::Kind::Text)
        return cell.text;
    QByteArray bytes;
    appendPlain(bytes, cell, zeroAsBlank);
    return QString::fromLatin1(bytes);
}

namespace internal {

namespace {

// A long long needs at most 20 characters with its sign, so 24 always holds the result of
// to_chars.
void appendNumber(QByteArray& out, long long value)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr - digits);
}

// Two digits, as minutes and seconds are written.
void append2(QByteArray& out, int value)
{
    // Meant for 0 to 99: 7 gives "07"; a value of 100 or more would not fit two digits.
    out.append(char('0' + value / 10));
    out.append(char('0' + value % 10));
}

} // namespace

// Appends the plain-text form of a cell (no quoting, no escaping); with zeroAsBlank a zero appends
// nothing, and Null always appends nothing.
void appendPlain(QByteArray& out, const ExportCell& cell, bool zeroAsBlank)
{
    if (zeroAsBlank && cell.isZero())
        return;
    switch (cell.kind) {
    case ExportCell::Kind::Null:
        return;
    case ExportCell::Kind::Text: // not plain; kept for completeness
        appendUtf8(out, cell.text);
        return;
    case ExportCell::Kind::Integer:
        appendNumber(out, cell.integer);
        return;
    case ExportCell::Kind::Number: {
        // NaN and infinities have no plain form and are left blank.
        if (!std::isfinite(cell.number))
            return;
        char digits[64];
        // Plain fixed notation for 0.000001 up to below 1e15, so 0.1 gives "0.1" and 1234.5 gives
        // "1234.5"; outside that, as with 1e20 or 0, the shortest round-trip form is used
        // ("1e+20", "0").
        const double a = std::fabs(cell.number);
        // The numbers people keep in tables without an exponent, each as few digits as give it
        // back exactly.
        const auto r = (a >= 1e-6 && a < 1e15)
                           ? std::to_chars(digits, digits + sizeof digits, cell.number,
                                           std::chars_format::fixed)
                           : std::to_chars(digits, digits + sizeof digits, cell.number);
        out.append(digits, r.ptr - digits);
        return;
    }
    case ExportCell::Kind::Money: {
        // Ten-thousandths: the whole units, then the decimals without trailing zeros.
        const bool negative = cell.integer < 0;
        // The magnitude is taken in unsigned arithmetic, so even the most negative integer negates
        // without overflow.
        const std::uint64_t mag =
            negative ? std::uint64_t(0) - std::uint64_t(cell.integer) : std::uint64_t(cell.integer);
        if (negative)
            out.append('-');
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, mag / 10000);
        out.append(digits, r.ptr - digits);
        // Example: -12350 gives "-1" from the units, then fraction 2350, trailing zeros stripped
        // to 235 with 3 places, so "-1.235"; a whole amount such as 20000 writes just "2".
        unsigned fraction = unsigned(mag % 10000);
        if (fraction != 0) {
            int places = 4;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            out.append('.');
            char f[4];
            // Fills the digits from the right so that leading zeros survive: fraction 5 with 4
            // places gives ".0005".
            for (int i = places - 1; i >= 0; --i) {
                f[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            out.append(f, places);
        }
        return;
    }
    case ExportCell::Kind::Boolean:
        // A Boolean keeps its value in the integer field; any nonzero value writes "True".
        out.append(cell.integer ? "True" : "False");
        return;
    case ExportCell::Kind::Date: {
        // ISO 8601, year first: read alike everywhere, and by the import.
        const ExportDate& d = cell.date;
        // Pads years below 1000 to four digits: 987 gives "0987", 42 gives "0042".
        if (d.year < 1000)
            out.append(d.year < 10 ? "000" : d.year < 100 ? "00" : "0");
        appendNumber(out, d.year);
        out.append('-');
        append2(out, d.month);
        out.append('-');
        append2(out, d.day);
        // The time is written only when the date has one, as "2024-03-15 14:30:00"; a date alone
        // stays "2024-03-15".
        if (d.hasTime()) {
            out.append(' ');
            append2(out, d.hour);
            out.append(':');
            append2(out, d.minute);
            out.append(':');
            append2(out, d.second);
        }
        return;
    }
    }
}

// Encodes UTF-16 as UTF-8 straight into the buffer: room for three bytes per code unit is made
// first, then the buffer is cut to what was written.
void appendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    const qsizetype start = out.size();
    out.resize(start + n * 3);
    char* d = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // One byte for ASCII; two for U+0080 to U+07FF, so "é" (U+00E9) becomes C3 A9.
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
            continue;
        }
        // A high surrogate followed by a low one is combined into one code point above U+FFFF and
        // written as four bytes.
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
                // Four bytes for two code units: within the three per unit reserved.
                *d++ = char(0xF0 | (c >> 18));
                *d++ = char(0x80 | ((c >> 12) & 0x3F));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
                *d++ = char(0x80 | (c & 0x3F));
                continue;
            }
            // A lone surrogate of either kind cannot be encoded and is written as U+FFFD in three
            // bytes.
            c = 0xFFFD;
        }
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    }
    // Drops the unused part of the reservation; the buffer then holds exactly the encoded bytes.
    out.resize(d - out.constData());
}

// --- ByteFile -----------------------------------------------------------------------------------

namespace {
// The buffer size at which a non-forced flush writes to the file.
constexpr qsizetype kFlushBytes = 256 * 1024;
}

ByteFile::ByteFile(const QString& fileName) : m_file(fileName)
{
    // Reserves room for the flush threshold plus headroom, since a row is appended whole before
    // the size is checked.
    m_buffer.reserve(kFlushBytes + 64 * 1024);
}

void ByteFile::flush(bool always)
{
    // Without `always`, writes only once 256 KiB have gathered, so calling this after every row
    // costs little; an empty buffer is never written.
    if (m_buffer.isEmpty() || (!always && m_buffer.size() < kFlushBytes))
        return;
    m_file.write(m_buffer);
    m_buffer.resize(0);
}

void ByteFile::commit()
{
    // Writes whatever is left below the threshold before the file is committed; without it the
    // last rows would stay in the buffer.
    flush(true);
    m_file.commit();
}

} // namespace internal

// --- TableWriter --------------------------------------------------------------------------------

TableWriter::~TableWriter() = default;

QStringList TableWriter::warnings() const
{
    // Each loss message carries a %1 that is filled with the count of texts it hit; blanked zeros
    // come last as their own line.
    QStringList out;
    for (const Loss& l : m_losses)
        out << l.message.arg(l.count);
    if (m_zeros > 0)
        out << QStringLiteral("Numbers and amounts of zero, written as blanks: %1.").arg(m_zeros);
    return out;
}

bool TableWriter::lostAnything() const
{
    // Only losses count here; zeros blanked at the user's choice are reported by warnings() but
    // are not a loss.
    return !m_losses.empty();
}

bool TableWriter::blankZero(const ExportCell& cell, bool zeroAsBlank)
{
    // Decides and counts in one step, so a writer that calls it must then write nothing for the
    // cell.
    if (!zeroAsBlank || !cell.isZero())
        return false;
    ++m_zeros;
    return true;
}

void TableWriter::noteLoss(int kind, const QString& message)
{
    // One entry per kind: a repeat only raises the count, and the message of the first call is the
    // one kept.
    for (Loss& l : m_losses) {
        if (l.kind == kind) {
            ++l.count;
            return;
        }
    }
    m_losses.push_back({kind, message, 1});
}

namespace {

// Escapes text for one format while encoding it: `escape` returns the replacement of a
// character (nullptr to keep it), and may look at the next one (a CR LF pair counts once).
template <class Escape> void appendEscaped(QByteArray& out, QStringView text, Escape escape)
{
    // `from` marks the start of the run not yet copied; runs without escapes are encoded in one
    // piece rather than per character.
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Only ASCII characters are offered to `escape`; everything from U+0080 is copied as UTF-8
        // unchanged.
        if (c >= 0x80)
            continue;
        qsizetype skip = 0;
        const char* replacement = escape(c, i + 1 < n ? text[i + 1].unicode() : u'\0', skip);
        if (!replacement)
            continue;
        // Copies the run before the escaped character, then its replacement.
        appendUtf8(out, text.mid(from, i - from));
        out.append(replacement);
        // Steps past the characters the escape consumed, such as the LF of a CR LF pair, so they
        // are not copied again.
        i += skip;
        from = i + 1;
    }
    appendUtf8(out, text.mid(from));
}

// A CR LF pair, a lone CR or a lone LF: one line break, whose length `skip` completes.
bool lineBreak(char16_t c, char16_t next, qsizetype& skip)
{
    // For CR followed by LF, skip becomes 1 and the pair yields one break; a CR or LF alone leaves
    // skip at 0.
    if (c == u'\r' && next == u'\n')
        skip = 1;
    return c == u'\r' || c == u'\n';
}

// --- Delimited text and the clipboard -----------------------------------------------------------

/// Delimited text: a quoted field where it holds the delimiter, a quote or a line break, quotes
/// doubled inside; CR LF between records. To a file (UTF-8 with a byte order mark, so that
/// spreadsheets see the encoding) or to the clipboard (tab delimited, as spreadsheets paste it).
class DelimitedWriter final : public TableWriter {
public:
    // The clipboard writer owns no file; its text gathers in m_text until commit.
    DelimitedWriter(const QString& fileName, const ExportSettings& settings, char delimiter,
                    bool clipboard)
        : m_settings(settings), m_delimiter(delimiter)
    {
        if (!clipboard)
            m_file = std::make_unique<ByteFile>(fileName);
    }

    void begin(const QStringList& captions, long long) override
    {
        // The UTF-8 byte order mark goes only into files, not into clipboard text.
        if (m_file)
            out().append("\xEF\xBB\xBF");
        if (m_settings.captions) {
            for (qsizetype i = 0; i < captions.size(); ++i) {
                if (i > 0)
                    out().append(m_delimiter);
                appendField(captions.at(i));
            }
            // The captions line is followed by one empty record, so data starts on the third line.
            out().append("\r\n\r\n");
        }
    }

    void writeRow(const ExportRow& row) override
    {
        QByteArray& o = out();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                o.append(m_delimiter);
            const ExportCell& cell = row[i];
            // Text goes through quoting; other kinds are rendered plain, with appendPlain told not
            // to blank zeros since blankZero has already decided and counted that.
            if (cell.kind == ExportCell::Kind::Text)
                appendField(cell.text);
            else if (!blankZero(cell, m_settings.zeroAsBlank))
                appendPlain(o, cell, false);
        }
        o.append("\r\n");
        // Called after every row; the file is written only once the buffer reaches its threshold.
        if (m_file)
            m_file->flush();
    }

    void commit() override
    {
        if (m_file) {
            m_file->commit();
            return;
        }
        // QGuiApplication::clipboard() is used without a file; a null result is reported to the
        // user as a FileError.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            throw FileError(QStringLiteral("The clipboard cannot be used here."));
        clipboard->setText(QString::fromUtf8(m_text));
    }

private:
    // Every append targets the file buffer when there is a file, else the clipboard text.
    QByteArray& out() { return m_file ? m_file->buffer() : m_text; }

    void appendField(const QString& text)
    {
        QByteArray& o = out();
        bool quote = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // A field is quoted only when it needs it: `a,b` becomes `"a,b"` and `say "hi"`
            // becomes `"say ""hi"""`; line breaks stay inside the quotes as they are.
            if (u == m_delimiter || u == u'"' || u == u'\r' || u == u'\n') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            appendUtf8(o, text);
            return;
        }
        o.append('"');
        appendEscaped(
            o, text, [](char16_t c, char16_t, qsizetype&) { return c == u'"' ? "\"\"" : nullptr; });
        o.append('"');
    }

    ExportSettings m_settings;
    char m_delimiter;
    std::unique_ptr<ByteFile> m_file;
    QByteArray m_text; // the clipboard's
};

// --- HTML ---------------------------------------------------------------------------------------

void appendHtml(QByteArray& out, QStringView text)
{
    // Escapes the four markup characters and turns each line break into <br>: "a<b\r\nc" becomes
    // "a&lt;b<br>c", the CR LF counted once.
    appendEscaped(out, text, [](char16_t c, char16_t next, qsizetype& skip) -> const char* {
        switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        case u'"':
            return "&quot;";
        default:
            return lineBreak(c, next, skip) ? "<br>" : nullptr;
        }
    });
}

/// One table in a page of its own; line breaks in a value as <br>.
class HtmlWriter final : public TableWriter {
public:
    HtmlWriter(const QString& fileName, const ExportSettings& settings)
        : m_settings(settings), m_file(fileName)
    {}

    void begin(const QStringList& captions, long long) override
    {
        QByteArray& o = m_file.buffer();
        // The page states UTF-8 in a meta element, matching the encoding appendHtml uses.
        o.append("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n");
        o.append("<meta name=\"generator\" content=\"");
        appendHtml(o, m_settings.generator);
        o.append("\">\r\n<title>");
        appendHtml(o, m_settings.title);
        o.append("</title>\r\n</head>\r\n<body>\r\n<table border=\"1\">\r\n");
        // Kept so the empty row after the captions has one cell per column.
        m_columns = int(captions.size());
        if (m_settings.captions) {
            o.append("<tr>");
            for (const QString& c : captions) {
                o.append("<th>");
                appendHtml(o, c);
                o.append("</th>");
            }
            // As in the other formats, the captions row is followed by one empty row before the
            // data.
            o.append("</tr>\r\n<tr>");
            for (int i = 0; i < m_columns; ++i)
                o.append("<td></td>");
            o.append("</tr>\r\n");
        }
    }

    void writeRow(const ExportRow& row) override
    {
        QByteArray& o = m_file.buffer();
        o.append("<tr>");
        for (const ExportCell& cell : row) {
            o.append("<td>");
            if (cell.kind == ExportCell::Kind::Text)
                appendHtml(o, cell.text);
            else if (!blankZero(cell, m_settings.zeroAsBlank))
                appendPlain(o, cell, false);
            o.append("</td>");
        }
        o.append("</tr>\r\n");
        // Called per row; writes to the file only at the threshold.
        m_file.flush();
    }

    void commit() override
    {
        // Closes the table, body and page before the last bytes are flushed.
        m_file.buffer().append("</table>\r\n</body>\r\n</html>\r\n");
        m_file.commit();
    }

private:
    ExportSettings m_settings;
    ByteFile m_file;
    int m_columns = 0;
};

// --- XML ----------------------------------------------------------------------------------------

enum LossKind { kXmlCharacters = 1 };

// The characters the XML 1.0 Char production allows; the gap between U+D7FF and U+E000 leaves out
// surrogates, and U+FFFE and U+FFFF are excluded.
bool xmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

/// A record element per row, a child element per column, named after the column captions (the
/// captions row of the other formats). A CR is written as a reference, so that line breaks come
/// back as they were; characters XML cannot hold at all are left out.
class XmlWriter final : public TableWriter {
public:
    XmlWriter(const QString& fileName, const ExportSettings& settings)
        : m_settings(settings), m_file(fileName)
    {}

    void begin(const QStringList& captions, long long) override
    {
        // Opening and closing tags are built once here, so each row only copies them.
        m_open.clear();
        m_close.clear();
        for (const QString& c : captions) {
            const QByteArray name = elementName(c);
            m_open.push_back("<" + name + ">");
            m_close.push_back("</" + name + ">");
        }
        // The root element is named after the title, or "Table" when there is none, through the
        // same name rules as the columns.
        m_root =
            elementName(m_settings.title.isEmpty() ? QStringLiteral("Table") : m_settings.title);
        QByteArray& o = m_file.buffer();
        o.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        if (!m_settings.generator.isEmpty()) {
            o.append("<!-- ");
            // The generator goes into a comment, each "--" found written as "- -".
            appendText(
                o,
                QString(m_settings.generator).replace(QStringLiteral("--"), QStringLiteral("- -")));
            o.append(" -->\r\n");
        }
        o.append("<" + m_root + ">\r\n");
    }

    void writeRow(const ExportRow& row) override
    {
        QByteArray& o = m_file.buffer();
        o.append("<Record>");
        // Only as many cells as there are captions get an element; cells past that are not
        // written.
        for (std::size_t i = 0; i < row.size() && i < m_open.size(); ++i) {
            o.append(m_open[i]);
            const ExportCell& cell = row[i];
            if (cell.kind == ExportCell::Kind::Text)
                appendText(o, cell.text);
            else if (!blankZero(cell, m_settings.zeroAsBlank))
                appendPlain(o, cell, false);
            o.append(m_close[i]);
        }
        o.append("</Record>\r\n");
        m_file.flush();
    }

    void commit() override
    {
        m_file.buffer().append("</" + m_root + ">\r\n");
        m_file.commit();
    }

private:
    // Element names from captions: letters, digits, '_', '-', '.'; anything else '_'.
    static QByteArray elementName(const QString& caption)
    {
        // Every character outside the allowed ASCII set becomes one '_': "Unit price" gives
        // "Unit_price", "Größe" gives "Gr__e".
        QByteArray name;
        for (const QChar c : caption) {
            const char16_t u = c.unicode();
            const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                            (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.';
            name.append(ok ? char(u) : '_');
        }
        // A name must start with a letter or '_', and names starting with "xml" in any case are
        // reserved, so "2024" gives "_2024", "XMLData" gives "_XMLData" and an empty caption "_".
        if (name.isEmpty() || !(std::isalpha(uchar(name.at(0))) || name.at(0) == '_') ||
            name.toLower().startsWith("xml"))
            name.prepend('_');
        return name;
    }

    void appendText(QByteArray& o, QStringView text)
    {
        // A first pass only checks; the common case of text XML can hold is then escaped without
        // building a copy.
        bool clean = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            // A lone surrogate, or any character outside xmlChar, means the text must be filtered.
            if (!xmlChar(c) || text[i].isSurrogate()) {
                clean = false;
                break;
            }
        }
        QString kept;
        if (!clean) {
            // The loss is counted once per text, however many characters it drops.
            noteLoss(kXmlCharacters,
                     QStringLiteral("Texts with control characters that XML cannot hold: %1. "
                                    "Those characters were left out."));
            // Keeps valid surrogate pairs and allowed characters; the `text` view then points at
            // `kept`, which lives until the end of the function.
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    kept += c;
                    kept += text[++i];
                } else if (!c.isSurrogate() && xmlChar(c.unicode())) {
                    kept += c;
                }
            }
            text = kept;
        }
        appendEscaped(o, text, [](char16_t c, char16_t, qsizetype&) -> const char* {
            switch (c) {
            case u'&':
                return "&amp;";
            case u'<':
                return "&lt;";
            case u'>':
                return "&gt;";
            // A CR is written as a character reference because an XML parser turns a literal CR LF
            // into LF; the reference brings the CR back.
            case u'\r':
                return "&#13;";
            default:
                return nullptr;
            }
        });
    }

    ExportSettings m_settings;
    ByteFile m_file;
    std::vector<QByteArray> m_open;
    std::vector<QByteArray> m_close;
    QByteArray m_root;
};

// --- Windows ANSI -------------------------------------------------------------------------------

// What Windows-1252 puts at 0x80 to 0x9F; 0 where it has nothing. From 0xA0 on it is Latin-1.
constexpr char16_t kWindows1252[32] = {
    u'€', 0,    u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0, u'Ž', 0,
    0,    u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0, u'ž', u'Ÿ'};

/// Appends a text in Windows-1252, the character set of the formats that cannot say which one
/// they use. `escape` works as in appendEscaped() on the ASCII characters. A character the set
/// does not hold is written as '?'; the result says whether there was one.
template <class Escape> bool appendWindows1252(QByteArray& out, QStringView text, Escape escape)
{
    // ASCII goes through `escape`; U+00A0 to U+00FF are written as the same byte, since
    // Windows-1252 matches Latin-1 there.
    bool replaced = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            qsizetype skip = 0;
            if (const char* replacement =
                    escape(c, i + 1 < n ? text[i + 1].unicode() : u'\0', skip)) {
                out.append(replacement);
                i += skip;
            } else {
                out.append(char(c));
            }
            continue;
        }
        if (c >= 0xA0 && c <= 0xFF) {
            out.append(char(c));
            continue;
        }
        // Only code points from U+0100 are looked up, so the 0 entries of the table never match; a
        // hit at index i is written as byte 0x80 + i.
        if (const char16_t* hit =
                c >= 0x100 ? std::char_traits<char16_t>::find(kWindows1252, 32, c) : nullptr) {
            out.append(char(0x80 + (hit - kWindows1252)));
            continue;
        }
        // A surrogate pair stands for one character and is written as one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        // Anything else, U+0080 to U+009F included, becomes '?', and the caller learns of it
        // through the result.
        out.append('?');
        replaced = true;
    }
    return replaced;
}

// Loss kinds are keys in one writer's list; these differ from the XML kind, and SYLK and DIF share
// the character kind.
enum AnsiLoss { kAnsiCharacters = 11, kDifLineBreaks = 12 };

const QString& ansiLossMessage()
{
    // Built once and shared by SYLK and DIF, so both report the same wording under the same kind.
    static const QString message =
        QStringLiteral("Texts with characters that the Windows character set of this format "
                       "cannot hold: %1. Those characters were written as \"?\"; choose another "
                       "format to keep them.");
    return message;
}

// --- SYLK ---------------------------------------------------------------------------------------

/// The symbolic link format, in the Windows character set: a C record per cell with its row and
/// column; texts quoted with ';' doubled and line breaks as ESC " :"; dates as day numbers with a
/// date format (F records), counted as spreadsheets count them from 1900 with its false 29
/// February; a date before 1900, which has no day number there, as a text.
class SylkWriter final : public TableWriter {
public:
    SylkWriter(const QString& fileName, const ExportSettings& settings)
        : m_settings(settings), m_file(fileName)
    {}

    void begin(const QStringList& captions, long long rows) override
    {
        QByteArray& o = m_file.buffer();
        // The ID record names the program; "Export" stands in when no generator is set.
        o.append("ID;P");
        appendText(o, m_settings.generator.isEmpty() ? QStringLiteral("Export")
                                                     : m_settings.generator);
        o.append("\r\n");
        // The formats the F records refer to, by position.
        o.append("P;PGeneral\r\nP;Pyyyy-mm-dd\r\nP;Pyyyy-mm-dd hh:mm:ss\r\n");
        o.append("B;Y");
        // The B record gives the extent: the data rows plus two when captions are on (the captions
        // and an empty row), and one column per caption.
        o.append(QByteArray::number(rows + (m_settings.captions ? 2 : 0)));
        o.append(";X");
        o.append(QByteArray::number(captions.size()));
        o.append("\r\n");
        if (m_settings.captions) {
            for (qsizetype i = 0; i < captions.size(); ++i) {
                cellStart(o, 1, int(i) + 1);
                o.append("K\"");
                appendText(o, captions.at(i));
                o.append("\"\r\n");
            }
            // With captions the data starts at row 3, leaving row 2 empty; without them m_row
            // stays 0 and the first data row is 1.
            m_row = 2;
        }
    }

    void writeRow(const ExportRow& row) override
    {
        // Rows are numbered 1-based in order of calls, so writeRow must be called once per row, in
        // order.
        ++m_row;
        QByteArray& o = m_file.buffer();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const ExportCell& cell = row[i];
            const int column = int(i) + 1;
            switch (cell.kind) {
            // A Null or empty text cell writes no record at all; a SYLK cell with no C record is
            // blank.
            case ExportCell::Kind::Null:
                continue;
            case ExportCell::Kind::Text:
                if (cell.text.isEmpty())
                    continue;
                cellStart(o, m_row, column);
                o.append("K\"");
                appendText(o, cell.text);
                o.append("\"\r\n");
                continue;
            case ExportCell::Kind::Boolean:
                cellStart(o, m_row, column);
                o.append(cell.integer ? "K\"True\"\r\n" : "K\"False\"\r\n");
                continue;
            case ExportCell::Kind::Date: {
                const ExportDate& d = cell.date;
                // Years before 1900 go out as quoted ISO text, since they have no day number.
                if (d.year < 1900) {
                    cellStart(o, m_row, column);
                    o.append("K\"");
                    appendPlain(o, cell, false);
                    o.append("\"\r\n");
                    continue;
                }
                // An F record before the cell picks format 2 for a date with a time, 1 for a date
                // alone.
                o.append("F;P");
                o.append(d.hasTime() ? '2' : '1');
                o.append(";FG0G;Y");
                o.append(QByteArray::number(m_row));
                o.append(";X");
                o.append(QByteArray::number(column));
                o.append("\r\n");
                cellStart(o, m_row, column);
                o.append('K');
                // Example: 1900-02-28 gives serial 60 minus 1, so 59; 1900-03-01 gives 61
                // unchanged, one past the 29 February that is counted as day 60.
                ExportCell serial;
                serial.kind = ExportCell::Kind::Number;
                // Day 60 is the 29 February 1900 that never was: the days before it count one
                // less than from 30 December 1899.
                serial.number = d.serial() - (d.year == 1900 && d.month < 3 ? 1 : 0);
                appendPlain(o, serial, false);
                o.append("\r\n");
                continue;
            }
            default:
                // Integer, Number and Money land here, the only kinds where zeroAsBlank can apply.
                if (blankZero(cell, m_settings.zeroAsBlank))
                    continue;
                cellStart(o, m_row, column);
                o.append('K');
                appendPlain(o, cell, false);
                o.append("\r\n");
                continue;
            }
        }
        m_file.flush();
    }

    void commit() override
    {
        // The E record ends the file; without it the last cells may not be read.
        m_file.buffer().append("E\r\n");
        m_file.commit();
    }

private:
    // Opens a C record at a 1-based row and column; the caller appends the K value and the line
    // end.
    static void cellStart(QByteArray& o, int row, int column)
    {
        o.append("C;Y");
        o.append(QByteArray::number(row));
        o.append(";X");
        o.append(QByteArray::number(column));
        o.append(';');
    }

    void appendText(QByteArray& o, QStringView text)
    {
        const bool replaced = appendWindows1252(
            o, text, [](char16_t c, char16_t next, qsizetype& skip) -> const char* {
                if (c == u';')
                    return ";;";
                // A ';' is doubled and a line break, CR LF counted once, becomes ESC followed by "
                // :".
                return lineBreak(c, next, skip) ? "\x1B :" : nullptr;
            });
        if (replaced)
            noteLoss(kAnsiCharacters, ansiLossMessage());
    }

    ExportSettings m_settings;
    ByteFile m_file;
    int m_row = 0;
};

// --- DIF ----------------------------------------------------------------------------------------

/// The data interchange format, in the Windows character set: a header naming the size, then per
/// row a BOT marker and one value per column, numbers as "0,<number>" with "V", texts as "1,0"
/// with the text in quotes on a line of its own (quotes doubled). The format is read line by
/// line, so a line break in a text is written as a space. Dates and yes/no are texts, as in text
/// files.
class DifWriter final : public TableWriter {
public:
    DifWriter(const QString& fileName, const ExportSettings& settings)
        : m_settings(settings), m_file(fileName)
    {}

    void begin(const QStringList& captions, long long rows) override
    {
        QByteArray& o = m_file.buffer();
        // Each header item: its name, then "0,<number>" and a text on a line each.
        o.append("TABLE\r\n0,1\r\n");
        appendQuoted(o, m_settings.generator);
        o.append("VECTORS\r\n0,");
        o.append(QByteArray::number(captions.size()));
        o.append("\r\n\"\"\r\nTUPLES\r\n0,");
        // TUPLES counts the rows like SYLK does: the data rows plus two when captions are on.
        o.append(QByteArray::number(rows + (m_settings.captions ? 2 : 0)));
        o.append("\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n");
        if (m_settings.captions) {
            // Each row starts with the special item -1,0 and BOT; the second row of captions is
            // all empty strings.
            o.append("-1,0\r\nBOT\r\n");
            for (const QString& c : captions)
                appendString(o, c);
            o.append("-1,0\r\nBOT\r\n");
            for (qsizetype i = 0; i < captions.size(); ++i)
                appendString(o, QString());
        }
    }

    void writeRow(const ExportRow& row) override
    {
        QByteArray& o = m_file.buffer();
        o.append("-1,0\r\nBOT\r\n");
        for (const ExportCell& cell : row) {
            switch (cell.kind) {
            // Numbers are numeric items: "0,<value>" then V; a blanked zero becomes an empty
            // string item so the column count of the row stays right.
            case ExportCell::Kind::Integer:
            case ExportCell::Kind::Number:
            case ExportCell::Kind::Money:
                if (blankZero(cell, m_settings.zeroAsBlank)) {
                    appendString(o, QString());
                } else {
                    o.append("0,");
                    appendPlain(o, cell, false);
                    o.append("\r\nV\r\n");
                }
                break;
            case ExportCell::Kind::Text:
                appendString(o, cell.text);
                break;
            // Null, Boolean and Date go out as string items with their plain text in quotes; a
            // Null gives "".
            default:
                o.append("1,0\r\n\"");
                appendPlain(o, cell, m_settings.zeroAsBlank);
                o.append("\"\r\n");
                break;
            }
        }
        m_file.flush();
    }

    void commit() override
    {
        // The special item EOD ends the data.
        m_file.buffer().append("-1,0\r\nEOD\r\n");
        m_file.commit();
    }

private:
    // A string item: the "1,0" line, then the quoted text on its own line.
    void appendString(QByteArray& o, QStringView text)
    {
        o.append("1,0\r\n");
        appendQuoted(o, text);
    }

    // Quotes are doubled and each line break becomes one space: "a\"b\r\nc" gives "a""b c" in
    // quotes.
    void appendQuoted(QByteArray& o, QStringView text)
    {
        bool lineBreaks = false;
        o.append('"');
        const bool replaced = appendWindows1252(
            o, text, [&lineBreaks](char16_t c, char16_t next, qsizetype& skip) -> const char* {
                if (c == u'"')
                    return "\"\"";
                if (!lineBreak(c, next, skip))
                    return nullptr;
                lineBreaks = true;
                return " ";
            });
        o.append("\"\r\n");
        // Each text notes a loss once per kind, for replaced characters and for line breaks
        // separately.
        if (replaced)
            noteLoss(kAnsiCharacters, ansiLossMessage());
        if (lineBreaks)
            noteLoss(kDifLineBreaks,
                     QStringLiteral("Texts with line breaks, which a DIF file cannot hold: %1. "
                                    "The line breaks were written as spaces."));
    }

    ExportSettings m_settings;
    ByteFile m_file;
};

} // namespace

std::unique_ptr<TableWriter> createTableWriter(ExportFormat format, const QString& fileName,
                                               const ExportSettings& settings)
{
    // Text and Clipboard share one writer, differing in delimiter, comma or tab, and in whether a
    // file is used; the clipboard gets an empty file name.
    switch (format) {
    case ExportFormat::Text:
        return std::make_unique<DelimitedWriter>(fileName, settings, ',', false);
    case ExportFormat::Clipboard:
        return std::make_unique<DelimitedWriter>(QString(), settings, '\t', true);
    case ExportFormat::Html:
        return std::make_unique<HtmlWriter>(fileName, settings);
    case ExportFormat::Xml:
        return std::make_unique<XmlWriter>(fileName, settings);
    case ExportFormat::Sylk:
        return std::make_unique<SylkWriter>(fileName, settings);
    case ExportFormat::Dif:
        return std::make_unique<DifWriter>(fileName, settings);
    case ExportFormat::Excel:
        return internal::makeXlsxWriter(fileName, settings);
    case ExportFormat::Lotus:
        return internal::makeWorksheetWriter(fileName, settings, false);
    case ExportFormat::Quattro:
        return internal::makeWorksheetWriter(fileName, settings, true);
    }
    // Reached only for a value that is none of the enumerators, since every case returns.
    throw FileError(QStringLiteral("Unknown export format."));
}

} // namespace ty3::fileio
