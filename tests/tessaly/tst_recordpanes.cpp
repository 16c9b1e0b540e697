// The main window's tabbed panes as the program registers them, over the main data module on both
// engines: every area's "Links" and "Custom" tabs show the current record's, and follow the list;
// the machine pane's pages show the grid's current row and are rebuilt on every tab change.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/details/Details_Custom.h"
#include "common/details/Details_Links.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

#include <memory>

using fixtures::S;

namespace {

/// Stands in for a kind's own page: the current row's description, and the data set it shows.
class StandInPage : public TfrmDetails {
    Q_OBJECT
public:
    // The object name is set to the registered class name so a test can tell which page a tab
    // built, and the binder ties the edit to the "Description" field so the edit's text shows
    // which row the page is on.
    explicit StandInPage(const QString& className)
    {
        setObjectName(className);
        edtDescription = new QLineEdit;
        edtDescription->setObjectName(S("edtDescription"));
        addItem(S("Description"), edtDescription);
        binder->text(edtDescription, S("Description"));
    }
    // Tests read this to see the shown row, e.g. "Alpha" and then "Beta" after the grid moves to
    // the next machine.
    QLineEdit* edtDescription;
};

// Each name is registered in initTestCase with a factory that builds a StandInPage carrying that
// name, so the machine pane's Details, Components and Peripherals tabs get these pages.
const char* const kStandIns[] = {"TfrmDetails_Machines", "TfrmDetails_Machines_Parts",
                                 "TfrmDetails_Machines_Peripherals", "TfrmDetails_Parts"};

/// The areas with a pane: the action that shows it, its table and item-type word, its pane.
struct Area {
    // Object name of the main window's QAction that go() triggers.
    const char* action;
    // Compared with CurrentSection() after go(), and used as the key for the seeded IDs.
    const char* section;
    // Table handed to makeRecord, and the first word of each seeded description, e.g. "Software
    // First".
    const char* table;
    // Item-type word handed to makeRecord.
    const char* word;
    // Expected ClassName() of the pane the window hosts for this area.
    const char* pane;
};

// Ten areas; Software_Installations is left out because the registration test expects it to have
// no pane, and machinePaneFollowsTheGrid and addOnTheMachinesPane rely on Machines being
// kAreas[1].
const Area kAreas[] = {
    {"actGoNetworks", "Networks", "Networks", "NETWORK", "TfrmMenu_Networks"},
    {"actGoMachines", "Machines", "Machines", "MACHINE", "TfrmMenu_Machines"},
    {"actGoParts", "Parts", "Parts", "PART", "TfrmMenu_Parts"},
    {"actGoSoftware", "Software_Products", "Software", "SOFTWARE", "TfrmMenu_Software"},
    {"actGoMiscellany", "Miscellany", "Miscellany", "MISCELLANY", "TfrmMenu_Miscellany"},
    {"actGoOrganisations", "Organizations", "Organisations", "ORGANISATION",
     "TfrmMenu_Organisations"},
    {"actGoIndividuals", "Individuals", "Contacts", "CONTACT", "TfrmMenu_Individuals"},
    {"actGoTasks", "Tasks", "Tasks", "TASK", "TfrmMenu_Tasks"},
    {"actGoServicing", "Servicing", "Service", "SERVICE", "TfrmMenu_Servicing"},
    {"actGoJournal", "Journal", "Journal", "JOURNAL", "TfrmMenu_Journal"},
};

/// The texts of the rows a page's grid shows: "description=value".
QStringList gridRows(const TfrmDetails* page)
{
    // Pages that are not custom lists, such as StandInPage, give an empty list, so comparing one
    // against a one-row list fails instead of dereferencing a null pointer.
    const auto* list = qobject_cast<const TfrmDetails_CustomList*>(page);
    QStringList out;
    if (!list)
        return out;
    const QAbstractItemModel* m = list->dxDBGrid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + u'=' + m->index(r, 1).data().toString();
    return out;
}

} // namespace

// Each test opens a fresh database, seeds its rows, and only then builds the data modules and
// window; cleanup tears them down again in reverse order.
class TestRecordPanesInWindow : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // Held as unique_ptr so that cleanup can destroy each module explicitly, in a chosen order.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    // Seeding with record() has to fall between this call and createModules(), so the rows already
    // exist when the modules and window are built.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
    }

    // Creation order is refresh, lookup, explorer, main, the current user, then the window;
    // cleanup undoes it in reverse.
    void createModules()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        // Global raw pointer owned by the test; cleanup deletes it and resets it to null.
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1100, 760);
        m_window->show();
        // Lets pending show and layout events run before the tests check what is visible.
        QCoreApplication::processEvents();
    }

    /// A record with one custom field and one link, both named after it.
    int record(const Area& a, const QString& description)
    {
        const int id = fixtures::makeRecord(m_db, S(a.word), S(a.table), description);
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {id, S("Tag"), description + S(" tag")});
        ty3::sql::exec(m_db,
                       S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES (?, ?, "
                         "?)"),
                       {id, S("Site"), S("https://example.com/") + QString::number(id)});
        return id;
    }

    void go(const char* action)
    {
        // The software area is always entered with its combo set to the first entry.
        if (QLatin1String(action) == QLatin1String("actGoSoftware"))
            m_window->dxBarComboSoftware->setCurrentIndex(0);
        auto* a = m_window->findChild<QAction*>(S(action));
        // A failed check here returns from go() only, and the test records the failure.
        QVERIFY2(a, action);
        a->trigger();
        QCoreApplication::processEvents();
    }

    TfrmMenu_Records* pane() const
    {
        // Null when the hosted details are not a TfrmMenu_Records; callers verify the result
        // before using it.
        return qobject_cast<TfrmMenu_Records*>(m_window->hostedDetails());
    }

