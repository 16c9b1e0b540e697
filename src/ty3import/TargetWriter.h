#pragma once

#include "SourceReader.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;

namespace ty3::transfer {

/// A row the target refused, by its 1-based place among the rows given to one call or writer.
class RowRefused : public DatabaseError {
public:
    RowRefused(qint64 row, QVariant sourceId, const QString& reason);
    qint64 row() const { return m_row; }
    const QVariant& sourceId() const { return m_sourceId; }

private:
    qint64 m_row;
    QVariant m_sourceId;
};

/// The rows of one table on their way into the target. Rows may be held back and sent in blocks;
/// whatever is pending when the writer goes away unsent is abandoned, and the run rolls back.
class TableWriter {
public:
    virtual ~TableWriter();
    /// One row, its values already in the target columns' types; `sourceId` names it in an error.
    /// May send rows given earlier and throws RowRefused for whichever of them the target refused.
    virtual void add(const QVariantList& values, const QVariant& sourceId) = 0;
    /// The same, the values given as cells (Null, whole number, real, UTF-8 text, bytes) in the
    /// target columns' types: what a writer sends on without a QVariant. The texts are copied.
    virtual void addCells(const std::vector<Cell>& values, const QVariant& sourceId);
    /// Sends every pending row; throws like add().
    virtual void finish() = 0;
};

/// The bulk work of a run on the target, done through the engine handle of the target connection
/// itself, so that every row lands inside the run's one transaction: an SQLite target by reused
/// prepared statements, a PostgreSQL target by COPY in blocks.
class TargetWriter {
public:
    virtual ~TargetWriter();

    /// The writer for an open target connection (either engine). Throws DatabaseError when the
    /// driver hands over no engine handle.
    static std::unique_ptr<TargetWriter> create(const QSqlDatabase& target);

    /// Adds one Items row of each type, in order, and returns their IDs, ascending in the same
    /// order. Throws RowRefused with the place in `types`.
    virtual std::vector<int> newItems(const QStringList& types) = 0;

    /// A writer for rows of the named columns of a table.
    virtual std::unique_ptr<TableWriter> table(const schema::Table& table,
                                               const QStringList& columns) = 0;

    /// Rows sent in one COPY: the error of a refused row comes back when its block ends, and the
    /// source IDs of one block are kept to name it.
    static constexpr int kCopyBlockRows = 20000;
};

/// Why no new Items row (a new record ID) of `itemType` could be made.
QString itemsFailure(const QString& itemType, const QString& reason);
/// The engine's last failure on an SQLite handle, translated where it is a common one.
DatabaseError sqliteFailure(sqlite3* db);
/// After a failed SQLite statement of a run: a failure of the surroundings (a full disk, a busy or
/// read-only file) is no fault of the rows and ends the run as it is; and once the engine has
/// ended the run's transaction on its own, nothing more may be written, or it would land outside
/// it. Returns when a row was at fault and the transaction goes on.
void stopUnlessRowsAtFault(sqlite3* db, const DatabaseError& failure);

} // namespace ty3::transfer
