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
#include <QSqlRecord>
#include <QTextStream>

namespace {

// The one connection name used by every routine here; each closes it on success and on failure,
// after the QSqlDatabase handle of its inner block is gone, since Qt cannot remove a connection
// that a live handle still uses.
const QString kConnection = QStringLiteral("ty3initdb");

// Writes the message to stderr after the tool's name and returns 1, so a caller can return
// fail(...) straight out as main's exit status.
int fail(const QString& message)
{
    QTextStream(stderr) << "ty3initdb: " << message << Qt::endl;
    return 1;
}

// Returns 0 when a new file was made, or when ifMissing is set and the file already starts like an
// SQLite database; every other case prints why and returns 1. For example, "--if-missing" on an
// existing empty file reads no 16 bytes, so its header never matches and the run fails.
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
        // The 16 bytes compared are the text plus the NUL that ends it in the literal, which is
        // how an SQLite file begins; a shorter file reads fewer bytes and never matches.
        if (existing.read(16) != QByteArray("SQLite format 3", 16))
            return fail(QStringLiteral("\"%1\" exists and is not an SQLite database.").arg(file));
        return 0;
    }
    // A relative path is taken against the current folder; the tool creates the file only, never
    // its folder.
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        return fail(QStringLiteral("The folder \"%1\" does not exist.").arg(folder.path()));

    // Built as a temporary file and put in place when complete: an interrupted run never
    // leaves a file that a later "--if-missing" would take for a finished database.
    try {
        ty3::AtomicFile target(file);
        // The schema is written under the temporary name, and only commitNew() below moves it to
        // the asked-for name.
        const QString partial = target.temporaryName();
        try {
            {
                // Scoped so that this handle is destroyed before closeConnection() runs, which is
                // what lets Qt drop the connection.
                const QSqlDatabase db = ty3::openSqlite(kConnection, partial, false, true);
                ty3::schema::createDatabase(db);
            }
            ty3::closeConnection(kConnection); // checkpoints the journal into the file
        } catch (...) {
            // On any failure the connection is closed as well before the exception goes on; a
            // ty3::Error ends as the printed message below, which is also how a failed commitNew()
            // is reported.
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

// Writes the full schema into an existing database on the server; returns 0, or 1 after printing
// the error. The connection is closed on both paths, after the handle's scope ends.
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

// A name put into a statement as a quoted identifier ('"' doubled), as PostgreSQL reads it.
QString quotedName(const QString& name)
{
    // For example my"role becomes "my""role"; the quotes also keep capitals, so Staff stays Staff
    // instead of being folded to staff.
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A failure of the work, in the server's own words where it has them (for an administrator),
// and that nothing was changed; a COMMIT cut short may have been kept, and is not said undone.
int failUnchanged(const ty3::Error& e)
{
    // Checked first, so that a commit whose outcome is unknown is never reported as unchanged.
    if (dynamic_cast<const ty3::CommitUnknown*>(&e))
        return fail(e.message() + QStringLiteral(" The connection was lost while the work was "
                                                 "being committed: whether the server kept it "
                                                 "is not known. Look at the database before "
                                                 "running this again."));
    const auto* db = dynamic_cast<const ty3::DatabaseError*>(&e);
    // The engine's own text when there is one, else the tool's message; both end with the
    // unchanged note.
    const QString words = db && !db->engineText().isEmpty() ? db->engineText() : e.message();
    return fail(words + QStringLiteral(" Nothing was changed."));
}

// One line to stdout, flushed by Qt::endl so it shows before any later stderr line.
void print(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

// The relations and sequences of the database's schema that Tessaly's users work with: every one
// but those of extensions (which their extension's owner looks after). Each with whether this
// login may give rights on it and who may.
struct SchemaObject {
    // For schema public and relation machines: "public"."machines".
    QString name;  // as a statement names it
    QString label; // "the table machines"
    // True only for relkind S.
    bool sequence = false;
    // Whether the current login holds the grant option: on USAGE for a sequence, on SELECT for
    // every other kind.
    bool grantable = false;
    // The owner's role name, given in messages as the one who may grant the rights.
    QString owner;
};

// Lists the schema's tables (r, p), views (v), materialized views (m), foreign tables (f) and
// sequences (S), leaving out any object that pg_depend records as a member of an extension
// (deptype e). Ordered by name, so checks and grants go in a steady order; the schema name is
// bound, not put into the text.
QList<SchemaObject> schemaObjects(const QSqlDatabase& db, const QString& schema)
{
    QList<SchemaObject> out;
    for (const QSqlRecord& r : ty3::sql::rows(
             db,
             QStringLiteral(
                 "SELECT c.relname, c.relkind::text, pg_catalog.pg_get_userbyid(c.relowner), "
                 "CASE WHEN c.relkind = 'S' THEN pg_catalog.has_sequence_privilege(c.oid, "
                 "'USAGE WITH GRANT OPTION') ELSE pg_catalog.has_table_privilege(c.oid, 'SELECT "
                 "WITH GRANT OPTION') END FROM "
                 "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE n.nspname = ? AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND NOT "
                 "EXISTS (SELECT 1 FROM pg_catalog.pg_depend e WHERE e.classid = "
                 "'pg_catalog.pg_class'::pg_catalog.regclass AND e.objid = c.oid AND e.deptype = "
                 "'e') ORDER BY c.relname"),
             {schema})) {
        SchemaObject o;
        o.name = quotedName(schema) + QLatin1Char('.') + quotedName(r.value(0).toString());
        const QString kind = r.value(1).toString();
        o.sequence = kind == QLatin1String("S");
        // Kinds r and p both fall to the last branch and read as a table; relname machines of kind
        // r gives "the table machines".
        o.label = (o.sequence                   ? QStringLiteral("the sequence %1")
                   : kind == QLatin1String("v") ? QStringLiteral("the view %1")
                   : kind == QLatin1String("m") ? QStringLiteral("the materialized view %1")
                   : kind == QLatin1String("f") ? QStringLiteral("the foreign table %1")
                                                : QStringLiteral("the table %1"))
                      .arg(r.value(0).toString());
        o.owner = r.value(2).toString();
        o.grantable = r.value(3).toBool();
        out.append(o);
    }
    return out;
}

// What Tessaly's users do in the database: connect, read and write every table and view of its
// schema and take new keys from the sequences; tables and sequences its owner makes later (a
// newer version's, made when the owner opens the database after an upgrade) get the same by
// default. No right to create or drop anything. All of it or nothing, in one transaction; what
// the login running it may not give is found first and named with who may give it.
int grantRights(const QString& server, const QString& database, const QString& user,
                const QString& role)
{
    // Connects with integrated security as createPostgres does; everything that can refuse the
    // work is checked before any change is made.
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
            // The role as typed is tried first, then in lower case: typed Staff finds a role staff
            // made without quotes. When neither spelling is found, name stays empty.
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
            // One row: the current login, database and schema; the database's owner and whether
            // this login may pass on CONNECT and TEMPORARY; the schema's owner and whether it may
            // pass on USAGE.
            const QSqlRecord here =
                ty3::sql::rows(
                    db, QStringLiteral(
                            "SELECT current_user, current_database(), current_schema(), "
                            "pg_catalog.pg_get_userbyid(d.datdba), "
                            "pg_catalog.has_database_privilege(d.oid, 'CONNECT WITH GRANT "
                            "OPTION, TEMPORARY WITH GRANT OPTION'), "
                            "pg_catalog.pg_get_userbyid(n.nspowner), "
                            "pg_catalog.has_schema_privilege(n.oid, 'USAGE WITH GRANT OPTION') "
                            "FROM pg_catalog.pg_database d, pg_catalog.pg_namespace n WHERE "
                            "d.datname = current_database() AND n.nspname = current_schema()"))
                    .first();
            const QString me = here.value(0).toString();
            const QString dbName = here.value(1).toString();
            const QString schema = here.value(2).toString();
            // These refusals, and the one below, end in "Nothing was changed.", which the catch at
            // the end looks for so it prints them as written.
            if (!here.value(4).toBool())
                throw ty3::Error(
                    QStringLiteral("grant lets \"%1\" connect to the database \"%2\", and only its "
                                   "owner \"%3\" (or a superuser) may give that right; \"%4\" "
                                   "may not. Run grant as \"%3\". Nothing was changed.")
                        .arg(name, dbName, here.value(3).toString(), me));
            if (!here.value(6).toBool())
                throw ty3::Error(
                    QStringLiteral("grant lets \"%1\" use the schema \"%2\", and only its owner "
                                   "\"%3\" (or a superuser) may give that right; \"%4\" may not. "
                                   "Run grant as \"%3\". Nothing was changed.")
                        .arg(name, schema, here.value(5).toString(), me));
            // Read once and used both for the check below and for the grants, so both see the same
            // objects.
            const QList<SchemaObject> objects = schemaObjects(db, schema);
            // Tessaly's own tables must all be given, or the users cannot work: refused whole.
            QStringList owners;
            QStringList skipped;
            // Only objects this login cannot grant on are sorted here: Tessaly's own collect their
            // owners, each owner once; any other is kept, to be named as left alone.
            for (const SchemaObject& o : objects) {
                if (o.grantable)
                    continue;
                // The bare relation name ("public"."machines" gives machines), compared
                // case-insensitively with the schema's own table and view names.
                const QString plain = o.name.section(QLatin1Char('.'), 1).remove(QLatin1Char('"'));
                bool ours = false;
                for (const ty3::schema::Table& t : ty3::schema::tables())
                    ours = ours || t.name.compare(plain, Qt::CaseInsensitive) == 0;
                for (const ty3::schema::View& v : ty3::schema::views())
                    ours = ours || v.name.compare(plain, Qt::CaseInsensitive) == 0;
                if (ours && !owners.contains(o.owner))
                    owners.append(o.owner);
                else if (!ours)
                    skipped.append(QStringLiteral("%1 (only \"%2\" or a superuser may give "
                                                  "rights on it)")
                                       .arg(o.label, o.owner));
            }
            // A single ungrantable Tessaly object refuses the whole run; two owners a and b read
            // as "a", "b" in the message through the join.
            if (!owners.isEmpty())
                throw ty3::Error(
                    QStringLiteral("grant gives \"%1\" the rights on Tessaly's tables, and only "
                                   "their owner \"%2\" (or a superuser) may give them; \"%3\" "
                                   "may not. Run grant as \"%2\". Nothing was changed.")
                        .arg(name, owners.join(QStringLiteral("\", \"")), me));

            const QString grantee = quotedName(name);
            // The counts feed only the summary printed after the commit.
            int relations = 0;
            int sequences = 0;
            // Nothing has been changed before this point, so a refusal above leaves the database
            // as it was.
            ty3::Transaction tx(db);
            ty3::sql::exec(db, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2")
                                   .arg(quotedName(dbName), grantee));
            ty3::sql::exec(
                db,
                QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quotedName(schema), grantee));
            // Only grantable objects reach a GRANT: ungrantable Tessaly objects have already ended
            // the run, and the others are named after the summary.
            for (const SchemaObject& o : objects) {
                if (!o.grantable)
                    continue;
                if (o.sequence) {
                    // USAGE and SELECT allow nextval and currval, and UPDATE also allows setval.
                    ty3::sql::exec(db, QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE %1 "
                                                      "TO %2")
                                           .arg(o.name, grantee));
                    ++sequences;
                } else {
                    // Tables, views, materialized views and foreign tables all get the same four
                    // rights.
                    ty3::sql::exec(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON "
                                                      "TABLE %1 TO %2")
                                           .arg(o.name, grantee));
                    ++relations;
                }
            }
            // With no FOR ROLE, these defaults cover only objects that the current login creates
            // later in this schema, which is why the summary names that login as their maker.
            ty3::sql::exec(db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT "
                                              "SELECT, INSERT, UPDATE, DELETE ON TABLES TO %2")
                                   .arg(quotedName(schema), grantee));
            ty3::sql::exec(db, QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT "
                                              "USAGE, SELECT, UPDATE ON SEQUENCES TO %2")
                                   .arg(quotedName(schema), grantee));
            // The summary is printed only after the commit, so it never reports rights that were
            // not committed.
            tx.commit();
            print(QStringLiteral("Gave \"%1\" in the database \"%2\": connecting and temporary "
                                 "tables; the use of the schema \"%3\"; reading and writing %4 "
                                 "tables and views; taking keys from %5 sequences; the same on "
                                 "the tables and sequences \"%6\" makes there later.")
                      .arg(name, dbName, schema)
                      .arg(relations)
                      .arg(sequences)
                      .arg(me));
            // Objects left out are listed after the summary, each with the role that may grant
            // rights on it.
            for (const QString& s : std::as_const(skipped))
                print(QStringLiteral("Left alone: %1.").arg(s));
        }
        ty3::closeConnection(kConnection);
    } catch (const ty3::Error& e) {
        ty3::closeConnection(kConnection);
        // The tool's own refusals, those ending with the unchanged note or reporting a missing
        // role, are printed as written; any other error, such as the server refusing a GRANT, goes
        // through failUnchanged for the server's words.
        return e.message().endsWith(QLatin1String("Nothing was changed.")) ||
                       e.message().startsWith(QLatin1String("There is no role"))
                   ? fail(e.message())
                   : failUnchanged(e);
    }
    return 0;
}

} // namespace

