#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace ty3 {

/// The guard of an SQLite connection on which text that someone typed runs and may only read (the
/// queries of a report of one's own). The caller opens the connection read-only; the guard adds
/// an authorizer that lets a statement select, read columns and call functions (load_extension
/// and fts3_tokenizer aside) and refuses everything else while the statement is prepared, before
/// any of it runs: writes, PRAGMA, ATTACH and DETACH (VACUUM INTO included), transactions and
/// savepoints, CREATE, DROP and ALTER of anything (temporary objects too), ANALYZE, REINDEX. No
/// extension can be loaded and no database attached. Hidden columns read as Null wherever they
/// are read from (through views too). The engine's own tables that only read may be read
/// (pragma_table_info, pragma_journal_mode, dbstat, sqlite_stmt, json_each); those that would
/// show the file's raw pages are refused. EngineReader::readGuarded() runs statements on such a
/// connection. Set up on the GUI thread; a statement may run on another.
class SqliteReadGuard {
public:
    /// Guards an open SQLite connection; `hidden` lists (table, column) pairs, case ignored.
    static void install(const QSqlDatabase& db, const QList<QPair<QString, QString>>& hidden);
    /// Takes the guard off a connection before it closes (nothing when it has none).
    static void remove(const QSqlDatabase& db);
    /// Puts the guard (again) on the handle of a guarded connection and forgets what it refused
    /// before; false when the connection was never guarded. Called before each statement, so
    /// that nothing runs unguarded on a connection that only looks guarded.
    static bool arm(sqlite3* handle);
    /// Whether the armed statement runs now (stepped, after it was compiled and checked).
    static void setRunning(sqlite3* handle, bool running);

    /// What the guard refused first since arm(), in a few words ("DELETE from Machines",
    /// "PRAGMA query_only"); else a change to the schema tables that compiling the statement
    /// asked for, with `schemaChange` set (the statement's own words tell it better); empty
    /// when neither.
    static QString refusal(sqlite3* handle, bool* schemaChange = nullptr);
};

} // namespace ty3
