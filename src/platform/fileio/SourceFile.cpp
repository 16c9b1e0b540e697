/*
 * Works out what kind of table a file holds and opens the reader for that kind. guessFileKind
 * checks the first 1024 bytes for a signature, then the suffix, then the start of the text, and
 * falls back to delimited text. openTableReader maps each kind to a sheet reader, or to a
 * TextReader set to a fixed-width or delimited layout. leadingRows reuses it with the header
 * turned off and SheetReader::kRawRows, so the rows come back as the file has them. The remaining
 * functions give the kind list, names and file filter that dialogs show.
 */
#include "platform/fileio/SourceFile.h"

#include "platform/fileio/FramedSheetReader.h"
#include "platform/fileio/HtmlReader.h"
#include "platform/fileio/XlsxReader.h"
#include "platform/fileio/XmlReader.h"

#include <QFile>
#include <QFileInfo>

namespace ty3::fileio {

namespace {

// Suffixes are lowercase and have no dot: guessFileKind compares them with the lowercased suffix,
// and patterns turns them into the filter's wildcards.
const QStringList kLotusSuffixes = {QStringLiteral("wks"), QStringLiteral("wk1"),
                                    QStringLiteral("wk3"), QStringLiteral("wk4"),
                                    QStringLiteral("123")};
const QStringList kQuattroSuffixes = {QStringLiteral("wq1"), QStringLiteral("wq2"),
                                      QStringLiteral("wb1"), QStringLiteral("wb2"),
                                      QStringLiteral("wb3"), QStringLiteral("qpw")};

// Joins one wildcard per suffix with spaces, e.g. {"wq1", "wq2"} gives "*.wq1 *.wq2".
QString patterns(const QStringList& suffixes)
{
    QStringList out;
    for (const QString& s : suffixes)
        out << QStringLiteral("*.") + s;
    return out.join(QLatin1Char(' '));
}

} // namespace

QList<FileKind> fileKinds()
{
    return {FileKind::DelimitedText, FileKind::FixedWidthText, FileKind::Html,    FileKind::Xlsx,
            FileKind::Xls,           FileKind::Lotus,          FileKind::Quattro, FileKind::Xml};
}

// A value outside the listed cases falls through the switch and gets an empty name.
QString fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::DelimitedText:
        return QStringLiteral("Delimited text");
    case FileKind::FixedWidthText:
        return QStringLiteral("Fixed-width text");
    case FileKind::Html:
        return QStringLiteral("HTML table");
    case FileKind::Xml:
        return QStringLiteral("XML");
    case FileKind::Xlsx:
        return QStringLiteral("Excel workbook (.xlsx)");
    case FileKind::Xls:
        return QStringLiteral("Excel 97-2003 workbook (.xls)");
    case FileKind::Lotus:
        return QStringLiteral("Lotus 1-2-3 (.wks, .wk1, .wk3, .wk4, .123)");
    case FileKind::Quattro:
        return QStringLiteral("Quattro Pro (.wq1, .wq2, .wb1, .wb2, .wb3, .qpw)");
    }
    return QString();
}

bool isTextKind(FileKind kind)
{
    return kind == FileKind::DelimitedText || kind == FileKind::FixedWidthText;
}

bool hasTypedNumbers(FileKind kind)
{
    return kind == FileKind::Xlsx || kind == FileKind::Xls || kind == FileKind::Lotus ||
           kind == FileKind::Quattro;
}

