#pragma once

#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

#include <functional>

namespace ty3test {

/// Adds the data column "engine" (QString: "sqlite" or "postgres") and one row per engine, named
/// after it. For tests with more columns, call addEngineColumn() and newEngineRow() yourself.
void addEngineRows();
void addEngineColumn();
QTestData& newEngineRow(const QString& engine, const char* tag);

ty3::Engine engineFromName(const QString& name);

/// Whether the throwaway PostgreSQL server of the test run is configured; `why` says what is
/// missing. In CI a missing server is a failure, elsewhere the test is skipped.
bool postgresAvailable(QString* why = nullptr);
bool inCi();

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

/// Skips (outside CI) or fails (in CI) when the engine of the current row is not available.
#define TY3_REQUIRE_ENGINE(engineName)                                                             \
    do {                                                                                           \
        if ((engineName) == QLatin1String("postgres")) {                                           \
            QString why_;                                                                          \
            if (!ty3test::postgresAvailable(&why_)) {                                              \
                if (ty3test::inCi())                                                               \
                    QFAIL(qPrintable(why_));                                                       \
                QSKIP(qPrintable(why_));                                                           \
            }                                                                                      \
        }                                                                                          \
    } while (false)
