#pragma once

#include "platform/data/DataSetSupport.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace ty3 {

class RowStore;

/// Reads the rows of a query straight from the engine's own connection (the sqlite3 handle or
/// the libpq connection the Qt driver holds) into a RowStore, each value as the driver would have
/// handed it over: the same types, the same Null, the same text, the same date. Only the way
/// there is shorter: no QVariant per value, texts kept as the UTF-8 the engines send, dates read
/// as the wall-clock readings they are without asking the time zone about each.
///
/// It reads only what it can read exactly as the driver does: a statement that only reads, with
/// bound values of the plain kinds, result columns of the types it knows, on a connection that is
/// idle (PostgreSQL: outside a transaction, no other statement under way). Otherwise, or on any
/// failure, it returns false having changed nothing, and the caller runs the statement through the
/// driver as before, which gives the same rows or the same error.
class EngineReader {
public:
    /// A result column: its name and the type the driver would give its values (invalid when
    /// only the driver can tell it).
    struct Column {
        QString name;
        QMetaType driverType;
    };
    /// Told the result's columns before any row is read; returns the column types of the store
    /// the rows go into (set up by the callee in `rows`), or false to leave the reading to the
    /// driver.
    using Describe = std::function<bool(const std::vector<Column>& columns)>;

    /// `sql`: the statement with '?' for each bound value (SQLite), `numbered`: the same with $1,
    /// $2, ... (PostgreSQL); `binds` as they would be bound to the driver's query.
    static bool read(const QSqlDatabase& db, const QString& sql, const QString& numbered,
                     const QVariantList& binds, const Describe& describe, RowStore& rows,
                     const DataSetSupport& support);

    /// Whether direct reading is tried at all (on by default); off, every statement goes through
    /// the driver. For comparing both ways.
    static bool enabled();
    static void setEnabled(bool on);
    /// How many statements were read straight from an engine so far, in this process.
    static quint64 reads();

    /// Runs text that someone typed and that may only read (a report's own query), straight on
    /// the engine, never through the driver and never twice: one statement, prepared alone (a
    /// second one is refused), that only reads. SQLite: only on a read-only connection with a
    /// SqliteReadGuard, which refuses what would do more before it runs. PostgreSQL: only a
    /// statement that begins as a query does (SELECT, WITH, VALUES, TABLE), inside a READ ONLY
    /// transaction that is always rolled back and with its advisory locks let go, so that
    /// nothing it sets or takes outlives it; the rows are given only when the session and current
    /// role are still the connection's login. Columns of every type are read. Throws
    /// RefusedStatement for what the rules refused, DatabaseError for any other failure; `rows`
    /// is then empty.
    static void readGuarded(const QSqlDatabase& db, const QString& sql, const QString& numbered,
                            const QVariantList& binds, const Describe& describe, RowStore& rows,
                            const DataSetSupport& support);
    /// How many guarded statements were sent to an engine to run so far, in this process.
    static quint64 guardedRuns();
};

} // namespace ty3
