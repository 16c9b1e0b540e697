/*
 * Builds the databases the tests run on and the data rows that choose their engine.
 * emptyDatabase() numbers each database with a process-wide counter and remembers where it went,
 * for lastDatabaseLocation() and freshDatabase(). For PostgreSQL it also records the name, so that
 * dropServerDatabases() can remove it once the tests have run. Work on the server itself goes
 * through a short-lived admin connection to the "postgres" database, which is closed right after
 * each use. freshDatabase() then lays down the schema and points the connection globals at that
 * same database. The server login comes from the TY3_TEST_PG* environment variables, read again on
 * every pgServer() call.
 */
#include "support/TestDb.h"

#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/data/Sql.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QThread>

namespace ty3test {

namespace {
// Raised before each new database, so the first one is numbered 1. Together with the process ID it
// keeps one process's database names from repeating.
int g_counter = 0;
QString g_lastLocation;
// Dropped last-made first by dropServerDatabases(), which empties the list.
QStringList g_serverDatabases; // made on the test server by this process

QString adminConnectionName()
{
    return QStringLiteral("ty3test_admin");
}

// Connects to the maintenance database "postgres" rather than to a test database, because
// PostgreSQL cannot create or drop the database a session is connected to.
ty3::ServerLogin adminLogin()
{
    const PgServer s = pgServer();
    return {s.serverText(), QStringLiteral("postgres"), s.user, s.password, false};
}
} // namespace

void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

QTestData& newEngineRow(const QString& engine, const char* tag)
{
    return QTest::newRow(tag) << engine;
}

void addEngineRows()
{
    addEngineColumn();
    newEngineRow(QStringLiteral("sqlite"), "sqlite");
    newEngineRow(QStringLiteral("postgres"), "postgres");
}

// Rows are grouped by engine: for values {"a", "b"} the tags are "sqlite, a", "sqlite, b",
// "postgres, a", "postgres, b", and each row carries its value in `column`.
void addEngineRows(const char* column, std::initializer_list<const char*> values)
{
    addEngineColumn();
    QTest::addColumn<QString>(column);
    for (const char* engine : {"sqlite", "postgres"}) {
        for (const char* value : values) {
            newEngineRow(QString::fromLatin1(engine),
                         qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(engine),
                                                                 QString::fromUtf8(value))))
                << QString::fromUtf8(value);
        }
    }
}

// Any name other than "postgres", including an empty or misspelled one, gives SQLite.
ty3::Engine engineFromName(const QString& name)
{
    return name == QLatin1String("postgres") ? ty3::Engine::Postgres : ty3::Engine::Sqlite;
}

