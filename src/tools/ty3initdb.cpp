// ty3initdb: creates a new Tessaly database with the full schema, on either engine. No program of
// the system creates the core tables itself; the installation (and the build, for the default
// "TY3.mdb" beside the programs) does it with this tool.

#include "api/Connection.h"
#include "api/ReportLogin.h"
#include "api/Schema.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/LocalZone.h"
#include "platform/data/Sql.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kConnection = QStringLiteral("ty3initdb");

int fail(const QString& message)
{
    QTextStream(stderr) << "ty3initdb: " << message << Qt::endl;
    return 1;
}

int createSqlite(const QString& file, bool ifMissing)
{
    const QFileInfo info(file);
    if (info.exists()) {
        if (info.isDir())
            return fail(QStringLiteral("\"%1\" is a folder, not a database file.").arg(file));
        if (!ifMissing)
            return fail(QStringLiteral("\"%1\" already exists; it was left as it is.").arg(file));
        // Leave an existing database alone, but do not pass off any other file as one. Only the
        // header is read: even a read-only connection leaves journal files behind in WAL mode.
        QFile existing(file);
        if (!existing.open(QIODevice::ReadOnly))
            return fail(
                QStringLiteral("\"%1\" cannot be read: %2").arg(file, existing.errorString()));
        if (existing.read(16) != QByteArray("SQLite format 3", 16))
            return fail(QStringLiteral("\"%1\" exists and is not an SQLite database.").arg(file));
        return 0;
    }
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return fail(QStringLiteral("The folder \"%1\" does not exist.").arg(folder.path()));

    // Built as a temporary file and put in place when complete: an interrupted run never
    // leaves a file that a later "--if-missing" would take for a finished database.
    try {
        ty3::AtomicFile target(file);
        const QString partial = target.temporaryName();
        try {
            {
                const QSqlDatabase db = ty3::openSqlite(kConnection, partial, false, true);
                ty3::schema::createDatabase(db);
            }
            ty3::closeConnection(kConnection); // checkpoints the journal into the file
        } catch (...) {
            ty3::closeConnection(kConnection);
            throw;
        }
        // Never over a file that another program made meanwhile.
        target.commitNew();
    } catch (const ty3::Error& e) {
        return fail(e.message());
    }
    return 0;
}

int createPostgres(const QString& server, const QString& database, const QString& user)
{
    // No password here: libpq takes it from PGPASSWORD or the password file, never from the
    // command line, where other users could read it.
    ty3::ServerLogin login;
    login.server = server;
    login.database = database;
    login.user = user;
    login.integratedSecurity = true;
    try {
        {
            const QSqlDatabase db = ty3::openPostgres(kConnection, login);
            ty3::schema::createDatabase(db);
        }
        ty3::closeConnection(kConnection);
    } catch (const ty3::Error& e) {
        ty3::closeConnection(kConnection);
        return fail(e.message());
    }
    return 0;
}

// What Tessaly's users do in the database: read and write every table and view, take new
// keys from the sequences and run the alarm functions. Objects the owner makes later (a newer
// version's tables, made when the owner opens the database after an upgrade) get the same by
// default. No right to create or drop anything.
const char* const kUserRights[] = {
    "GRANT CONNECT, TEMPORARY ON DATABASE %DB% TO %ROLE%",
    "GRANT USAGE ON SCHEMA public TO %ROLE%",
    "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %ROLE%",
    "GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %ROLE%",
    "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO %ROLE%",
    "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES "
    "TO %ROLE%",
    "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %ROLE%",
    "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT EXECUTE ON FUNCTIONS TO %ROLE%",
};

// A name put into a statement as a quoted identifier ('"' doubled), as PostgreSQL reads it.
QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int grantRights(const QString& server, const QString& database, const QString& user,
                const QString& role)
{
    ty3::ServerLogin login;
    login.server = server;
    login.database = database;
    login.user = user;
    login.integratedSecurity = true;
    try {
        {
            const QSqlDatabase db = ty3::openPostgres(kConnection, login);
            // The role as the server spells it: a name typed in capitals names the role the
            // server folded to lower case when it was created without quotes.
            QString name;
            for (const QString& candidate : {role, role.toLower()}) {
                name = ty3::sql::scalar(db,
                                        QStringLiteral("SELECT rolname FROM pg_roles WHERE "
                                                       "rolname = ?"),
                                        {candidate})
                           .toString();
                if (!name.isEmpty())
                    break;
            }
            if (name.isEmpty()) {
                throw ty3::Error(
                    QStringLiteral("There is no role \"%1\" on the server. Create it first (for "
                                   "example CREATE ROLE %1 NOLOGIN, then CREATE ROLE <user> "
                                   "LOGIN PASSWORD '...' IN ROLE %1).")
                        .arg(role));
            }
            const QString dbName =
                ty3::sql::scalar(db, QStringLiteral("SELECT current_database()")).toString();
            ty3::Transaction tx(db);
            for (const char* statement : kUserRights) {
                QString text = QString::fromLatin1(statement);
                text.replace(QStringLiteral("%DB%"), quotedName(dbName));
                text.replace(QStringLiteral("%ROLE%"), quotedName(name));
                ty3::sql::exec(db, text);
            }
            tx.commit();
        }
        ty3::closeConnection(kConnection);
    } catch (const ty3::Error& e) {
        ty3::closeConnection(kConnection);
        return fail(e.message());
    }
    return 0;
}

} // namespace

