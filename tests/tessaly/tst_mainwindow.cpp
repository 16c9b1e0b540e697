// The main window over a seeded database on both engines: every area with its header, list,
// status count, tool-bar items and hosted forms; forms kept while the class stays; the pane
// settings per area across a restart; the two software views; "Start In"; first-run help; the
// status count after a refresh; archiving from the window.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/ExplorerTemplate.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBox>
#include <QToolButton>

#include <memory>

using fixtures::S;

namespace {

// Sections whose forms include an explorer. initTestCase gives an explorer factory only to these
// sections, and the tests expect the tree pane and View Explorer to show exactly for them.
const QStringList kWithExplorer{S("Networks"),      S("Machines"),    S("Software_Products"),
                                S("Organizations"), S("Individuals"), S("Tasks"),
                                S("Servicing")};

/// How many forms of each kind ("grid Parts", "explorer Tasks") the registry made.
QMap<QString, int>& made()
{
    // A function-local static, so the counts outlive each window and each test. init clears it, so
    // every test starts from zero.
    static QMap<QString, int> counts;
    return counts;
}

// Creates a form, names it after its kind and section, and counts it under that name. A test can
// then tell whether the window built a new form or kept the old one: "grid Machines" going from 1
// to 2 means a second grid was made.
template <class Form> Form* makeForm(const QString& name)
{
    auto* f = new Form;
    f->setObjectName(name);
    ++made()[name];
    return f;
}

/// One area as the window should show it.
struct Area {
    // Object name of the QAction that opens the area. Both Software rows share one action, and
    // go() picks the view with the combo.
    const char* action;
    const char* header;
    // Section name the window reports for the area. It is also the suffix of the registered form
    // names and the prefix of the area's settings keys.
    const char* section;
    const char* source; // the data source's name
    int rows;           // rows seeded for it
    // Bit set over kDisclosed, bit 0 first. Machines' 7 is bits 0 to 2 (Service, Task, Attach);
    // Software's 259 is 256+2+1 (Service, Task, the software combo); Miscellany's 112 is 64+32+16
    // (Restock, Loan, WriteOff); 0 shows no item of the set.
    unsigned buttons;
};

// Each list gets a different number of rows, so that a count shown for the wrong list fails.
const Area kAreas[] = {
    {"actGoNetworks", "Networks", "Networks", "scrNetworks", 1, 3},
    {"actGoMachines", "Machines", "Machines", "srcMachines", 2, 7},
    {"actGoParts", "Parts", "Parts", "srcParts", 3, 11},
    {"actGoSoftware", "Software", "Software_Products", "srcSoftware", 4, 259},
    {"actGoSoftware", "Software", "Software_Installations", "srcSoftInstalls", 5, 259},
    {"actGoMiscellany", "Miscellany", "Miscellany", "srcMiscellany", 6, 112},
    {"actGoOrganisations", "Organizations", "Organizations", "srcOrganisations", 7, 0},
    {"actGoIndividuals", "Individuals", "Individuals", "srcIndividuals", 8, 0},
    {"actGoTasks", "Tasks", "Tasks", "srcTasks", 9, 513},
    {"actGoServicing", "Servicing", "Servicing", "srcService", 10, 130},
    {"actGoJournal", "Journal", "Journal", "srcJournal", 11, 0},
};

// Record kind and table used by open() for seeding. Entry t lines up with kAreas[t], whose row
// count says how many records go into the table: three PART records named Parts0 to Parts2.
const struct {
    const char* word;
    const char* table;
} kTables[] = {{"NETWORK", "Networks"},
               {"MACHINE", "Machines"},
               {"PART", "Parts"},
               {"SOFTWARE", "Software"},
               {"SOFTWARE_INSTALL", "SoftwareInstalls"},
               {"MISCELLANY", "Miscellany"},
               {"ORGANISATION", "Organisations"},
               {"CONTACT", "Contacts"},
               {"TASK", "Tasks"},
               {"SERVICE", "Service"},
               {"JOURNAL", "Journal"}};

// The tool-bar items of the button sets, bit 0 first.
const char* const kDisclosed[] = {"dxBarButtonService",     "dxBarButtonTask",
                                  "dxBarButtonAttach",      "dxBarButtonInstall",
                                  "dxBarButtonRestock",     "dxBarButtonLoan",
                                  "dxBarButtonWriteOff",    "dxBarComboServicingItem",
                                  "dxBarComboSoftwareItem", "dxBarComboTasksItem"};

} // namespace