// TY3_TEST_SKIP is a comma-separated list such as "postgres,small-disk". Entries must match whole,
// so "post" does not skip "postgres", and empty entries are dropped.
bool skipAsked(const char* what)
{
    const QStringList asked =
        qEnvironmentVariable("TY3_TEST_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return asked.contains(QLatin1String(what));
}

QString skipText(const char* what)
{
    return QStringLiteral("left out on request (--skip %1)").arg(QLatin1String(what));
}

// A full stop is added only when `why` lacks one: "No driver" becomes "No driver. Run the tests
// with ...".
QString requireText(const char* what, const QString& why)
{
    const QString cause = why.endsWith(QLatin1Char('.')) ? why : why + QLatin1Char('.');
    return cause +
           QStringLiteral(" Run the tests with scripts/test.sh, which provides it, or leave "
                          "these out on purpose with scripts/test.sh --skip %1.")
               .arg(QLatin1String(what));
}

// A variable that is unset gives an empty string, or a port of 0 when it is unset or not a number;
// postgresAvailable() treats these as no server.
PgServer pgServer()
{
    PgServer s;
    s.host = qEnvironmentVariable("TY3_TEST_PGHOST");
    s.port = qEnvironmentVariableIntValue("TY3_TEST_PGPORT");
    s.user = qEnvironmentVariable("TY3_TEST_PGUSER");
    s.password = qEnvironmentVariable("TY3_TEST_PGPASSWORD");
    return s;
}

// Host, port and user are checked before the driver. An empty password still counts as available,
// and `why` is filled only when a pointer is given.
bool postgresAvailable(QString* why)
{
    const PgServer s = pgServer();
    if (s.host.isEmpty() || s.port <= 0 || s.user.isEmpty()) {
        if (why)
            *why =
                QStringLiteral("No PostgreSQL test server: TY3_TEST_PGHOST/PORT/USER are not set "
                               "(the test command starts one).");
        return false;
    }
    if (!ty3::driverAvailable(ty3::Engine::Postgres)) {
        if (why)
            *why = ty3::missingDriverMessage(ty3::Engine::Postgres);
        return false;
    }
    return true;
}

QString lastDatabaseLocation()
{
    return g_lastLocation;
}

// SQLite: the third call of a process makes <tempRoot>/db-3.mdb. PostgreSQL: process 4711 on its
// third call makes ty3t_4711_3, dropping any leftover database of that name first.
QSqlDatabase emptyDatabase(ty3::Engine engine, const QString& connectionName)
{
    ++g_counter;
    if (engine == ty3::Engine::Sqlite) {
        g_lastLocation = tempRoot() + QStringLiteral("/db-%1.mdb").arg(g_counter);
        QSqlDatabase db = ty3::openSqlite(connectionName, g_lastLocation, false, false);
        // Test databases are thrown away: skip the disk flushes.
        ty3::sql::exec(db, QStringLiteral("PRAGMA synchronous=OFF"));
        return db;
    }
    const PgServer s = pgServer();
    const QString name =
        QStringLiteral("ty3t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter);
    g_lastLocation = name;
    {
        QSqlDatabase a = ty3::openPostgres(adminConnectionName(), adminLogin());
        ty3::sql::exec(a, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
        ty3::sql::exec(a, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    }
    ty3::closeConnection(adminConnectionName());
    // Recorded after CREATE DATABASE has run, so dropServerDatabases() only goes after databases
    // that were made.
    g_serverDatabases << name;
    ty3::ServerLogin login{s.serverText(), name, s.user, s.password, false};
    return ty3::openPostgres(connectionName, login);
}

// Each name leaves the list only after its DROP has run, so a retry resumes at the database that
// failed instead of starting over. After the tenth failed attempt, the rest are reported in a
// warning and forgotten.
void dropServerDatabases()
{
    if (g_serverDatabases.isEmpty())
        return;
    // A session a test closed as another role may still be ending on the server, and only its
    // own role may end it: try again for a moment before giving up.
    for (int attempt = 1; !g_serverDatabases.isEmpty(); ++attempt) {
        try {
            {
                QSqlDatabase a = ty3::openPostgres(adminConnectionName(), adminLogin());
                while (!g_serverDatabases.isEmpty()) {
                    // FORCE ends this process's own sessions on it, which are no longer used.
                    ty3::sql::exec(a, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)")
                                          .arg(g_serverDatabases.constLast()));
                    g_serverDatabases.removeLast();
                }
            }
            ty3::closeConnection(adminConnectionName());
        } catch (const std::exception& e) {
            ty3::closeConnection(adminConnectionName());
            // Ten attempts with nine 200 ms pauses between them give the server about 1.8 s of
            // waiting before giving up.
            if (attempt == 10) {
                qWarning("Test databases left on the server: %s", e.what());
                break;
            }
            QThread::msleep(200);
        }
    }
    // Empties what is left after giving up, so a later call does not try again.
    g_serverDatabases.clear();
}

// The order matters: the schema is created on the new connection, then the connection globals are
// set for the engine, then the connection is made the main one and data-set support is installed.
// PostgreSQL gets the server, database name, user and password; SQLite gets only the file path, as
// DBLocation.
QSqlDatabase freshDatabase(ty3::Engine engine, const QString& connectionName,
                           ty3::schema::Step format)
{
    QSqlDatabase db = emptyDatabase(engine, connectionName);
    ty3::schema::createDatabase(db, format);
    TY3_ClearConnectionGlobals();
    if (engine == ty3::Engine::Postgres) {
        const PgServer s = pgServer();
        DBType = QStringLiteral("SQL");
        DBServer = s.serverText();
        DBName = g_lastLocation;
        DBUserID = s.user;
        DBPassword = s.password;
        DBSQLDateType = dtAsian;
    } else {
        DBType = QStringLiteral("Access");
        DBLocation = g_lastLocation;
    }
    ty3::setMainConnectionName(connectionName);
    ty3::installDataSetSupport();
    return db;
}

} // namespace ty3test
