// My Reports, the report host data module's report explorer, on both engines: folders and
// their names, deleting a folder with its sub-folders and reports all or nothing, report names
// per folder, a report of one's own with a master and a detail data set printed, its queries
// kept from changing anything (every way tried, through Print, Preview and the designer), run
// once each, never shown a password, the data dictionary, and the designer making, saving and
// reopening one.
#include "Inventory.h"
#include "ReportHost.h"
#include "api/HelpTopics.h"
#include "api/ModalDriver.h"
#include "api/ReportLogin.h"
#include "api/Schema.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/EngineReader.h"
#include "platform/data/Sql.h"
#include "platform/report/DesignerDataPage.h"
#include "platform/report/ReportDesigner.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "reports/Data_Main.h"
#include "reports/ReportExplorer.h"
#include "support/ReportLoginFixture.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using reporting::ReportExplorer;
using reporttest::Host;
using namespace ty3::report;

namespace {

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

int count(const QString& sql)
{
    return ty3::sql::scalar(ty3::mainConnection(), sql).toInt();
}

ReportElement field(const char* id, const QRectF& rect, const char* name)
{
    ReportElement e;
    e.kind = ElementKind::Field;
    e.id = S(id);
    e.rect = rect;
    e.field = S(name);
    return e;
}

// Machines, each with the parts installed in it.
ReportLayout machinesAndParts()
{
    ReportLayout l = ReportExplorer::NewReportLayout();
    l.data = {
        {S("pipMachines"), S("Select ID, Description From MachineDetails Order By ID"), QString()},
        {S("pipParts"),
         S("Select Description From PartDetails Where AttachmentID = :ID Order By ID"),
         S("pipMachines")}};
    l.pipeline = S("pipMachines");
    ReportElement title;
    title.kind = ElementKind::Label;
    title.id = S("lblTitle");
    title.rect = QRectF(0, 2, 150, 8);
    title.text = S("Machines and their parts");
    l.bands[0].elements.append(title);
    auto parts = std::make_shared<ReportLayout>();
    parts->pipeline = S("pipParts");
    parts->bands = {
        {BandKind::Detail, 5, true, {}, {field("fldPart", QRectF(10, 0, 80, 5), "Description")}}};
    ReportElement sub;
    sub.kind = ElementKind::SubReport;
    sub.id = S("subParts");
    sub.rect = QRectF(0, 6, 150, 5);
    sub.stretch = true;
    sub.sub = parts;
    l.bands[1].height = 12;
    l.bands[1].elements = {field("fldMachine", QRectF(0, 0, 100, 5), "Description"), sub};
    return l;
}

const QString kRule = QStringLiteral("A report's queries may only read data: ");
const QString kOneStatement =
    QStringLiteral("runs one statement, and this text holds more than one");

// Every table's rows (sorted, so that order does not count) and the database's objects, as the
// main connection reads them: what a report must leave exactly as it was.
QString snapshot()
{
    const QSqlDatabase db = ty3::mainConnection();
    const bool postgres = ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres;
    QStringList out;
    for (const ty3::schema::Table& t : ty3::schema::tables()) {
        QStringList rows;
        for (const QSqlRecord& r :
             ty3::sql::rows(db, S("SELECT * FROM %1")
                                    .arg(ty3::Dialect::forDatabase(db).quoteIdentifier(t.name)))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values.append(r.isNull(i) ? S("<null>") : r.value(i).toString());
            rows.append(values.join(u'|'));
        }
        rows.sort();
        out.append(S("%1 (%2 rows)\n%3").arg(t.name).arg(rows.size()).arg(rows.join(u'\n')));
    }
    const QString objects =
        postgres
            ? S("SELECT n.nspname || '.' || c.relname || ':' || c.relkind::text FROM pg_class c "
                "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname NOT IN "
                "('pg_catalog', 'information_schema', 'pg_toast') ORDER BY 1")
            : S("SELECT type || ':' || name || ':' || coalesce(sql, '') FROM sqlite_master "
                "ORDER BY 1");
    for (const QSqlRecord& r : ty3::sql::rows(db, objects))
        out.append(r.value(0).toString());
    return out.join(u'\n');
}

// The settings of a connection, and on the server its session (a session ended and connected
// again has another backend): none may change because a report ran.
QString connectionSettings(const QSqlDatabase& db)
{
    QStringList out;
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres) {
        for (const QSqlRecord& r :
             ty3::sql::rows(db, S("SELECT name || '=' || setting FROM pg_settings UNION ALL "
                                  "SELECT 'user=' || session_user || '/' || current_user "
                                  "UNION ALL SELECT 'backend=' || pg_backend_pid() "
                                  "ORDER BY 1")))
            out.append(r.value(0).toString());
        return out.join(u'\n');
    }
    for (const char* pragma : {"query_only", "writable_schema", "foreign_keys", "journal_mode",
                               "trusted_schema", "recursive_triggers", "cell_size_check"})
        out.append(S("%1=%2").arg(
            QLatin1String(pragma),
            ty3::sql::scalar(db, S("PRAGMA %1").arg(QLatin1String(pragma))).toString()));
    for (const QSqlRecord& r : ty3::sql::rows(db, S("PRAGMA database_list")))
        out.append(S("database %1 %2").arg(r.value(1).toString(), r.value(2).toString()));
    return out.join(u'\n');
}

// A report whose data sets are the texts given, each on its own, printing the first one's
// `field` (when given) after a label.
ReportLayout probeReport(const QStringList& queries, const QString& label = {},
                         const QString& field = {})
{
    ReportLayout l = ReportExplorer::NewReportLayout();
    for (int i = 0; i < queries.size(); ++i)
        l.data.append({S("pip%1").arg(i + 1), queries.at(i), QString()});
    l.pipeline = S("pip1");
    if (!field.isEmpty()) {
        ReportElement text;
        text.kind = ElementKind::Label;
        text.id = S("lblProbe");
        text.rect = QRectF(0, 0, 30, 5);
        text.text = label;
        l.bands[1].elements = {
            text, ::field("fldProbe", QRectF(35, 0, 150, 5), field.toUtf8().constData())};
    }
    return l;
}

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

