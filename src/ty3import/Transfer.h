#pragma once

#include "CopyLists.h"
#include "IdMap.h"
#include "PasswordHashes.h"
#include "SourceReader.h"
#include "TargetWriter.h"
#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ty3::transfer {

/// Whether the copy is added to the target's records or replaces them.
enum class Method { Append = 0, Replace = 1 };

/// What the run tells the window, and how the window asks it to stop. Every member may be empty.
struct Observer {
    /// The phase of the run ("Calculating totals", "Emptying target database", ...).
    std::function<void(const QString& text)> status;
    /// The rows of the whole run, known once the source is counted.
    std::function<void(qint64 total)> totals;
    /// A table's copy starts with that many source rows.
    std::function<void(const QString& table, qint64 rows)> tableStarted;
    /// A row was copied: rows done in the current table and in the whole run.
    std::function<void(qint64 tableDone, qint64 totalDone)> advanced;
    /// Polled between rows; true stops the run, which then rolls back whole.
    std::function<bool()> cancelRequested;
    /// Called now and then while the engine works on one long step (an index being built), with
    /// no row to report: time for the window to handle its messages.
    std::function<void()> waiting;
};

class AttachedSource;

/// A row that the target refused or that could not be converted, named by table and place.
class TransferError : public DatabaseError {
public:
    TransferError(QString table, qint64 row, QVariant sourceId, const QString& reason);
    const QString& table() const { return m_table; }
    /// 1-based place of the row in the table's copy.
    qint64 row() const { return m_row; }
    /// The row's own ID in the source where it has one.
    const QVariant& sourceId() const { return m_sourceId; }

private:
    QString m_table;
    qint64 m_row;
    QVariant m_sourceId;
};

/// Whether two paths name the same file (same device and inode), however they reach it: another
/// spelling, a symbolic link, a hard link. False when either does not exist.
bool sameFile(const QString& a, const QString& b);

/// Whether two open connections reach the same database (same SQLite file, or same database on
/// the same PostgreSQL server).
bool sameDatabase(const QSqlDatabase& a, const QSqlDatabase& b);

/// Copies the 22 core tables of a source database into a target database, giving every record a
/// new ID from the target's Items and pointing every reference at the new IDs. The whole run is
/// one target transaction: on failure or cancel the target is left exactly as it was.
class Transfer {
public:
    /// The connections stay owned by the caller; the source is only read.
    Transfer(QSqlDatabase source, QSqlDatabase target);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    /// The whole run. Throws Error (refused source, failed row, TransferError) or UserCancelled;
    /// in every such case the target is unchanged. Throws CommitUnknown when the connection to a
    /// server broke during the final COMMIT and the server, asked again, could not tell whether
    /// it kept the import; a COMMIT the server proves kept is the run's success.
    void run(Method method);

    // The steps of the run, usable on their own inside a run's transaction (tests).

    /// The source's row count of a table.
    qint64 RecordCount(const QString& table);
    /// Rows the run will copy: every table's count, Options counting one row at most.
    qint64 TotalRecordCount();
    /// Empties the twenty tables that Replace empties.
    void EmptyTarget();
    /// The records that EmptyTarget() would remove from the target: the rows of those tables
    /// but Items, whose rows only number the others.
    qint64 TargetRecordCount();
    /// Adds one Items row of that type to the target and returns its ID.
    int NewItemID(const QString& itemType);
    /// The new ID of a source record ID; Null for a negative ID or one the source's Items lack.
    QVariant MapID(qint64 oldId) const;
    /// Gives every source Items row a new target Items row and fills the map.
    void CopyItems();
    /// Copies one table by its copy list, references through the map.
    void CopyTable(const CopyList& list);

    /// The source's passwords in the clear (neither Null, empty nor a hash), one for each row.
    QStringList ClearPasswords();

    /// The map of source to target IDs, ordered by source ID.
    const IdMap& idMap() const { return m_map; }

    /// Attempts of NewItemID before it gives up.
    static constexpr int kNewItemIdAttempts = 3;
    /// Source Items rows given their new IDs at a time.
    static constexpr int kItemBlock = 10000;
    /// Rows copied by one statement where the copy runs inside the engine.
    static constexpr int kEngineChunk = 2000;

private:
    void startTable(const QString& table, qint64 rows);
    void advance();
    /// Hashes the passwords on every core ahead of the copy, the progress counting each.
    void hashPasswords(const QStringList& clear);
    /// After a COMMIT cut short: connected again, asks the server whether it kept the run.
    /// Returns when it did; throws otherwise.
    void settleCommit(const CommitUnknown& cut);
    void copyOptions(const CopyList& list);
    void copyDistinct(const CopyList& list);
    // Between two SQLite files: the rows go from the attached source inside the engine.
    void copyItemsInEngine();
    void copyTableInEngine(const CopyList& list);
    SourceReader& reader();
    TargetWriter& writer();
    struct ColumnPlan {
        const schema::Column* column;
        bool translated;
        /// An individual's password: stored as its hash, whatever the source holds.
        bool password = false;
    };
    std::vector<ColumnPlan> plan(const CopyList& list) const;
    QVariant converted(const ColumnPlan& plan, const QVariant& value) const;
    /// The same for a value as the engine holds it, without a QVariant (a text made for it is
    /// kept in `held`); false for the values only converted() handles.
    bool convertedCell(const ColumnPlan& plan, const Cell& value, Cell* out,
                       std::vector<QByteArray>& held) const;

    QSqlDatabase m_source;
    QSqlDatabase m_target;
    SqlSourceReader m_reader;
    const Dialect* m_targetDialect;
    /// Days on which the local zone keeps one offset (dates taken as they are written).
    mutable QHash<qint64, bool> m_steadyDays;
    /// The hashes made ahead for the passwords in the clear, taken as their rows are written.
    mutable PasswordHashes m_passwords;
    Observer m_observer;
    IdMap m_map;
    void releaseStatements();
    /// The source attached to the target connection for the run, and the reader through it.
    std::unique_ptr<AttachedSource> m_attached;
    std::unique_ptr<SqlSourceReader> m_attachedReader;

    std::unique_ptr<TargetWriter> m_writer;
    QSqlQuery m_newId;
    bool m_newIdPrepared = false;
    QSqlQuery m_insert;
    QSqlQuery m_existing;
    QString m_table; // the table being copied
    qint64 m_tableDone = 0;
    qint64 m_totalDone = 0;
};

} // namespace ty3::transfer
