#pragma once

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

namespace ty3 {

/// The engine handle of an open SQLite connection; nullptr for a closed or PostgreSQL one. For
/// the few places that must talk to the engine directly (bulk reads and writes, checks).
sqlite3* sqliteHandle(const QSqlDatabase& db);

/// The libpq connection of an open PostgreSQL connection; nullptr for a closed or SQLite one.
pg_conn* postgresHandle(const QSqlDatabase& db);

} // namespace ty3