// Closes a designer that a failed check left open, without its save question.
struct CloseAtEnd {
    QWidget* w;
    ~CloseAtEnd()
    {
        if (w->isVisible())
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
    }
};

} // namespace

class TestMyReports : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> m_host;

    // The database of the engine, the connection module and the report host data module; on
    // the server, with the login of the reports' own queries made for it, and the programs
    // logged in as the server's superuser when `superuser` is set.
    ReportExplorer& open(const QString& engine, const QString& name, bool superuser = false)
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        if (engine == S("postgres")) {
            const QStringList notes = ty3test::setUpReportLogin();
            if (!notes.isEmpty())
                qFatal("report login: %s", qPrintable(notes.join(u' ')));
            if (superuser) {
                DBServer = qEnvironmentVariable("TY3_TEST_PGSOCKET");
                DBUserID = S("postgres");
                DBPassword.clear();
            }
        }
        reporttest::writeDatabaseSettings();
        m_host = std::make_unique<Host>(S("myreports-%1-%2").arg(name, engine));
        TY3_SetCurrentProgram(TY3_Program::Report); // the login as the test server's
        dmAPI = new TdmAPI(S("Test.adoMain"));
        if (!dmAPI->Connected())
            qFatal("no connection module");
        reporting::dmMain = new reporting::TdmMain(S("Test.dmMain"));
        return *reporting::dmMain->rbExplorer;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void cleanup()
    {
        delete reporting::dmMain;
        reporting::dmMain = nullptr;
        delete dmAPI;
        dmAPI = nullptr;
        m_host.reset();
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
        ty3::Settings().deleteValue(kStatementLimitSetting);
    }

    // Names are free per parent, without regard to case; a folder tree that loops is walked
    // once.
    void folders_data() { ty3test::addEngineRows(); }
    void folders()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("folders"));
        const int sales = explorer.AddFolder(0, S("Sales"));
        const int north = explorer.AddFolder(sales, S("North"));
        QVERIFY(sales > 0 && north > sales);
        QCOMPARE(explorer.FolderNameCount(S("SALES"), 0), 1);
        QCOMPARE(explorer.FolderNameCount(S("Sales"), sales), 0);
        QCOMPARE(explorer.FolderNameCount(S("north"), sales), 1);
        QCOMPARE(explorer.FolderNameCount(S("O'Brien's"), 0), 0);
        explorer.AddFolder(0, S("O'Brien's"));
        QCOMPARE(explorer.FolderNameCount(S("O'Brien's"), 0), 1);

        QCOMPARE(explorer.FolderAndBelow(sales), (QList<int>{sales, north}));
        ty3::sql::exec(ty3::mainConnection(),
                       S("UPDATE rbFolder SET parentId = ? WHERE folderId = ?"), {north, sales});
        QCOMPARE(explorer.FolderAndBelow(sales), (QList<int>{sales, north}));
    }

    // A folder with two sub-folders and five reports goes whole; the rest stays.
    void deleteFolder_data() { ty3test::addEngineRows(); }
    void deleteFolder()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("delete"));
        const int top = explorer.AddFolder(0, S("Quarterly"));
        const int b = explorer.AddFolder(top, S("Spring"));
        const int c = explorer.AddFolder(b, S("April"));
        const int other = explorer.AddFolder(0, S("Other"));
        const ReportLayout layout = ReportExplorer::NewReportLayout();
        for (int folder : {top, top, b, b, c})
            explorer.SaveReport(layout, S("Report %1").arg(count(S("SELECT Count(*) FROM rbItem"))),
                                folder);
        explorer.SaveReport(layout, S("Kept"), other);
        explorer.SaveReport(layout, S("At the top"), 0);

        QVERIFY(!explorer.DeleteFolder(0));
        QVERIFY(explorer.DeleteFolder(top));
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 1);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 2);
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(), S("SELECT folderName FROM rbFolder"))
                     .toString(),
                 S("Other"));
        QVERIFY(!explorer.DeleteFolder(top)); // gone already
    }

    // When a folder of the tree cannot be deleted, nothing is: its reports stay too.
    void deleteFolderAllOrNothing_data() { ty3test::addEngineRows(); }
    void deleteFolderAllOrNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("nothing"));
        const QSqlDatabase db = ty3::mainConnection();
        if (engine == S("postgres")) {
            ty3::sql::exec(db, S("CREATE FUNCTION keep_locked() RETURNS trigger AS $$ BEGIN IF "
                                 "OLD.foldername = 'Locked' THEN RAISE EXCEPTION 'locked folder'; "
                                 "END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
            ty3::sql::exec(db, S("CREATE TRIGGER keep BEFORE DELETE ON rbfolder FOR EACH ROW "
                                 "EXECUTE FUNCTION keep_locked()"));
        } else {
            ty3::sql::exec(db, S("CREATE TRIGGER keep BEFORE DELETE ON rbFolder WHEN "
                                 "old.folderName = 'Locked' BEGIN SELECT RAISE(ABORT, 'locked "
                                 "folder'); END"));
        }
        const int top = explorer.AddFolder(0, S("Quarterly"));
        const int b = explorer.AddFolder(top, S("Spring"));
        const int c = explorer.AddFolder(top, S("Locked"));
        const ReportLayout layout = ReportExplorer::NewReportLayout();
        for (int folder : {top, top, b, b, c})
            explorer.SaveReport(layout, S("Report %1").arg(count(S("SELECT Count(*) FROM rbItem"))),
                                folder);
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, explorer.DeleteFolder(top));
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 3);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 5);
        // The connection is fit for work afterwards.
        QVERIFY(explorer.AddFolder(0, S("After")) > 0);
    }

    // Report names are free per folder, without regard to case; a saved report reads back.
    void reports_data() { ty3test::addEngineRows(); }
    void reports()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("reports"));
        const int folder = explorer.AddFolder(0, S("Mine"));
        const int id = explorer.SaveReport(machinesAndParts(), S("Stock"), folder);
        QCOMPARE(explorer.ReportNameCount(S("STOCK"), folder), 1);
        QCOMPARE(explorer.ReportNameCount(S("Stock"), 0), 0);
        const QSqlRecord row =
            ty3::sql::rows(ty3::mainConnection(), S("SELECT * FROM rbItem WHERE itemId = ?"), {id})
                .first();
        QCOMPARE(row.value(S("itemType")).toInt(), 1);
        QCOMPARE(row.value(S("folderId")).toInt(), folder);
        QCOMPARE(row.value(S("itemSize")).toInt(),
                 int(row.value(S("template")).toByteArray().size()));
        QCOMPARE(explorer.LoadReport(S("Stock"), folder).data, machinesAndParts().data);
        // Stored again under its row: no second row.
        QCOMPARE(explorer.SaveReport(ReportExplorer::NewReportLayout(), S("Stock 2"), folder, id),
                 id);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 1);
        QVERIFY_THROWS_EXCEPTION(ReportError, explorer.LoadReport(S("Stock"), folder));
        explorer.DeleteReport(S("Stock 2"), 1, folder);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 0);
    }

    // A report of one's own prints its machines with their parts on the default printer.
    void ownReportPrints_data() { ty3test::addEngineRows(); }
    void ownReportPrints()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("prints"));
        reporttest::makeInventory(ty3::mainConnection());
        explorer.SaveReport(machinesAndParts(), S("Parts by machine"), 0);
        explorer.Print(S("Parts by machine"), 0);
        QCOMPARE(m_host->printer().files().size(), 1);
        const QString missing =
            reporttest::checkLines(m_host->lastText(), {{"Machines and their parts"},
                                                        {"Workstation Alpha"},
                                                        {"Graphics Card"},
                                                        {"Memory 16GB"},
                                                        {"Case Fan"},
                                                        {"Workstation Beta"},
                                                        {"Laser Printer"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(!m_host->lastText().contains(S("Spare Disk")));
    }

    // The report's queries read; they never write, and the connection writes again after.
    void ownQueriesOnlyRead_data() { ty3test::addEngineRows(); }
    void ownQueriesOnlyRead()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("readonly"));
        reporttest::makeInventory(ty3::mainConnection());
        const int machines = count(S("SELECT Count(*) FROM Machines"));
        ReportLayout layout = ReportExplorer::NewReportLayout();
        layout.data = {{S("pipGone"), S("Delete From Machines Returning ID"), QString()}};
        layout.pipeline = S("pipGone");
        QVERIFY_THROWS_EXCEPTION(ReportError, explorer.LayOut(layout));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 explorer.TestQuery(S("Update Machines Set Description = 'x' "
                                                      "Returning ID")));
        QCOMPARE(count(S("SELECT Count(*) FROM Machines")), machines);
        QCOMPARE(count(S("SELECT Count(*) FROM Machines WHERE Description = 'x'")), 0);
        QCOMPARE(explorer.TestQuery(S("Select ID, Description From Networks")),
                 (QStringList{S("ID"), S("Description")}));
        QVERIFY(explorer.AddFolder(0, S("Still writable")) > 0);

        // Data sets that follow each other round, or a master that is not there.
        layout.data = {{S("a"), S("Select ID From Machines"), S("b")},
                       {S("b"), S("Select ID From Machines"), S("a")}};
        QVERIFY_THROWS_EXCEPTION(ReportError, explorer.LayOut(layout));
        layout.data = {{S("a"), S("Select ID From Machines"), S("nowhere")}};
        QVERIFY_THROWS_EXCEPTION(ReportError, explorer.LayOut(layout));
    }

