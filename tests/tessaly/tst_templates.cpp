// New records from templates in the main client, on both engines: the main window's "Choose
// Template..." (which kinds it offers per area, the machine editor stamped from the chosen
// template, Cancel), the parts grid's "Choose Template..." (an editor that outlives the grid),
// and templates and live records kept apart in the live lists and the template lists.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "api/TY3_Constants.h"
#include "common/Data_Templates.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Parts.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "common/grids/Grid_Templates_List.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/grids/ListGrids.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>

#include <memory>

using fixtures::S;
using ty3test::processDeletes;

namespace {

// Reads the label of each tab in index order; an empty bar gives an empty list. The tests use it
// to see which template kinds the chooser offers.
QStringList tabsOf(const QTabBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

// Reads the column named by `field` in every row of the data set as text. This lets a test check
// which records a query lets through.
QStringList column(const ty3::DataSet* ds, const char* field)
{
    QStringList out;
    const int index = ds->fieldIndex(S(field));
    for (int row = 0; row < ds->recordCount(); ++row)
        out << ds->valueAt(row, index).toString();
    // Sorting makes the result independent of the order the query returns rows in, so tests can
    // compare against a fixed sorted list.
    out.sort();
    return out;
}

/// What a grid's view lists in the column of `field`, sorted.
QStringList shown(ty3::GridView* grid, const char* field)
{
    // Finds the view's column by matching each model column's field name. If more than one column
    // matches, the last one wins.
    const int c = int(grid->model()->columns().size());
    int index = -1;
    for (int i = 0; i < c; ++i) {
        if (grid->model()->columns().at(i).field == S(field))
            index = i;
    }
    QStringList out;
    // Reads the model's display data, so the result is what the grid shows rather than what its
    // data set holds.
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, index).data().toString();
    out.sort();
    return out;
}

/// Selects the template with that description in the chooser's list and presses Use.
ty3test::ModalDriver::Step use(const char* description, QStringList* tabs)
{
    // The step is copied into the driver, so `description` and the `tabs` pointer are captured by
    // value. The tabs are recorded before Use is pressed. A failing QVERIFY leaves the lambda
    // early, so Use is never pressed after a failed check.
    return [=](QWidget* w) {
        auto* dlg = qobject_cast<TfrmDlgSelectTemplate*>(w);
        QVERIFY(dlg);
        *tabs = tabsOf(dlg->tabMenu);
        // Fails the test before Use is pressed if the current list has no template with that
        // description.
        QVERIFY(dlg->CurrentList()->locate(S("Description"), S(description)));
        dlg->btnUse->click();
    };
}

// The tables dumped before and after an action. Equal dumps show that the action wrote nothing to
// any of them.
const QStringList kTables{
    S("Items"),           S("Machines"),     S("Parts"),      S("SoftwareInstalls"),
    S("NetworkInstalls"), S("CustomFields"), S("Hyperlinks"), S("Journal")};

} // namespace

