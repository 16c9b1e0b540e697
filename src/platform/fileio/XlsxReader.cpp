/*
 * Reads the first visible worksheet of an .xlsx workbook as rows of text, streaming the sheet from
 * the zip archive. The constructor checks the file's first bytes, opens the archive through Zip,
 * then reads the workbook part to choose the sheet, and the shared strings and styles whole,
 * before opening the sheet part and setting m_streaming so that nextToken feeds the XML reader one
 * chunk at a time. readRow walks the <row> and <c> elements and turns each cell's type, style and
 * stored value into text through cellText, which relies on the shared strings, the format kinds
 * from formatKind and the 1904 flag. Trouble inside a row comes back as that row's error with its
 * cells dropped; trouble with the workbook itself throws FileError through fail.
 */
#include "platform/fileio/XlsxReader.h"

#include "platform/core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <unzip.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace ty3::fileio {

namespace {

// The size of each read from the open part, and so of each piece nextToken hands to the XML
// reader.
constexpr int kChunk = 64 * 1024;
// Deflate packs XML well, but no real sheet shrinks to a 500th of its size; one that would
// unpack past that is damaged or made to keep the reader busy.
constexpr qint64 kMaxRatio = 500;
// Added to the ratio limit so that small parts are not refused: a part packed to 200 bytes may
// still unpack to 100,000 + 1 MiB bytes.
constexpr qint64 kRatioSlack = 1024 * 1024;

/// What a number format shows a number as.
enum FormatKind : quint8 { kNumber, kDate, kTime, kDuration };

// Built-in ids are sorted by id alone; other ids by their format code. Traced examples: "mm:ss"
// gives kTime (the m run is followed, past ':', by s), "[h]:mm" gives kDuration, "d/m/yyyy" gives
// kDate (the m follows d, not h).
FormatKind formatKind(int id, const QString& code)
{
    // These ids return before the code is looked at, whatever the styles part says their code is.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return kDate;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47)
        return kTime;
    if (id == 46)
        return kDuration;
    // A custom id with no numFmt entry in the styles part reads as a plain number.
    if (code.isEmpty())
        return kNumber;
    // Letters inside quotes, brackets (colours) or after a backslash are shown as they are; d
    // and y make it a date, h and s a time, m a month unless it stands after hours or before
    // seconds (then minutes); [h], [mm] or [ss] make it a duration, a count of hours rather
    // than a moment.
    bool quoted = false;
    // date, time and elapsed only gather what the letters show; the result is chosen from them
    // after the whole code is scanned.
    bool date = false;
    bool time = false;
    bool elapsed = false;
    QChar previous; // the last date or time letter
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"')) {
            // A quote toggles the quoted state; letters inside quotes are never counted.
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after any of these three is skipped, so it is never taken for a date
            // or time letter.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            // Only a bracket holding one letter from h, m, s, repeated ([h], [mm], [ss]), marks
            // elapsed time; "[Red]" and other contents are passed over. A bracket with no closing
            // one ends the scan.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size() &&
                QStringLiteral("hms").contains(inside.at(0))) {
                elapsed = true;
                // Remembered so that an m after "[h]" reads as minutes.
                previous = inside.at(0);
            }
            if (close < 0)
                break;
            i = close;
        } else if (lower == QLatin1Char('d') || lower == QLatin1Char('y')) {
            date = true;
            previous = lower;
        } else if (lower == QLatin1Char('h') || lower == QLatin1Char('s')) {
            time = true;
            previous = lower;
        } else if (lower == QLatin1Char('m')) {
            // The whole run of m's is one group; i is set to its last letter so that the loop's
            // ++i moves past it.
            qsizetype next = i;
            while (next < code.size() && code.at(next).toLower() == QLatin1Char('m'))
                ++next;
            // Minutes after hours, or before seconds (":ss" after a separator).
            qsizetype after = next;
            // Looks past separators such as ':' to the next letter, stopping at a bracket.
            while (after < code.size() && !code.at(after).isLetter() &&
                   code.at(after) != QLatin1Char('['))
                ++after;
            const bool minutes = previous == QLatin1Char('h') ||
                                 (after < code.size() && code.at(after).toLower() == u's');
            (minutes ? time : date) = true;
            // Minutes count as an hour letter for a later m run, a month as m.
            previous = minutes ? QLatin1Char('h') : QLatin1Char('m');
            i = next - 1;
        }
    }
    // Elapsed time wins only without a date letter: "[h]:mm" is a duration, "d [h]" a date.
    if (elapsed && !date)
        return kDuration;
    if (date)
        return kDate;
    return time ? kTime : kNumber;
}