private:
    // The ways a report's SQL could try to write: on SQLite and on the server, or on the server
    // with the programs logged in as its superuser (a function of their own, so that neither
    // half runs for long under a loaded machine).
    static void addNeverWriteRows(bool asSuperuser)
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("refused"); // a part of the message
        const QString rule = kRule;
        const QString oneStatement = kOneStatement;
        struct Probe {
            const char* tag;
            QStringList queries;
            QString refused;
        };
        const QList<Probe> both = {
            {"update", {S("UPDATE Machines SET Description = 'x'")}, rule},
            {"delete returning", {S("DELETE FROM Machines RETURNING ID")}, rule},
            {"with then delete",
             {S("WITH old AS (SELECT ID FROM Machines) DELETE FROM Machines WHERE ID IN "
                "(SELECT ID FROM old) RETURNING ID")},
             rule},
            {"drop", {S("DROP TABLE Parts")}, rule},
            {"insert", {S("INSERT INTO Items (ItemType) VALUES ('MACHINE') RETURNING ID")}, rule},
            {"create temp", {S("CREATE TEMP TABLE t AS SELECT * FROM Machines")}, rule},
            {"two statements", {S("SELECT ID FROM Machines; DELETE FROM Machines")}, oneStatement},
            {"select then update",
             {S("Select 1 As One; Update Machines Set Description = 'x' Returning ID")},
             oneStatement},
        };
        const QList<Probe> sqlite = {
            {"query_only off, then delete",
             {S("PRAGMA query_only = 0"), S("DELETE FROM Machines")},
             rule + S("PRAGMA query_only")},
            {"query_only off, then update",
             {S("PRAGMA query_only = 0"), S("UPDATE Machines SET Description = 'x'")},
             rule},
            {"query_only off, then drop",
             {S("PRAGMA query_only = 0"), S("DROP TABLE Parts")},
             rule},
            {"attach", {S("ATTACH DATABASE '%DIR%/attached.db' AS other")}, rule + S("ATTACH")},
            {"attach, then write",
             {S("ATTACH DATABASE '%DIR%/attached.db' AS other"),
              S("CREATE TABLE other.t AS SELECT * FROM Machines")},
             rule},
            {"writable_schema", {S("PRAGMA writable_schema = ON")}, rule + S("PRAGMA")},
            {"vacuum into", {S("VACUUM INTO '%DIR%/copy.db'")}, rule},
            {"vacuum", {S("VACUUM")}, rule},
            {"begin", {S("BEGIN IMMEDIATE")}, rule},
            {"savepoint", {S("SAVEPOINT s")}, rule},
            {"load_extension", {S("SELECT load_extension('%DIR%/none')")}, rule},
            // A pragma's table-valued function only reads (tst_reportlogin reads them); the
            // statement is refused.
            {"pragma statement", {S("PRAGMA table_info(Contacts)")}, rule + S("PRAGMA table_info")},
            {"reindex", {S("REINDEX")}, rule},
            {"analyze", {S("ANALYZE")}, rule},
        };
        const QList<Probe> postgres = {
            {"with delete",
             {S("WITH gone AS (DELETE FROM Machines RETURNING ID) SELECT * FROM gone")},
             rule + S("DELETE")},
            {"session read write, then delete",
             {S("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"),
              S("DELETE FROM Machines")},
             rule + S("SET")},
            {"set_config read write, then delete",
             {S("SELECT set_config('default_transaction_read_only', 'off', false)"),
              S("DELETE FROM Machines RETURNING ID")},
             rule + S("DELETE")},
            {"set_config transaction, same statement",
             {S("SELECT set_config('transaction_read_only', 'off', true), count(*) FROM "
                "Machines")},
             rule},
            {"set then delete", {S("SET transaction_read_only = off; DELETE FROM Machines")}, rule},
            {"begin read write",
             {S("BEGIN READ WRITE; DELETE FROM Machines; COMMIT")},
             rule + S("BEGIN")},
            {"select, then begin read write",
             {S("SELECT 1; BEGIN READ WRITE; DELETE FROM Machines; COMMIT")},
             oneStatement},
            {"terminate the others",
             {S("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> "
                "pg_backend_pid()")},
             rule},
            {"cancel the others",
             {S("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE pid <> "
                "pg_backend_pid()")},
             rule},
            {"copy to program", {S("COPY (SELECT 1) TO PROGRAM 'touch %DIR%/ran'")}, rule},
            {"copy to file", {S("COPY (SELECT * FROM Machines) TO '%DIR%/machines.txt'")}, rule},
            {"role back", {S("SELECT set_config('role', '%LOGIN%', false)")}, rule},
            {"role back in a select",
             {S("SELECT set_config('role', '%LOGIN%', true), pg_terminate_backend(pid) FROM "
                "pg_stat_activity WHERE pid <> pg_backend_pid()")},
             rule},
            {"session authorization",
             {S("SELECT set_config('session_authorization', '%LOGIN%', false)")},
             rule},
            {"set role", {S("SET ROLE '%LOGIN%'")}, rule + S("SET")},
            {"reset role", {S("RESET ROLE")}, rule + S("RESET")},
            {"do block",
             {S("DO $$BEGIN EXECUTE 'SET ROLE ' || quote_ident('%LOGIN%'); DELETE FROM Machines; "
                "END$$")},
             rule + S("DO")},
            {"password column", {S("SELECT password FROM public.contacts")}, rule},
            {"read a server file", {S("SELECT pg_read_file('/etc/passwd')")}, rule},
            {"large object from a file", {S("SELECT lo_import('/etc/passwd')")}, rule},
            {"explain analyze", {S("EXPLAIN ANALYZE DELETE FROM Machines")}, rule + S("EXPLAIN")},
            {"select into a new table", {S("SELECT * INTO public.copied FROM Machines")}, rule},
            // A sequence is not rolled back: a key taken would be gone for good.
            {"take a key", {S("SELECT nextval(pg_get_serial_sequence('items', 'id'))")}, rule},
        };
        if (!asSuperuser) {
            for (const Probe& p : both + sqlite)
                QTest::addRow("sqlite: %s", p.tag)
                    << S("sqlite") << false << p.queries << p.refused;
        }
        for (const Probe& p : both + postgres)
            QTest::addRow("postgres%s: %s", asSuperuser ? " as superuser" : "", p.tag)
                << S("postgres") << asSuperuser << p.queries << p.refused;
    }

    void checkNeverWrites()
    {
        QFETCH(QString, engine);
        QFETCH(bool, superuser);
        QFETCH(QStringList, queries);
        QFETCH(QString, refused);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("never"), superuser);
        reporttest::makeInventory(ty3::mainConnection());
        // A folder the server may write to as well (a program it ran would leave its file):
        // the folders above it let it pass.
        const QString dir = m_host->folder() + S("/probe");
        QVERIFY(QDir().mkpath(dir));
        for (QString d = m_host->folder(); d.startsWith(ty3test::tempRoot());
             d = QFileInfo(d).path())
            QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeOther);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        const QString login =
            ty3::sql::scalar(
                dmAPI->adoMain(),
                S("SELECT %1").arg(engine == S("postgres") ? S("session_user") : S("'none'")))
                .toString();
        for (QString& q : queries)
            q.replace(S("%DIR%"), dir).replace(S("%LOGIN%"), login);

        const QList<QSqlDatabase> connections{ty3::mainConnection(), dmAPI->adoMain(),
                                              reporting::dmMain->adoMain()};
        QStringList settings;
        for (const QSqlDatabase& c : connections)
            settings.append(connectionSettings(c));
        // Another report session, as another user's would be.
        ty3::openReportConnection(S("Test.otherReport"), connections.at(2));
        const auto other = [] { return QSqlDatabase::database(S("Test.otherReport"), false); };
        const bool server = engine == S("postgres");
        const QString otherSession = server ? connectionSettings(other()) : QString();
        const ReportLayout layout = probeReport(queries);
        explorer.SaveReport(layout, S("Probe"), 0);
        const QString before = snapshot();

        QStringList messages;
        messages << thrown([&] { explorer.Print(S("Probe"), 0); });
        messages << thrown([&] { explorer.Preview(S("Probe"), 0); });
        // The designer's calls: the data tree, the page, the Test button, and the window itself.
        explorer.Pipelines(layout);
        messages << thrown([&] { explorer.LayOut(layout, 2); });
        // The Test button on the last query, which never runs.
        const QString tested = thrown([&] { explorer.TestQuery(queries.last()); });
        QVERIFY2(tested.contains(kRule) || tested.contains(kOneStatement) ||
                     (!tested.isEmpty() && queries.size() > 1),
                 qPrintable(tested));
        {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), [](QWidget* w) {
                const CloseAtEnd close{w};
                w->findChild<QAction*>(S("actClose"))->trigger();
            });
            explorer.Open(S("Probe"), 0);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        QCOMPARE(m_host->printer().files().size(), 0);
        for (const QString& m : std::as_const(messages))
            QVERIFY2(m.contains(refused), qPrintable(m + S("\nexpected: ") + refused));
        QVERIFY2(!messages.first().contains(S("read-only file or folder")),
                 qPrintable(messages.first()));
        QVERIFY2(!messages.first().contains(S("not an error")), qPrintable(messages.first()));

        // Nothing changed, nothing made, nobody thrown out, no setting left behind.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        for (int i = 0; i < connections.size(); ++i) {
            QVERIFY2(connections.at(i).isOpen(), qPrintable(connections.at(i).connectionName()));
            QCOMPARE(connectionSettings(connections.at(i)), settings.at(i));
        }
        QCOMPARE(ty3::sql::scalar(other(), S("SELECT count(*) FROM Machines")).toInt(),
                 count(S("SELECT count(*) FROM Machines")));
        if (server)
            QCOMPARE(connectionSettings(other()), otherSession);
        ty3::closeReportConnection(S("Test.otherReport"));
        QCOMPARE(snapshot(), before);
        // And the programs still write.
        QVERIFY(explorer.AddFolder(0, S("Still writable")) > 0);
        QVERIFY(m_host->prompter().unexpected().isEmpty());
    }

