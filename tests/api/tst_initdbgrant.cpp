// "ty3initdb grant" on the server: it gives a role the rights Tessaly's users need on the
// database's own objects, all of them or none, says what it gave, leaves alone what belongs to an
// extension or to another role without a word of the server's, and refuses a login that may not
// give the rights by naming who may.
#include "api/Connection.h"
#include "platform/data/Sql.h"
#include "support/ReportLoginFixture.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QTest>

namespace {

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kAdmin = S("tst_initdbgrant.admin");

using ToolRun = ty3test::InitDbRun;

ToolRun runGrant(const QString& database, const QString& user, const QString& role)
{
    return ty3test::runInitDbOnServer(S("grant"), database, user, {S("--role"), role});
}

// A role of this test process (roles belong to the whole server), made when missing.
QString role(const QSqlDatabase& admin, const char* kind, const char* attributes)
{
    const QString name =
        S("%1_%2").arg(QLatin1String(kind)).arg(QCoreApplication::applicationPid());
    if (!ty3::sql::scalar(admin, S("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {name})
             .toInt())
        ty3::sql::exec(admin, S("CREATE ROLE %1 %2").arg(name, QLatin1String(attributes)));
    return name;
}

bool may(const QSqlDatabase& admin, const QString& check, const QString& grantee)
{
    return ty3::sql::scalar(admin, S("SELECT %1").arg(check), {grantee}).toBool();
}

} // namespace

class TestInitDbGrant : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ty3::closeConnection(kAdmin); }

    // Objects of the schema that the owner may not give rights on (a function and a table of
    // another role, as an extension's would be) are left alone; the role gets everything else
    // in one run, and the tool says what it gave and what it left.
    void grantsAroundOthersObjects()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        const QSqlDatabase admin = ty3test::superuserConnection(kAdmin, database);
        const QString other = role(admin, "other", "NOLOGIN");
        const QString users = role(admin, "users", "NOLOGIN");
        ty3::sql::exec(admin, S("CREATE FUNCTION public.others_work() RETURNS integer LANGUAGE "
                                "sql AS 'SELECT 1'"));
        ty3::sql::exec(admin, S("ALTER FUNCTION public.others_work() OWNER TO %1").arg(other));
        ty3::sql::exec(admin, S("REVOKE ALL ON FUNCTION public.others_work() FROM PUBLIC"));
        ty3::sql::exec(admin, S("CREATE TABLE public.others_list (x integer)"));
        ty3::sql::exec(admin, S("ALTER TABLE public.others_list OWNER TO %1").arg(other));

        const ToolRun run = runGrant(database, ty3test::pgServer().user, users);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        // Not a word of the server's about citext's functions or the others' objects.
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        QVERIFY2(run.output.contains(S("Gave \"%1\" in the database \"%2\"").arg(users, database)),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(S("Left alone: the table others_list")) &&
                     run.output.contains(other),
                 qPrintable(run.output));
        QVERIFY2(!run.output.contains(S("citext")), qPrintable(run.output));

        QVERIFY(may(admin, S("has_database_privilege(?, current_database(), 'CONNECT')"), users));
        QVERIFY(may(admin,
                    S("has_table_privilege(?, 'public.machines', 'SELECT, INSERT, UPDATE, "
                      "DELETE')"),
                    users));
        QVERIFY(may(admin, S("has_table_privilege(?, 'public.machinedetails', 'SELECT')"), users));
        QVERIFY(may(admin,
                    S("bool_and(has_sequence_privilege(?, c.oid, 'USAGE, SELECT, UPDATE')) FROM "
                      "pg_class c WHERE c.relkind = 'S' AND c.relnamespace = "
                      "'public'::regnamespace"),
                    users));
        QVERIFY(!may(admin, S("has_table_privilege(?, 'public.others_list', 'SELECT')"), users));
        QVERIFY(!may(admin,
                     S("has_table_privilege(?, 'public.machines', 'TRUNCATE, REFERENCES, "
                       "TRIGGER')"),
                     users));
        // The owner's later tables are the role's too.
        QVERIFY(may(admin,
                    S("EXISTS (SELECT 1 FROM pg_default_acl d, aclexplode(d.defaclacl) a WHERE "
                      "a.grantee = (SELECT oid FROM pg_roles WHERE rolname = ?) AND "
                      "d.defaclobjtype = 'r')"),
                    users));
    }

    // A login that may not give the rights is refused before anything is given: the message
    // names the right and the owner who may give it, never "ask the owner" to the owner.
    void refusedToAnotherLogin()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        const QSqlDatabase admin = ty3test::superuserConnection(kAdmin, database);
        const QString clerk = role(admin, "clerk", "LOGIN");
        const QString users = role(admin, "users", "NOLOGIN");

        const ToolRun run = runGrant(database, clerk, users);
        QCOMPARE(run.exitCode, 1);
        const QString owner = ty3test::pgServer().user;
        for (const QString& words :
             {S("only its owner \"%1\"").arg(owner), S("\"%1\" may not").arg(clerk),
              S("Run grant as \"%1\"").arg(owner), S("Nothing was changed")})
            QVERIFY2(run.errors.contains(words),
                     qPrintable(run.errors + S("\nexpected: ") + words));
        QVERIFY2(!run.errors.contains(S("Ask the database's owner")), qPrintable(run.errors));
        QCOMPARE(ty3::sql::scalar(admin,
                                  S("SELECT count(*) FROM pg_database d, aclexplode(d.datacl) a "
                                    "WHERE d.datname = current_database() AND a.grantee = "
                                    "(SELECT oid FROM pg_roles WHERE rolname = ?)"),
                                  {users})
                     .toInt(),
                 0);
        QVERIFY(!may(admin, S("has_table_privilege(?, 'public.machines', 'INSERT')"), users));
    }
};

TY3_TEST_MAIN(TestInitDbGrant)
#include "tst_initdbgrant.moc"