// Each test runs once per engine row. It opens a fresh database, writes fixture records straight
// to it, and only then builds the data modules and windows. Cleanup tears them down in reverse
// order.
class TestTemplates : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    // Failures reported by each ModalDriver are gathered here instead of failing at once. Cleanup
    // fails the test if any were collected.
    QStringList m_driverFailures;

    void open(const QString& engine)
    {
        // Each call replaces the handle with a new, empty database for that engine. It must run
        // before records are made and before create().
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
    }

    // The lookup, explorer and main modules each get their create call in this order. CurrentUser
    // is a fresh global on every test, and cleanup deletes it. Records written after this show in
    // the main lists only after a refresh, as the last test does.
    void create()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
    }

    TfrmMain* window()
    {
        // The window is owned by m_window, so cleanup frees it before the user and the data
        // modules. processEvents lets it show and lay out before the test acts on it.
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1000, 700);
        m_window->show();
        QCoreApplication::processEvents();
        return m_window.get();
    }

    // By default the record is a template and not archived. Returns the new record's id.
    int record(const char* word, const char* table, const char* description, bool isTemplate = true,
               bool archived = false)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), isTemplate, archived);
    }

    /// A machine template with two parts and an installed product (and, with `network`, an
    /// installation on that network), as the template editor writes one.
    int machineTemplate(const char* description, const char* name, int network = 0)
    {
        TMachine t;
        t.FDescription = S(description);
        t.FName = S(name);
        // Marks the machine itself as a template; the parts and installations added below carry no
        // such flag here.
        t.FTemplate = true;
        t.FMake = S("Acme");
        for (const char* part : {"Disk", "Memory"}) {
            auto p = std::make_unique<TPart>();
            p->FDescription = S(part);
            t.FParts.AddItem(std::move(p));
        }
        auto s = std::make_unique<TSoftwareInstallation>();
        s->FDescription = S("Office suite");
        t.FInstalledSoftware.AddItem(std::move(s));
        if (network) {
            auto n = std::make_unique<TNetworkInstallation>();
            n->FDescription = S("Office LAN");
            // Ties the installation to an existing network record, so a copy made from the
            // template can be checked against that network id.
            n->FNetworkID = network;
            t.FNetworkInstallations.AddItem(std::move(n));
        }
        // Writes the machine with its parts and installations through the API and returns the new
        // machine's id.
        return TY3_API_Machines_New(t);
    }

    /// Runs `run` (which opens the chooser) with `step` answering it.
    void withChooser(const ty3test::ModalDriver::Step& step, const std::function<void()>& run)
    {
        ty3test::ModalDriver driver;
        // Only a dialog named frmDlgSelectTemplate is expected, and `step` answers it. Requiring
        // handled() == 1 proves the chooser actually opened, and opened exactly once.
        driver.expect(S("frmDlgSelectTemplate"), step);
        run();
        m_driverFailures << driver.failures();
        QCOMPARE(driver.handled(), 1);
    }