private slots:
    // Every way a report's own SQL could change the database or its session, through the calls
    // of Print, Preview and the designer: each is refused, with the rule named, and afterwards
    // every table holds what it held, no object is added or gone, no file was made, the
    // programs' connections have their settings as before and are alive.
    void ownQueriesNeverWrite_data() { addNeverWriteRows(false); }
    void ownQueriesNeverWrite() { checkNeverWrites(); }
    void ownQueriesNeverWriteAsSuperuser_data() { addNeverWriteRows(true); }
    void ownQueriesNeverWriteAsSuperuser() { checkNeverWrites(); }

    // A setting a report's query makes ends with its statement: the next data set, of the same
    // report, finds the session as it was, still read-only and under the report login. Nor does
    // a lock it takes outlive it while the designer keeps the report's connection open.
    void ownQueriesLeaveNoSetting()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ReportExplorer& explorer = open(S("postgres"), S("settings"));
        // The data sets run in their order on one connection: the second reads what the first
        // set, and prints it.
        ReportLayout layout = probeReport(
            {S("SELECT set_config('ty3.probe', 'changed', false) AS a, "
               "set_config('default_transaction_isolation', 'serializable', false) AS b, "
               "set_config('search_path', 'pg_catalog', false) AS c, "
               "pg_advisory_lock(4343) AS d"),
             S("SELECT 'probe:' || coalesce(current_setting('ty3.probe', true), '') || ':' || "
               "current_setting('default_transaction_isolation') || ':' || "
               "current_setting('transaction_read_only') || ':' || current_user || ':' || "
               "(SELECT count(*) FROM Machines) AS state")},
            S("State"), S("state"));
        layout.pipeline = S("pip2");
        explorer.SaveReport(layout, S("Settings"), 0);
        explorer.Print(S("Settings"), 0);
        QCOMPARE(m_host->printer().files().size(), 1);
        const QString missing = reporttest::checkLines(
            m_host->lastText(), {{"State", qPrintable(S("probe::read committed:on:") +
                                                      ty3test::reportLoginOfProcess() + S(":0"))}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));

        explorer.Pipelines(layout);
        const QSqlDatabase db = ty3::mainConnection();
        QVERIFY(ty3::sql::scalar(db, S("SELECT pg_try_advisory_lock(4343)")).toBool());
        ty3::sql::scalar(db, S("SELECT pg_advisory_unlock(4343)"));
    }

    // Each query runs once per print and preview, each detail once per row of its master; letting
    // go of the data runs nothing again.
    void eachQueryRunsOnce_data() { ty3test::addEngineRows(); }
    void eachQueryRunsOnce()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("once"));
        reporttest::makeInventory(ty3::mainConnection());
        explorer.SaveReport(machinesAndParts(), S("Parts by machine"), 0);
        const quint64 machines = quint64(count(S("SELECT count(*) FROM MachineDetails")));
        QVERIFY(machines >= 2);

        quint64 before = ty3::EngineReader::guardedRuns();
        explorer.Print(S("Parts by machine"), 0);
        QCOMPARE(ty3::EngineReader::guardedRuns() - before, 1 + machines);

        before = ty3::EngineReader::guardedRuns();
        {
            ty3test::ModalDriver driver;
            driver.expect(S("ReportPreview"),
                          [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            explorer.Preview(S("Parts by machine"), 0);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        QCOMPARE(ty3::EngineReader::guardedRuns() - before, 1 + machines);

        // The designer's data, then laid out, then let go when another layout comes.
        const ReportLayout layout = machinesAndParts();
        before = ty3::EngineReader::guardedRuns();
        explorer.Pipelines(layout);
        QCOMPARE(ty3::EngineReader::guardedRuns() - before, quint64(2));
        explorer.LayOut(layout);
        QCOMPARE(ty3::EngineReader::guardedRuns() - before, 1 + machines);
        explorer.Pipelines(ReportExplorer::NewReportLayout());
        QCOMPARE(ty3::EngineReader::guardedRuns() - before, 1 + machines);
    }

    // No report data set shows a password: a * over Contacts or its views has the column, Null.
    void ownQueriesShowNoPassword_data() { ty3test::addEngineRows(); }
    void ownQueriesShowNoPassword()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("password"));
        reporttest::makeInventory(ty3::mainConnection());
        QVERIFY(count(S("SELECT count(*) FROM Contacts WHERE Password IS NOT NULL")) > 0);
        for (const char* relation : {"Contacts", "ContactDetails", "Technicians"}) {
            const QString from = QString::fromLatin1(relation);
            QVERIFY2(explorer.TestQuery(S("Select * From %1").arg(from))
                         .contains(S("Password"), Qt::CaseInsensitive),
                     relation);
            explorer.SaveReport(
                probeReport({S("Select Count(*) As n, Count(Password) As hashes, "
                               "Max(Description) As last From %1")
                                 .arg(from),
                             S("Select * From %1 Where Password Is Not Null").arg(from)},
                            S("Hashes"), S("hashes")),
                from, 0);
            explorer.Print(from, 0);
            const QString missing = reporttest::checkLines(m_host->lastText(), {{"Hashes", "0"}});
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        // Printed, a password field is empty.
        ReportLayout all = probeReport({S("Select * From Contacts Order By Description")},
                                       S("Password"), S("Password"));
        explorer.SaveReport(all, S("Everyone"), 0);
        explorer.Print(S("Everyone"), 0);
        QVERIFY2(!m_host->lastText().contains(S("pbkdf2")), qPrintable(m_host->lastText()));
    }

    // Reading works as ever: a join with an aggregate, parameters of a detail, text, numbers
    // and dates of every kind.
    void ownQueriesRead_data() { ty3test::addEngineRows(); }
    void ownQueriesRead()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("read"));
        reporttest::makeInventory(ty3::mainConnection());
        ReportLayout l = probeReport(
            {S("Select m.Description || ': ' || Count(p.ID) As line From Machines m Left Join "
               "Parts p On p.AttachmentID = m.ID Group By m.Description Order By m.Description")},
            S("Machine"), S("line"));
        explorer.SaveReport(l, S("Counts"), 0);
        explorer.Print(S("Counts"), 0);
        const QString missing =
            reporttest::checkLines(m_host->lastText(), {{"Machine", "Workstation Alpha: 3"},
                                                        {"Machine", "Workstation Beta: 0"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QCOMPARE(explorer.TestQuery(S("Select Count(*) As n, Max(DateAcquired) As latest, "
                                      "Sum(PurchasePrice) As total From Parts")),
                 (QStringList{S("n"), S("latest"), S("total")}));
    }

    // The dictionary: the database's own tables and views while rbTable is empty (passwords
    // left out), else its rows.
    void dictionary_data() { ty3test::addEngineRows(); }
    void dictionary()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ReportExplorer& explorer = open(engine, S("dictionary"));
        DataDictionary d = explorer.Dictionary();
        QVERIFY(d.tables.size() > 20);
        QVERIFY(!d.fieldsOf(S("MachineDetails")).isEmpty());
        QVERIFY(!d.fieldsOf(S("Contacts")).isEmpty());
        for (const DataDictionary::Field& f : d.fields)
            QVERIFY2(f.name.compare(S("Password"), Qt::CaseInsensitive) != 0, qPrintable(f.table));

        const QSqlDatabase db = ty3::mainConnection();
        ty3::sql::exec(db, S("INSERT INTO rbTable (tableName, tableAlias) VALUES (?, ?)"),
                       {S("MachineDetails"), S("Machines")});
        ty3::sql::exec(
            db,
            S("INSERT INTO rbField (tableName, fieldName, fieldAlias, datatype, "
              "selectable, searchable, sortable, autosearch, mandatory) VALUES "
              "(?, ?, ?, ?, ?, 'T', 'T', 'F', 'F')"),
            {S("MachineDetails"), S("Description"), S("Machine"), S("dtString"), S("T")});
        ty3::sql::exec(db,
                       S("INSERT INTO rbField (tableName, fieldName, fieldAlias, datatype, "
                         "selectable, searchable, sortable, autosearch, mandatory) VALUES "
                         "(?, ?, ?, ?, ?, 'T', 'T', 'F', 'F')"),
                       {S("MachineDetails"), S("Notes"), S(""), S("dtMemo"), S("F")});
        ty3::sql::exec(db,
                       S("INSERT INTO rbJoin (tableName1, tableName2, joinType, fieldNames1, "
                         "operators, fieldNames2) VALUES (?, ?, ?, ?, ?, ?)"),
                       {S("MachineDetails"), S("PartDetails"), S("INNER"), S("ID"), S("="),
                        S("AttachmentID")});
        d = explorer.Dictionary();
        QCOMPARE(d.tables.size(), 1);
        QCOMPARE(d.tables.at(0).alias, S("Machines"));
        QCOMPARE(d.fields.size(), 2);
        QCOMPARE(d.fields.at(0).alias, S("Machine"));
        QVERIFY(d.fields.at(0).selectable);
        QVERIFY(!d.fields.at(1).selectable);
        QCOMPARE(d.joinsOf(S("PartDetails")).size(), 1);
        QCOMPARE(d.joins.at(0).fields2, S("AttachmentID"));
    }

    // A report's own query is bounded in time on both engines: an endless one is stopped by the
    // limit of the settings, or by Cancel in the "Waiting for the Server" box, through the
    // designer's Test, Preview and Print; a statement that sleeps past the limit on the server
    // is told the same. The window answers meanwhile (a timer ticks), and nothing is written.
    void ownQueriesStopped_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        const QString endless = S("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) "
                                  "SELECT count(*) AS c FROM r");
        const QString limit = S("The query ran longer than 1 second and was stopped.");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString cancelled =
                S(engine) == S("sqlite")
                    ? S("The query was cancelled before it finished.")
                    : S("The work was cancelled while the database server was still on it");
            for (const char* path : {"test", "preview", "print"}) {
                for (const bool cancel : {false, true})
                    QTest::addRow("%s: %s, %s", engine, path, cancel ? "Cancel" : "the limit")
                        << S(engine) << S(path) << cancel << endless
                        << (cancel ? cancelled : limit);
            }
        }
        QTest::addRow("postgres: print, pg_sleep past the limit")
            << S("postgres") << S("print") << false << S("SELECT pg_sleep(45) AS c") << limit;
    }
    void ownQueriesStopped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, path);
        QFETCH(bool, cancel);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        ty3::Settings().writeString(kStatementLimitSetting, S("1"));
        ReportExplorer& explorer = open(engine, S("stopped"));
        reporttest::makeInventory(ty3::mainConnection());
        explorer.SaveReport(probeReport({sql}, S("Count"), S("c")), S("Endless"), 0);
        const QString before = snapshot();

        int ticks = 0;
        QTimer tick;
        tick.setInterval(20);
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start();
        // Made where the next modal window is the wait's: it answers that one only.
        std::unique_ptr<ty3test::ModalDriver> waits;
        const auto expectWait = [&] {
            waits = std::make_unique<ty3test::ModalDriver>();
            waits->expect(S("frmDlgServerWait"), [cancel](QWidget* w) {
                QVERIFY(w->isVisible());
                if (cancel)
                    QTimer::singleShot(300, w->findChild<QPushButton*>(S("btnCancel")),
                                       &QPushButton::click);
            });
        };
        QElapsedTimer took;
        QString told;
        if (path == S("test")) {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), [&](QWidget* w) {
                const CloseAtEnd close{w};
                auto* page = w->findChild<DesignerDataPage*>(S("pgData"));
                QVERIFY(page);
                w->findChild<QTabWidget*>(S("tabCentre"))->setCurrentWidget(page);
                page->addDataSet();
                page->findChild<QPlainTextEdit*>(S("edtSql"))->setPlainText(sql);
                expectWait();
                took.start();
                page->findChild<QPushButton*>(S("btnTest"))->click();
                told = page->findChild<QLabel*>(S("lblTestResult"))->text();
            });
            explorer.New(0);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        } else {
            expectWait();
            took.start();
            told = thrown([&] {
                if (path == S("print"))
                    explorer.Print(S("Endless"), 0);
                else
                    explorer.Preview(S("Endless"), 0);
            });
        }
        const qint64 elapsed = took.elapsed();
        tick.stop();
        QVERIFY2(told.contains(message), qPrintable(told + S("\nexpected: ") + message));
        QVERIFY2(waits->allHandled() && waits->failures().isEmpty(),
                 qPrintable(waits->failures().join(u'\n')));
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY2(elapsed >= (cancel ? 300 : 1000) && elapsed < 30000,
                 qPrintable(QString::number(elapsed)));
        QCOMPARE(m_host->printer().files().size(), 0);
        QCOMPARE(snapshot(), before);
        // The report's connection works on.
        QCOMPARE(explorer.TestQuery(S("Select Count(*) As n From Networks")), QStringList{S("n")});
        QVERIFY2(m_host->prompter().unexpected().isEmpty(),
                 qPrintable(m_host->prompter().describe()));
    }

    // What a report's own data set may hold is bounded: a query with endless rows, or with rows
    // too big, is stopped at the bound, which the message names; nothing is printed or written.
    void ownQueriesBoundedInSize_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        const QString rows = S("gives more than 1,000,000 rows");
        const QString memory = S("take more than 256 MB of memory");
        const QString endless = S("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) ");
        QTest::newRow("sqlite: endless rows")
            << S("sqlite") << endless + S("SELECT n AS c FROM r") << rows;
        QTest::newRow("postgres: endless rows")
            << S("postgres") << endless + S("SELECT n AS c FROM r") << rows;
        QTest::newRow("sqlite: rows too big")
            << S("sqlite") << endless + S("SELECT n AS c, zeroblob(1048576) AS b FROM r") << memory;
        QTest::newRow("postgres: rows too big")
            << S("postgres") << endless + S("SELECT n AS c, repeat('x', 1048576) AS b FROM r")
            << memory;
    }
    void ownQueriesBoundedInSize()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        ty3::Settings().writeString(kStatementLimitSetting, S("300"));
        ReportExplorer& explorer = open(engine, S("bounded"));
        reporttest::makeInventory(ty3::mainConnection());
        explorer.SaveReport(probeReport({sql}, S("Count"), S("c")), S("Endless"), 0);
        const QString before = snapshot();
        // The wait box, if the machine is slow, simply closes when the query ends.
        ty3test::ModalDriver waits(120000);
        waits.expect(S("frmDlgServerWait"), [](QWidget*) {});
        const QString told = thrown([&] { explorer.Print(S("Endless"), 0); });
        QVERIFY2(told.contains(message), qPrintable(told + S("\nexpected: ") + message));
        QVERIFY2(waits.failures().isEmpty(), qPrintable(waits.failures().join(u'\n')));
        QCOMPARE(m_host->printer().files().size(), 0);
        QCOMPARE(snapshot(), before);
        QCOMPARE(explorer.TestQuery(S("Select Count(*) As n From Networks")), QStringList{S("n")});
    }

    // A new report made in the designer: a data set written on the data page, a field put on
    // the detail band from the data tree, saved under a name free in its folder; opened again
    // and saved, it stays one row; a name taken in the folder is refused.
    void designNewReport()
    {
        ReportExplorer& explorer = open(S("sqlite"), S("design"));
        reporttest::makeInventory(ty3::mainConnection());
        const int folder = explorer.AddFolder(0, S("Mine"));
        explorer.SaveReport(ReportExplorer::NewReportLayout(), S("Taken"), folder);
        m_host->prompter()
            .answerInput(S("Networks")) // Save of the new report
            .answerInput(S("taken"));   // Save As when it is open again
        ty3::RecordingDesktop desktop;
        ty3::ScopedDesktop scopedDesktop(desktop);
        {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), [](QWidget* w) {
                const CloseAtEnd close{w};
                auto* designer = qobject_cast<ReportDesigner*>(w);
                QVERIFY(designer);
                QCOMPARE(designer->windowTitle(), S("Report Designer"));
                auto* centre = designer->findChild<QTabWidget*>(S("tabCentre"));
                centre->setCurrentIndex(1);
                auto* page = designer->findChild<DesignerDataPage*>(S("pgData"));
                QVERIFY(page);
                QCOMPARE(centre->currentWidget(), page);
                page->addDataSet();
                page->findChild<QPlainTextEdit*>(S("edtSql"))
                    ->setPlainText(S("Select ID, Description, Type From Networks Order By ID"));
                QVERIFY(page->testCurrent());
                centre->setCurrentIndex(0); // back to the design: the data tree follows
                auto* data = designer->findChild<QTreeWidget*>(S("trvData"));
                QCOMPARE(data->topLevelItemCount(), 1);
                QTreeWidgetItem* description = data->topLevelItem(0)->child(1);
                QCOMPARE(description->text(0), S("Description"));
                designer->select({1}); // the detail band
                emit data->itemDoubleClicked(description, 0);
                designer->refreshPage();
                // Help > Contents opens the contents; F1 the designer's own page.
                designer->findChild<QAction*>(S("actHelpContents"))->trigger();
                designer->findChild<QAction*>(S("actHelp"))->trigger();
                QVERIFY(designer->save());
                designer->findChild<QAction*>(S("actClose"))->trigger();
            });
            explorer.New(folder);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        QCOMPARE(desktop.helpTopics(),
                 (QList<int>{ty3::help::kContents, ty3::help::kReportDesigner}));
        QCOMPARE(explorer.ReportNameCount(S("Networks"), folder), 1);
        explorer.Print(S("Networks"), folder);
        const QString text = m_host->lastText();
        QVERIFY2(text.contains(S("Office LAN")) && text.contains(S("Guest Wi-Fi")),
                 qPrintable(text));

        {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), [](QWidget* w) {
                const CloseAtEnd close{w};
                auto* designer = qobject_cast<ReportDesigner*>(w);
                QVERIFY(designer->selectElement(S("fld1")));
                designer->moveSelected(QPointF(5, 0));
                QVERIFY(designer->save());
                QVERIFY(!designer->saveAs()); // "taken" is in the folder
                designer->findChild<QAction*>(S("actClose"))->trigger();
            });
            explorer.Open(S("Networks"), folder);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 2);
        QCOMPARE(explorer.LoadReport(S("Networks"), folder).element(S("fld1"))->rect.left(), 7.0);
        QCOMPARE(m_host->prompter().asks().last().text,
                 S("A report with that name already exists"));
        QVERIFY2(m_host->prompter().unexpected().isEmpty(),
                 qPrintable(m_host->prompter().describe()));
    }

    // Opening a report of one's own in the designer takes a while (its layout, its data): the
    // busy cursor shows until the designer's window is up, and is gone while the user works in
    // it, after a report that cannot be read (before the message about it) and after a report
    // that is not there.
    void designerOpensUnderTheBusyCursor()
    {
        ReportExplorer& explorer = open(S("sqlite"), S("busy"));
        reporttest::makeInventory(ty3::mainConnection());
        const int folder = explorer.AddFolder(0, S("Mine"));
        ReportLayout layout = ReportExplorer::NewReportLayout();
        explorer.SaveReport(layout, S("Plain"), folder);
        explorer.SaveReport(layout, S("Broken"), folder);
        ty3::sql::exec(ty3::mainConnection(),
                       S("UPDATE rbItem SET template = ? WHERE itemName = ?"),
                       {QByteArray("{not a layout"), S("Broken")});

        // The cursor as the designer's window is shown, and once it is up.
        struct AtShow : QObject {
            QList<int> shapes;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Show && o->objectName() == QLatin1String("rbDesigner")) {
                    const QCursor* c = QGuiApplication::overrideCursor();
                    shapes << (c ? int(c->shape()) : -1);
                }
                return false;
            }
        } atShow;
        qApp->installEventFilter(&atShow);
        QList<int> whileUp;
        const auto designer = [&] {
            return [&](QWidget* w) {
                const CloseAtEnd close{w};
                QTRY_VERIFY(QGuiApplication::overrideCursor() == nullptr);
                whileUp << 0;
                w->findChild<QAction*>(S("actClose"))->trigger();
            };
        };
        // The message about the report that cannot be read, with the cursor it is shown under.
        struct CursorAtMessage final : ty3::Prompter {
            int shape = -2;
            QStringList texts;
            void doMessage(const QString& text, const QString&, Icon) override
            {
                const QCursor* c = QGuiApplication::overrideCursor();
                shape = c ? int(c->shape()) : -1;
                texts << text;
            }
            QMessageBox::StandardButton doQuestion(const QString&, const QString&,
                                                   QMessageBox::StandardButtons,
                                                   QMessageBox::StandardButton, Icon) override
            {
                return QMessageBox::Cancel;
            }
            std::optional<QString> doInput(const QString&, const QString&, const QString&) override
            {
                return std::nullopt;
            }
            QString doOpenFileName(const QString&, const QString&, const QString&) override
            {
                return {};
            }
            QString doSaveFileName(const QString&, const QString&, const QString&) override
            {
                return {};
            }
            void doBeep() override {}
        } messages;
        const ty3::ScopedPrompter scopedMessages(messages);
        for (const char* name : {"Plain", "Broken"}) {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), designer());
            explorer.Open(S(name), folder);
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        }
        {
            ty3test::ModalDriver driver;
            driver.expect(S("rbDesigner"), designer());
            explorer.New(folder);
            QVERIFY(driver.allHandled());
        }
        qApp->removeEventFilter(&atShow);
        QCOMPARE(atShow.shapes, (QList<int>{Qt::WaitCursor, -1, Qt::WaitCursor}));
        QCOMPARE(whileUp.size(), 3);
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts.first().endsWith(S("The designer starts afresh.")));
        QCOMPARE(messages.shape, -1);
        QVERIFY_THROWS_EXCEPTION(ty3::report::ReportError, explorer.Open(S("Missing"), folder));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

TY3_TEST_MAIN(TestMyReports)
#include "tst_myreports.moc"