/// "AB12" -> 27 (0-based column of the reference), -1 when it names none.
int columnOf(QStringView ref)
{
    // Kept in 64 bits so the sum cannot overflow before it is checked against the column limit.
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        const char16_t c = ref.at(i).toUpper().unicode();
        // A letter outside A to Z (an accented one) makes the reference name no column.
        if (c < u'A' || c > u'Z')
            return -1;
        column = column * 26 + (c - u'A' + 1);
        // Any column past the limit is given as the largest int, which readRow reports as past the
        // last column.
        if (column > SheetReader::kMaxColumns)
            return std::numeric_limits<int>::max();
    }
    // Digits end the letters: "AB12" gives 1, then 1*26+2 = 28, returned as 27; "12", with no
    // letters, gives -1.
    return i == 0 ? -1 : int(column - 1);
}

/// A text with the format's escapes undone: "_x000D_" is a carriage return, "_x005F_" the
/// underscore that keeps a text such as "_x000D_" as it stands.
QString unescaped(const QString& text)
{
    // Text without "_x" is returned as it is, without building a copy.
    qsizetype at = text.indexOf(QLatin1String("_x"));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QLatin1String("_x"), at)) {
        // An escape is exactly seven characters, "_x", four hex digits and '_'.
        bool hex = at + 7 <= text.size() && text.at(at + 6) == QLatin1Char('_');
        for (qsizetype i = at + 2; hex && i < at + 6; ++i)
            hex = isxdigit(text.at(i).unicode() < 0x80 ? text.at(i).toLatin1() : 'g');
        if (!hex) {
            // Not an escape: its characters are kept and the search goes on past "_x".
            at += 2;
            continue;
        }
        out += QStringView(text).sliced(from, at - from);
        // The four hex digits become one UTF-16 unit: "_x000D_" becomes a carriage return.
        out += QChar(char16_t(QStringView(text).sliced(at + 2, 4).toUInt(nullptr, 16)));
        // Skipping all seven characters consumes the closing '_': in "_x005F_x000D_" the first
        // escape becomes '_', the search resumes at the 'x', finds no further "_x", and the result
        // is "_x000D_".
        at += 7;
        from = at;
    }
    out += QStringView(text).sliced(from);
    return out;
}