// Each test builds a database and the four data modules through open(), then a window through
// newWindow(). cleanup tears them down in order: the window, then the current user, then the
// modules in reverse order of creation, and last the database handle.
class TestMainWindow : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    // The window under test. newWindow() replaces it, and cleanup resets it before the modules it
    // was built over.
    std::unique_ptr<TfrmMain> m_window;

    // Makes a fresh database on the named engine and seeds it unless told not to. The modules are
    // created only after seeding, so the lists they open already hold the seeded rows.
    void open(const QString& engine, bool seed = true)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        if (seed) {
            // Walks kTables by index and takes each row count from kAreas at the same index, so
            // the two arrays must keep the same order.
            for (std::size_t t = 0; t < std::size(kTables); ++t) {
                for (int i = 0; i < kAreas[t].rows; ++i) {
                    fixtures::makeRecord(m_db, S(kTables[t].word), S(kTables[t].table),
                                         S(kTables[t].table) + QString::number(i));
                }
            }
        }
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    /// A new main window (the one before goes first), shown at a size that fits every pane.
    TfrmMain* newWindow()
    {
        // The previous window is destroyed before the new one is built, so at most one main window
        // exists at a time.
        m_window.reset();
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1000, 700);
        m_window->show();
        // Lets queued events run, so the shown window has laid out its panes before any size or
        // visibility is checked.
        QCoreApplication::processEvents();
        return m_window.get();
    }

    QAction* action(const char* name) const
    {
        // Looks actions up by object name. A missing one is logged by name and null is returned to
        // the caller.
        auto* a = m_window->findChild<QAction*>(S(name));
        if (!a)
            qWarning("no action %s", name);
        return a;
    }

    void go(const Area& a)
    {
        // Installations have no action of their own: Software is opened and the view combo is
        // switched to its second entry.
        if (QLatin1String(a.section) == QLatin1String("Software_Installations")) {
            action("actGoSoftware")->trigger();
            m_window->dxBarComboSoftware->setCurrentIndex(1);
        } else {
            // For products, the combo is set back to its first entry before the action runs, so an
            // installations view left by an earlier step does not carry over.
            if (QLatin1String(a.header) == QLatin1String("Software"))
                m_window->dxBarComboSoftware->setCurrentIndex(0);
            action(a.action)->trigger();
        }
        QCoreApplication::processEvents();
    }

    // Finds an area by its section. qFatal stops the whole run on a section that is not in kAreas,
    // so a misspelt name fails at once.
    static const Area& area(const char* section)
    {
        for (const Area& a : kAreas) {
            if (QLatin1String(a.section) == QLatin1String(section))
                return a;
        }
        qFatal("no area %s", section);
    }

    // Settings store under the program's name, holding the per-area pane keys checked below.
    ty3::Settings viewSettings() const { return ty3::Settings(S("Tessaly")); }