private slots:
    // A fixed UK English locale keeps formatted values the same on every machine that runs the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        // The registries are cleared and refilled every test, so each test sees only the machine
        // and part forms.
        ty3::clearFormRegistries();
        TY3_RegisterMachineAndPartForms();
        startWindows();
        m_driverFailures.clear();
        // Leaving "Details" of a new record saves it without asking.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Windows are finished first and the driver failures checked. Pending deletions are then run
    // before the window, the current user and the data modules go, in reverse order of creation.
    // The database handle is released last.
    void cleanup()
    {
        finishWindows();
        QVERIFY2(m_driverFailures.isEmpty(), qPrintable(m_driverFailures.join(u'\n')));
        processDeletes();
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // The main window asks for machine templates in Machines, part templates in Parts and both
    // elsewhere; Cancel opens no editor and writes nothing.
    void chooseTemplateOffersTheAreasKinds_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("tabs");
        // Each area is tried on both engines, giving eight rows. Machines and Parts offer only
        // their own kind; Networks and Journal offer both.
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [engine](const char* area, const QStringList& tabs) {
                QTest::newRow(qPrintable(S(engine) + S(" ") + S(area)))
                    << S(engine) << S(area) << tabs;
            };
            row("Machines", {S("Machines")});
            row("Parts", {S("Parts")});
            row("Networks", {S("Machines"), S("Parts")});
            row("Journal", {S("Machines"), S("Parts")});
        }
    }
    void chooseTemplateOffersTheAreasKinds()
    {
        QFETCH(QString, engine);
        QFETCH(QString, area);
        QFETCH(QStringList, tabs);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // One machine template and one part template, so both kinds have something to list.
        machineTemplate("Workstation", "WS-TEMPLATE");
        record("PART", "Parts", "Graphics card");
        create();
        TfrmMain* w = window();
        w->GoArea(area);
        QCOMPARE(w->CurrentArea(), area);
        QVERIFY(w->dxBarButtonChooseTemplate->isEnabled());
        QVERIFY(w->mnuNew->actions().contains(w->dxBarButtonChooseTemplate));
        // The dump is taken after the window opens, so only what the chooser does can change it.
        const QString before = fixtures::dump(m_db, kTables);

        QStringList seen;
        // The step records the offered tabs, then cancels.
        withChooser(
            [&seen](QWidget* dlg) {
                seen = tabsOf(static_cast<TfrmDlgSelectTemplate*>(dlg)->tabMenu);
                static_cast<TfrmDlgSelectTemplate*>(dlg)->btnCancel->click();
            },
            [w] { w->dxBarButtonChooseTemplate->trigger(); });
        QCOMPARE(seen, tabs);
        // Deferred deletions run before the open editors are counted, so a closed editor does not
        // linger in the list.
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // A machine template chosen from the main window opens the machine editor on a new machine
    // stamped from it, with its parts and installations, without its name; nothing is written
    // until the save, which writes the machine with copies of them.
    void newMachineFromChosenTemplate_data() { ty3test::addEngineRows(); }
    void newMachineFromChosenTemplate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The network is a live record, so the template's installation points at a real network.
        const int lan = record("NETWORK", "Networks", "Office LAN", false);
        const int templateId = machineTemplate("Workstation", "WS-TEMPLATE", lan);
        // A second machine template, so the chooser must pick Workstation from more than one.
        record("MACHINE", "Machines", "Laptop");
        create();
        TfrmMain* w = window();
        w->GoArea(S("Machines"));
        const QString before = fixtures::dump(m_db, kTables);

        QStringList tabs;
        withChooser(use("Workstation", &tabs), [w] { w->dxBarButtonChooseTemplate->trigger(); });
        QCOMPARE(tabs, QStringList{S("Machines")});
        const QList<TfrmDlgMenu*> editors = TfrmDlgMenu::openEditors();
        QCOMPARE(editors.size(), 1);
        auto* editor = qobject_cast<TfrmDlgMenu_Machines*>(editors.first());
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QVERIFY(!editor->parent()); // a window of its own
        // The editor's stamped machine keeps the template's id. It has the template and system
        // flags cleared and no name.
        TMachine* t = editor->GetTemplate();
        QVERIFY(t);
        QCOMPARE(t->FId, ty3::Value<int>(templateId));
        QVERIFY(!t->FTemplate);
        QVERIFY(!t->FSystem);
        QVERIFY(t->FName.isNull());
        QCOMPARE(t->FParts.Count(), 2);
        QCOMPARE(t->FInstalledSoftware.Count(), 1);
        QCOMPARE(t->FNetworkInstallations.Count(), 1);
        auto* page = editor->findChild<TfrmDetails_Machines*>();
        QVERIFY(page);
        QCOMPARE(page->edtDescription->text(), S("Workstation"));
        QCOMPARE(page->edtMake->text(), S("Acme"));
        QCOMPARE(page->edtName->text(), QString());
        // Opening the editor from the template has written nothing yet.
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        // Workstation and Laptop are both templates, so the only non-template machine with no
        // AttachmentID is the one just saved.
        const int id = ty3::sql::scalar(m_db,
                                        S("SELECT ID FROM Machines WHERE Template=? AND "
                                          "AttachmentID IS NULL"),
                                        {false})
                           .toInt();
        QVERIFY(id > 0);
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Description")).toString(),
                 S("Workstation"));
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), id, S("Name")).isNull());
        QCOMPARE(fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"), {id, false}),
                 2);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls WHERE ContainerID=? AND Template=?"),
                                 {id, false}),
                 1);
        // The installation on the template's network, as a live one of the new machine's.
        QCOMPARE(ty3::sql::rows(m_db,
                                S("SELECT Description FROM NetworkInstalls WHERE MachineID=? AND "
                                  "NetworkID=? AND Template=? AND Archive=?"),
                                {id, lan, false, false})
                     .size(),
                 1);
        // Exactly one installation: the copy does not also carry the template's own.
        QCOMPARE(fixtures::count(m_db, S("NetworkInstalls WHERE MachineID=?"), {id}), 1);
        // The template keeps its own.
        QCOMPARE(fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"),
                                 {templateId, true}),
                 2);
        QCOMPARE(fixtures::count(m_db,
                                 S("NetworkInstalls WHERE MachineID=? AND NetworkID=? AND "
                                   "Template=?"),
                                 {templateId, lan, true}),
                 1);
        // Three machines: the two templates and the new one.
        QCOMPARE(fixtures::count(m_db, S("Machines")), 3);
        // The new machine is in the live list, the template is not.
        QCOMPARE(column(m_main->qryMachines, "Description"), QStringList{S("Workstation")});
        // The main query's current row is the machine just saved.
        QCOMPARE(m_main->qryMachines->value(S("ID")).toInt(), id);
    }

    // The parts grid takes part templates only; the editor it opens is a window of its own that
    // stays when the grid goes (another area), and saves a live part.
    void partsGridChoosesATemplate_data() { ty3test::addEngineRows(); }
    void partsGridChoosesATemplate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int card = record("PART", "Parts", "Graphics card");
        // The template is marked System and has a Make. The copy below must keep the Make but drop
        // System.
        fixtures::setColumns(m_db, S("Parts"), card, {S("Make"), S("System")}, {S("Acme"), true});
        // A second part template, so the chooser must pick Graphics card from more than one.
        record("PART", "Parts", "Disk");
        create();
        // Held in a unique_ptr so the test can destroy the grid while the editor is still open.
        auto grid = std::make_unique<TfrmGrid_Parts>(m_main.get());
        QVERIFY(grid->mnuChooseTemplate->isEnabled());
        QVERIFY(grid->mnuChooseTemplate->isVisible());

        QStringList tabs;
        withChooser(use("Graphics card", &tabs), [&grid] { grid->mnuChooseTemplate->trigger(); });
        QCOMPARE(tabs, QStringList{S("Parts")});
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        // A QPointer becomes null when the editor is deleted, which lets the test see that saving
        // closed it.
        QPointer<TfrmDlgMenu_Parts> editor =
            qobject_cast<TfrmDlgMenu_Parts*>(TfrmDlgMenu::openEditors().first());
        QVERIFY(editor);
        QCOMPARE(editor->GetTemplate()->FId, ty3::Value<int>(card));
        QVERIFY(!editor->GetTemplate()->FTemplate);
        QVERIFY(!editor->GetTemplate()->FSystem);

        grid.reset(); // the main window frees the grid when the area changes
        processDeletes();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        auto* page = editor->findChild<TfrmDetails_Parts*>();
        QCOMPARE(page->edtDescription->text(), S("Graphics card"));
        // Moves the cursor to the end without selecting, so the typed " 2" is appended and gives
        // "Graphics card 2".
        page->edtDescription->end(false);
        QTest::keyClicks(page->edtDescription, S(" 2"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(!editor);

        // Both part templates are marked Template, so the only part that is not a template is the
        // new one.
        const int id =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Parts WHERE Template=?"), {false}).toInt();
        QVERIFY(id > 0);
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("Description")).toString(),
                 S("Graphics card 2"));
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("Make")).toString(), S("Acme"));
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("System")).toBool(), false);
        // Three parts: the two templates and the new part.
        QCOMPARE(fixtures::count(m_db, S("Parts")), 3);
    }

    // Cancel on the parts grid's chooser opens nothing and writes nothing.
    void partsGridCancel_data() { ty3test::addEngineRows(); }
    void partsGridCancel()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        record("PART", "Parts", "Graphics card");
        create();
        // The grid lives on the stack, so it is destroyed when the test returns.
        TfrmGrid_Parts grid(m_main.get());
        const QString before = fixtures::dump(m_db, kTables);
        withChooser(
            [](QWidget* dlg) { static_cast<TfrmDlgSelectTemplate*>(dlg)->btnCancel->click(); },
            [&grid] { grid.mnuChooseTemplate->trigger(); });
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // Templates never reach the live lists and their grids; live records, archived templates
    // and templates that belong to a machine template never reach the template lists.
    void templatesAndLiveRecordsKeptApart_data() { ty3test::addEngineRows(); }
    void templatesAndLiveRecordsKeptApart()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int ws = machineTemplate("Workstation", "WS-TEMPLATE");
        // An archived template, which the template list must leave out.
        record("MACHINE", "Machines", "Archived template", true, true);
        const int monitor = record("MACHINE", "Machines", "Template monitor");
        // A template attached to the Workstation template. It must stay out of the template list
        // even though it is a template.
        fixtures::setColumns(m_db, S("Machines"), monitor, {S("AttachmentID")}, {ws});
        const int pc = record("MACHINE", "Machines", "Live PC", false);
        // An archived live machine, which the live list must leave out.
        record("MACHINE", "Machines", "Archived PC", false, true);
        const int screen = record("MACHINE", "Machines", "Live screen", false);
        // A live machine attached to Live PC, which the live list must leave out. The same is done
        // below for Fitted disk.
        fixtures::setColumns(m_db, S("Machines"), screen, {S("AttachmentID")}, {pc});
        record("PART", "Parts", "Graphics card");
        record("PART", "Parts", "Live disk", false);
        const int fitted = record("PART", "Parts", "Fitted disk", false);
        fixtures::setColumns(m_db, S("Parts"), fitted, {S("AttachmentID")}, {pc});
        create();
        // The template queries are separate from the main module's and are only opened here, by
        // hand.
        TdmTemplates templates;
        templates.qryMachines->open();
        templates.qryParts->open();

        QCOMPARE(column(m_main->qryMachines, "Description"), QStringList{S("Live PC")});
        QCOMPARE(column(m_main->qryParts, "Description"), QStringList{S("Live disk")});
        QCOMPARE(column(templates.qryMachines, "Description"), QStringList{S("Workstation")});
        QCOMPARE(column(templates.qryParts, "Description"), QStringList{S("Graphics card")});

        // What the grids show.
        TfrmGrid_Machines liveMachines(m_main.get());
        TfrmGrid_Parts liveParts(m_main.get());
        TfrmGrid_Machines_Templates_List machineTemplates(&templates);
        TfrmGrid_Parts_Templates_List partTemplates(&templates);
        QCOMPARE(shown(liveMachines.dxDBGrid, "Description"), QStringList{S("Live PC")});
        QCOMPARE(shown(liveParts.dxDBGrid, "Description"), QStringList{S("Live disk")});
        // Machine templates are compared by their Name column. Workstation is listed as
        // WS-TEMPLATE.
        QCOMPARE(shown(machineTemplates.dxDBGrid, "Name"), QStringList{S("WS-TEMPLATE")});
        QCOMPARE(shown(partTemplates.dxDBGrid, "Description"), QStringList{S("Graphics card")});

        // A live record made from the template shows in the live list only.
        const int made = record("MACHINE", "Machines", "Made from template", false);
        m_refresh->FrsMachines.Refresh();
        QCOMPARE(column(m_main->qryMachines, "Description"),
                 (QStringList{S("Live PC"), S("Made from template")}));
        // The refresh leaves the template list as it was.
        QCOMPARE(column(templates.qryMachines, "Description"), QStringList{S("Workstation")});
        Q_UNUSED(made);
    }
};

TY3_TEST_MAIN(TestTemplates)
#include "tst_templates.moc"
