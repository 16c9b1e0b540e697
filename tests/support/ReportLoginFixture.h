#pragma once

// The login that a report's own queries run under, made on the test server for a test database
// as an administrator would: by the server's superuser (over the socket folder), with its password
// in a password file of the test process's own, and named in the test's settings.

#include "api/Connection.h"
#include "api/ReportLogin.h"
#include "platform/settings/Settings.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>

namespace ty3test {

/// The report login of this test process: roles belong to the whole server, which the test
/// processes share, so each has its own.
inline QString reportLoginOfProcess()
{
    return QStringLiteral("ty3_report_%1").arg(QCoreApplication::applicationPid());
}

/// Opens a connection as the server's superuser to a database of the test server: over the
/// socket folder, where the server trusts local logins (the port from PGPORT).
inline QSqlDatabase superuserConnection(const QString& connectionName, const QString& database)
{
    qputenv("PGPORT", QByteArray::number(pgServer().port));
    ty3::ServerLogin login;
    login.server = qEnvironmentVariable("TY3_TEST_PGSOCKET");
    login.database = database;
    login.user = QStringLiteral("postgres");
    login.integratedSecurity = true;
    return ty3::openPostgres(connectionName, login);
}

/// What a run of ty3initdb gave: exitCode stays -1 when it did not end by itself.
struct InitDbRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

/// `ty3initdb <command>` for a database of the test server, logged in as `user` over the socket
/// folder (where the server trusts local logins), `more` after the login; `env` is added to the
/// tool's environment.
inline InitDbRun runInitDbOnServer(const QString& command, const QString& database,
                                   const QString& user, const QStringList& more,
                                   const QList<std::pair<QString, QString>>& env = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPORT"), QString::number(pgServer().port));
    for (const auto& [name, value] : env)
        environment.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(TY3_BIN_DIR "/ty3initdb"),
            QStringList{command, QStringLiteral("--server"),
                        qEnvironmentVariable("TY3_TEST_PGSOCKET"), QStringLiteral("--database"),
                        database, QStringLiteral("--user"), user} +
                more);
    InitDbRun run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

/// Writes the password file the report login's connections read (PGPASSFILE) with a line for
/// each login, the test server's password as its password.
inline void writePasswordFile(const QStringList& logins)
{
    const QString path = tempRoot() + QStringLiteral("/pgpass");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (const QString& login : logins)
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(login, pgServer().password).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner); // libpq ignores a readable file
    qputenv("PGPASSFILE", path.toLocal8Bit());
}

/// Makes the process's report login for `database` (the last database made when empty) and names
/// it in the settings; gives the warnings of the setting-up.
inline QStringList setUpReportLogin(QString database = {})
{
    if (database.isEmpty())
        database = lastDatabaseLocation();
    const QString login = reportLoginOfProcess();
    writePasswordFile({login});
    ty3::Settings().writeString(ty3::kReportLoginSetting, login);
    QStringList notes;
    {
        const QSqlDatabase admin =
            superuserConnection(QStringLiteral("ty3test_reportadmin"), database);
        notes = ty3::setUpReportLogin(admin, login, pgServer().password).warnings;
    }
    ty3::closeConnection(QStringLiteral("ty3test_reportadmin"));
    return notes;
}

} // namespace ty3test
