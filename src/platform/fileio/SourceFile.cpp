#include "platform/fileio/SourceFile.h"

#include "platform/fileio/HtmlReader.h"
#include "platform/fileio/XlsxReader.h"
#include "platform/fileio/XmlReader.h"

#include <QFile>
#include <QFileInfo>

namespace ty3::fileio {

QList<FileKind> fileKinds()
{
    return {FileKind::DelimitedText, FileKind::FixedWidthText, FileKind::Html, FileKind::Xml,
            FileKind::Xlsx};
}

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
    }
    return QString();
}

bool isTextKind(FileKind kind)
{
    return kind == FileKind::DelimitedText || kind == FileKind::FixedWidthText;
}

bool hasTypedNumbers(FileKind kind)
{
    return kind == FileKind::Xlsx;
}

FileKind guessFileKind(const QString& fileName)
{
    QFile file(fileName);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
    if (head.startsWith("PK\x03\x04"))
        return FileKind::Xlsx;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // A password-protected .xlsx is a compound file; the .xlsx reader says what to do.
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        return FileKind::Xlsx;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return FileKind::Html;
    if (suffix == QLatin1String("xml"))
        return FileKind::Xml;
    if (suffix == QLatin1String("xlsx"))
        return FileKind::Xlsx;
    const QByteArray start = head.trimmed().left(256).toLower();
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.contains("<table"))
        return FileKind::Html;
    if (start.startsWith("<?xml"))
        return FileKind::Xml;
    return FileKind::DelimitedText;
}

QString importFileFilter()
{
    return QStringLiteral("Files that can be imported (*.txt *.csv *.tab *.asc *.htm *.html *.xml "
                          "*.xlsx);;Text files (*.txt *.csv *.tab *.asc);;HTML files "
                          "(*.htm *.html);;XML files (*.xml);;Excel workbooks (*.xlsx);;"
                          "All files (*)");
}

std::unique_ptr<TableReader> openTableReader(const QString& fileName, FileKind kind,
                                             const TextOptions& text)
{
    switch (kind) {
    case FileKind::Html:
        return std::make_unique<HtmlReader>(fileName, text.headerRow);
    case FileKind::Xml:
        return std::make_unique<XmlReader>(fileName, text.headerRow);
    case FileKind::Xlsx:
        return std::make_unique<XlsxReader>(fileName, text.headerRow);
    case FileKind::FixedWidthText: {
        TextOptions fixed = text;
        fixed.layout = TextOptions::Layout::FixedWidth;
        return std::make_unique<TextReader>(fileName, fixed);
    }
    case FileKind::DelimitedText:
        break;
    }
    TextOptions delimited = text;
    delimited.layout = TextOptions::Layout::Delimited;
    return std::make_unique<TextReader>(fileName, delimited);
}

} // namespace ty3::fileio