// Makes the report login through setUpReportLogin, prints the lines it reports as done, then its
// warnings on stderr; returns 0, or 1 with the error.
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
    ty3::ReportLoginSetUp done;
    // Separates failures to connect, which get no unchanged note, from those that happen after the
    // connection was made.
    bool opened = false;
    try {
        {
            const QSqlDatabase db = ty3::openPostgres(kConnection, login);
            opened = true;
            done = ty3::setUpReportLogin(db, role, qEnvironmentVariable("TY3_REPORT_PASSWORD"));
        }
        ty3::closeConnection(kConnection);
    } catch (const ty3::Error& e) {
        ty3::closeConnection(kConnection);
        const auto* db = dynamic_cast<const ty3::DatabaseError*>(&e);
        // What the tool found missing before it began is its own sentence; the rest the
        // server's words.
        if (!opened || !db || db->engineText().isEmpty())
            return fail(e.message() +
                        (opened ? QStringLiteral(" Nothing was changed.") : QString()));
        // A server error after connecting: its own words with the unchanged note, or the
        // commit-unknown note.
        return failUnchanged(e);
    }
    // Printed only after the connection is closed and the setup has returned.
    for (const QString& line : std::as_const(done.done))
        print(line);
    for (const QString& warning : std::as_const(done.warnings))
        QTextStream(stderr) << "ty3initdb: warning: " << warning << Qt::endl;
    return 0;
}

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ty3initdb"));
    // TY3_VERSION_STRING comes from the build; --version prints it.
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
                       "The PostgreSQL database must exist and be empty. The password comes "
                       "from PGPASSWORD or ~/.pgpass.\n"
                       "grant, run by the database's owner, lets the role connect, read and write "
                       "the tables and views of the database's schema and take new keys; it "
                       "cannot create, change or drop tables.\n"
                       "report-role makes the login that a report's own queries run under (\""
                       "ty3_report\" unless --login names another): it may only read the "
                       "database's tables, never a password, and the server stops what it runs "
                       "after a while. Run it as a superuser (a login that may make roles does "
                       "the rest, and says what it could not do), and again after an upgrade; "
                       "its password, if it is to have one, comes from TY3_REPORT_PASSWORD.\n"
                       "Both do all of their work or nothing, and print what they did."));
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
    // Defaults to kDefaultReportLogin, so value() gives that name when --login is absent, while
    // isSet() stays false.
    const QCommandLineOption reportLogin(QStringLiteral("login"),
                                         QStringLiteral("The report login to make (report-role)."),
                                         QStringLiteral("name"), ty3::kDefaultReportLogin);
    parser.addOptions({ifMissing, server, database, user, roleOption, reportLogin});
    // process() handles --help and --version and ends the program on an unknown option, before any
    // engine is looked at.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // Empty when no positional argument was given, which leads to the last message.
    const QString engine = args.value(0);
    if (engine == QLatin1String("sqlite")) {
        // The engine and exactly one non-empty file name; "sqlite a.db b.db" has three arguments
        // and fails.
        if (args.size() != 2 || args.at(1).isEmpty())
            return fail(QStringLiteral("sqlite needs exactly one database file."));
        if (parser.isSet(server) || parser.isSet(database) || parser.isSet(user))
            return fail(QStringLiteral("--server, --database and --user are for postgres."));
        // isSet() is false for the default, so only a --login typed on the command line is
        // refused.
        if (parser.isSet(reportLogin))
            return fail(QStringLiteral("--login is for report-role."));
        return createSqlite(args.at(1), parser.isSet(ifMissing));
    }
    // Checked once for every engine after sqlite, so postgres and report-role refuse --role here.
    if (parser.isSet(roleOption) && engine != QLatin1String("grant"))
        return fail(QStringLiteral("--role is for grant."));
    if (engine == QLatin1String("grant")) {
        if (args.size() != 1)
            return fail(QStringLiteral("grant takes no file; use --server and --database."));
        if (parser.isSet(ifMissing))
            return fail(QStringLiteral("--if-missing is for sqlite."));
        // --user may stay empty; it is passed on to the login as given.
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
    // A missing engine and an unknown one get different messages; both return 1.
    return fail(engine.isEmpty()
                    ? QStringLiteral("Name the engine: sqlite or postgres, or grant or report-role "
                                     "(see --help).")
                    : QStringLiteral("Unknown engine \"%1\": use sqlite or postgres, or grant or "
                                     "report-role.")
                          .arg(engine));
}