// A target with a leading '/' is taken from the archive's root, others relative to base; "." parts
// are dropped and ".." removes the part before it, or nothing at the top. Example: "xl/" with
// "worksheets/../sheet2.xml" gives "xl/sheet2.xml".
QString resolvePart(const QString& base, const QString& target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
    QStringList parts;
    for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

/// The workbook's zip file, with at most one part open for reading.
class XlsxReader::Zip {
public:
    // The handle is null when the archive cannot be opened; callers test isOpen() before anything
    // else.
    explicit Zip(const QString& fileName)
        : m_handle(unzOpen64(QFile::encodeName(fileName).constData()))
    {}
    // An open part is closed before the archive that holds it.
    ~Zip()
    {
        if (m_handle) {
            if (m_open)
                unzCloseCurrentFile(m_handle);
            unzClose(m_handle);
        }
    }
    bool isOpen() const { return m_handle != nullptr; }

    /// Opens a part; false when the workbook has no such part.
    bool open(const QString& name)
    {
        // Only one part is open at a time: opening another abandons whatever remains of the
        // current one.
        if (m_open) {
            unzCloseCurrentFile(m_handle);
            m_open = false;
        }
        // The 1 asks minizip for a case-sensitive match of the part's name.
        if (unzLocateFile(m_handle, name.toUtf8().constData(), 1) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(m_handle) != UNZ_OK)
            return false;
        m_open = true;
        // Both sizes are capped at 2^40 so that m_packed * kMaxRatio stays far inside qint64.
        m_packed = qint64(std::min<quint64>(info.compressed_size, quint64(1) << 40));
        m_declared = qint64(std::min<quint64>(info.uncompressed_size, quint64(1) << 40));
        m_read = 0;
        return true;
    }

    /// The next bytes of the open part; empty at its end. Sets `error` when it cannot be read.
    QByteArray read(QString* error)
    {
        // Before any open, after the end or after an error, a read gives nothing, as at the end of
        // a part.
        if (!m_open)
            return {};
        QByteArray chunk(kChunk, Qt::Uninitialized);
        const int n = unzReadCurrentFile(m_handle, chunk.data(), kChunk);
        if (n < 0) {
            *error = QStringLiteral("it is damaged (a compressed part cannot be unpacked)");
            return {};
        }
        m_read += n;
        // Counted on bytes actually unpacked, not on the size the archive declares: a part packed
        // to 10 KB may give about 5 MB plus kRatioSlack.
        if (m_read > m_packed * kMaxRatio + kRatioSlack) {
            *error = QStringLiteral("a part unpacks to far more than the file holds (more than %1 "
                                    "times its packed size); the file is damaged")
                         .arg(kMaxRatio);
            return {};
        }
        // A read of 0 bytes is the end; closing the part then checks its check sum.
        if (n == 0 && unzCloseCurrentFile(m_handle) == UNZ_CRCERROR) {
            m_open = false;
            *error = QStringLiteral("it is damaged (a part fails its check sum)");
            return {};
        }
        if (n == 0)
            m_open = false;
        chunk.truncate(n);
        return chunk;
    }

    /// A whole part, up to `limit` bytes; empty and `found` false when there is no such part.
    QByteArray readAll(const QString& name, qint64 limit, bool* found, QString* error)
    {
        // An empty chunk ends the loop both at the end and on an error, so callers look at
        // `error`. A part that is not there leaves `error` untouched.
        QByteArray all;
        *found = open(name);
        while (*found) {
            const QByteArray chunk = read(error);
            if (chunk.isEmpty())
                break;
            all += chunk;
            if (all.size() > limit) {
                *error = QStringLiteral("its part %1 is larger than %2 MiB")
                             .arg(name)
                             .arg(limit / (1024 * 1024));
                return {};
            }
        }
        return all;
    }

    // Measured against the declared size, capped at 1 since that size may be wrong; a part
    // declaring 0 bytes counts as done.
    double progress() const
    {
        return m_declared > 0 ? std::min(1.0, double(m_read) / double(m_declared)) : 1.0;
    }

private:
    // Null when unzOpen64 failed.
    unzFile m_handle;
    bool m_open = false;
    // The open part's packed size, its declared unpacked size, and the bytes unpacked from it so
    // far.
    qint64 m_packed = 0;
    qint64 m_declared = 0;
    qint64 m_read = 0;
};

// The order of steps matters: the workbook, shared strings and styles are read whole while the
// sheet part is not yet open, because Zip holds one open part at a time and cellText needs all
// three.
XlsxReader::XlsxReader(const QString& fileName, bool headerRow, qint64 headerLine)
    : SheetReader(fileName, headerRow, headerLine)
{
    const QString shown = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 cannot be opened: %2").arg(shown, file.errorString()));
    // Eight bytes are enough to tell an empty file and the format refused below from a zip
    // archive.
    const QByteArray magic = file.read(8);
    if (magic.isEmpty())
        throw FileError(QStringLiteral("%1 is empty.").arg(shown));
    // A file starting with these bytes is not a zip archive; it is refused with advice the user
    // can act on, rather than the general message below.
    if (magic.startsWith("\xD0\xCF\x11\xE0"))
        throw FileError(QStringLiteral("%1 is protected with a password or is an older Excel "
                                       "file: save an unprotected copy as .xlsx, or choose the "
                                       "Excel 97-2003 format.")
                            .arg(shown));
    // Closed before minizip opens the same file by name.
    file.close();
    m_zip = std::make_unique<Zip>(fileName);
    if (!m_zip->isOpen())
        fail(QStringLiteral("it is not a zip file"));

    QString sheet;
    readWorkbook(&sheet);
    readSharedStrings();
    readStyles();
    if (!m_zip->open(sheet))
        fail(QStringLiteral("its first worksheet (%1) is missing").arg(sheet));
    // Set only once the sheet is open, so only its XML is fed in chunks; the parts read before
    // were handed to the reader whole.
    m_streaming = true;
    start(QStringLiteral("The first worksheet of %1 holds no rows to import.").arg(shown));
}

XlsxReader::~XlsxReader() = default;

// Always throws, so callers go on as if the condition they checked cannot hold after it.
void XlsxReader::fail(const QString& why) const
{
    throw FileError(QStringLiteral("%1 cannot be read as an Excel workbook (.xlsx): %2.")
                        .arg(QFileInfo(m_fileName).fileName(), why));
}

void XlsxReader::readWorkbook(QString* sheetPath)
{
    QString error;
    bool found = false;
    const QByteArray workbook =
        m_zip->readAll(QStringLiteral("xl/workbook.xml"), kMaxPartBytes, &found, &error);
    if (!error.isEmpty())
        fail(error);
    if (!found)
        fail(QStringLiteral("it has no workbook part"));
    // The relationship ids of the first sheet and of the first one not hidden.
    QString firstId, visibleId;
    QXmlStreamReader x(workbook);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("workbookPr")) {
            const QStringView v = x.attributes().value(QStringLiteral("date1904"));
            m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (x.name() == QLatin1String("sheet")) {
            QString id;
            // a.name() is the local name, so the id is found whatever namespace prefix it has.
            for (const QXmlStreamAttribute& a : x.attributes()) {
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            }
            const QStringView state = x.attributes().value(QStringLiteral("state"));
            if (firstId.isEmpty())
                firstId = id;
            // Sheets whose state is "hidden" or "veryHidden" are passed over.
            if (visibleId.isEmpty() && state != QLatin1String("hidden") &&
                state != QLatin1String("veryHidden"))
                visibleId = id;
        }
    }
    if (x.hasError())
        fail(QStringLiteral("its workbook part is not well-formed (%1)").arg(x.errorString()));
    if (firstId.isEmpty())
        fail(QStringLiteral("it has no worksheet"));
    // With every sheet hidden, the first one is read.
    const QString id = visibleId.isEmpty() ? firstId : visibleId;

    *sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    const QByteArray rels =
        m_zip->readAll(QStringLiteral("xl/_rels/workbook.xml.rels"), kMaxPartBytes, &found, &error);
    if (!error.isEmpty())
        fail(error);
    QXmlStreamReader r(rels);
    // Runs only when the relationships part was found; if several relationships share the id, the
    // last one wins.
    while (found && !r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement &&
            r.name() == QLatin1String("Relationship") &&
            r.attributes().value(QStringLiteral("Id")) == id)
            *sheetPath = resolvePart(QStringLiteral("xl/"),
                                     r.attributes().value(QStringLiteral("Target")).toString());
    }
}

