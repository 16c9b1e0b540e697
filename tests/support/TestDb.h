#pragma once

#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

#include <functional>
#include <initializer_list>

namespace ty3test {

/// Adds the data column "engine" (QString: "sqlite" or "postgres") and one row per engine, named
/// after it. For tests with more columns, call addEngineColumn() and newEngineRow() yourself.
void addEngineRows();
void addEngineColumn();
QTestData& newEngineRow(const QString& engine, const char* tag);
/// The column "engine" and a QString column `column`, with a row for each engine and value, named
/// "<engine>, <value>".
void addEngineRows(const char* column, std::initializer_list<const char*> values);

ty3::Engine engineFromName(const QString& name);

/// Whether the throwaway PostgreSQL server of the test run is configured; `why` says what is
/// missing. Its absence fails a test (TY3_REQUIRE_ENGINE) unless it was left out on purpose.
bool postgresAvailable(QString* why = nullptr);

/// Whether the person running the tests left `what` ("postgres", "small-disk") out on purpose:
/// `scripts/test.sh --skip <what>` passes it on in TY3_TEST_SKIP. Nothing else makes a test skip.
bool skipAsked(const char* what);
/// The text a test skipped on request says, and the one a test that fails for want of `what`
/// adds to its reason (how to run it, or how to leave it out on purpose).
QString skipText(const char* what);
QString requireText(const char* what, const QString& why);

/// A new, empty database (no tables) on the engine, opened under `connectionName`. SQLite: a new
/// file in the process's temporary folder; PostgreSQL: a new database on the test server.
QSqlDatabase emptyDatabase(ty3::Engine engine, const QString& connectionName);

/// A new database with the full schema (or that of an older format), opened under
/// `connectionName` and made the main connection, with the connection globals set for its engine.
QSqlDatabase freshDatabase(ty3::Engine engine,
                           const QString& connectionName = QStringLiteral("adoMain"),
                           ty3::schema::Step format = ty3::schema::kLatestStep);

/// Login values of the test server for a given database (for tests that open their own).
struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString serverText() const { return host + QLatin1Char(':') + QString::number(port); }
};
PgServer pgServer();

/// Drops the databases this process made on the test server (a test run makes hundreds; the
/// server's disk is not to fill up). TY3_TEST_MAIN calls it once the tests have run.
void dropServerDatabases();

/// The name of the last database emptyDatabase() made (file path or server database name).
QString lastDatabaseLocation();

/// Runs `work`, which must fail; the failure it raised ("<no failure>" when it did not).
inline ty3::DatabaseError failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ty3::DatabaseError& e) {
        return e;
    }
    return ty3::DatabaseError(QStringLiteral("<no failure>"));
}

/// A network record (its Items row and its Networks row) written straight to `db`; its ID.
inline int addNetwork(const QSqlDatabase& db, const QString& description)
{
    const int id = ty3::sql::scalar(db, QStringLiteral("INSERT INTO Items (ItemType) VALUES "
                                                       "('NETWORK') RETURNING ID"))
                       .toInt();
    ty3::sql::exec(db, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (?, ?)"),
                   {id, description});
    return id;
}

} // namespace ty3test

/// Fails the test function when `available` is false, saying why; skips it instead only when the
/// person running the tests left `what` out on purpose (see skipAsked()).
#define TY3_REQUIRE(what, available, why)                                                          \
    do {                                                                                           \
        if (ty3test::skipAsked(what))                                                              \
            QSKIP(qPrintable(ty3test::skipText(what)));                                            \
        if (!(available))                                                                          \
            QFAIL(qPrintable(ty3test::requireText(what, why)));                                    \
    } while (false)

/// Fails (or skips, when PostgreSQL was left out on purpose) when the engine of the current row
/// is not available.
#define TY3_REQUIRE_ENGINE(engineName)                                                             \
    do {                                                                                           \
        if ((engineName) == QLatin1String("postgres")) {                                           \
            QString why_;                                                                          \
            const bool available_ = ty3test::postgresAvailable(&why_);                             \
            TY3_REQUIRE("postgres", available_, why_);                                             \
        }                                                                                          \
    } while (false)
