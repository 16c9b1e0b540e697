#include "api/ReportLogin.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/ReadOnlyGuard.h"
#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"

#include <QSet>
#include <QSqlRecord>

#include <exception>

#include <libpq-fe.h>

namespace ty3 {

namespace {

const QString kPassword = QStringLiteral("Password");

// A role or schema name exactly as given (role names keep their case).
QString quoteName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString setUpAdvice(const QString& login)
{
    return QStringLiteral("An administrator makes that login with \"ty3initdb report-role\" and "
                          "gives its password to the users of reports in their password file; "
                          "the README says how. The setting \"%1\" names another login than "
                          "\"%2\".")
        .arg(kReportLoginSetting, login);
}

// The relations of the database's own schema, by lower-case name.
QSet<QString> existingRelations(const QSqlDatabase& db)
{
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
    const QString name = Settings().readString(kReportLoginSetting).trimmed();
    return name.isEmpty() ? kDefaultReportLogin : name;
}

QList<QPair<QString, QString>> hiddenReportColumns()
{
    QList<QPair<QString, QString>> out;
    for (const schema::Table& t : schema::tables()) {
        if (t.column(kPassword))
            out.append({t.name, t.column(kPassword)->name});
    }
    return out;
}

QSqlDatabase openReportConnection(const QString& connectionName, const QSqlDatabase& source)
{
    if (!source.isValid() || !source.isOpen())
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    if (Dialect::forDatabase(source).engine() == Engine::Sqlite) {
        QSqlDatabase db = openSqlite(connectionName, source.databaseName(), true, true);
        SqliteReadGuard::install(db, hiddenReportColumns());
        return db;
    }

    const QString login = reportLoginName();
    const QString home = sql::scalar(source, QStringLiteral("SELECT current_schema()")).toString();
    if (sql::scalar(source, QStringLiteral("SELECT session_user")).toString() == login)
        throw DatabaseError(
            QStringLiteral("A report's own queries run under a login of their own that may only "
                           "read, and \"%1\" is the login Tessaly works with. %2")
                .arg(login, setUpAdvice(login)));
    try {
        openCopyAs(connectionName, source, login);
    } catch (const DatabaseError& e) {
        throw DatabaseError(QStringLiteral("A report's own queries run under the login \"%1\", "
                                           "which may only read, and it could not connect: %2\n%3")
                                .arg(login, e.message(), setUpAdvice(login)),
                            e);
    }
    std::exception_ptr failure;
    {
        const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        try {
            const bool more =
                sql::scalar(db, QStringLiteral("SELECT r.rolsuper OR r.rolcreaterole OR "
                                               "r.rolcreatedb OR r.rolreplication OR "
                                               "r.rolbypassrls OR EXISTS (SELECT 1 FROM "
                                               "pg_catalog.pg_auth_members m WHERE m.member = "
                                               "r.oid) FROM pg_catalog.pg_roles r WHERE "
                                               "r.rolname = current_user"))
                    .toBool();
            if (more)
                throw DatabaseError(
                    QStringLiteral("A report's own queries run under the login \"%1\", which "
                                   "must only read, and it may do more (it is a superuser, may "
                                   "make roles or databases, or belongs to another role). "
                                   "\"ty3initdb report-role\" takes those rights from it.")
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
            if (!writes.isEmpty())
                throw DatabaseError(
                    QStringLiteral("A report's own queries run under the login \"%1\", which "
                                   "must only read, and it may change %2. \"ty3initdb "
                                   "report-role\" gives it only what it needs; take the other "
                                   "rights from it (and from PUBLIC).")
                        .arg(login, writes));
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
            if (!passwords.isEmpty())
                throw DatabaseError(
                    QStringLiteral("A report's own queries run under the login \"%1\", which "
                                   "must never read a password, and it may read the passwords "
                                   "of %2. \"ty3initdb report-role\" gives it only what it "
                                   "needs; take the other rights from it (and from PUBLIC).")
                        .arg(login, passwords));
            // The views that leave out passwords come before the tables of the same names.
            sql::scalar(db,
                        QStringLiteral("SELECT pg_catalog.set_config('search_path', ? || ', ' || "
                                       "pg_catalog.current_setting('search_path'), false)"),
                        {quoteName(kReportSchema)});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        closeConnection(connectionName);
        std::rethrow_exception(failure);
    }
    return QSqlDatabase::database(connectionName, false);
}

void closeReportConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    SqliteReadGuard::remove(QSqlDatabase::database(connectionName, false));
    closeConnection(connectionName);
}

QStringList setUpReportLogin(const QSqlDatabase& db, const QString& login, const QString& password)
{
    if (Dialect::forDatabase(db).engine() != Engine::Postgres)
        throw DatabaseError(QStringLiteral("A report login is made on a PostgreSQL server only."));
    if (login.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("The report login needs a name."));
    const QString role = quoteName(login);
    const auto roleExists = [&] {
        return sql::scalar(db,
                           QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE "
                                          "rolname = ?"),
                           {login})
                   .toInt() > 0;
    };
    // Roles belong to the whole server; another run may make the same one at the same time.
    if (!roleExists()) {
        try {
            sql::exec(db, QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB "
                                         "NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS")
                              .arg(role));
        } catch (const DatabaseError&) {
            if (!roleExists())
                throw;
        }
    }