void XlsxReader::readSharedStrings()
{
    QString error;
    bool found = false;
    const QByteArray data =
        m_zip->readAll(QStringLiteral("xl/sharedStrings.xml"), kMaxPartBytes, &found, &error);
    if (!error.isEmpty())
        fail(error);
    // m_xml is shared with the sheet, so it is cleared before and after; m_streaming is still
    // false, so nextToken only reads what is added here.
    m_xml.clear();
    m_xml.addData(data);
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() == QXmlStreamReader::StartElement &&
            m_xml.name() == QLatin1String("si")) {
            QString cellError;
            const QString text = richText(&cellError);
            // A string in error is stored empty rather than left out, so the indexes of the
            // strings after it still match what cells refer to.
            m_strings << (cellError.isEmpty() ? unescaped(text) : QString());
        }
    }
    // A missing part gives no data, and so a premature end; that alone is no error. A part that
    // was found and ends early is cut off.
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(QStringLiteral("its shared texts are not well-formed (%1)").arg(m_xml.errorString()));
    if (found && m_xml.hasError())
        fail(QStringLiteral("its shared texts are cut off"));
    m_xml.clear();
}

void XlsxReader::readStyles()
{
    QString error;
    bool found = false;
    const QByteArray data =
        m_zip->readAll(QStringLiteral("xl/styles.xml"), kMaxPartBytes, &found, &error);
    if (!error.isEmpty())
        fail(error);
    // Custom format codes by id; a numFmt that appears after an xf using it is not yet known to
    // that xf.
    QHash<int, QString> codes;
    QXmlStreamReader x(data);
    bool inCellXfs = false;
    while (found && !x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        // Checked before the start test so that xf elements after cellXfs are not counted.
        if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == QLatin1String("numFmt")) {
            codes.insert(a.value(QStringLiteral("numFmtId")).toInt(),
                         a.value(QStringLiteral("formatCode")).toString());
        } else if (x.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && x.name() == QLatin1String("xf")) {
            // An xf without numFmtId reads as id 0, which is a plain number.
            const int id = a.value(QStringLiteral("numFmtId")).toInt();
            m_formatKinds.push_back(formatKind(id, codes.value(id)));
        }
    }
    // Styles only tell dates from numbers; damaged styles leave every number a number.
}

