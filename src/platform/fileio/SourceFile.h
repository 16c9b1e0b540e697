#pragma once

#include "platform/fileio/TableReader.h"
#include "platform/fileio/TextReader.h"

#include <QList>
#include <QString>

#include <memory>

namespace ty3::fileio {

/// The kinds of file an import reads.
enum class FileKind { DelimitedText, FixedWidthText, Html, Xml, Xlsx, Xls, Lotus, Quattro };

/// Every kind, in the order a wizard offers them.
QList<FileKind> fileKinds();
/// What a user calls the kind, e.g. "Excel workbook (.xlsx)".
QString fileKindName(FileKind kind);
/// Delimited and fixed-width text, read with TextOptions.
bool isTextKind(FileKind kind);
/// Spreadsheets keep numbers as numbers: the reader gives them as "1234.5" whatever the file
/// showed, so the number format of the import does not apply.
bool hasTypedNumbers(FileKind kind);
/// The kind a file looks like: its first bytes, then its extension; delimited text otherwise.
FileKind guessFileKind(const QString& fileName);
/// The file filter of an open-file dialog for every kind.
QString importFileFilter();

/// What tables and spreadsheets (the kinds that are not text) are read with, and which row of any
/// kind holds the column names.
struct SheetOptions {
    /// The row (as ReadRow::line) that holds the column names, the rows above it left out; 0
    /// for the first row with anything in it. Text files take it as TextOptions::headerLine.
    qint64 headerLine = 0;
    /// XML records: the record element's path ("/inventory/device"); empty to let the reader
    /// choose.
    QString xmlRecord;
};

/// A reader of the file as the given kind; text kinds use `text`, the others its header row
/// choice and `sheet`. Throws FileError as the reader does.
std::unique_ptr<TableReader> openTableReader(const QString& fileName, FileKind kind,
                                             const TextOptions& text,
                                             const SheetOptions& sheet = {});

/// The first `count` rows of the file with anything in them, as the file has them (no header
/// taken off, no row made as wide as another), for choosing the header row. Throws FileError as
/// the reader does.
QList<ReadRow> leadingRows(const QString& fileName, FileKind kind, const TextOptions& text,
                           const SheetOptions& sheet, int count);

} // namespace ty3::fileio