private slots:
    void initTestCase()
    {
        // Plain list grids first: the panes join what an area already has.
        for (const QString& section : TfrmMain::AreaSections()) {
            ty3::AreaForms forms;
            forms.grid = [] { return new TfrmGrid; };
            ty3::registerArea(section, forms);
        }
        TY3_RegisterCustomPages();
        TY3_RegisterRecordPanes();
        for (const char* c : kStandIns) {
            const QString name = S(c);
            // The name is captured by value, so each factory builds a page with its own name.
            ty3::registerPage(name, [name] { return new StandInPage(name); });
        }
    }

    void init()
    {
        startWindows();
        ty3test::clearSettings();
    }

    // The window goes first, while the user and the modules it may use still exist; the database
    // handle is released last.
    void cleanup()
    {
        finishWindows();
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    void registration()
    {
        for (const QString& section : TfrmMain::AreaSections()) {
            const ty3::AreaForms forms = ty3::areaForms(section);
            QVERIFY2(forms.grid, qPrintable(section));
            // Every section has a pane except Software_Installations.
            QCOMPARE(bool(forms.pane), section != QLatin1String("Software_Installations"));
        }
    }

    // Every area's "Links" and "Custom" tabs show the links and fields of the list's current
    // record, and follow it to the next one.
    void linksAndCustomFollowEveryList_data() { ty3test::addEngineRows(); }
    // Per area, two records are seeded ("<table> First" and "<table> Second"), and each one's tabs
    // must show exactly its own link and field.
    void linksAndCustomFollowEveryList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        QHash<QString, QList<int>> ids;
        for (const Area& a : kAreas) {
            for (const char* n : {"First", "Second"})
                ids[S(a.section)] << record(a, S(a.table) + u' ' + S(n));
        }
        // Built after seeding, so each area's list starts with exactly the two rows checked below.
        createModules();

        for (const Area& a : kAreas) {
            const QString section = S(a.section);
            go(a.action);
            QCOMPARE(m_window->CurrentSection(), section);
            TfrmMenu_Records* p = pane();
            QVERIFY2(p, a.section);
            QCOMPARE(p->ClassName(), S(a.pane));
            QVERIFY(p->isVisible());
            ty3::DataSet* list = m_window->CurrentDataSet();
            QCOMPARE(list->recordCount(), 2);

            for (const char* tab : {"Links", "Custom"}) {
                const bool links = QLatin1String(tab) == QLatin1String("Links");
                QVERIFY(p->selectTab(p->tabIndex(S(tab))));
                TfrmDetails* page = p->currentPane();
                QVERIFY(page);
                QCOMPARE(page->objectName(),
                         links ? S("frmDetails_Links") : S("frmDetails_Custom"));
                // The Links tab is bound to qryLinks and the Custom tab to qryCustom, both on the
                // main module.
                QCOMPARE(page->srcItem->dataSet(), links ? m_main->qryLinks : m_main->qryCustom);
                QVERIFY(page->isVisible());
                for (int row = 0; row < 2; ++row) {
                    list->moveTo(row);
                    const int id = list->value(S("ID")).toInt();
                    QVERIFY(ids[section].contains(id));
                    const QString expected =
                        links ? S("Site=https://example.com/") + QString::number(id)
                              : S("Tag=") + list->value(S("Description")).toString() + S(" tag");
                    QCOMPARE(gridRows(page), QStringList{expected});
                    QVERIFY(static_cast<TfrmDetails_CustomList*>(page)->actNew->isEnabled());
                }
            }
            // Back to the first tab for the next area.
            QVERIFY(p->selectTab(0));
        }
    }

    // A link or field added on a pane's tab is written for the current record and shown at once.
    void addOnTheMachinesPane_data() { ty3test::addEngineRows(); }
    void addOnTheMachinesPane()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Area& machines = kAreas[1];
        record(machines, S("Alpha"));
        const int beta = record(machines, S("Beta"));
        createModules();
        go(machines.action);
        ty3::DataSet* list = m_window->CurrentDataSet();
        // Beta is made current so the new link must be written for Beta and not for Alpha.
        QVERIFY(list->locate(S("ID"), beta));
        TfrmMenu_Records* p = pane();
        QVERIFY(p->selectTab(p->tabIndex(S("Links"))));
        auto* page = qobject_cast<TfrmDetails_Links*>(p->currentPane());
        QVERIFY(page);
        // The new-item dialog is found among the visible top-level widgets; if more than one is
        // visible, the last one found is used.
        page->actNew->trigger();
        TfrmDlgNewCustom* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<TfrmDlgNewCustom*>(w); d && d->isVisible())
                dlg = d;
        }
        QVERIFY(dlg);
        // The dialog is given the current record's ID.
        QCOMPARE(dlg->ItemID().toInt(), beta);
        dlg->ebDescription->setText(S("Manual"));
        dlg->btnCreate->click();
        // Posted deferred deletions run before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fixtures::count(m_db, S("Hyperlinks WHERE ItemID=? AND Description=?"),
                                 {beta, S("Manual")}),
                 1);
        // The new link has an empty address, so its row reads "Manual=" and appears beside the
        // seeded link.
        QCOMPARE(gridRows(page), (QStringList{S("Manual="), S("Site=https://example.com/") +
                                                                QString::number(beta)}));
        // A picture of the window with the pane on its links, when a developer asks for it.
        if (const QString dir = qEnvironmentVariable("TY3_SHOT_DIR"); !dir.isEmpty())
            m_window->grab().save(dir + S("/i12-main-window-links.png"));
        // Fails if anything prompted the user when the test did not expect it.
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // The machine pane shows the grid's current row; each tab change builds its page anew, and
    // the sub-tabs follow the machine chosen in the grid.
    void machinePaneFollowsTheGrid_data() { ty3test::addEngineRows(); }
    void machinePaneFollowsTheGrid()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Area& machines = kAreas[1];
        const int alpha = record(machines, S("Alpha"));
        const int beta = record(machines, S("Beta"));
        // Alpha disk is attached to Alpha, and Beta disk and Beta card to Beta, so the machine's
        // parts query shows one row for Alpha and two for Beta.
        const QList<int> parts{fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Alpha disk")),
                               fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Beta disk")),
                               fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Beta card"))};
        fixtures::setColumns(m_db, S("Parts"), parts[0], {S("AttachmentID")}, {alpha});
        fixtures::setColumns(m_db, S("Parts"), parts[1], {S("AttachmentID")}, {beta});
        fixtures::setColumns(m_db, S("Parts"), parts[2], {S("AttachmentID")}, {beta});
        createModules();
        go(machines.action);
        TfrmGrid* grid = m_window->hostedGrid();
        QVERIFY(grid);
        // The main module's machine query itself, moved below through the grid.
        ty3::DataSet* list = m_main->qryMachines;
        QVERIFY(list->locate(S("ID"), alpha));

        TfrmMenu_Records* p = pane();
        auto* details = qobject_cast<StandInPage*>(p->currentPane());
        QVERIFY(details);
        QCOMPARE(details->objectName(), S("TfrmDetails_Machines"));
        QCOMPARE(details->srcItem->dataSet(), m_main->qryMachines);
        QCOMPARE(details->edtDescription->text(), S("Alpha"));
        // Moving the grid to the next row makes Beta current, and the open page follows without
        // being rebuilt.
        grid->dxDBGrid->next();
        QCOMPARE(list->value(S("ID")).toInt(), beta);
        QCOMPARE(details->edtDescription->text(), S("Beta"));

        // Components, Peripherals, Components: a new page each time.
        QPointer<TfrmDetails> was = details;
        QVERIFY(p->selectTab(p->tabIndex(S("Components"))));
        QVERIFY(!was);
        QPointer<StandInPage> components = qobject_cast<StandInPage*>(p->currentPane());
        QVERIFY(components);
        QCOMPARE(components->objectName(), S("TfrmDetails_Machines_Parts"));
        QCOMPARE(components->srcItem->dataSet(), m_main->qryMacParts);
        // Beta, the current machine, has two parts.
        QCOMPARE(m_main->qryMacParts->recordCount(), 2);
        QVERIFY(p->selectTab(p->tabIndex(S("Peripherals"))));
        QVERIFY(!components);
        QCOMPARE(p->currentPane()->srcItem->dataSet(), m_main->qryMacPeripherals);
        QVERIFY(p->selectTab(p->tabIndex(S("Components"))));
        components = qobject_cast<StandInPage*>(p->currentPane());
        QVERIFY(components);
        QCOMPARE(m_main->qryMacParts->value(S("AttachmentID")).toInt(), beta);

        // Another machine in the grid: the open page shows its parts at once.
        grid->dxDBGrid->first();
        QCOMPARE(list->value(S("ID")).toInt(), alpha);
        // Back on Alpha, the open Components page shows its single part at once.
        QCOMPARE(m_main->qryMacParts->recordCount(), 1);
        QCOMPARE(components->edtDescription->text(), S("Alpha disk"));

        // A tab without a registered page (Financials, built by the part forms) stays empty.
        QVERIFY(p->selectTab(p->tabIndex(S("Financials"))));
        // No page is built for an unregistered tab, yet the pane stays visible.
        QVERIFY(!p->currentPane());
        QVERIFY(p->isVisible());
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }
};

TY3_TEST_MAIN(TestRecordPanesInWindow)
#include "tst_recordpanes.moc"