QXmlStreamReader::TokenType XlsxReader::nextToken()
{
    // Loops until the reader gives a token, fetching more of the sheet whenever it runs short.
    for (;;) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        // Any token means the buffered data produced output, so the count of bytes fed without one
        // starts again.
        if (t != QXmlStreamReader::Invalid)
            m_pendingBytes = 0;
        // Without streaming, or on an error other than running out of data, the Invalid token goes
        // straight to the caller.
        if (t != QXmlStreamReader::Invalid || !m_streaming ||
            m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return t;
        QString error;
        const QByteArray chunk = m_zip->read(&error);
        if (!error.isEmpty())
            fail(error);
        // The part ended while the reader still wanted more: the Invalid token stands for a sheet
        // that is cut off.
        if (chunk.isEmpty())
            return t; // cut off
        // The stream reader gathers a whole text (or tag) before it gives any of it: one that
        // runs on past what a cell may hold is refused here, before it fills the memory.
        m_pendingBytes += chunk.size();
        if (m_pendingBytes > kMaxTokenBytes)
            fail(QStringLiteral("a text or tag in its worksheet is longer than %1 MiB, more than "
                                "a cell may hold")
                     .arg(kMaxTokenBytes / (1024 * 1024)));
        // More data added; the loop asks the reader again.
        m_xml.addData(chunk);
    }
}

QString XlsxReader::elementText(QString* error)
{
    QString text;
    // Depth starts at 1 for the start element already read; the text of nested elements is
    // gathered too.
    int depth = 1;
    while (depth > 0) {
        const QXmlStreamReader::TokenType t = nextToken();
        // On an error the loop ends; the caller's next nextToken gives Invalid again and reports
        // it.
        if (t == QXmlStreamReader::Invalid)
            break;
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::Characters && error->isEmpty()) {
            text += m_xml.text();
            // Past the limit the error is set and the text dropped, but the element is still read
            // to its end so that parsing stays in step.
            if (text.size() > kMaxCellChars) {
                *error = QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
                text.clear();
            }
        }
    }
    return text;
}

QString XlsxReader::richText(QString* error)
{
    QString text;
    int depth = 1;
    int phonetic = 0; // inside <rPh>: reading hints over East Asian text, not part of it
    bool inText = false;
    while (depth > 0) {
        const QXmlStreamReader::TokenType t = nextToken();
        if (t == QXmlStreamReader::Invalid)
            break;
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (m_xml.name() == QLatin1String("rPh"))
                ++phonetic;
            // Only characters directly inside a <t> are text; a <t> inside <rPh> is left out by
            // the phonetic count.
            inText = m_xml.name() == QLatin1String("t");
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (m_xml.name() == QLatin1String("rPh"))
                --phonetic;
            inText = false;
        } else if (t == QXmlStreamReader::Characters && inText && !phonetic && error->isEmpty()) {
            text += m_xml.text();
            if (text.size() > kMaxCellChars) {
                *error = QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
                text.clear();
            }
        }
    }
    return text;
}

