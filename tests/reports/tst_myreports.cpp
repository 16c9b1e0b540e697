// My Reports, the report host data module's report explorer, on both engines: folders and
// their names, deleting a folder with its sub-folders and reports all or nothing, report names
// per folder, a report of one's own with a master and a detail data set printed, its queries
// kept from writing, the data dictionary, and the designer making, saving and reopening one.
#include "Inventory.h"
#include "ReportHost.h"
#include "api/HelpTopics.h"
#include "api/ModalDriver.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/report/DesignerDataPage.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/RecordingDesktop.h"
#include "reports/Data_Main.h"
#include "reports/ReportExplorer.h"

#include <QAction>
#include <QDialog>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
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

    // The database of the engine, the connection module and the report host data module.
    ReportExplorer& open(const QString& engine, const QString& name)
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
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
                QCOMPARE(designer->windowTitle(), S("Vellumar"));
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
};

TY3_TEST_MAIN(TestMyReports)
#include "tst_myreports.moc"
