#pragma once

// The engine's own floor: every value of a statement read straight through the engine's library,
// with nothing of ours or of Qt's between: sqlite3_step and sqlite3_column_* over the raw handle,
// libpq in single-row mode. No program can read the same rows for less; the goals of the
// benchmarks that read lists are taken from it.
#include "platform/data/DriverHandles.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace bench {

/// Every value of every row of `sql` on an SQLite handle, each taken as its own type (a number as
/// a number, a text as its bytes); returns a sum of what was read, so that nothing is skipped.
inline std::uint64_t floorSqlite(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(h));
        std::abort();
    }
    const int cols = sqlite3_column_count(st);
    std::uint64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < cols; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                sum += std::uint64_t(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                sum += std::uint64_t(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(st, i);
                const int n = sqlite3_column_bytes(st, i);
                sum += std::uint64_t(n) + (n > 0 ? text[0] : 0);
                break;
            }
            case SQLITE_BLOB:
                sum += std::uint64_t(sqlite3_column_bytes(st, i));
                break;
            default:
                ++sum;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}

/// The same over a libpq connection, row by row as they come (single-row mode: the whole result
/// never waits in the library's memory).
inline std::uint64_t floorPostgres(PGconn* conn, const QByteArray& sql)
{
    if (!PQsendQuery(conn, sql.constData()) || !PQsetSingleRowMode(conn)) {
        std::fprintf(stderr, "floor: %s\n", PQerrorMessage(conn));
        std::abort();
    }
    std::uint64_t sum = 0;
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "floor: %s\n", PQresultErrorMessage(r));
            std::abort();
        }
        const int cols = PQnfields(r);
        for (int row = 0, n = PQntuples(r); row < n; ++row) {
            for (int i = 0; i < cols; ++i) {
                if (PQgetisnull(r, row, i)) {
                    ++sum;
                    continue;
                }
                const char* v = PQgetvalue(r, row, i);
                sum += std::uint64_t(PQgetlength(r, row, i)) + std::uint8_t(v[0]);
            }
        }
        PQclear(r);
    }
    return sum;
}

/// The floor over the handle of an open connection (which must be idle).
inline std::uint64_t floorRead(const QSqlDatabase& db, const QString& sql)
{
    if (sqlite3* h = ty3::sqliteHandle(db))
        return floorSqlite(h, sql.toUtf8());
    if (PGconn* conn = ty3::postgresHandle(db))
        return floorPostgres(conn, sql.toUtf8());
    std::fprintf(stderr, "floor: no engine handle\n");
    std::abort();
}

} // namespace bench