// `timed` comes back 0 for no time, 1 for a time of day and 2 for a duration.
QString XlsxReader::cellText(const QString& type, int style, const QString& value, QString* error,
                             int* timed) const
{
    *timed = 0;
    // A shared text: the value is an index into m_strings, checked against its size.
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.trimmed().toInt(&ok);
        if (!ok || i < 0 || i >= m_strings.size()) {
            *error = QStringLiteral("A cell refers to a shared text that the file does not have");
            return {};
        }
        return m_strings.at(i);
    }
    // A boolean cell is "True" only for "1".
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("True")
                                                     : QStringLiteral("False");
    if (type == QLatin1String("d")) {
        // When the value does not parse as an ISO date, the raw value is shown.
        const QDateTime when = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
        return when.isValid() ? dateTimeText(when) : value;
    }
    if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
        return unescaped(value);
    // Any other type keeps its value as written.
    if (!type.isEmpty() && type != QLatin1String("n"))
        return value; // error values such as #N/A
    if (value.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok) {
        *error = QStringLiteral("A number cell holds \"%1\"").arg(value.left(40));
        return {};
    }
    // An unstyled cell, or a style index past the styles read, is a plain number.
    const quint8 kind = style >= 0 && std::size_t(style) < m_formatKinds.size()
                            ? m_formatKinds[std::size_t(style)]
                            : quint8(kNumber);
    // A time of day alone is a fraction of a day: it has no date (day 0 would read as the last
    // day of 1899).
    if (kind == kTime && number >= 0 && number < 1) {
        *timed = 1;
        return QTime(0, 0)
            .addSecs(int(std::llround(number * 86400.0) % 86400))
            .toString(QStringLiteral("HH:mm:ss"));
    }
    // The bound keeps the seconds inside llround's range. Example: 1.5 gives 129600 seconds,
    // "36:00:00"; -0.5 gives "-12:00:00"; a negative that rounds to 0 seconds loses its minus
    // sign.
    if (kind == kDuration && std::isfinite(number) && std::fabs(number) < 1e9) {
        *timed = 2;
        const qint64 all = std::llround(std::fabs(number) * 86400.0);
        return QStringLiteral("%1%2:%3:%4")
            .arg(number < 0 && all > 0 ? QStringLiteral("-") : QString())
            .arg(all / 3600)
            .arg(all / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(all % 60, 2, 10, QLatin1Char('0'));
    }
    // Dates, and times outside a single day, go through the serial date; when it gives no text,
    // the number is shown instead.
    if (kind == kDate || kind == kTime) {
        const QString date = serialDateText(number, m_date1904);
        if (!date.isEmpty())
            return date;
    }
    return numberText(number);
}

