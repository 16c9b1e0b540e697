/*
 * Opens the connection that reports' own queries run on, and sets up the PostgreSQL login it uses.
 * On SQLite the same file is opened again under the new name with SqliteReadGuard hiding the
 * password columns. On PostgreSQL the connection is copied under the report login, then refused if
 * that is the working login or may do more than read. The report schema is put first in its search
 * path. setUpReportLogin checks every right it needs before changing anything, then makes the
 * changes in one transaction and reports what it did and what it could not. Both kinds of
 * connection get the bounds and wait indicator that closeReportConnection removes.
 */
#include "api/ReportLogin.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TdmAPI.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/ReadOnlyGuard.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "platform/settings/Settings.h"

#include <QSet>
#include <QSqlRecord>

#include <exception>

#include <libpq-fe.h>

namespace ty3 {

namespace {

// Matched case-insensitively against the schema's columns and the catalog's attribute names.
const QString kPassword = QStringLiteral("Password");

// A role or schema name exactly as given (role names keep their case).
QString quoteName(const QString& name)
{
    QString n = name;
    // Unlike Dialect::quoteIdentifier, no lower-casing. Example: ReportsRO stays "ReportsRO", and
    // an embedded double quote is doubled.
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Ends every refusal's sentence for the user.
const QString kAskAdministrator = QStringLiteral(
    "Ask your database administrator to run \"ty3initdb report-role\" for this database.");

// What an administrator reads (in the log) besides the user's sentence.
QString setUpAdvice(const QString& login)
{
    // The details text for the log. It names the setting so that a wrong login in the settings can
    // be spotted.
    return QStringLiteral("An administrator makes that login with \"ty3initdb report-role\" and "
                          "gives its password to the users of reports in their password file "
                          "(~/.pgpass, the host written as the setting \"Database Server\" has "
                          "it). The setting \"%1\" names another login than \"%2\".")
        .arg(kReportLoginSetting, login);
}

// The refusal of a login that may do more than read: the user's sentence and the details.
[[noreturn]] void refuseLogin(const QString& login, const QString& details)
{
    // Always throws, so the code after each call to it runs only when that check passed.
    throw ReportLoginError(
        QStringLiteral("Reports of your own cannot run: their login \"%1\" may do more than "
                       "read, and they never run under such a login. %2")
            .arg(login, kAskAdministrator),
        details);
}

// The queries a user typed run under the time limit, hold bounded rows and memory, and keep
// the windows painting with Cancel at hand, on both engines.
void boundStatements(const QSqlDatabase& db)
{
    // Every bound is keyed by the connection's name, so closeReportConnection can clear them by
    // name alone.
    StatementBounds bounds;
    bounds.time = TY3_StatementLimit();
    bounds.rows = kReportRowLimit;
    bounds.bytes = kReportMemoryLimit;
    setStatementBounds(db.connectionName(), bounds);
    ServerWait::setIndicator(db.connectionName(), &TY3_ReportQueryWaitPrompt);
}

// The relations of the database's own schema, by lower-case name.
QSet<QString> existingRelations(const QSqlDatabase& db)
{
    // Ordinary, partitioned and materialised tables and views of the current schema, lower-cased
    // so they compare with lower-cased schema names.
    QSet<QString> out;
    for (const QSqlRecord& r :
         sql::rows(db, QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = current_schema() "
                                      "AND c.relkind IN ('r', 'v', 'm', 'p')")))
        out.insert(r.value(0).toString().toLower());
    return out;
}

} // namespace

QString reportLoginName()
{
    // A blank or missing setting gives kDefaultReportLogin; surrounding spaces are dropped.
    const QString name = Settings().readString(kReportLoginSetting).trimmed();
    return name.isEmpty() ? kDefaultReportLogin : name;
}

QList<QPair<QString, QString>> hiddenReportColumns()
{
    // Every schema table that has a Password column, with the column's name as the schema spells
    // it. These are the columns the SQLite guard hides.
    QList<QPair<QString, QString>> out;
    for (const schema::Table& t : schema::tables()) {
        if (t.column(kPassword))
            out.append({t.name, t.column(kPassword)->name});
    }
    return out;
}

QSqlDatabase openReportConnection(const QString& connectionName, const QSqlDatabase& source)
{
    // Fails before anything is opened when the source is invalid or closed.
    if (!source.isValid() || !source.isOpen())
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    if (Dialect::forDatabase(source).engine() == Engine::Sqlite) {
        // The SQLite connection is guarded and bounded, then returned with no login checks.
        QSqlDatabase db = openSqlite(connectionName, source.databaseName(), true, true);
        SqliteReadGuard::install(db, hiddenReportColumns());
        boundStatements(db);
        return db;
    }

    const QString login = reportLoginName();
    // The working connection's schema; the rights checks below look only at it.
    const QString home = sql::scalar(source, QStringLiteral("SELECT current_schema()")).toString();
    // An exact comparison: the report login must be a different role from the session's own.
    if (sql::scalar(source, QStringLiteral("SELECT session_user")).toString() == login)
        throw ReportLoginError(
            QStringLiteral("Reports of your own cannot run: they never run under the login you "
                           "work with (\"%1\"), and the settings name it for them. %2")
                .arg(login, kAskAdministrator),
            QStringLiteral("A report's own queries run under a login of their own that may only "
                           "read, and \"%1\" is the login Tessaly works with. %2")
                .arg(login, setUpAdvice(login)));
    try {
        // Connects as the report login with the source's settings. Its failure becomes a
        // ReportLoginError with a reason the user can act on.
        openCopyAs(connectionName, source, login);
    } catch (const DatabaseError& e) {
        // The engine's own text is preferred for the classification; the message is used when the
        // engine gave none.
        const QString words = e.engineText().isEmpty() ? e.message() : e.engineText();
        QString why;
        // The checks run in order: "does not exist" means no such role, "password" means a refused
        // password, and anything else is a plain failure to connect.
        if (words.contains(QLatin1String("does not exist")))
            why = QStringLiteral("the server has no login \"%1\" for them").arg(login);
        else if (words.contains(QLatin1String("password")))
            why = QStringLiteral("their login \"%1\" was refused: its password is not in your "
                                 "password file, or is not the right one")
                      .arg(login);
        else
            why = QStringLiteral("their login \"%1\" could not connect").arg(login);
        throw ReportLoginError(
            QStringLiteral("Reports of your own cannot run: %1. %2").arg(why, kAskAdministrator),
            QStringLiteral("A report's own queries run under the login \"%1\", which may only "
                           "read, and it could not connect: %2\n%3")
                .arg(login, e.message(), setUpAdvice(login)));
    }
    // Holds a failure so that the local handle in the block below is gone before closeConnection
    // runs.
    std::exception_ptr failure;
    {
        // Gets the connection openCopyAs left open, without opening it again.
        const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        try {
            // True when the login has any of these rights, or is a member of any role at all.
            const bool more =
                sql::scalar(db, QStringLiteral("SELECT r.rolsuper OR r.rolcreaterole OR "
                                               "r.rolcreatedb OR r.rolreplication OR "
                                               "r.rolbypassrls OR EXISTS (SELECT 1 FROM "
                                               "pg_catalog.pg_auth_members m WHERE m.member = "
                                               "r.oid) FROM pg_catalog.pg_roles r WHERE "
                                               "r.rolname = current_user"))
                    .toBool();
            // A login that is a member of any role is refused too, since it could gain that role's
            // rights.
            if (more)
                refuseLogin(login,
                            QStringLiteral("A report's own queries run under the login \"%1\", "
                                           "which must only read, and it may do more (it is a "
                                           "superuser, may make roles or databases, or belongs "
                                           "to another role). \"ty3initdb report-role\" takes "
                                           "those rights from it.")
                                .arg(login));
            // Rights given to it on the database's own tables and views, by hand or to PUBLIC:
            // it may change none and read no password there.
            const QString writes =
                sql::scalar(db,
                            QStringLiteral("SELECT string_agg(c.relname, ', ' ORDER BY c.relname) "
                                           "FROM pg_catalog.pg_class c JOIN "
                                           "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = ? AND c.relkind IN ('r', 'p', 'v', "
                                           "'m', 'f') AND pg_catalog.has_table_privilege(c.oid, "
                                           "'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, "
                                           "TRIGGER')"),
                            {home})
                    .toString();
            // string_agg gives Null when no relation matches, so an empty text means the login may
            // change nothing in the home schema. Foreign tables are checked here as well.
            if (!writes.isEmpty())
                refuseLogin(login,
                            QStringLiteral("A report's own queries run under the login \"%1\", "
                                           "which must only read, and it may change %2. "
                                           "\"ty3initdb report-role\" gives it only what it "
                                           "needs; take the other rights from it (and from "
                                           "PUBLIC).")
                                .arg(login, writes));
            // Any column named Password, in any case, that the login may select in the home
            // schema.
            const QString passwords =
                sql::scalar(db,
                            QStringLiteral("SELECT string_agg(c.relname, ', ' ORDER BY c.relname) "
                                           "FROM pg_catalog.pg_attribute a JOIN "
                                           "pg_catalog.pg_class c ON c.oid = a.attrelid JOIN "
                                           "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = ? AND a.attnum > 0 AND NOT "
                                           "a.attisdropped AND lower(a.attname) = lower(?) AND "
                                           "pg_catalog.has_column_privilege(c.oid, a.attnum, "
                                           "'SELECT')"),
                            {home, kPassword})
                    .toString();
            // Example: a list "Individuals, Servicors" is named in the refusal; an empty result
            // passes. The search_path change after this lasts for the whole session.
            if (!passwords.isEmpty())
                refuseLogin(login,
                            QStringLiteral("A report's own queries run under the login \"%1\", "
                                           "which must never read a password, and it may read "
                                           "the passwords of %2. \"ty3initdb report-role\" "
                                           "gives it only what it needs; take the other rights "
                                           "from it (and from PUBLIC).")
                                .arg(login, passwords));
            // The views that leave out passwords come before the tables of the same names.
            sql::scalar(db,
                        QStringLiteral("SELECT pg_catalog.set_config('search_path', ? || ', ' || "
                                       "pg_catalog.current_setting('search_path'), false)"),
                        {quoteName(kReportSchema)});
        } catch (...) {
            // Catches the refusals and any database error alike.
            failure = std::current_exception();
        }
    }
    // Closing before rethrowing leaves no half-checked connection under the name.
    if (failure) {
        closeConnection(connectionName);
        std::rethrow_exception(failure);
    }
    // Bounds are set only once every check has passed.
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    boundStatements(db);
    return db;
}

void closeReportConnection(const QString& connectionName)
{
    // An unknown name does nothing. Otherwise the indicator, bounds and guard are cleared before
    // the connection closes, on either engine.
    if (!QSqlDatabase::contains(connectionName))
        return;
    ServerWait::setIndicator(connectionName, nullptr);
    setStatementBounds(connectionName, {});
    SqliteReadGuard::remove(QSqlDatabase::database(connectionName, false));
    closeConnection(connectionName);
}

namespace {

// The rows of a catalog query, as texts.
QStringList texts(const QSqlDatabase& db, const QString& query, const QVariantList& binds = {})
{
    // The first column of each row, as text.
    QStringList out;
    for (const QSqlRecord& r : sql::rows(db, query, binds))
        out.append(r.value(0).toString());
    return out;
}

// The functions of the server that a report must not reach: those that end or cancel other
// sessions (kept for pg_signal_backend), and those that make the server write however read-only
// the transaction is (a logical message goes into the write-ahead log, and a rollback keeps
// it). Every form of each, as the server spells it.
struct ServerFunctions {
    // Signature texts of the functions that end or cancel other sessions.
    QStringList signalling;
    // Signature texts of the functions that write however read-only the transaction is.
    QStringList writing;
};

ServerFunctions serverFunctions(const QSqlDatabase& db)
{
    // regprocedure text gives each form with its argument types, ready for REVOKE ... ON FUNCTION.
    // The names arrive as one comma-separated parameter that string_to_array splits.
    const QString query = QStringLiteral(
        "SELECT p.oid::pg_catalog.regprocedure::text FROM pg_catalog.pg_proc p WHERE "
        "p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace AND p.proname = ANY "
        "(string_to_array(?, ',')) ORDER BY 1");
    return {texts(db, query, {QStringLiteral("pg_cancel_backend,pg_terminate_backend")}),
            texts(db, query, {QStringLiteral("pg_logical_emit_message")})};
}

// "a" "b" and "c"
QString listed(const QStringList& names)
{
    // Examples: no names gives an empty text, one gives "a", three give "a", "b" and "c".
    QStringList quoted;
    for (const QString& n : names)
        quoted.append(QLatin1Char('"') + n + QLatin1Char('"'));
    if (quoted.size() < 2)
        return quoted.join(QString());
    return quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           quoted.last();
}

} // namespace

ReportLoginSetUp setUpReportLogin(const QSqlDatabase& db, const QString& login,
                                  const QString& password)
{
    // Refuses a non-PostgreSQL connection and a blank name before any query runs.
    if (Dialect::forDatabase(db).engine() != Engine::Postgres)
        throw DatabaseError(QStringLiteral("A report login is made on a PostgreSQL server only."));
    if (login.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("The report login needs a name."));
    // The role is quoted as given, so its case is kept in every statement below.
    const QString role = quoteName(login);
    const Dialect& d = Dialect::forEngine(Engine::Postgres);

    // What this login may do, and what the work needs: asked before anything is changed, so
    // that a refusal names the right that is missing and who can give it.
    const QSqlRecord me =
        sql::rows(db, QStringLiteral("SELECT r.rolname, r.rolsuper, r.rolcreaterole, "
                                     "current_database(), pg_catalog.pg_get_userbyid(b.datdba), "
                                     "pg_catalog.has_database_privilege(b.oid, 'CREATE'), "
                                     "current_schema() FROM pg_catalog.pg_roles r, "
                                     "pg_catalog.pg_database b WHERE r.rolname = current_user AND "
                                     "b.datname = current_database()"))
            .first();
    // The columns of me, in order: this login's name, superuser flag, CREATEROLE flag, the
    // database, its owner, CREATE on the database, and the current schema.
    const QString myName = me.value(0).toString();
    const bool superuser = me.value(1).toBool();
    const QString database = me.value(3).toString();
    const QString databaseOwner = me.value(4).toString();
    const QString homeName = me.value(6).toString();
    // Neither superuser nor CREATEROLE: nothing is changed.
    if (!superuser && !me.value(2).toBool())
        throw DatabaseError(
            QStringLiteral("\"%1\" may not make or change logins, which report-role does. Run it "
                           "as a superuser, or ask one to give \"%1\" that right (ALTER ROLE "
                           "\"%1\" CREATEROLE).")
                .arg(myName));
    // Empty when the login does not exist yet. Otherwise its single value says whether it holds a
    // right only a superuser can take away.
    const QList<QSqlRecord> existing =
        sql::rows(db,
                  QStringLiteral("SELECT rolsuper OR rolreplication OR rolbypassrls FROM "
                                 "pg_catalog.pg_roles WHERE rolname = ?"),
                  {login});
    if (!existing.isEmpty() && existing.first().value(0).toBool() && !superuser)
        throw DatabaseError(
            QStringLiteral("The login \"%1\" is a superuser (or may replicate or pass row "
                           "security), and only a superuser can take that from it. Run "
                           "report-role as a superuser.")
                .arg(login));
    // The report schema's owner, and whether this login has that owner's rights. Empty when the
    // schema does not exist.
    const QList<QSqlRecord> schemaRow =
        sql::rows(db,
                  QStringLiteral("SELECT pg_catalog.pg_get_userbyid(nspowner), "
                                 "pg_catalog.pg_has_role(nspowner, 'USAGE') FROM "
                                 "pg_catalog.pg_namespace WHERE nspname = ?"),
                  {kReportSchema});
    // A missing schema needs CREATE on the database. A present schema needs this login to act as
    // its owner.
    if (schemaRow.isEmpty()) {
        if (!me.value(5).toBool())
            throw DatabaseError(
                QStringLiteral("report-role makes the schema \"%1\" in the database \"%2\", and "
                               "\"%3\" may not create schemas there. The database's owner \"%4\" "
                               "(or a superuser) can give that right (GRANT CREATE ON DATABASE "
                               "\"%2\" TO \"%3\"), or run report-role.")
                    .arg(kReportSchema, database, myName, databaseOwner));
    } else if (!schemaRow.first().value(1).toBool()) {
        throw DatabaseError(
            QStringLiteral("The schema \"%1\" of the report login's views belongs to "
                           "\"%2\", and only \"%2\" (or a superuser) may change "
                           "it. Run report-role as \"%2\" or as a superuser.")
                .arg(kReportSchema, schemaRow.first().value(0).toString()));
    }
    // Taken before any change; the grant loops skip schema tables and views that are not in this
    // set.
    const QSet<QString> present = existingRelations(db);
    {
        // Reading rights on the tables and views are given by whoever may give them.
        QStringList owners;
        // Relations of the current schema on which this login lacks SELECT WITH GRANT OPTION. Only
        // those the schema lists count, and each distinct owner is named once. Example: two such
        // tables owned by app give the owners ["app"].
        for (const QSqlRecord& r : sql::rows(
                 db, QStringLiteral("SELECT lower(c.relname), "
                                    "pg_catalog.pg_get_userbyid(c.relowner) FROM "
                                    "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                                    "n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                    "AND c.relkind IN ('r', 'v', 'm', 'p') AND NOT "
                                    "pg_catalog.has_table_privilege(c.oid, 'SELECT WITH GRANT "
                                    "OPTION')"))) {
            bool ours = false;
            // A case-insensitive match of the catalog name against every schema table and view.
            for (const schema::Table& t : schema::tables())
                ours = ours || t.name.toLower() == r.value(0).toString();
            for (const schema::View& v : schema::views())
                ours = ours || v.name.toLower() == r.value(0).toString();
            if (ours && !owners.contains(r.value(1).toString()))
                owners.append(r.value(1).toString());
        }
        if (!owners.isEmpty())
            throw DatabaseError(
                QStringLiteral("report-role lets the login read the database's tables, and only "
                               "their owner %1 (or a superuser) may give that right; \"%2\" may "
                               "not. Run report-role as a superuser, or as %1 once it may make "
                               "logins.")
                    .arg(listed(owners), myName));
        // Owners of anything in the report schema whose rights this login cannot use; it could not
        // drop and remake their views.
        const QStringList foreignViews =
            texts(db,
                  QStringLiteral("SELECT DISTINCT pg_catalog.pg_get_userbyid(c.relowner) FROM "
                                 "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                                 "c.relnamespace WHERE n.nspname = ? AND NOT "
                                 "pg_catalog.pg_has_role(c.relowner, 'USAGE')"),
                  {kReportSchema});
        if (!foreignViews.isEmpty())
            throw DatabaseError(
                QStringLiteral("The views of the schema \"%1\" were made by %2, and only they (or "
                               "a superuser) may make them again. Run report-role as a "
                               "superuser.")
                    .arg(kReportSchema, listed(foreignViews)));
    }

    ReportLoginSetUp out;
    // The changes below run inside work, which is committed only at the end.
    Transaction work(db);
    // CREATE only when the role is absent; an existing role is brought into line below.
    if (existing.isEmpty()) {
        sql::exec(db, QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                     "NOINHERIT NOREPLICATION NOBYPASSRLS")
                          .arg(role));
        out.done.append(QStringLiteral("Made the login \"%1\".").arg(login));
    }
    // Columns 0 to 5 are rights the login must lack, and column 6 is the right to log in, which it
    // must have.
    const QSqlRecord a = sql::rows(db,
                                   QStringLiteral("SELECT rolsuper, rolcreaterole, rolcreatedb, "
                                                  "rolreplication, rolbypassrls, rolinherit, "
                                                  "rolcanlogin FROM pg_catalog.pg_roles WHERE "
                                                  "rolname = ?"),
                                   {login})
                             .first();
    // Example: a role with INHERIT set fails the test, so the ALTER below runs.
    bool asWanted = a.value(6).toBool();
    for (int i = 0; i < 6; ++i)
        asWanted = asWanted && !a.value(i).toBool();
    if (!asWanted) {
        // Sets the same flags as the CREATE above, so a new or existing role ends the same.
        sql::exec(db, QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                     "NOINHERIT NOREPLICATION NOBYPASSRLS")
                          .arg(role));
        out.done.append(QStringLiteral("Took from \"%1\" every right but to log in.").arg(login));
    }
    QStringList left;
    // Every role the login is a member of is revoked, and the names are kept for the summary.
    for (const QSqlRecord& r :
         sql::rows(db,
                   QStringLiteral("SELECT g.rolname FROM pg_catalog.pg_auth_members m "
                                  "JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                                  "JOIN pg_catalog.pg_roles u ON u.oid = m.member "
                                  "WHERE u.rolname = ?"),
                   {login})) {
        sql::exec(db,
                  QStringLiteral("REVOKE %1 FROM %2").arg(quoteName(r.value(0).toString()), role));
        left.append(r.value(0).toString());
    }
    if (!left.isEmpty())
        out.done.append(
            QStringLiteral("Took \"%1\" out of the roles %2.").arg(login, listed(left)));
    // An empty password leaves any existing password of the role unchanged.
    if (!password.isEmpty()) {
        // The server gets the verifier only: the password never reaches its logs.
        PGconn* conn = postgresHandle(db);
        // With a null algorithm, libpq uses the server's password_encryption setting. A null
        // connection handle gives no verifier.
        char* verifier = conn ? PQencryptPasswordConn(conn, password.toUtf8().constData(),
                                                      login.toUtf8().constData(), nullptr)
                              : nullptr;
        // The libpq message is included when a handle existed; the verifier is freed with
        // PQfreemem once copied.
        if (!verifier)
            throw DatabaseError(
                QStringLiteral("The password of the report login could not be prepared: %1")
                    .arg(conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString()));
        const QString hashed = QString::fromUtf8(verifier);
        PQfreemem(verifier);
        // The verifier goes in as a quoted literal with its single quotes doubled.
        sql::exec(
            db,
            QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, Dialect::escapeString(hashed)));
        out.done.append(
            QStringLiteral("Gave \"%1\" the password of TY3_REPORT_PASSWORD.").arg(login));
    }

    // Every table and view of the schema, read only; those with a password through a view of
    // the report schema that shows it Null.
    const QString home = quoteName(homeName);
    const QString shadow = quoteName(kReportSchema);
    // PUBLIC loses every right on the report schema; only the role gets USAGE there and on the
    // home schema.
    sql::exec(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(shadow));
    sql::exec(db, QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(shadow));
    sql::exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(shadow, role));
    sql::exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(home, role));
    // Made afresh: views of the report schema over views first, then those over tables.
    for (const schema::View& v : schema::views())
        sql::exec(
            db, QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(shadow, d.quoteIdentifier(v.name)));
    // Views in the report schema named after tables are dropped too, so the CREATE VIEW below
    // never meets one.
    for (const schema::Table& t : schema::tables())
        sql::exec(
            db, QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(shadow, d.quoteIdentifier(t.name)));
    // The relation's live columns in attribute order; the regclass cast resolves the qualified,
    // quoted name.
    const auto columnsOf = [&](const QString& relation) {
        QStringList columns;
        for (const QSqlRecord& r :
             sql::rows(db,
                       QStringLiteral("SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid "
                                      "= ?::regclass AND attnum > 0 AND NOT attisdropped "
                                      "ORDER BY attnum"),
                       {relation}))
            columns.append(r.value(0).toString());
        return columns;
    };
    // Kept so that each view's temporary search path can be put back.
    const QString searchPath =
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.current_setting('search_path')"))
            .toString();
    // readable counts every table and view present; hidden lists those served through the report
    // schema.
    int readable = 0;
    QStringList hidden;
    for (const schema::Table& t : schema::tables()) {
        if (!present.contains(t.name.toLower()))
            continue; // an older database without it
        ++readable;
        const QString own = home + QLatin1Char('.') + d.quoteIdentifier(t.name);
        const QStringList columns = columnsOf(own);
        // A table with no password column is granted directly.
        if (!columns.contains(kPassword, Qt::CaseInsensitive)) {
            sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(own, role));
            continue;
        }
        // Example: columns ID, Name, Password give "ID", "Name", CAST(NULL AS text) AS "Password".
        // The column keeps its name and place but always reads Null.
        QStringList select;
        for (const QString& c : columns)
            select.append(c.compare(kPassword, Qt::CaseInsensitive) == 0
                              ? QStringLiteral("CAST(NULL AS text) AS %1").arg(quoteName(c))
                              : quoteName(c));
        const QString view = shadow + QLatin1Char('.') + d.quoteIdentifier(t.name);
        sql::exec(db, QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                          .arg(view, select.join(QStringLiteral(", ")), own));
        sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(view, role));
        // The role loses its rights on the real table, so only the view reaches it.
        sql::exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(own, role));
        hidden.append(t.name);
    }
    for (const schema::View& v : schema::views()) {
        if (!present.contains(v.name.toLower()))
            continue;
        ++readable;
        const QString own = home + QLatin1Char('.') + d.quoteIdentifier(v.name);
        // A view with a password column is rebuilt instead of being granted.
        if (!columnsOf(own).contains(kPassword, Qt::CaseInsensitive)) {
            sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(own, role));
            continue;
        }
        // The view made again in the report schema, where its tables are found first: over
        // the view of the table that hides the password, never over the view of the same name
        // (which an upgrade drops and makes again).
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"),
                    {shadow + QStringLiteral(", ") + home});
        // With set_config local to the transaction and the report schema first in the path, the
        // view is created there and its unqualified names resolve to the password-hiding views.
        // The saved path is restored right after.
        sql::exec(db, schema::createViewStatement(Engine::Postgres, v));
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"),
                    {searchPath});
        const QString view = shadow + QLatin1Char('.') + d.quoteIdentifier(v.name);
        sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(view, role));
        sql::exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(own, role));
        hidden.append(v.name);
    }
    // Each later login of the role in this database finds the report schema first;
    // openReportConnection also prepends it for the session.
    sql::exec(db, QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET search_path = %3, %4")
                      .arg(role, quoteName(database), shadow, home));
    out.done.append(QStringLiteral("Let \"%1\" read the %2 tables and views of the database "
                                   "\"%3\", those with a password (%4) through views of the "
                                   "schema \"%5\" that show it empty.")
                        .arg(login)
                        .arg(readable)
                        .arg(database, hidden.join(QStringLiteral(", ")), kReportSchema));

    // The server's own bounds, for any client that logs in as it: a statement that runs long, a
    // transaction left open, temporary files that grow. Only a superuser may set the last one
    // (or a login it was given to).
    sql::exec(db, QStringLiteral("ALTER ROLE %1 SET statement_timeout = '%2'")
                      .arg(role, kReportStatementTimeout));
    sql::exec(db, QStringLiteral("ALTER ROLE %1 SET idle_in_transaction_session_timeout = '%2'")
                      .arg(role, kReportIdleTimeout));
    // The limits actually set, for the summary line.
    QStringList limits{
        QStringLiteral("statement_timeout %1").arg(kReportStatementTimeout),
        QStringLiteral("idle_in_transaction_session_timeout %1").arg(kReportIdleTimeout)};
    // A superuser, or a login with SET on the parameter, may set temp_file_limit; otherwise a
    // warning is added and nothing is set.
    if (superuser || sql::scalar(db, QStringLiteral("SELECT pg_catalog.has_parameter_privilege("
                                                    "'temp_file_limit', 'SET')"))
                         .toBool()) {
        sql::exec(db, QStringLiteral("ALTER ROLE %1 SET temp_file_limit = '%2'")
                          .arg(role, kReportTempFileLimit));
        limits.append(QStringLiteral("temp_file_limit %1").arg(kReportTempFileLimit));
    } else {
        out.warnings.append(
            QStringLiteral("Only a superuser may set temp_file_limit on \"%1\" (or give \"%2\" "
                           "that right: GRANT SET ON PARAMETER temp_file_limit TO \"%2\"): a "
                           "report's sort or hash may fill the server's disk with temporary "
                           "files until a superuser runs this again.")
                .arg(login, myName));
    }
    out.done.append(
        QStringLiteral("Set on \"%1\": %2.").arg(login, limits.join(QStringLiteral(", "))));

    // The server's functions that end or cancel other sessions, or make the server write:
    // only their owner (a superuser) may take them from PUBLIC.
    const ServerFunctions functions = serverFunctions(db);
    // Only a superuser changes these rights. Signalling functions stay open to pg_signal_backend,
    // while writing ones are only revoked from PUBLIC.
    if (superuser) {
        for (const QString& f : functions.signalling) {
            sql::exec(db, QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(f));
            sql::exec(db,
                      QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO pg_signal_backend").arg(f));
        }
        for (const QString& f : functions.writing)
            sql::exec(db, QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(f));
        out.done.append(QStringLiteral("Took from PUBLIC in the database \"%1\": %2 (kept for "
                                       "pg_signal_backend), and %3 (kept for superusers).")
                            .arg(database, functions.signalling.join(QStringLiteral(", ")),
                                 functions.writing.join(QStringLiteral(", "))));
    } else {
        // Without superuser rights, nothing is changed here; both lists are named in a warning.
        out.warnings.append(
            QStringLiteral("Only a superuser may take from PUBLIC the functions that end or "
                           "cancel sessions and that make the server write (%1): until a "
                           "superuser runs this again, reports can end other report sessions "
                           "(never any other) and write to the server's log of changes, which a "
                           "rollback does not undo.")
                .arg(QStringList(functions.signalling + functions.writing)
                         .join(QStringLiteral(", "))));
    }

    // Functions of the database that run as their owner hand out whatever their owner may read.
    for (const QSqlRecord& r : sql::rows(
             db,
             QStringLiteral("SELECT pg_catalog.quote_ident(n.nspname) || '.' || "
                            "pg_catalog.quote_ident(p.proname) || '(' || "
                            "pg_catalog.pg_get_function_identity_arguments(p.oid) || ')', "
                            "pg_catalog.pg_get_userbyid(p.proowner) FROM pg_catalog.pg_proc p JOIN "
                            "pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE p.prosecdef "
                            "AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND NOT "
                            "EXISTS (SELECT 1 FROM pg_catalog.pg_depend e WHERE e.classid = "
                            "'pg_catalog.pg_proc'::pg_catalog.regclass AND e.objid = p.oid AND "
                            "e.deptype = 'e') AND pg_catalog.has_schema_privilege(?, n.oid, "
                            "'USAGE') AND pg_catalog.has_function_privilege(?, p.oid, 'EXECUTE') "
                            "ORDER BY 1"),
             {login, login}))
        out.warnings.append(
            QStringLiteral(
                "\"%1\" may run the function %2, which runs as its owner \"%3\" "
                "(SECURITY DEFINER): a report can read through it whatever \"%3\" may "
                "read, passwords too. Unless it hands out nothing more, take it from "
                "the login: REVOKE EXECUTE ON FUNCTION %2 FROM PUBLIC (and from \"%1\").")
                .arg(login, r.value(0).toString(), r.value(1).toString()));
    // The SECURITY DEFINER functions found above, outside the catalogs and extensions and open to
    // the login, are only warned of and never changed. The commit applies every change of the
    // transaction together.
    work.commit();
    return out;
}

} // namespace ty3
