#pragma once

#include "brimfeed/ImportProfile.h"
#include "platform/core/Errors.h"
#include "platform/fileio/TableReader.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

/// A file row that was not imported, and why.
struct TImportFailure {
    qint64 line = 0; // where the row starts in the file
    QString reason;
};

/// What an import did.
struct TImportResult {
    int imported = 0;
    QList<TImportFailure> failures;
    bool cancelled = false;
    /// Set when the database's surroundings stopped the import (a full disk, a lost connection):
    /// what happened, and the number of the file row after which no row was imported.
    ty3::DbFailure stoppedBy = ty3::DbFailure::Other;
    /// Values to the right of the file's last column, left out, and the rows that had them.
    int ignoredCells = 0;
    int ignoredRows = 0;
    int stoppedAfterRow = 0;
    bool stopped() const { return stoppedBy != ty3::DbFailure::Other; }
    /// Rows seen in the file (imported and failed).
    int rows() const { return imported + int(failures.size()); }
    /// Rows read and written the direct way (machines from delimited text into SQLite); the
    /// others went the general way, those the direct way could have taken counted by why not.
    int directRows = 0;
    QMap<QString, int> generalReasons;
};

/// Reads every row of a file into a table: each row is converted, built and written whole or not
/// at all, in batches of rows that share one transaction so that the engine is not made to commit
/// (and flush to disk) every row on its own. Rows are written without a savepoint of their own
/// until one fails; the batch is then undone and written again row by row, each in a savepoint,
/// so that the failed row alone is left out. A batch is committed
/// when it has its number of rows, when its changed pages fill the engine's cache, or after a
/// second. A row that fails is rolled back and
/// reported with its line and reason; the rows around it are still imported. A failure that is
/// no row's fault (a full disk, a lost connection) stops the import: the batches committed before
/// it stay, and it is reported once.
class TImportRun {
public:
    /// Told now and then how far the import has come; return false to stop after the current
    /// row (what was imported so far is kept).
    using Progress = std::function<bool(double fraction, const TImportResult& sofar)>;

    TImportRun(QString ATable, TImportProfile AProfile);

    void setProgress(Progress AProgress) { m_progress = std::move(AProgress); }
    void setBatchSize(int ARows) { m_batchSize = ARows > 0 ? ARows : 1; }
    /// Machines written into PostgreSQL a block at a time; 1 writes each on its own.
    void setRowsPerStatement(int ARows) { m_rowsPerStatement = ARows > 0 ? ARows : 1; }

    /// Throws ty3::Error when the mapping does not fit the file or the file's numbers would be
    /// read as others than it means (TDecimalMarkCheck: the whole file is looked through before
    /// anything is committed, and nothing is written), or ty3::FileError when the file cannot be
    /// read further; rows imported until then stay and are counted in `partial`.
    TImportResult run(ty3::fileio::TableReader& AReader, TImportResult* partial = nullptr);

private:
    QString m_table;
    TImportProfile m_profile;
    Progress m_progress;
    // Every commit writes the pages the batch changed (the indexes' all over) to the log again:
    // few commits spare most of that. The second's limit bounds the wait of others; this bounds
    // the rows kept to be written again should one of the batch fail.
    int m_batchSize = 250000;
    // Each statement is a round trip to a server: a block of rows takes a few in all.
    int m_rowsPerStatement = 1000;
};

/// The message that ends an import: how many rows were imported, and which failed and why.
QString TY3_ImportReport(const TImportResult& AResult);