bool XlsxReader::readRow(ReadRow& row)
{
    // Once m_done is set, every later call returns false at once.
    while (!m_done) {
        const QXmlStreamReader::TokenType t = nextToken();
        // Damage outside any row is returned once, as an error row numbered after the last row,
        // and reading stops.
        if (t == QXmlStreamReader::Invalid) {
            m_done = true;
            row = ReadRow();
            row.line = m_lastRow + 1;
            row.error =
                m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                    ? QStringLiteral("The worksheet is cut off here")
                    : QStringLiteral("The worksheet is damaged here: %1").arg(m_xml.errorString());
            return true;
        }
        // The end of sheetData ends reading even though the document goes on.
        if (t == QXmlStreamReader::EndDocument ||
            (t == QXmlStreamReader::EndElement && m_xml.name() == QLatin1String("sheetData"))) {
            m_done = true;
            return false;
        }
        if (t != QXmlStreamReader::StartElement || m_xml.name() != QLatin1String("row"))
            continue;
        row = ReadRow();
        bool ok = false;
        // A missing, bad or non-positive r numbers the row one after the last.
        const qint64 number = m_xml.attributes().value(QStringLiteral("r")).toLongLong(&ok);
        m_lastRow = ok && number > 0 ? number : m_lastRow + 1;
        row.line = m_lastRow;
        QString error;
        qsizetype rowChars = 0;
        int depth = 1;
        while (depth > 0) {
            const QXmlStreamReader::TokenType u = nextToken();
            // The row's cells are dropped and reading stops: the XML cannot be followed past this
            // point.
            if (u == QXmlStreamReader::Invalid) {
                row.error = QStringLiteral("The worksheet is cut off or damaged in this row");
                row.cells.clear();
                m_done = true;
                return true;
            }
            if (u == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (u != QXmlStreamReader::StartElement)
                continue;
            // Other elements inside a row are read to their end and their text is discarded,
            // though a text that is too long still marks the row.
            if (m_xml.name() != QLatin1String("c")) {
                elementText(&error);
                continue;
            }
            const QXmlStreamAttributes a = m_xml.attributes();
            const QString type = a.value(QStringLiteral("t")).toString();
            bool styled = false;
            // The style is used only when s parses as a number; otherwise -1 makes the cell a
            // plain number.
            const int style = a.value(QStringLiteral("s")).toInt(&styled);
            // A cell without r gives -1 and is appended after the cells before it.
            const int column = columnOf(a.value(QStringLiteral("r")));
            QString value;
            int cellDepth = 1;
            while (cellDepth > 0) {
                const QXmlStreamReader::TokenType v = nextToken();
                // The error comes back from the row loop's next nextToken.
                if (v == QXmlStreamReader::Invalid)
                    break;
                if (v == QXmlStreamReader::EndElement) {
                    --cellDepth;
                } else if (v == QXmlStreamReader::StartElement) {
                    if (m_xml.name() == QLatin1String("v"))
                        value = elementText(&error);
                    else if (m_xml.name() == QLatin1String("is"))
                        value = richText(&error);
                    else
                        elementText(&error); // a formula: its stored value is in <v>
                }
            }
            // Includes the largest int that columnOf returns for columns past the limit.
            if (column >= kMaxColumns) {
                if (error.isEmpty())
                    error = QStringLiteral("A cell is past the last column");
                continue;
            }
            if (column >= 0) {
                // A cell at or before a column already filled (out of order or repeated) marks the
                // row.
                if (column < row.cells.size()) {
                    if (error.isEmpty())
                        error = QStringLiteral("The cells of the row are out of order");
                    continue;
                }
                // Gaps are filled with empty cells: after A1, a cell in D1 adds two empty cells
                // before D's text.
                while (row.cells.size() < column)
                    row.cells << QString();
            }
            int timed = 0;
            const QString text = cellText(type, styled ? style : -1, value, &error, &timed);
            // Checked after cellText so that the cell's value has already been read past.
            if (row.cells.size() >= kMaxColumns) {
                if (error.isEmpty())
                    error = QStringLiteral("The row has more than %1 columns").arg(kMaxColumns);
                continue;
            }
            rowChars += text.size();
            // Past the row's limit the cells are dropped, but the row is still read to its end.
            if (rowChars > kMaxRowChars) {
                if (error.isEmpty())
                    error = rowTooLong();
                row.cells.clear();
                continue;
            }
            row.cells << text;
            if (timed)
                row.timed << ReadRow::Timed{int(row.cells.size() - 1), timed == 2};
        }
        // The first error of the row is kept; its cells and times are dropped so that only the
        // error remains.
        if (!error.isEmpty()) {
            row.cells.clear();
            row.timed.clear();
            row.error = error;
        }
        return true;
    }
    return false;
}

double XlsxReader::progress() const
{
    // Once reading has ended, progress is complete even when the sheet part was not read to its
    // end.
    return m_done ? 1.0 : m_zip->progress();
}

} // namespace ty3::fileio
