/*
 * Drives a private PostgreSQL server through shell scripts and pg_ctl. start() runs pg-start.sh,
 * reads the server's folder, port, user, password and socket from its export lines, and saves its
 * start options from postmaster.opts. stop() and startAgain() then run pg_ctl as the postgres user
 * on that folder, and the destructor runs pg-stop.sh. freshDatabase() uses superuser socket
 * connections to create a database and citext, then opens it as the test user over TCP, builds the
 * schema and points the connection globals at it.
 */
#include "support/OwnPgServer.h"

#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/data/Sql.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace ty3test {

namespace {

QString pgBin()
{
    QProcess p;
    p.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // Empty when pg_config is missing, fails, or takes longer than 10 seconds.
    if (p.waitForFinished(10000) && p.exitCode() == 0)
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return {};
}

} // namespace

OwnPgServer::~OwnPgServer()
{
    // Nothing to stop when start() never read a server folder from the script.
    if (m_base.isEmpty())
        return;
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(TY3_SOURCE_DIR "/scripts/pg-stop.sh"), m_base});
    p.waitForFinished(60000);
}

bool OwnPgServer::start(QString* why)
{
    QProcess p;
    // Another port than the shared server's, found free by the script.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script takes the port it tries first from TY3_PG_PORT.
    env.insert(QStringLiteral("TY3_PG_PORT"), QStringLiteral("56432"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(TY3_SOURCE_DIR "/scripts/pg-start.sh")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("pg-start.sh failed: ") +
                   QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Matches lines such as export TY3_TEST_PGUSER='tester', giving name TY3_TEST_PGUSER and value
    // tester. The quotes are optional, the value ends at a quote or line end, and unknown names
    // are ignored.
    static const QRegularExpression line(QStringLiteral("export (\\w+)='?([^'\\n]*)'?"));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        const QString value = m.captured(2);
        if (name == QLatin1String("TY3_TEST_PGBASE"))
            m_base = value;
        else if (name == QLatin1String("TY3_TEST_PGPORT"))
            m_port = value;
        else if (name == QLatin1String("TY3_TEST_PGUSER"))
            m_user = value;
        else if (name == QLatin1String("TY3_TEST_PGPASSWORD"))
            m_password = value;
        else if (name == QLatin1String("TY3_TEST_PGSOCKET"))
            m_socket = value;
    }
    // The settings the server was started with, for starting it again.
    QFile opts(m_base + QStringLiteral("/data/postmaster.opts"));
    if (opts.open(QIODevice::ReadOnly)) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
        QStringList settings;
        bool skipNext = false;
        // Keeps every double-quoted token except -D and the token after it, because pgCtl passes
        // its own -D: "-D" "/b/data" "-p" "7" becomes "-p 7".
        for (auto it = quoted.globalMatch(QString::fromLocal8Bit(opts.readAll())); it.hasNext();) {
            const QString token = it.next().captured(1);
            if (skipNext) {
                skipNext = false;
                continue;
            }
            if (token == QLatin1String("-D")) {
                skipNext = true;
                continue;
            }
            settings.append(token);
        }
        m_options = settings.join(QLatin1Char(' '));
    }
    // startAgain() needs the folder, the port and the saved options, so missing any one of them
    // counts as failure.
    if (m_base.isEmpty() || m_port.isEmpty() || m_options.isEmpty()) {
        if (why)
            *why = QStringLiteral("pg-start.sh gave no server: ") + out;
        return false;
    }
    return true;
}

bool OwnPgServer::pgCtl(const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(m_base);
    // Runs pg_ctl as the OS user postgres; -w with -t 60 waits up to 60 seconds for the server,
    // inside the 90-second limit below.
    QStringList all{QStringLiteral("-u"), QStringLiteral("postgres"),
                    QStringLiteral("--"), pgBin() + QStringLiteral("/pg_ctl"),
                    QStringLiteral("-D"), m_base + QStringLiteral("/data"),
                    QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("60")};
    all += args;
    p.start(QStringLiteral("runuser"), all);
    return p.waitForFinished(90000) && p.exitCode() == 0;
}

bool OwnPgServer::stop()
{
    return pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

bool OwnPgServer::startAgain()
{
    return pgCtl({QStringLiteral("-l"), m_base + QStringLiteral("/server.log"),
                  QStringLiteral("-o"), m_options, QStringLiteral("start")});
}

QString OwnPgServer::serverText() const
{
    return QStringLiteral("127.0.0.1:") + m_port;
}

QString OwnPgServer::socketText() const
{
    return m_socket + QLatin1Char(':') + m_port;
}

QSqlDatabase OwnPgServer::superuser(const QString& connectionName, const QString& database)
{
    ty3::ServerLogin login;
    login.server = socketText();
    login.database = database;
    login.user = QStringLiteral("postgres");
    // Logs in without a password through the socket folder that socketText() names.
    login.integratedSecurity = true;
    return ty3::openPostgres(connectionName, login);
}

QSqlDatabase OwnPgServer::freshDatabase(const QString& connectionName, const QString& name)
{
    {
        // Each superuser connection lives in its own block, so no handle to it is left when
        // closeConnection drops the name, which is then reused.
        const QSqlDatabase admin =
            superuser(QStringLiteral("ownpg.admin"), QStringLiteral("postgres"));
        // name and m_user go into the SQL as they stand, so they must be plain identifiers.
        ty3::sql::exec(admin, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, m_user));
    }
    ty3::closeConnection(QStringLiteral("ownpg.admin"));
    {
        const QSqlDatabase su = superuser(QStringLiteral("ownpg.admin"), name);
        // Made as superuser in the new database, before createDatabase builds the schema.
        ty3::sql::exec(su, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    }
    ty3::closeConnection(QStringLiteral("ownpg.admin"));
    const QSqlDatabase db =
        ty3::openPostgres(connectionName, {serverText(), name, m_user, m_password, false});
    ty3::schema::createDatabase(db);
    // Globals are cleared, then set to this server and database, before the connection is made the
    // main one and data-set support is installed.
    TY3_ClearConnectionGlobals();
    DBType = QStringLiteral("SQL");
    DBServer = serverText();
    DBName = name;
    DBUserID = m_user;
    DBPassword = m_password;
    DBSQLDateType = dtAsian;
    ty3::setMainConnectionName(connectionName);
    ty3::installDataSetSupport();
    return db;
}

} // namespace ty3test
