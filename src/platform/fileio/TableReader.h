#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace ty3::fileio {

/// One row of a source file, as text cells in file order.
struct ReadRow {
    /// The line of the file where the row starts (1-based), for messages.
    qint64 line = 0;
    QStringList cells;
    /// Non-empty when the row could not be read (a broken quote, bad encoding); the cells are
    /// then incomplete and must not be imported (a row with bytes that are not valid in its
    /// character set keeps its text, with U+FFFD for those bytes, for a preview to show).
    /// Reading goes on with the next row.
    QString error;
    /// Cells the file holds that cannot be read (a formula whose result the file does not keep):
    /// their column (0-based) and why. Their text in `cells` is empty; a row whose imported
    /// column is one of them is not imported.
    struct Unreadable {
        int column = 0;
        QString reason;
    };
    QList<Unreadable> unreadable;
    /// Spreadsheet cells that hold a time of day without a date ("13:30:00") or a duration
    /// ("36:30:00", its hours counted on past 24), given as that text: their column (0-based),
    /// so that where a date or a number is wanted they are named as what they are.
    struct Timed {
        int column = 0;
        bool duration = false;
    };
    QList<Timed> timed;
};

/// A source of rows: every import format (text, HTML, XML, spreadsheets) implements this, so the
/// mapping and the import never see the format. A reader streams: it holds only what the current
/// row needs, whatever the size of the file.
///
/// A reader that cannot be opened at all (missing, empty, binary, unreadable) throws
/// ty3::FileError from its constructor or open function with a message for the user.
class TableReader {
public:
    virtual ~TableReader();

    /// The captions of the columns: the header row's cells, or "Column 1", "Column 2", ... when
    /// the file has none. Known as soon as the reader is open.
    virtual QStringList columnNames() const = 0;

    /// Reads the next row into `row`; false at the end of the data. A row that cannot be read is
    /// returned with its error set. Throws ty3::FileError only when the file cannot be read any
    /// further (a read error of the device).
    virtual bool next(ReadRow& row) = 0;

    /// How far reading has come, from 0 to 1, for a progress bar.
    virtual double progress() const = 0;

    /// Values to the right of the last column that were left out so far (no column of the file
    /// has a name for them), and the rows that had them.
    virtual int ignoredCells() const { return 0; }
    virtual int ignoredRows() const { return 0; }

    /// True when the reader gives numbers as the file writes them (text, HTML, XML), so that the
    /// decimal mark chosen applies to them; false where a spreadsheet gives them typed.
    virtual bool numbersAsWritten() const { return false; }
    /// A new reader of the same file with the same options, at its first row (for a look through
    /// the whole file before it is read); nullptr where the reader cannot give one.
    virtual std::unique_ptr<TableReader> reopen() const { return nullptr; }

    /// The caption of a column without a header: "Column 3" for index 2.
    static QString defaultColumnName(int index);
};

} // namespace ty3::fileio