private slots:
    // Registers factories for every section the window lists. Each section gets a grid except
    // Journal, a details pane except Software_Installations, and an explorer only when it is in
    // kWithExplorer. Every factory counts what it makes under "grid ", "pane " or "explorer " plus
    // the section.
    void initTestCase()
    {
        for (const QString& section : TfrmMain::AreaSections()) {
            ty3::AreaForms forms;
            // The journal's grid is left out: its pane must stay empty.
            if (section != QLatin1String("Journal"))
                forms.grid = [section] { return makeForm<TfrmGrid>(S("grid ") + section); };
            if (section != QLatin1String("Software_Installations"))
                forms.pane = [section] { return makeForm<TfrmMenu>(S("pane ") + section); };
            if (kWithExplorer.contains(section)) {
                forms.explorer = [section] {
                    return makeForm<TfrmExplorer>(S("explorer ") + section);
                };
            }
            ty3::registerArea(section, forms);
        }
    }

    // Recording windows start and the settings and form counts are cleared, so no test sees what
    // another left.
    void init()
    {
        startWindows();
        ty3test::clearSettings();
        made().clear();
    }

    // The window goes before the user and the data modules it uses.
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

    // Every area: its header, its list in the grid with its count, its tool-bar items, its New
    // glyph and the panes it has.
    void everyAreaShowsItsList_data() { ty3test::addEngineRows(); }
    // All areas are visited in kAreas order on one window, so each step also checks the switch
    // from the area before. The last area visited is Journal.
    void everyAreaShowsItsList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmMain* w = newWindow();
        QCOMPARE(w->windowTitle(), S("Tessaly"));
        // Compact and Repair is shown only on the sqlite engine.
        QCOMPARE(action("dxBarButtonCompactAndRepair")->isVisible(),
                 engine == QLatin1String("sqlite"));
        for (const Area& a : kAreas) {
            const QString section = S(a.section);
            go(a);
            QCOMPARE(w->CurrentArea(), S(a.header));
            QCOMPARE(w->CurrentSection(), section);
            QVERIFY(w->CurrentDataSource());
            QCOMPARE(w->CurrentDataSource()->objectName(), S(a.source));
            // Each count is its area's own seeded number ("Total Records: 3" for Parts), so a
            // count taken from another list fails.
            QCOMPARE(w->StatusText(), S("Total Records: %1").arg(a.rows));

            // Journal has no grid factory: nothing may be hosted, and the grid pane must hold no
            // grid form.
            if (section == QLatin1String("Journal")) {
                QVERIFY(!w->hostedGrid());
                QVERIFY(w->panGrid->findChildren<TfrmGrid*>().isEmpty());
            } else {
                QVERIFY(w->hostedGrid());
                QCOMPARE(w->hostedGrid()->objectName(), S("grid ") + section);
                // The hosted grid shows the window's current data source, and its model holds
                // exactly the seeded rows.
                QCOMPARE(w->hostedGrid()->dataSource(), w->CurrentDataSource());
                QCOMPARE(w->hostedGrid()->dxDBGrid->model()->rowCount(QModelIndex()), a.rows);
                QVERIFY(w->hostedGrid()->isVisible());
            }

            const bool explorer = kWithExplorer.contains(section);
            QCOMPARE(w->actViewExplorer->isVisible(), explorer);
            QCOMPARE(w->panTree->isVisible(), explorer);
            if (explorer)
                QCOMPARE(w->hostedExplorer()->objectName().section(u' ', 0, 0), S("explorer"));
            // The installations view alone lacks the details pane, View Details and Print.
            const bool details = section != QLatin1String("Software_Installations");
            QCOMPARE(w->panDetails->isVisible(), details);
            QCOMPARE(w->actViewDetails->isVisible(), details);
            QCOMPARE(w->actInventoryPrint->isVisible(), details);
            if (details)
                QCOMPARE(w->hostedDetails()->objectName(), S("pane ") + section);

            // Each of the ten tool-bar items is visible only when its bit is set. For Tasks, 513 =
            // 512 + 1 gives Service and the tasks combo.
            for (int bit = 0; bit < 10; ++bit) {
                QCOMPARE(action(kDisclosed[bit])->isVisible(), bool(a.buttons & (1u << bit)));
            }
            QCOMPARE(action(a.action)->isChecked(), true);
            // The New menu must hold a visible item whose icon is the tool bar's New icon, meaning
            // the button carries this area's New command. If several match, the last one is kept.
            QAction* newItem = nullptr;
            for (QAction* n : w->mnuNew->actions()) {
                if (n->isVisible() && !n->isSeparator() &&
                    n->icon().cacheKey() == w->dxBarButtonNew->icon().cacheKey())
                    newItem = n;
            }
            QVERIFY2(newItem, a.section);
            QVERIFY(newItem->text().startsWith(S("New ")));
        }

        // The side bar's item runs the area, and the item of the current area changes nothing.
        const int grids = made().value(S("grid Machines"));
        auto* item = w->outBar->findChild<QToolButton*>(S("outBarItemMachines"));
        QVERIFY(item);
        // The side bar is put on its first page before the click.
        w->outBar->setCurrentIndex(0);
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(w->CurrentArea(), S("Machines"));
        QCOMPARE(made().value(S("grid Machines")), grids + 1);
        // A second click on the item of the area already shown must not build another grid.
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(made().value(S("grid Machines")), grids + 1);
    }

    // A pane's form stays while the next area uses its class and is replaced otherwise; hiding
    // a pane keeps its form.
    void paneFormsAreReplacedOnlyForAnotherClass_data() { ty3test::addEngineRows(); }
    // Runs on an empty database, because only which form is hosted matters here.
    void paneFormsAreReplacedOnlyForAnotherClass()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine, false);
        TfrmMain* w = newWindow();
        go(area("Organizations"));
        // A QPointer turns null when its form is destroyed, so it shows whether the window
        // replaced a form or kept it.
        QPointer<TfrmExplorer> contacts = w->hostedExplorer();
        QVERIFY(contacts);
        go(area("Individuals"));
        // Individuals keeps the form made for Organizations, and no explorer is built under its
        // own name.
        QCOMPARE(w->hostedExplorer(), contacts.data());
        QCOMPARE(made().value(S("explorer Individuals")), 0);
        go(area("Tasks"));
        // Tasks needs another form, so the form from Organizations is destroyed.
        QVERIFY(!contacts);
        QPointer<TfrmExplorer> activity = w->hostedExplorer();
        go(area("Servicing"));
        QCOMPARE(w->hostedExplorer(), activity.data());
        go(area("Journal")); // no explorer: the pane hides and keeps its form
        QVERIFY(!w->panTree->isVisible());
        QCOMPARE(w->hostedExplorer(), activity.data());
        go(area("Networks"));
        // Networks replaces the form that was kept through Journal.
        QVERIFY(!activity);
        QCOMPARE(w->hostedExplorer()->objectName(), S("explorer Networks"));

        QPointer<TfrmGrid> grid = w->hostedGrid();
        go(area("Journal")); // no grid registered: the old one goes, the pane stays empty
        QVERIFY(!grid);
        QVERIFY(w->panGrid->findChildren<TfrmGrid*>().isEmpty());

        // Show Groups follows the hosted grid's group panel.
        go(area("Machines"));
        ty3::GridView* g = w->GetActiveGrid();
        QVERIFY(g);
        // A checked action means a shown panel. before holds whether the panel was hidden, so
        // after one trigger the check state equals that old hidden state.
        QCOMPARE(w->actViewGroups->isChecked(), !g->groupPanel()->isHidden());
        const bool before = g->groupPanel()->isHidden();
        w->actViewGroups->trigger();
        QCOMPARE(g->groupPanel()->isHidden(), !before);
        QCOMPARE(w->actViewGroups->isChecked(), before);
    }

    // Pane sizes and switches are kept per area: across area changes and across a restart.
    void viewSettingsSurviveARestart_data() { ty3test::addEngineRows(); }
    void viewSettingsSurviveARestart()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine, false);
        TfrmMain* w = newWindow();
        // With no Start In stored, a new window opens on Networks.
        QCOMPARE(w->CurrentArea(), S("Networks"));
        go(area("Machines"));
        // The first size of panTreeSplitter becomes panTree's width, and the first size of
        // panGridAndTree becomes panGrid's height: 230 and 150 for Machines.
        w->panTreeSplitter->setSizes({230, 600});
        w->panGridAndTree->setSizes({150, 300});
        QCoreApplication::processEvents();
        QCOMPARE(w->panTree->width(), 230);
        QCOMPARE(w->panGrid->height(), 150);

        go(area("Networks"));
        w->panTreeSplitter->setSizes({180, 650});
        w->panGridAndTree->setSizes({250, 200});
        QCoreApplication::processEvents();
        // Hiding the grid in Networks must leave Machines alone, and its sizes come back as they
        // were set.
        w->actViewGrid->trigger();
        QVERIFY(!w->panGrid->isVisible());
        QVERIFY(!w->actViewGrid->isChecked());
        go(area("Machines"));
        QVERIFY(w->panGrid->isVisible());
        QCOMPARE(w->panTree->width(), 230);
        QCOMPARE(w->panGrid->height(), 150);
        go(area("Networks"));
        QVERIFY(!w->panGrid->isVisible());
        QCOMPARE(w->panTree->width(), 180);

        go(area("Parts"));
        w->actViewDetails->trigger();
        QVERIFY(!w->panDetails->isVisible());
        go(area("Software_Products"));
        w->actViewExplorer->trigger();
        QVERIFY(!w->panTree->isVisible());
        // The settings are read only after close(), so this checks the keys written for areas left
        // earlier as well as for the area open at closing.
        QVERIFY(w->close()); // Software is saved on the way out

        const ty3::Settings reg = viewSettings();
        // Each default passed to readBool is the opposite of the expected value, so a missing key
        // fails instead of passing.
        QCOMPARE(reg.readInteger(S("Machines_Size_Tree")), 230);
        QCOMPARE(reg.readInteger(S("Machines_Size_Grid")), 150);
        QCOMPARE(reg.readBool(S("Machines_View_Grid"), false), true);
        QCOMPARE(reg.readBool(S("Networks_View_Grid"), true), false);
        QCOMPARE(reg.readBool(S("Parts_View_Details"), true), false);
        QCOMPARE(reg.readBool(S("Parts_View_Tree"), true), false); // Parts has no explorer
        QCOMPARE(reg.readBool(S("Software_Products_View_Tree"), true), false);
        // No key may be written with an empty section in front.
        QVERIFY(!reg.valueExists(S("_View_Tree")));

        // A new window over the same settings stands for a restart. Networks comes back with its
        // grid hidden and a tree width of 180.
        w = newWindow();
        QCOMPARE(w->CurrentArea(), S("Networks"));
        QVERIFY(!w->panGrid->isVisible());
        QVERIFY(w->panTree->isVisible());
        QCOMPARE(w->panTree->width(), 180);
        go(area("Machines"));
        QVERIFY(w->panGrid->isVisible());
        QCOMPARE(w->panTree->width(), 230);
        QCOMPARE(w->panGrid->height(), 150);
        go(area("Parts"));
        QVERIFY(!w->panDetails->isVisible());
        QVERIFY(w->panGrid->isVisible());
        go(area("Software_Products"));
        QVERIFY(w->actViewExplorer->isVisible());
        QVERIFY(!w->actViewExplorer->isChecked());
        QVERIFY(!w->panTree->isVisible());
        QVERIFY(w->panDetails->isVisible());
    }

    // Software shows products with three panes or installations with the grid alone; each view
    // keeps its own pane settings.
    void softwareViews_data() { ty3test::addEngineRows(); }
    void softwareViews()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmMain* w = newWindow();
        go(area("Software_Products"));
        // Products show all three panes.
        QVERIFY(w->panTree->isVisible() && w->panGrid->isVisible() && w->panDetails->isVisible());
        w->actViewExplorer->trigger(); // products without the explorer
        QVERIFY(!w->panTree->isVisible());

        // Switching the combo alone, without the Software action, changes the view: the area name
        // stays, while the data source, grid and count (5) become the installations'.
        w->dxBarComboSoftware->setCurrentIndex(1);
        QCOMPARE(w->CurrentArea(), S("Software"));
        QCOMPARE(w->CurrentDataSource(), m_main->srcSoftInstalls);
        QCOMPARE(w->hostedGrid()->objectName(), S("grid Software_Installations"));
        QCOMPARE(w->StatusText(), S("Total Records: 5"));
        QVERIFY(!w->panTree->isVisible());
        QVERIFY(!w->panDetails->isVisible());
        QVERIFY(!w->actViewDetails->isVisible() && !w->actViewDetails->isChecked());
        QVERIFY(!w->actInventoryPrint->isVisible() && !w->actInventoryPreview->isVisible());
        QVERIFY(!w->actViewExplorer->isVisible());

        // Back on products the explorer stays hidden as it was left, while details and printing
        // return because this view has them.
        w->dxBarComboSoftware->setCurrentIndex(0);
        QCOMPARE(w->CurrentDataSource(), m_main->srcSoftware);
        QCOMPARE(w->hostedGrid()->objectName(), S("grid Software_Products"));
        QCOMPARE(w->StatusText(), S("Total Records: 4"));
        QVERIFY(!w->panTree->isVisible()); // as the products view was left
        QVERIFY(w->actViewExplorer->isVisible());
        QVERIFY(w->panDetails->isVisible() && w->actViewDetails->isVisible());
        QVERIFY(w->actInventoryPrint->isVisible() && w->actInventoryPreview->isVisible());
        // The installations view keeps its own details switch, stored as off; the default of true
        // would make a missing key fail.
        QCOMPARE(viewSettings().readBool(S("Software_Installations_View_Details"), true), false);
    }

    // "Start In" names the first area; anything else opens Networks.
    void startIn_data()
    {
        // A null startIn writes nothing, so the window starts with no Start In key.
        QTest::addColumn<QString>("startIn");
        QTest::addColumn<QString>("area");
        QTest::newRow("absent") << QString() << S("Networks");
        QTest::newRow("Parts") << S("Parts") << S("Parts");
        QTest::newRow("Software") << S("Software") << S("Software");
        QTest::newRow("Journal") << S("Journal") << S("Journal");
        QTest::newRow("misspelt") << S("Machnes") << S("Networks");
        // The match is case-sensitive: "machines" falls back to Networks.
        QTest::newRow("other case") << S("machines") << S("Networks");
    }
    void startIn()
    {
        QFETCH(QString, startIn);
        QFETCH(QString, area);
        open(S("sqlite"), false);
        if (!startIn.isNull())
            ty3::Settings().writeString(S("Start In"), startIn);
        TfrmMain* w = newWindow();
        QCOMPARE(w->CurrentArea(), area);
        // Parts and Journal have no explorer; every other area named in these rows has one.
        const bool explorer = area != QLatin1String("Parts") && area != QLatin1String("Journal");
        QCOMPARE(w->actViewExplorer->isVisible(), explorer);
        QCOMPARE(w->panTree->isVisible(), explorer);
    }

    // The help contents open on the very first run only.
    void firstRunOpensHelpOnce()
    {
        // Both windows share the settings, which init clears only between tests, so the second
        // start is not a first run. The help list still holds the single entry from the first
        // start.
        open(S("sqlite"), false);
        newWindow();
        QCOMPARE(m_desktop->helpTopics(), QList<int>{ty3::Desktop::kHelpContents});
        newWindow();
        QCOMPARE(m_desktop->helpTopics(), QList<int>{ty3::Desktop::kHelpContents});
        // Neither start may show a prompt.
        QVERIFY(m_prompter->asks().isEmpty());
    }

    // Archive (tool bar and menu) has a picture that does not read as New: no green "+" on it,
    // at either size, and none of the New pictures.
    void archiveDoesNotLookLikeNew()
    {
        open(S("sqlite"), false);
        TfrmMain* w = newWindow();
        const QIcon archive = w->actInventoryDelete->icon();
        QVERIFY(!archive.isNull());
        for (const int size : {16, 32}) {
            const QImage image = archive.pixmap(size, size).toImage();
            QVERIFY(!image.isNull());
            int green = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts as green when it is mostly opaque, bright in green, and green
                    // beats both red and blue by more than 50. For example, (40, 200, 60) counts
                    // and (150, 180, 140) does not.
                    if (c.alpha() > 128 && c.green() > 120 && c.green() > c.red() + 50 &&
                        c.green() > c.blue() + 50)
                        ++green;
                }
            }
            // The limit is a quarter of the side: fewer than 4 green pixels at 16, fewer than 8 at
            // 32.
            QVERIFY2(green < size / 4, qPrintable(S("%1 green pixels at %2").arg(green).arg(size)));
            // No New item may have a picture identical to the archive picture at the same size.
            for (QAction* n : w->mnuNew->actions()) {
                if (!n->isSeparator() && !n->icon().isNull())
                    QVERIFY2(n->icon().pixmap(size, size).toImage() != image,
                             qPrintable(n->text()));
            }
        }
        // A screenshot is saved only when a shot directory is set.
        if (const QString dir = ty3test::shotDir(); !dir.isEmpty())
            w->grab().save(dir + S("/main-window-archive.png"));
        // The menu's item is the tool bar's command.
        QVERIFY(w->findChildren<QMenu*>().size() > 0);
        // The same QAction must appear in some menu of the window, so the menu and the tool bar
        // run one command.
        bool inMenu = false;
        for (QMenu* m : w->findChildren<QMenu*>())
            inMenu = inMenu || m->actions().contains(w->actInventoryDelete);
        QVERIFY(inMenu);
    }

    // The count follows the list when it is refreshed; Archive archives the current row and
    // does nothing in an empty list.
    void countAndArchive_data() { ty3test::addEngineRows(); }
    void countAndArchive()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmMain* w = newWindow();
        go(area("Machines"));
        QCOMPARE(w->StatusText(), S("Total Records: 2"));
        // A row added straight to the database leaves the count unchanged until Refresh reloads
        // the list.
        fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Another"));
        QCOMPARE(w->StatusText(), S("Total Records: 2"));
        w->dxBarDBNavRefresh->trigger();
        QCOMPARE(w->StatusText(), S("Total Records: 3"));

        go(area("Networks"));
        // Networks was seeded with one row, which is current. Its ID is kept so the stored Archive
        // flag can be checked.
        const int network = m_main->qryNetworks->value(S("ID")).toInt();
        // The confirmation is answered OK before the command runs.
        m_prompter->answerButton(QMessageBox::Ok);
        w->actInventoryDelete->trigger();
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), network, S("Archive")).toBool(), true);
        // The archived row leaves the list, so the count drops to 0 and Archive is disabled.
        QCOMPARE(w->StatusText(), S("Total Records: 0"));
        QVERIFY(!w->actInventoryDelete->isEnabled());
        const qsizetype asked = m_prompter->asks().size();
        // Called directly, past the disabled action, the command must ask nothing when the list is
        // empty.
        w->actInventoryDeleteExecute(); // even when run directly, an empty list archives nothing
        QCOMPARE(m_prompter->asks().size(), asked);
    }
};

TY3_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