int setUpReportRole(const QString& server, const QString& database, const QString& user,
                    const QString& role)
{
    // The administrator's password as above; the report login's from the environment, so that
    // it shows neither on the command line nor in the server's log.
    ty3::ServerLogin login;
    login.server = server;
    login.database = database;
    login.user = user;
    login.integratedSecurity = true;
    QStringList notes;
    try {
        {
            const QSqlDatabase db = ty3::openPostgres(kConnection, login);
            notes = ty3::setUpReportLogin(db, role, qEnvironmentVariable("TY3_REPORT_PASSWORD"));
        }
        ty3::closeConnection(kConnection);
    } catch (const ty3::Error& e) {
        ty3::closeConnection(kConnection);
        return fail(e.message());
    }
    for (const QString& note : std::as_const(notes))
        QTextStream(stderr) << "ty3initdb: " << note << Qt::endl;
    return 0;
}

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ty3initdb"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TY3_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Creates a new Tessaly database with the full schema, or gives a role "
                       "the rights Tessaly's users need.\n\n"
                       "  ty3initdb sqlite <file> [--if-missing]\n"
                       "  ty3initdb postgres --server <host[:port] or socket folder[:port]> "
                       "--database <name> [--user <user>]\n"
                       "  ty3initdb grant --server <host[:port] or socket folder[:port]> "
                       "--database <name> [--user <owner>] --role <role>\n"
                       "  ty3initdb report-role --server <host[:port] or socket folder[:port]> "
                       "--database <name> [--user <user>] [--login <report login>]\n\n"
                       "The PostgreSQL database must exist and be empty. grant is run by the "
                       "database's owner. The password comes from PGPASSWORD or ~/.pgpass.\n"
                       "report-role makes the login that a report's own queries run under (\""
                       "ty3_report\" unless --login names another): it may only read the "
                       "database's tables, never a password. Run it as a login that may make "
                       "roles (a superuser, to keep report sessions from ending each other), and "
                       "again after an upgrade; its password, if it is to have one, comes from "
                       "TY3_REPORT_PASSWORD."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("engine"),
                                 QStringLiteral("sqlite, postgres, grant or report-role"));
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("the new database file (sqlite)"), {});
    const QCommandLineOption ifMissing(
        QStringLiteral("if-missing"),
        QStringLiteral("Do nothing, successfully, when the file already exists."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("PostgreSQL host[:port] or socket folder."),
                                    QStringLiteral("server"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Name of an existing, empty database."),
                                      QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL login name."),
                                  QStringLiteral("user"));
    const QCommandLineOption roleOption(
        QStringLiteral("role"),
        QStringLiteral("grant: the role (a user or a group of users) to give the rights to."),
        QStringLiteral("role"));
    const QCommandLineOption reportLogin(QStringLiteral("login"),
                                         QStringLiteral("The report login to make (report-role)."),
                                         QStringLiteral("name"), ty3::kDefaultReportLogin);
    parser.addOptions({ifMissing, server, database, user, roleOption, reportLogin});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString engine = args.value(0);
    if (engine == QLatin1String("sqlite")) {
        if (args.size() != 2 || args.at(1).isEmpty())
            return fail(QStringLiteral("sqlite needs exactly one database file."));
        if (parser.isSet(server) || parser.isSet(database) || parser.isSet(user))
            return fail(QStringLiteral("--server, --database and --user are for postgres."));
        if (parser.isSet(reportLogin))
            return fail(QStringLiteral("--login is for report-role."));
        return createSqlite(args.at(1), parser.isSet(ifMissing));
    }
    if (parser.isSet(roleOption) && engine != QLatin1String("grant"))
        return fail(QStringLiteral("--role is for grant."));
    if (engine == QLatin1String("grant")) {
        if (args.size() != 1)
            return fail(QStringLiteral("grant takes no file; use --server and --database."));
        if (parser.isSet(ifMissing))
            return fail(QStringLiteral("--if-missing is for sqlite."));
        if (parser.value(server).isEmpty() || parser.value(database).isEmpty() ||
            parser.value(roleOption).isEmpty())
            return fail(QStringLiteral("grant needs --server, --database and --role."));
        return grantRights(parser.value(server), parser.value(database), parser.value(user),
                           parser.value(roleOption));
    }
    if (engine == QLatin1String("postgres")) {
        if (args.size() != 1)
            return fail(QStringLiteral("postgres takes no file; use --server and --database."));
        if (parser.isSet(ifMissing))
            return fail(QStringLiteral("--if-missing is for sqlite."));
        if (parser.value(server).isEmpty() || parser.value(database).isEmpty())
            return fail(QStringLiteral("postgres needs --server and --database."));
        return createPostgres(parser.value(server), parser.value(database), parser.value(user));
    }
    if (engine == QLatin1String("report-role")) {
        if (args.size() != 1)
            return fail(QStringLiteral("report-role takes no file; use --server and --database."));
        if (parser.isSet(ifMissing))
            return fail(QStringLiteral("--if-missing is for sqlite."));
        if (parser.value(server).isEmpty() || parser.value(database).isEmpty())
            return fail(QStringLiteral("report-role needs --server and --database."));
        return setUpReportRole(parser.value(server), parser.value(database), parser.value(user),
                               parser.value(reportLogin));
    }
    return fail(engine.isEmpty()
                    ? QStringLiteral("Name the engine: sqlite or postgres, or grant or report-role "
                                     "(see --help).")
                    : QStringLiteral("Unknown engine \"%1\": use sqlite or postgres, or grant or "
                                     "report-role.")
                          .arg(engine));
}
