#pragma once

#include "platform/fileio/TableReader.h"

#include <QDateTime>

namespace ty3::fileio {

/// The part that the readers of tables (HTML, XML, spreadsheets) share: the header row, rows
/// with nothing in them passed over, and the limits every reader keeps to.
class SheetReader : public TableReader {
public:
    QStringList columnNames() const override;
    bool next(ReadRow& row) final;
    int ignoredCells() const override { return m_ignoredCells; }
    int ignoredRows() const override { return m_ignoredRows; }

    /// A cell longer than this is refused (the row fails): it is no value a user typed, and
    /// keeping it would let one cell take all the memory.
    static constexpr qsizetype kMaxCellChars = 16 * 1024 * 1024;
    /// As many columns as the widest spreadsheet; a row with more fails.
    static constexpr int kMaxColumns = 16384;
    /// The characters of all cells of a row; a row with more fails, so that many long cells
    /// cannot take all the memory either.
    static constexpr qsizetype kMaxRowChars = 2 * kMaxCellChars;
    /// The message of a row past it.
    static QString rowTooLong();

    /// `headerLine` of a reader that gives the rows as the file has them, without a header and
    /// without making them as wide as the first (for a wizard that shows the first rows to
    /// choose the header from).
    static constexpr qint64 kRawRows = -1;

protected:
    /// `headerLine`: the row (as ReadRow::line) that holds the captions, rows above it left
    /// out; 0 for the first row with anything in it. Only with `headerRow`, or kRawRows.
    SheetReader(const QString& fileName, bool headerRow, qint64 headerLine = 0);

    /// Reads the header (or the first row, to count columns); call at the end of the
    /// constructor. Throws FileError with `emptyMessage` (or a message of its own) when the file
    /// holds no row at all.
    void start(const QString& emptyMessage = QString());

    /// For sources whose columns are named apart from the rows (fields of XML records).
    void startWithColumns(const QStringList& columns);

    /// The next row of the source, empty ones included; false at its end.
    virtual bool readRow(ReadRow& row) = 0;

    /// The text of a spreadsheet number: no grouping, '.' for the decimal mark, no exponent for
    /// the numbers people keep in tables, as few digits as give the number back.
    static QString numberText(double value);
    /// A serial day number of a spreadsheet as "yyyy-MM-dd" (or with the time when it has one),
    /// which the import takes whatever date order is set. Empty when out of range.
    static QString serialDateText(double serial, bool from1904);
    /// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" for a date and time.
    static QString dateTimeText(const QDateTime& value);

    QString m_fileName;

private:
    bool m_headerRow;
    qint64 m_headerLine;
    int m_ignoredCells = 0;
    int m_ignoredRows = 0;
    QStringList m_columns;
    bool m_havePending = false;
    ReadRow m_pending;
};

} // namespace ty3::fileio
