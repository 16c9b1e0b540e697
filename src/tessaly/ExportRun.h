#pragma once

#include "platform/data/DataSetSupport.h"
#include "platform/fileio/TableWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// The tables the export offers, in the order of its list: the detail views and the journal.
/// Nothing else can be exported.
const QStringList& TY3_ExportTables();

/// What every export writes by: captions then a blank row, zeros as blanks, the generator text.
ty3::fileio::ExportSettings TY3_ExportSettings(const QString& ATable);

/// A column the export can write, by its name in the schema.
struct TExportColumn {
    QString name;
    ty3::FieldType type = ty3::FieldType::Unknown;
};

/// What an export run did.
struct TExportResult {
    long long rows = 0;
    bool cancelled = false;
    /// What writing to the format changed, each kind counted: what it could not hold as it was,
    /// the zeros written as blanks.
    QStringList warnings;
    /// True when the format could not hold something as it was (more than zeros left blank).
    bool lost = false;
};

/// One export of a table or view to a writer. It reads on a connection of its own, row by row,
/// so neither the export's memory nor the main connection depend on the number of rows. The
/// journal is exported without its archived entries; a stored password is never exported.
class TExportRun {
public:
    /// Throws ty3::Error when the name is not one of TY3_ExportTables().
    explicit TExportRun(const QString& ATable);

    QString Table() const { return FTable; }
    /// Every column that can be exported, in the table's order.
    const QList<TExportColumn>& AllColumns() const { return FAll; }
    /// The columns to write; by default all of them.
    const QList<TExportColumn>& Columns() const { return FColumns; }
    /// Chooses the columns by name, in the order given; names that are no column are refused
    /// (ty3::Error), and so is an empty choice.
    void SetColumns(const QStringList& ANames);

    /// The statements of the run on a connection: the rows, and their count.
    QString SelectSql(const QSqlDatabase& ADb) const;
    QString CountSql(const QSqlDatabase& ADb) const;

    /// Runs the query once, without reading rows, on the main connection: throws
    /// ty3::DatabaseError when the database cannot give the table (a view missing from an old
    /// database, say).
    void Check() const;

    /// Reports progress: rows written so far and the number expected; false stops the run.
    using Progress = std::function<bool(long long ADone, long long ATotal)>;
    /// Writes the rows to the writer and commits it. Stopped by `AProgress`, the writer is not
    /// committed and the result says so. Database errors throw ty3::DatabaseError, writer errors
    /// ty3::FileError; the writer then leaves nothing behind when it is destroyed.
    TExportResult Run(ty3::fileio::TableWriter& AWriter, const Progress& AProgress = {}) const;

private:
    QString whereClause(const QSqlDatabase& ADb) const;

    QString FTable;
    QList<TExportColumn> FAll;
    QList<TExportColumn> FColumns;
};
