// The connection a report's own queries run on and the server login they run under: the login
// "ty3initdb report-role" makes (only reading, never a password, no signals to other sessions),
// the refusals when it is missing or may do more, the SQLite connection that only reads, and
// guarded reading of every kind of column.
#include "api/Connection.h"
#include "api/ReportLogin.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"
#include "support/ReportLoginFixture.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTest>

#include <sqlite3.h>

namespace {

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kReports = S("tst_reportlogin.reports");

// What a call threw, or empty when it threw nothing.
template <typename F> QString thrown(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

using ToolRun = ty3test::InitDbRun;

// "ty3initdb report-role", with the password it gives the login.
ToolRun runReportRole(const QString& database, const QString& user, const QString& login)
{
    return ty3test::runInitDbOnServer(S("report-role"), database, user, {S("--login"), login},
                                      {{S("TY3_REPORT_PASSWORD"), ty3test::pgServer().password}});
}

void addContact(const QSqlDatabase& db, const QString& name, const QVariant& password)
{
    const int id = ty3::sql::scalar(db, S("INSERT INTO Items (ItemType) VALUES ('CONTACT') "
                                          "RETURNING ID"))
                       .toInt();
    ty3::sql::exec(db,
                   S("INSERT INTO Contacts (ID, Description, Technician, Password) VALUES "
                     "(?, ?, ?, ?)"),
                   {id, name, true, password});
}

} // namespace

class TestReportLogin : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ty3::closeReportConnection(kReports);
        ty3::closeConnection(S("adoMain"));
        ty3::closeConnection(S("tst_reportlogin.admin"));
        ty3::closeConnection(S("tst_reportlogin.as"));
        ty3::Settings().deleteValue(ty3::kReportLoginSetting);
    }

    // The tool makes a login that may read every table and view, the password column only as
    // Null, and nothing else; run again it takes back rights given meanwhile.
    void toolMakesTheLogin()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        addContact(db, S("Ann"), S("pbkdf2-sha256$1000$c2FsdA$annshash"));
        const QString login = ty3test::reportLoginOfProcess() + S("_tool");
        ty3test::writePasswordFile({login});

        QString said;
        const auto runTool = [&] {
            const ToolRun run = runReportRole(database, S("postgres"), login);
            QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
            // What it did, and no warning: none of the database's own objects needs one.
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
            said = run.output;
        };
        runTool();
        for (const char* line :
             {"Made the login", "Let \"", "Set on \"", "pg_logical_emit_message"})
            QVERIFY2(said.contains(S(line)), qPrintable(said));
        {
            // More rights given by hand are taken back by the next run.
            const QSqlDatabase admin =
                ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
            ty3::sql::exec(admin, S("ALTER ROLE \"%1\" CREATEDB").arg(login));
            ty3::sql::exec(admin, S("GRANT pg_signal_backend TO \"%1\"").arg(login));
        }
        ty3::closeConnection(S("tst_reportlogin.admin"));
        runTool();

        const QSqlDatabase admin =
            ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
        const QSqlRecord role =
            ty3::sql::rows(admin,
                           S("SELECT rolsuper, rolcreaterole, rolcreatedb, rolreplication, "
                             "rolbypassrls, rolcanlogin, (SELECT count(*) FROM pg_auth_members m "
                             "WHERE m.member = r.oid) FROM pg_roles r WHERE rolname = ?"),
                           {login})
                .first();
        for (int i = 0; i < 5; ++i)
            QVERIFY2(!role.value(i).toBool(), qPrintable(role.fieldName(i)));
        QVERIFY(role.value(5).toBool());
        QCOMPARE(role.value(6).toInt(), 0);
        const auto may = [&](const QString& check) {
            return ty3::sql::scalar(admin, S("SELECT %1").arg(check), {login}).toBool();
        };
        QVERIFY(may(S("has_table_privilege(?, 'public.machines', 'SELECT')")));
        QVERIFY(may(S("has_table_privilege(?, 'public.machinedetails', 'SELECT')")));
        QVERIFY(may(S("has_table_privilege(?, 'public.rbitem', 'SELECT')")));
        QVERIFY(!may(S("has_table_privilege(?, 'public.machines', 'INSERT, UPDATE, DELETE, "
                       "TRUNCATE')")));
        QVERIFY(!may(S("has_table_privilege(?, 'public.contacts', 'SELECT')")));
        QVERIFY(!may(S("has_column_privilege(?, 'public.contacts', 'password', 'SELECT')")));
        QVERIFY(!may(S("has_table_privilege(?, 'public.contactdetails', 'SELECT')")));
        QVERIFY(!may(S("has_function_privilege(?, 'pg_terminate_backend(integer, bigint)', "
                       "'EXECUTE')")));
        QVERIFY(!may(S("has_function_privilege(?, 'pg_cancel_backend(integer)', 'EXECUTE')")));
        // Nor may it make the server write what a rollback keeps.
        QVERIFY(!may(S("has_function_privilege(?, 'pg_logical_emit_message(boolean, text, text)', "
                       "'EXECUTE')")));
        QVERIFY(!may(S("has_function_privilege(?, 'pg_logical_emit_message(boolean, text, "
                       "bytea)', 'EXECUTE')")));
        // The server's own bounds go with the login, wherever it logs in.
        const QString limits =
            ty3::sql::scalar(admin,
                             S("SELECT array_to_string(s.setconfig, ' ') FROM pg_db_role_setting "
                               "s JOIN pg_roles r ON r.oid = s.setrole WHERE r.rolname = ? AND "
                               "s.setdatabase = 0"),
                             {login})
                .toString();
        for (const QString& limit :
             {S("statement_timeout=") + ty3::kReportStatementTimeout,
              S("temp_file_limit=") + ty3::kReportTempFileLimit,
              S("idle_in_transaction_session_timeout=") + ty3::kReportIdleTimeout})
            QVERIFY2(limits.split(u' ').contains(limit), qPrintable(limits));

        // Logged in as it, over the network with its password: Contacts and its views read,
        // their passwords Null.
        ty3::ServerLogin as{ty3test::pgServer().serverText(), database, login, QString(), true};
        const QSqlDatabase reader = ty3::openPostgres(S("tst_reportlogin.as"), as);
        for (const char* relation : {"Contacts", "ContactDetails", "Technicians"}) {
            const QSqlRecord r =
                ty3::sql::rows(reader, S("SELECT count(*), count(password), max(description) "
                                         "FROM %1")
                                           .arg(QLatin1String(relation)))
                    .first();
            QCOMPARE(r.value(0).toInt(), 1);
            QCOMPARE(r.value(1).toInt(), 0);
            QCOMPARE(r.value(2).toString(), S("Ann"));
        }
        QVERIFY(ty3::sql::scalar(reader, S("SELECT count(*) FROM MachineDetails")).isValid());
        QVERIFY(!thrown([&] {
                     ty3::sql::scalar(reader, S("SELECT password FROM public.contacts"));
                 }).isEmpty());
        QVERIFY(!thrown([&] {
                     ty3::sql::exec(reader, S("CREATE TABLE public.mine (x integer)"));
                 }).isEmpty());
        const QString emitted = thrown([&] {
            ty3::sql::scalar(reader, S("SELECT pg_logical_emit_message(false, 'x', 'y')"));
        });
        QVERIFY2(emitted.contains(S("no right")), qPrintable(emitted));
        QCOMPARE(ty3::sql::scalar(reader, S("SHOW statement_timeout")).toString(),
                 ty3::kReportStatementTimeout);
    }

    // The tool refuses, before it changes anything, a login that lacks a right the work needs:
    // the message names the right and who may give it, and no login is made.
    void toolRefusesBeforeChanging_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("may not make logins")
            << S("plain") << QStringList{S("may not make or change logins"), S("CREATEROLE")};
        QTest::newRow("may not create the schema")
            << S("maker")
            << QStringList{S("may not create schemas there"), S("GRANT CREATE ON DATABASE"),
                           S("owner \"%OWNER%\"")};
        QTest::newRow("may not give reading rights")
            << S("maker with create")
            << QStringList{S("only their owner \"%OWNER%\""), S("Run report-role as a superuser")};
    }
    void toolRefusesBeforeChanging()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, told);
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        const QString runner = ty3test::reportLoginOfProcess() + S("_runner");
        const QString login = ty3test::reportLoginOfProcess() + S("_refused");
        {
            const QSqlDatabase admin =
                ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
            if (!ty3::sql::scalar(admin, S("SELECT count(*) FROM pg_roles WHERE rolname = ?"),
                                  {runner})
                     .toInt())
                ty3::sql::exec(admin, S("CREATE ROLE \"%1\" LOGIN").arg(runner));
            ty3::sql::exec(
                admin, S("ALTER ROLE \"%1\" %2")
                           .arg(runner, kind == S("plain") ? S("NOCREATEROLE") : S("CREATEROLE")));
            if (kind == S("maker with create"))
                ty3::sql::exec(
                    admin, S("GRANT CREATE ON DATABASE \"%1\" TO \"%2\"").arg(database, runner));
        }
        ty3::closeConnection(S("tst_reportlogin.admin"));
        const ToolRun run = runReportRole(database, runner, login);
        QCOMPARE(run.exitCode, 1);
        for (QString words : std::as_const(told)) {
            words.replace(S("%OWNER%"), ty3test::pgServer().user);
            QVERIFY2(run.errors.contains(words),
                     qPrintable(run.errors + S("\nexpected: ") + words));
        }
        QVERIFY2(!run.errors.contains(S("Ask the database's owner")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(S("Nothing was changed")), qPrintable(run.errors));
        const QSqlDatabase admin =
            ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
        QCOMPARE(
            ty3::sql::scalar(admin, S("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {login})
                .toInt(),
            0);
        QCOMPARE(ty3::sql::scalar(admin, S("SELECT count(*) FROM pg_namespace WHERE nspname = ?"),
                                  {ty3::kReportSchema})
                     .toInt(),
                 0);
        if (kind == S("maker with create"))
            ty3::sql::exec(admin,
                           S("REVOKE CREATE ON DATABASE \"%1\" FROM \"%2\"").arg(database, runner));
    }

    // The tool warns of a function of the database the login may run that runs as its owner:
    // such a function could hand a report the password hashes. The database's own objects of
    // extensions (citext's functions) bring no warning.
    void toolWarnsOfFunctionsRunAsTheirOwner()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        ty3::sql::exec(db, S("CREATE FUNCTION public.hand_out() RETURNS SETOF text LANGUAGE sql "
                             "SECURITY DEFINER AS 'SELECT password::text FROM public.contacts'"));
        ty3::sql::exec(db, S("CREATE FUNCTION public.harmless() RETURNS integer LANGUAGE sql "
                             "AS 'SELECT 1'"));
        const QString login = ty3test::reportLoginOfProcess() + S("_definer");
        const ToolRun run = runReportRole(database, S("postgres"), login);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(S("public.hand_out()")) &&
                     run.errors.contains(S("SECURITY DEFINER")) &&
                     run.errors.contains(ty3test::pgServer().user),
                 qPrintable(run.errors));
        QVERIFY2(!run.errors.contains(S("harmless")), qPrintable(run.errors));
        QVERIFY2(!run.errors.contains(S("citext")), qPrintable(run.errors));
        QCOMPARE(run.errors.count(S("warning:")), 1);
    }

    // A login renamed while its session is open is still the same login: a plain query reads,
    // not refused as a change of role.
    void renamedLoginStillReads()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        ty3test::setUpReportLogin();
        const QString login = ty3test::reportLoginOfProcess();
        const QSqlDatabase reports = ty3::openReportConnection(kReports, db);
        ty3::DataSet ds(S("qryOwn"), nullptr);
        ds.setDatabase(reports);
        ds.setGuarded(true);
        ds.setSql(S("Select Count(*) As n From Networks"));
        ds.open();
        QCOMPARE(ds.value(S("n")).toInt(), 0);
        ds.close();
        const QSqlDatabase admin =
            ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
        ty3::sql::exec(admin, S("ALTER ROLE \"%1\" RENAME TO \"%1_renamed\"").arg(login));
        const auto back = qScopeGuard([&] {
            ty3::sql::exec(admin, S("ALTER ROLE \"%1_renamed\" RENAME TO \"%1\"").arg(login));
        });
        QString error = thrown([&] { ds.open(); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ds.value(S("n")).toInt(), 0);
        // A true change of role is still refused.
        ds.close();
        ds.setSql(S("Select set_config('role', 'postgres', false)"));
        error = thrown([&] { ds.open(); });
        QVERIFY2(error.contains(S("A report's queries may only read data")), qPrintable(error));
    }

    // SQLite: the engine's own tables that only read are read, as any table is; a query of them
    // that fails says the engine's words, not that it would change the database.
    void sqliteReadsTheEnginesOwnTables_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("first"); // the first row's first value, or the error's words
        QTest::newRow("pragma_journal_mode")
            << S("Select * From pragma_journal_mode") << S("%JOURNAL%");
        QTest::newRow("pragma_table_info")
            << S("Select name From pragma_table_info('Contacts') Where name = 'Password'")
            << S("Password");
        QTest::newRow("dbstat") << S("Select name From dbstat Where name = 'Networks' Limit 1")
                                << S("Networks");
        QTest::newRow("sqlite_stmt") << S("Select count(*) > 0 From sqlite_stmt") << S("1");
        QTest::newRow("json_each") << S("Select value From json_each('[7, 8]')") << S("7");
        QTest::newRow("a column it lacks") << S("Select absent From pragma_table_info('Contacts')")
                                           << S("!no such column: absent");
    }
    void sqliteReadsTheEnginesOwnTables()
    {
        QFETCH(QString, sql);
        QFETCH(QString, first);
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        const QSqlDatabase reports = ty3::openReportConnection(kReports, db);
        ty3::DataSet ds(S("qryOwn"), nullptr);
        ds.setDatabase(reports);
        ds.setGuarded(true);
        ds.setSql(sql);
        const QString error = thrown([&] { ds.open(); });
        if (first.startsWith(u'!')) {
            QVERIFY2(error.contains(first.mid(1)), qPrintable(error));
            QVERIFY2(!error.contains(S("may only read")), qPrintable(error));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(ds.recordCount() > 0);
        first.replace(S("%JOURNAL%"),
                      ty3::sql::scalar(db, S("PRAGMA journal_mode")).toString().toLower());
        QCOMPARE(ds.value(ds.fieldNames().first()).toString(), first);
        // And the connection still only reads.
        QCOMPARE(sqlite3_db_readonly(ty3::sqliteHandle(reports), "main"), 1);
    }

    // Without the login, with the programs' own login, or with one that may do more, a report's
    // queries never run; the message says what to set up.
    void refusedLogins_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << S("%1_missing") << S("ty3initdb report-role");
        QTest::newRow("the programs' own") << S("%main") << S("is the login Tessaly works with");
        QTest::newRow("member of another role")
            << S("%1_member") << S("may do more (it is a superuser, may make roles");
        QTest::newRow("may make databases") << S("%1_creator") << S("may do more");
        QTest::newRow("may write a table") << S("%1_writer") << S("it may change machines");
        QTest::newRow("may read passwords, as everyone may")
            << S("%1_reader") << S("it may read the passwords of contacts");
    }
    void refusedLogins()
    {
        QFETCH(QString, login);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres);
        const QString database = ty3test::lastDatabaseLocation();
        login = login == S("%main") ? ty3test::pgServer().user
                                    : login.arg(ty3test::reportLoginOfProcess());
        ty3test::writePasswordFile({login});
        {
            const QSqlDatabase admin =
                ty3test::superuserConnection(S("tst_reportlogin.admin"), database);
            const QString password = ty3test::pgServer().password;
            if (login != ty3test::pgServer().user && !login.endsWith(S("_missing"))) {
                if (!ty3::sql::scalar(admin, S("SELECT count(*) FROM pg_roles WHERE rolname = ?"),
                                      {login})
                         .toInt())
                    ty3::sql::exec(
                        admin, S("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(login, password));
                const QString right =
                    login.endsWith(S("_member"))    ? S("GRANT pg_signal_backend TO \"%1\"")
                    : login.endsWith(S("_creator")) ? S("ALTER ROLE \"%1\" CREATEDB")
                    : login.endsWith(S("_writer"))  ? S("GRANT INSERT ON public.machines TO \"%1\"")
                                                   : S("GRANT SELECT ON public.contacts TO PUBLIC");
                ty3::sql::exec(admin, right.contains(S("%1")) ? right.arg(login) : right);
            }
        }
        ty3::closeConnection(S("tst_reportlogin.admin"));
        ty3::Settings().writeString(ty3::kReportLoginSetting, login);
        QCOMPARE(ty3::reportLoginName(), login);
        // The user reads what to ask for, in two sentences; the administrator's details say
        // what is wrong.
        QString error;
        QString details;
        try {
            ty3::openReportConnection(kReports, db);
        } catch (const ty3::ReportLoginError& e) {
            error = e.message();
            details = e.details();
        }
        QVERIFY2(error.endsWith(S("Ask your database administrator to run \"ty3initdb "
                                  "report-role\" for this database.")) &&
                     error.contains(login) && error.count(S(". ")) <= 1 &&
                     !error.contains(S("README")),
                 qPrintable(error));
        QVERIFY2(details.contains(message) && details.contains(login), qPrintable(details));
        QVERIFY(!QSqlDatabase::contains(kReports));
    }

    // The default login, when the settings name none.
    void defaultLogin()
    {
        QCOMPARE(ty3::reportLoginName(), S("ty3_report"));
        ty3::Settings().writeString(ty3::kReportLoginSetting, S("  "));
        QCOMPARE(ty3::reportLoginName(), S("ty3_report"));
    }

    // SQLite: the file opened read-only, guarded; a guarded data set runs only there.
    void sqliteConnectionOnlyReads()
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        addContact(db, S("Ann"), S("pbkdf2-sha256$1000$c2FsdA$annshash"));
        const QSqlDatabase reports = ty3::openReportConnection(kReports, db);
        QCOMPARE(sqlite3_db_readonly(ty3::sqliteHandle(reports), "main"), 1);

        ty3::DataSet ds(S("qryOwn"), nullptr);
        ds.setDatabase(reports);
        ds.setGuarded(true);
        QVERIFY(ds.isReadOnly());
        ds.setSql(S("Select ID, Description, Password From Technicians Where Description = :Who"));
        ds.setParam(S("Who"), S("Ann"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value(S("Description")).toString(), S("Ann"));
        QVERIFY(ds.isNull(S("Password")));
        QVERIFY(ds.value(S("ID")).toInt() > 0);

        // The same data set on the writable connection does not run at all.
        ds.setDatabase(db);
        ds.setSql(S("Select ID From Machines"));
        ds.setGuarded(true);
        const QString error = thrown([&] { ds.open(); });
        QVERIFY2(error.contains(S("can write")), qPrintable(error));
    }

    // Guarded reads give every kind of column as the driver would: numbers, texts, dates and
    // times, Null, and the server's own types.
    void guardedColumns_data() { ty3test::addEngineRows(); }
    void guardedColumns()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const bool postgres = engine == S("postgres");
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        if (postgres)
            ty3test::setUpReportLogin();
        addContact(db, S("Ann"), QVariant());
        const QSqlDatabase reports = ty3::openReportConnection(kReports, db);
        ty3::DataSet ds(S("qryOwn"), nullptr);
        ds.setDatabase(reports);
        ds.setGuarded(true);
        ds.setSql(postgres ? S("Select 7 As whole, 2.5::real As small, 1.25::numeric(9,2) As "
                               "exact, 'x'::name As word, now() As stamp, current_date As day, "
                               "Null::text As empty, 42::oid As number, ID From Contacts "
                               "Where ID = :ID")
                           : S("Select 7 As whole, 2.5 As small, 1.25 As exact, 'x' As word, "
                               "strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime') As stamp, "
                               "date('now', 'localtime') As day, Null As empty, 42 As number, "
                               "ID From "
                               "Contacts Where ID = :ID"));
        ds.setParam(S("ID"), ty3::sql::scalar(db, S("SELECT max(ID) FROM Contacts")).toInt());
        // The engine's clock is this machine's: its time and local day lie within the read.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        ds.open();
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(ds.recordCount(), 1);
        QCOMPARE(ds.value(S("whole")).toInt(), 7);
        QCOMPARE(ds.value(S("small")).toDouble(), 2.5);
        QCOMPARE(ds.value(S("exact")).toDouble(), 1.25);
        QCOMPARE(ds.value(S("word")).toString(), S("x"));
        QCOMPARE(ds.value(S("number")).toInt(), 42);
        QVERIFY(ds.isNull(S("empty")));
        const QDateTime stamp = ds.value(S("stamp")).toDateTime();
        QVERIFY2(stamp >= before && stamp <= after,
                 qPrintable(ds.value(S("stamp")).toString() + S(" read between ") +
                            before.toString(Qt::ISODateWithMs) + S(" and ") +
                            after.toString(Qt::ISODateWithMs)));
        const QDate day = ds.value(S("day")).toDate();
        QVERIFY2(day == before.date() || day == after.date(),
                 qPrintable(ds.value(S("day")).toString()));
    }
};

TY3_TEST_MAIN(TestReportLogin)
#include "tst_reportlogin.moc"