// A file that cannot be opened gives an empty head, so only the suffix rules can match, and with
// no known suffix the result is delimited text. The zip signature comes first, so any zip file
// counts as Xlsx whatever its suffix.
FileKind guessFileKind(const QString& fileName)
{
    QFile file(fileName);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
    if (head.startsWith("PK\x03\x04"))
        return FileKind::Xlsx;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The compound-file signature alone cannot tell these formats apart, so the suffix chooses;
    // with any other suffix it is taken as Xls.
    if (head.startsWith("\xD0\xCF\x11\xE0")) {
        // A compound file: an Excel 97-2003 workbook, a Windows Quattro Pro notebook, or a
        // password-protected .xlsx (whose reader says what to do).
        if (suffix == QLatin1String("xlsx"))
            return FileKind::Xlsx;
        if (kQuattroSuffixes.contains(suffix))
            return FileKind::Quattro;
        if (kLotusSuffixes.contains(suffix))
            return FileKind::Lotus;
        return FileKind::Xls;
    }
    // A .xls suffix wins even without a compound signature, so the Excel 2.x record test below
    // only decides for other suffixes.
    if (suffix == QLatin1String("xls"))
        return FileKind::Xls;
    // Excel 2.x to 4.0 worksheets are their records as they stand, from a BOF record on.
    if (head.size() >= 4 && quint8(head.at(0)) == 0x09 &&
        (head.at(1) == 0 || head.at(1) == 2 || head.at(1) == 4) && head.at(3) == 0)
        return FileKind::Xls;
    // Known Lotus and Quattro suffixes are checked before the record tests, so a suffix overrides
    // what the first record says.
    if (kLotusSuffixes.contains(suffix))
        return FileKind::Lotus;
    if (kQuattroSuffixes.contains(suffix))
        return FileKind::Quattro;
    // Lotus and DOS Quattro files begin with a beginning-of-file record: type 0, length 2 (the
    // version follows; 0x5120 and up are Quattro's) or 26.
    if (head.startsWith(QByteArray("\0\0\x1A\0", 4)))
        return FileKind::Lotus;
    // Byte 5 is the high byte of the little-endian version after the header. Version 0x0406 is
    // stored as 06 04 and gives Lotus; a version like 0x5120 is stored as 20 51 and gives Quattro.
    if (head.size() >= 6 && head.startsWith(QByteArray("\0\0\x02\0", 4)))
        return quint8(head.at(5)) == 0x51 ? FileKind::Quattro : FileKind::Lotus;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return FileKind::Html;
    if (suffix == QLatin1String("xml"))
        return FileKind::Xml;
    if (suffix == QLatin1String("xlsx"))
        return FileKind::Xlsx;
    // Leading whitespace is dropped and only 256 bytes are lowercased. Both "<!DOCTYPE HTML" at
    // the start and "<table" anywhere in those bytes count as HTML.
    const QByteArray start = head.trimmed().left(256).toLower();
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.contains("<table"))
        return FileKind::Html;
    if (start.startsWith("<?xml"))
        return FileKind::Xml;
    return FileKind::DelimitedText;
}

QString importFileFilter()
{
    const QString lotus = patterns(kLotusSuffixes);
    const QString quattro = patterns(kQuattroSuffixes);
    return QStringLiteral("Files that can be imported (*.txt *.csv *.tab *.asc *.htm *.html "
                          "*.xlsx *.xls %1 %2 *.xml);;Text files (*.txt *.csv *.tab *.asc);;"
                          "HTML files (*.htm *.html);;Excel workbooks (*.xlsx);;Excel 97-2003 "
                          "workbooks (*.xls);;Lotus 1-2-3 files (%1);;Quattro Pro files (%2);;"
                          "XML files (*.xml);;All files (*)")
        .arg(lotus, quattro);
}

// sheet.headerLine goes unchanged to every sheet reader, while text.headerRow says whether a
// caption row exists at all. The two text kinds leave the switch and share the TextReader path
// below.
std::unique_ptr<TableReader> openTableReader(const QString& fileName, FileKind kind,
                                             const TextOptions& text, const SheetOptions& sheet)
{
    const qint64 header = sheet.headerLine;
    switch (kind) {
    case FileKind::Html:
        return std::make_unique<HtmlReader>(fileName, text.headerRow, header);
    case FileKind::Xml:
        return std::make_unique<XmlReader>(fileName, text.headerRow, header, sheet.xmlRecord);
    case FileKind::Xlsx:
        return std::make_unique<XlsxReader>(fileName, text.headerRow, header);
    case FileKind::Xls:
        return FramedSheetReader::open(fileName, QStringLiteral("xls"),
                                       QStringLiteral("an Excel 97-2003 workbook (.xls)"),
                                       text.headerRow, header);
    case FileKind::Lotus:
    case FileKind::Quattro:
        // One library reads both, whichever the user picked.
        return FramedSheetReader::open(fileName, QStringLiteral("wps"),
                                       QStringLiteral("a Lotus 1-2-3 or Quattro Pro file"),
                                       text.headerRow, header);
    case FileKind::FixedWidthText:
    case FileKind::DelimitedText:
        break;
    }
    TextOptions options = text;
    options.layout = kind == FileKind::FixedWidthText ? TextOptions::Layout::FixedWidth
                                                      : TextOptions::Layout::Delimited;
    // Only a positive line overrides the text options. 0 and kRawRows (-1) keep the text options'
    // own headerLine.
    if (header > 0)
        options.headerLine = header;
    return std::make_unique<TextReader>(fileName, options);
}

// Returns at most count rows, fewer at the end of the file, and none for a count of 0 or less.
QList<ReadRow> leadingRows(const QString& fileName, FileKind kind, const TextOptions& text,
                           const SheetOptions& sheet, int count)
{
    TextOptions noHeader = text;
    noHeader.headerRow = false;
    SheetOptions raw = sheet;
    raw.headerLine = SheetReader::kRawRows;
    const std::unique_ptr<TableReader> reader = openTableReader(fileName, kind, noHeader, raw);
    QList<ReadRow> rows;
    ReadRow row;
    // The same ReadRow is filled on each pass, and the list keeps its own element for each row.
    while (rows.size() < count && reader->next(row))
        rows << row;
    return rows;
}

} // namespace ty3::fileio