    QStringList notes;
    Transaction work(db);
    const QSqlRecord a = sql::rows(db,
                                   QStringLiteral("SELECT rolsuper, rolcreaterole, rolcreatedb, "
                                                  "rolreplication, rolbypassrls, rolinherit, "
                                                  "rolcanlogin FROM pg_catalog.pg_roles WHERE "
                                                  "rolname = ?"),
                                   {login})
                             .first();
    bool asWanted = a.value(6).toBool();
    for (int i = 0; i < 6; ++i)
        asWanted = asWanted && !a.value(i).toBool();
    if (!asWanted)
        sql::exec(db, QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                     "NOINHERIT NOREPLICATION NOBYPASSRLS")
                          .arg(role));
    for (const QSqlRecord& r :
         sql::rows(db,
                   QStringLiteral("SELECT g.rolname FROM pg_catalog.pg_auth_members m "
                                  "JOIN pg_catalog.pg_roles g ON g.oid = m.roleid "
                                  "JOIN pg_catalog.pg_roles u ON u.oid = m.member "
                                  "WHERE u.rolname = ?"),
                   {login}))
        sql::exec(db,
                  QStringLiteral("REVOKE %1 FROM %2").arg(quoteName(r.value(0).toString()), role));
    if (!password.isEmpty()) {
        // The server gets the verifier only: the password never reaches its logs.
        PGconn* conn = postgresHandle(db);
        char* verifier = conn ? PQencryptPasswordConn(conn, password.toUtf8().constData(),
                                                      login.toUtf8().constData(), nullptr)
                              : nullptr;
        if (!verifier)
            throw DatabaseError(
                QStringLiteral("The password of the report login could not be prepared: %1")
                    .arg(conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString()));
        const QString hashed = QString::fromUtf8(verifier);
        PQfreemem(verifier);
        sql::exec(
            db,
            QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, Dialect::escapeString(hashed)));
    }

    // Every table and view of the schema, read only; those with a password through a view of
    // the report schema that shows it Null.
    const Dialect& d = Dialect::forEngine(Engine::Postgres);
    const QString home =
        quoteName(sql::scalar(db, QStringLiteral("SELECT current_schema()")).toString());
    const QString shadow = quoteName(kReportSchema);
    sql::exec(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(shadow));
    sql::exec(db, QStringLiteral("REVOKE ALL ON SCHEMA %1 FROM PUBLIC").arg(shadow));
    sql::exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(shadow, role));
    sql::exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(home, role));
    const QSet<QString> present = existingRelations(db);
    // Made afresh: views of the report schema over views first, then those over tables.
    for (const schema::View& v : schema::views())
        sql::exec(
            db, QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(shadow, d.quoteIdentifier(v.name)));
    for (const schema::Table& t : schema::tables())
        sql::exec(
            db, QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(shadow, d.quoteIdentifier(t.name)));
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
    const QString searchPath =
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.current_setting('search_path')"))
            .toString();
    for (const schema::Table& t : schema::tables()) {
        if (!present.contains(t.name.toLower()))
            continue; // an older database without it
        const QString own = home + QLatin1Char('.') + d.quoteIdentifier(t.name);
        const QStringList columns = columnsOf(own);
        if (!columns.contains(kPassword, Qt::CaseInsensitive)) {
            sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(own, role));
            continue;
        }
        QStringList select;
        for (const QString& c : columns)
            select.append(c.compare(kPassword, Qt::CaseInsensitive) == 0
                              ? QStringLiteral("CAST(NULL AS text) AS %1").arg(quoteName(c))
                              : quoteName(c));
        const QString view = shadow + QLatin1Char('.') + d.quoteIdentifier(t.name);
        sql::exec(db, QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                          .arg(view, select.join(QStringLiteral(", ")), own));
        sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(view, role));
        sql::exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(own, role));
    }
    for (const schema::View& v : schema::views()) {
        if (!present.contains(v.name.toLower()))
            continue;
        const QString own = home + QLatin1Char('.') + d.quoteIdentifier(v.name);
        if (!columnsOf(own).contains(kPassword, Qt::CaseInsensitive)) {
            sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(own, role));
            continue;
        }
        // The view made again in the report schema, where its tables are found first: over
        // the view of the table that hides the password, never over the view of the same name
        // (which an upgrade drops and makes again).
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"),
                    {shadow + QStringLiteral(", ") + home});
        sql::exec(db, schema::createViewStatement(Engine::Postgres, v));
        sql::scalar(db, QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"),
                    {searchPath});
        const QString view = shadow + QLatin1Char('.') + d.quoteIdentifier(v.name);
        sql::exec(db, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(view, role));
        sql::exec(db, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(own, role));
    }
    sql::exec(
        db,
        QStringLiteral("ALTER ROLE %1 IN DATABASE %2 SET search_path = %3, %4")
            .arg(role,
                 quoteName(sql::scalar(db, QStringLiteral("SELECT current_database()")).toString()),
                 shadow, home));

    // Signalling other sessions: the same login could otherwise end other users' report
    // sessions. Only the functions' owner may take them from PUBLIC.
    if (sql::scalar(db, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = "
                                       "current_user"))
            .toBool()) {
        for (const char* f : {"pg_catalog.pg_cancel_backend(integer)",
                              "pg_catalog.pg_terminate_backend(integer, bigint)"}) {
            if (sql::scalar(db, QStringLiteral("SELECT pg_catalog.to_regprocedure(?) IS NOT NULL"),
                            {QString::fromLatin1(f)})
                    .toBool()) {
                sql::exec(db, QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC")
                                  .arg(QLatin1String(f)));
                sql::exec(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO pg_signal_backend")
                                  .arg(QLatin1String(f)));
            }
        }
    } else {
        notes.append(QStringLiteral("Only a superuser can take the functions that end and cancel "
                                    "sessions from PUBLIC: reports can end other report sessions "
                                    "(never any other) until a superuser runs this again."));
    }
    work.commit();
    return notes;
}

} // namespace ty3
