// The template chooser on both engines: the tabs a caller's set leaves, the templates each list
// offers (and what it leaves out), Use and the double click, Cancel, the read-only previews, the
// package preview with its installations, the help topics, the template lists themselves and the
// refresh-bus registrations of the lists while a chooser is open.

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "common/Data_Templates.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Container_Software_Preview.h"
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

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTreeView>

#include <functional>
#include <memory>

using fixtures::S;
using Step = std::function<void(TfrmDlgSelectTemplate*)>;
using ty3test::processDeletes;

namespace {

// Gives the captions of the bar's tabs from left to right, or an empty list when the bar has no
// tabs, so a test can compare both which tabs exist and their order in one comparison.
QStringList tabsOf(const QTabBar* bar)
{
    QStringList out;
    for (int i = 0; i < bar->count(); ++i)
        out << bar->tabText(i);
    return out;
}

/// A field of every row of a data set, in order.
QStringList column(const ty3::DataSet* ds, const char* field)
{
    QStringList out;
    // A null or closed data set gives an empty list instead of failing, so a list whose query
    // never opened reads as having no rows.
    if (!ds || !ds->isOpen())
        return out;
    // The field index is looked up once by name; each row is then read by its position, from the
    // first row to the last.
    const int index = ds->fieldIndex(S(field));
    for (int row = 0; row < ds->recordCount(); ++row)
        out << ds->valueAt(row, index).toString();
    return out;
}

/// The row of the grid's view whose Description (or first column) reads `text`.
QModelIndex rowOf(ty3::GridView* grid, const QString& text)
{
    // Every cell is searched, row by row and column by column, and the first cell whose display
    // text matches exactly is returned. A name such as "WS-TEMPLATE" in the Name column therefore
    // matches as well as a description does.
    const QAbstractItemModel* model = grid->view()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            if (i.data().toString() == text)
                return i;
        }
    }
    // No matching cell gives an invalid index, which callers check before they use it.
    return {};
}

void clickRow(ty3::GridView* grid, const QString& text)
{
    // Clicking the cell's centre in viewport coordinates changes the selection the way a user's
    // click does, so the list's current record follows it.
    const QModelIndex index = rowOf(grid, text);
    // In this void helper a failed check returns from the helper only; QtTest has already marked
    // the test failed, and the message names the text that was not found.
    QVERIFY2(index.isValid(), qPrintable(text));
    const QRect rect = grid->view()->visualRect(index);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, rect.center());
}

/// What a list pane shows as its columns (captions of the shown ones, in order).
QStringList shownColumns(ty3::GridView* grid)
{
    QStringList out;
    // Walks the fields in their display order and drops the hidden ones, so the result is the
    // visible fields in the order they are shown.
    for (const QString& field : grid->visualOrder()) {
        if (grid->isColumnVisible(field))
            out << field;
    }
    return out;
}

/// A page that stands in for the installation page and remembers what it was given.
class RecordingInstallPage : public TfrmDetails {
public:
    // Calls the base first so the page is still bound as usual, then keeps the pointer so a test
    // can check which data set the preview handed to the page.
    void SetDataSource(ty3::DataSet* ADataset) override
    {
        TfrmDetails::SetDataSource(ADataset);
        given = ADataset;
    }
    // Stays null until the preview calls SetDataSource.
    ty3::DataSet* given = nullptr;
};

// These tables are dumped before and after a chooser runs, to show that choosing or previewing
// writes nothing.
const QStringList kTables{
    S("Items"),        S("Machines"),   S("Parts"),           S("SoftwareInstalls"),
    S("CustomFields"), S("Hyperlinks"), S("SoftwarePackages")};

} // namespace

class TestSelectTemplate : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // Created in open for each test and released in cleanup, the lookup module before the refresh
    // module.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    // Copied out of the driver, which lives only inside choose; cleanup checks it after every
    // test, so a failed check inside a step still fails the test.
    QStringList m_driverFailures;
    // How many chooser windows the driver handled in the last call to choose; zero when no window
    // appeared.
    int m_handled = 0;

    // Each test gets a fresh database on its engine before the modules are built; the lookup
    // module is only usable after dbLookupCreate has run.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
    }

    // The template flag defaults to true, so a call without it makes a template, while false makes
    // a live record.
    int record(const char* word, const char* table, const char* description, bool isTemplate = true,
               bool archived = false)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), isTemplate, archived);
    }

    /// A machine template with two parts and an installed product, as the template editor
    /// writes one.
    int machineTemplate(const char* description, const char* name)
    {
        // Built in memory and saved through the machine API rather than the fixtures, so its parts
        // and installed product are stored the same way the API stores them; returns the new ID.
        TMachine t;
        t.FDescription = S(description);
        t.FName = S(name);
        t.FTemplate = true;
        t.FMachineType = S("Desktop");
        t.FMake = S("Acme");
        t.FModel = S("T-100");
        for (const char* part : {"Disk", "Memory"}) {
            auto p = std::make_unique<TPart>();
            p->FDescription = S(part);
            t.FParts.AddItem(std::move(p));
        }
        auto s = std::make_unique<TSoftwareInstallation>();
        s->FDescription = S("Office suite");
        t.FInstalledSoftware.AddItem(std::move(s));
        return TY3_API_Machines_New(t);
    }

    /// Runs the chooser on the set; `step` looks at it and closes it.
    std::unique_ptr<TInventoryItem> choose(TTemplateSelctionSet set, Step step)
    {
        // The expectation is registered before the chooser is called, because the chooser runs
        // modally and the driver has to act from inside that modal loop.
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectTemplate"), [step](QWidget* w) {
            auto* dlg = qobject_cast<TfrmDlgSelectTemplate*>(w);
            // If the window is not the chooser, the check returns from the lambda, so the step is
            // never given a null dialog.
            QVERIFY(dlg);
            step(dlg);
        });
        auto result = TY3_SelectTemplate_Select(set);
        // Both values are copied before the driver is destroyed at the end of this function;
        // cleanup and the tests read the copies.
        m_driverFailures = driver.failures();
        m_handled = driver.handled();
        return result;
    }

private slots:
    // A fixed locale for the whole run, so text that depends on the locale is the same on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        // Counters are reset so values left over from an earlier test cannot satisfy this test's
        // checks.
        startWindows();
        m_driverFailures.clear();
        m_handled = 0;
    }

    void cleanup()
    {
        // The order matters: windows are finished, driver failures are reported, deferred
        // deletions are run, and only after those deletions can the program's dmTemplates be
        // expected to be null; then registries, modules and the database handle are dropped.
        finishWindows();
        QVERIFY2(m_driverFailures.isEmpty(), qPrintable(m_driverFailures.join(u'\n')));
        processDeletes();
        QVERIFY(!dmTemplates);
        ty3::clearFormRegistries();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // The set decides the tabs, in the order machines, parts, packages, and the chooser starts
    // on the first; each tab hosts its own list and preview. Cancel gives nothing.
    void tabsFollowTheSet_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("set");
        QTest::addColumn<QStringList>("tabs");
        // Each value is paired with the tabs it should give; for example 5 gives Parts and
        // Packages and 6 gives Machines and Packages, and the tabs always come in the order
        // machines, parts, packages.
        const struct {
            const char* name;
            int set;
            QStringList tabs;
        } cases[] = {
            {"parts and machines", 3, {S("Machines"), S("Parts")}},
            {"machines", 2, {S("Machines")}},
            {"parts", 1, {S("Parts")}},
            {"packages", 4, {S("Packages")}},
            {"machines and packages", 6, {S("Machines"), S("Packages")}},
            {"parts and packages", 5, {S("Parts"), S("Packages")}},
            {"all", 7, {S("Machines"), S("Parts"), S("Packages")}},
        };
        // Every case runs once on each engine, and the row name joins the two, as in "sqlite
        // parts".
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& c : cases) {
                QTest::newRow(qPrintable(S(engine) + S(" ") + S(c.name)))
                    << S(engine) << c.set << c.tabs;
            }
        }
    }
    void tabsFollowTheSet()
    {
        QFETCH(QString, engine);
        QFETCH(int, set);
        QFETCH(QStringList, tabs);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // For each tab caption, the object name of the list and the class name of the preview that
        // tab should host.
        const QHash<QString, QPair<QString, QString>> hosted{
            {S("Machines"), {S("frmGrid_Machines_Templates_List"), S("TfrmDetails_Machines")}},
            {S("Parts"), {S("frmGrid_Parts_Templates_List"), S("TfrmDetails_Parts")}},
            {S("Packages"),
             {S("frmGrid_Packages_Templates_List"), S("TfrmDetails_Container_Software_Preview")}}};

        QStringList seenTabs;
        QString first;
        QStringList seenHosted;
        const auto result =
            choose(TTemplateSelctionSet::fromInt(set), [&](TfrmDlgSelectTemplate* dlg) {
                seenTabs = tabsOf(dlg->tabMenu);
                first = dlg->CurrentKind();
                // Switching to each tab in turn records which list and preview the dialog hosts
                // for it, so seenHosted holds two entries per tab in tab order.
                for (int i = 0; i < dlg->tabMenu->count(); ++i) {
                    dlg->tabMenu->setCurrentIndex(i);
                    seenHosted << dlg->frmGrid()->objectName()
                               << S(dlg->frmPreview()->metaObject()->className());
                    // The list must be placed inside panGrid rather than left in a separate
                    // window.
                    QCOMPARE(dlg->frmGrid()->parentWidget(), dlg->panGrid);
                    QVERIFY(dlg->frmPreview()->isVisible());
                    // Only this tab's list and preview are hosted.
                    QCOMPARE(dlg->findChildren<TfrmTemplatesListGrid*>().size(), 1);
                }
                // Cancel closes the chooser, so no item comes back.
                dlg->btnCancel->click();
            });
        QCOMPARE(m_handled, 1);
        QVERIFY(!result);
        QCOMPARE(seenTabs, tabs);
        QCOMPARE(first, tabs.first());
        // The expected list pairs are flattened in tab order so they line up with seenHosted.
        QStringList expected;
        for (const QString& tab : tabs)
            expected << hosted[tab].first << hosted[tab].second;
        QCOMPARE(seenHosted, expected);
    }

    // An empty set shows no window and gives nothing.
    void emptySetShowsNothing()
    {
        open(S("sqlite"));
        record("MACHINE", "Machines", "Office PC");
        // The step would reject the window if one opened; the count of zero below shows that none
        // did.
        const auto result = choose({}, [](TfrmDlgSelectTemplate* dlg) { dlg->reject(); });
        QCOMPARE(m_handled, 0);
        // Without this, cleanup would report the driver's unused expectation as a failure.
        m_driverFailures.clear(); // the step that was never needed
        QVERIFY(!result);
    }

    // Only live templates of their own are offered, ordered by description: no live record, no
    // archived template, no template that belongs to a machine template; packages are every live
    // package.
    void listsOfferOnlyLiveTemplates_data() { ty3test::addEngineRows(); }
    void listsOfferOnlyLiveTemplates()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Workstation is a template with a machine attached to it; that attached machine, the live
        // PC and the archived template should all be left out.
        const int workstation = record("MACHINE", "Machines", "Workstation");
        record("MACHINE", "Machines", "Office PC");
        record("MACHINE", "Machines", "Live PC", false);
        record("MACHINE", "Machines", "Old template", true, true);
        const int monitor = record("MACHINE", "Machines", "Monitor of the workstation");
        // Setting AttachmentID makes the monitor belong to the workstation, which keeps it off the
        // list even though it is a live template.
        fixtures::setColumns(m_db, S("Machines"), monitor, {S("AttachmentID")}, {workstation});
        record("PART", "Parts", "Network card");
        record("PART", "Parts", "Graphics card");
        record("PART", "Parts", "Live disk", false);
        record("PART", "Parts", "Old part template", true, true);
        const int disk = record("PART", "Parts", "Disk of the workstation");
        fixtures::setColumns(m_db, S("Parts"), disk, {S("AttachmentID")}, {workstation});
        // Packages are stored as non-templates yet are still offered; only the archived "Retired"
        // one is left out.
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Developer tools", false);
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Retired", false, true);

        QHash<QString, QStringList> lists;
        QHash<QString, int> shownRows;
        QHash<QString, bool> useEnabled;
        const auto result = choose(
            TTemplateSelction::Machines | TTemplateSelction::Parts | TTemplateSelction::Packages,
            [&](TfrmDlgSelectTemplate* dlg) {
                for (int i = 0; i < dlg->tabMenu->count(); ++i) {
                    dlg->tabMenu->setCurrentIndex(i);
                    const QString kind = dlg->CurrentKind();
                    lists[kind] = column(dlg->CurrentList(), "Description");
                    // Counts rows in the grid's view as well as in the data set, so both the query
                    // and what is shown are checked.
                    shownRows[kind] = dlg->frmGrid()->dxDBGrid->view()->model()->rowCount();
                    useEnabled[kind] = dlg->btnUse->isEnabled();
                }
                dlg->btnCancel->click();
            });
        QVERIFY(!result);
        // Ordering by description puts "Office PC" before "Workstation" and "Graphics card" before
        // "Network card".
        QCOMPARE(lists[S("Machines")], (QStringList{S("Office PC"), S("Workstation")}));
        QCOMPARE(lists[S("Parts")], (QStringList{S("Graphics card"), S("Network card")}));
        QCOMPARE(lists[S("Packages")], (QStringList{S("Developer tools"), S("Office")}));
        for (const QString& kind : {S("Machines"), S("Parts"), S("Packages")}) {
            QCOMPARE(shownRows[kind], 2);
            QVERIFY(useEnabled[kind]);
        }
    }

    // Use takes the selected machine template, with its parts and installation, and writes
    // nothing; the preview shows the selected template.
    void useTakesTheSelectedMachine_data() { ty3test::addEngineRows(); }
    void useTakesTheSelectedMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        record("MACHINE", "Machines", "Office PC");
        // Saved after "Office PC", which sorts first, so the chooser opens on Office PC and the
        // click has to move the selection.
        const int workstation = machineTemplate("Workstation", "WS-TEMPLATE");
        const QString before = fixtures::dump(m_db, kTables);

        QString previewed;
        const auto result = choose(TTemplateSelction::Machines, [&](TfrmDlgSelectTemplate* dlg) {
            QCOMPARE(dlg->CurrentList()->value(S("Description")).toString(), S("Office PC"));
            // Clicks by the template's name, which rowOf finds in the Name column.
            clickRow(dlg->frmGrid()->dxDBGrid, S("WS-TEMPLATE"));
            // The current record of the list follows the click.
            QCOMPARE(dlg->CurrentList()->value(S("ID")).toInt(), workstation);
            auto* page = qobject_cast<TfrmDetails_Machines*>(dlg->frmPreview());
            QVERIFY(page);
            // The preview is read before Use closes the dialog.
            previewed = page->edtDescription->text();
            dlg->btnUse->click();
        });
        QCOMPARE(previewed, S("Workstation"));
        auto* machine = dynamic_cast<TMachine*>(result.get());
        QVERIFY(machine);
        QCOMPARE(machine->FId, ty3::Value<int>(workstation));
        QCOMPARE(machine->FDescription, ty3::Value<QString>(S("Workstation")));
        QCOMPARE(machine->FMake, ty3::Value<QString>(S("Acme")));
        QCOMPARE(machine->FParts.Count(), 2);
        QCOMPARE(machine->FInstalledSoftware.Count(), 1);
        QCOMPARE(machine->FInstalledSoftware.Items(0)->FDescription,
                 ty3::Value<QString>(S("Office suite")));
        // Loading the chosen template with its parts and installation left every table as it was.
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // A double click on a part template takes it as Use does.
    void doubleClickTakesThePart_data() { ty3test::addEngineRows(); }
    void doubleClickTakesThePart()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        record("PART", "Parts", "Disk");
        // "Disk" sorts first, so the double click must also move the selection to the card.
        const int card = record("PART", "Parts", "Graphics card");
        // Make and Type are set so the returned part can be checked to carry them, as FMake and
        // FPartType.
        fixtures::setColumns(m_db, S("Parts"), card, {S("Make"), S("Type")},
                             {S("Acme"), S("Expansion Card")});

        const auto result = choose(TTemplateSelction::Parts, [&](TfrmDlgSelectTemplate* dlg) {
            QTreeView* view = dlg->frmGrid()->dxDBGrid->view();
            const QModelIndex index = rowOf(dlg->frmGrid()->dxDBGrid, S("Graphics card"));
            QVERIFY(index.isValid());
            // A double click as the window system delivers it: press, release, then the
            // second press as a double click, and its release.
            const QPoint at = view->visualRect(index).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(m_handled, 1);
        auto* part = dynamic_cast<TPart*>(result.get());
        QVERIFY(part);
        QCOMPARE(part->FId, ty3::Value<int>(card));
        QCOMPARE(part->FMake, ty3::Value<QString>(S("Acme")));
        QCOMPARE(part->FPartType, ty3::Value<QString>(S("Expansion Card")));
    }

    // Without templates Use stays disabled and does nothing; Cancel and Escape give nothing.
    void nothingToChooseAndCancel_data() { ty3test::addEngineRows(); }
    void nothingToChooseAndCancel()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Only live records exist, so every tab's list is empty.
        record("MACHINE", "Machines", "Live PC", false);
        record("PART", "Parts", "Live disk", false);

        bool stillOpen = false;
        QList<bool> enabled;
        auto result = choose(TTemplateSelction::Machines | TTemplateSelction::Parts |
                                 TTemplateSelction::Packages,
                             [&](TfrmDlgSelectTemplate* dlg) {
                                 for (int i = 0; i < dlg->tabMenu->count(); ++i) {
                                     dlg->tabMenu->setCurrentIndex(i);
                                     enabled << dlg->btnUse->isEnabled();
                                     // Calls the handler directly, bypassing the disabled button,
                                     // to show that the handler itself does nothing when no
                                     // template is current; the window stays open.
                                     dlg->btnUseClick();
                                 }
                                 stillOpen = dlg->isVisible();
                                 dlg->btnCancel->click();
                             });
        QVERIFY(!result);
        QVERIFY(stillOpen);
        // One false value per tab, in the order machines, parts, packages.
        QCOMPARE(enabled, (QList<bool>{false, false, false}));

        // With one template present Use becomes enabled, and Escape still closes the chooser
        // without giving anything back.
        record("MACHINE", "Machines", "Office PC");
        result = choose(TTemplateSelction::Machines, [](TfrmDlgSelectTemplate* dlg) {
            QVERIFY(dlg->btnUse->isEnabled());
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QCOMPARE(m_handled, 1);
        QVERIFY(!result);
    }

    // The previews cannot change a template: their editors are read-only and typing changes
    // nothing; the machine and part lists hide New, Edit and Delete, the package list greys them.
    void previewsAreReadOnly_data() { ty3test::addEngineRows(); }
    void previewsAreReadOnly()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int pc = record("MACHINE", "Machines", "Office PC");
        const int card = record("PART", "Parts", "Graphics card");
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        const QString before = fixtures::dump(m_db, kTables);

        choose(TTemplateSelction::Machines | TTemplateSelction::Parts | TTemplateSelction::Packages,
               [&](TfrmDlgSelectTemplate* dlg) {
                   // Checks that the field is read-only, types into it, and then checks that the
                   // list's data set is still in Browse state and unmodified, so the keystrokes
                   // did not start an edit.
                   const auto tryTyping = [dlg](QLineEdit* edit) {
                       QVERIFY(edit->isReadOnly());
                       edit->setFocus();
                       QTest::keyClicks(edit, S("changed"));
                       QCOMPARE(dlg->CurrentList()->state(), ty3::DataSet::State::Browse);
                       QVERIFY(!dlg->CurrentList()->isModified());
                   };
                   auto* machinePage = qobject_cast<TfrmDetails_Machines*>(dlg->frmPreview());
                   QVERIFY(machinePage);
                   tryTyping(machinePage->edtDescription);
                   QCOMPARE(machinePage->edtDescription->text(), S("Office PC"));
                   tryTyping(machinePage->edtName);

                   // Index 1 is the Parts tab, because all three kinds are in the set.
                   dlg->tabMenu->setCurrentIndex(1);
                   auto* partPage = qobject_cast<TfrmDetails_Parts*>(dlg->frmPreview());
                   QVERIFY(partPage);
                   tryTyping(partPage->edtDescription);
                   QCOMPARE(partPage->edtDescription->text(), S("Graphics card"));

                   // In all three tabs New, Edit and Delete are disabled; the first two tabs
                   // (machines and parts) also hide them, while the packages tab shows them
                   // greyed.
                   for (int i = 0; i < 3; ++i) {
                       dlg->tabMenu->setCurrentIndex(i);
                       TfrmTemplatesListGrid* grid = dlg->frmGrid();
                       const bool hidden = i < 2;
                       for (QAction* item : {grid->mnuNew, grid->mnuEdit, grid->mnuDelete}) {
                           QVERIFY(!item->isEnabled());
                           QCOMPARE(item->isVisible(), !hidden);
                       }
                       QVERIFY(grid->mnuCustomize->isVisible());
                       // The fourth action of the item menu is a separator whose visibility
                       // follows the three commands, so it is hidden where they are hidden.
                       QCOMPARE(grid->mnuItem->actions().at(3)->isSeparator(), true);
                       QCOMPARE(grid->mnuItem->actions().at(3)->isVisible(), !hidden);
                   }
                   dlg->btnCancel->click();
               });
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        // The IDs are not needed by the checks; the records only have to exist.
        Q_UNUSED(pc);
        Q_UNUSED(card);
    }

    // The package tab lists the packages; the preview lists the live installations of the
    // selected one, the installation page on them; Use takes the package with its description,
    // notes, custom fields and links.
    void packagePreviewAndUse_data() { ty3test::addEngineRows(); }
    void packagePreviewAndUse()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        RecordingInstallPage* page = nullptr;
        // The chooser builds the installation page through this factory; capturing by reference
        // gives the test the page it built. cleanup clears the registration.
        ty3::registerPage(S("TfrmDetails_SoftwareInstalls"), [&page] {
            page = new RecordingInstallPage;
            return page;
        });
        // "Developer tools" sorts before "Office", so it is current when the chooser opens, and
        // the first contents are its Compiler.
        const int tools = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Developer tools", false);
        const int office = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        // The newline in the notes is expected back as two lines in FNotes.
        fixtures::setColumns(m_db, S("SoftwarePackages"), office, {S("Notes")},
                             {S("Standard desk\nwith printing")});
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {office, S("Licence pool"), S("Head office")});
        ty3::sql::exec(
            m_db, S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES (?, ?, ?)"),
            {office, S("Vendor"), S("https://example.org/office")});
        // Creates a live or archived installation and points its ContainerID at the package.
        const auto install = [this](int package, const char* description, bool archived) {
            const int id =
                record("SOFTWARE_INSTALL", "SoftwareInstalls", description, false, archived);
            fixtures::setColumns(m_db, S("SoftwareInstalls"), id, {S("ContainerID")}, {package});
        };
        install(office, "Word processor", false);
        install(office, "Spreadsheet", false);
        // The archived installation should not appear among Office's contents.
        install(office, "Old viewer", true);
        install(tools, "Compiler", false);

        QStringList firstContents;
        QStringList officeContents;
        int shownInstalls = 0;
        bool pageBound = false;
        const auto result = choose(TTemplateSelction::Packages, [&](TfrmDlgSelectTemplate* dlg) {
            QCOMPARE(tabsOf(dlg->tabMenu), QStringList{S("Packages")});
            auto* preview =
                qobject_cast<TfrmDetails_Container_Software_Preview*>(dlg->frmPreview());
            QVERIFY(preview);
            // The preview must use the page built by the registered factory and place it in
            // panDetails.
            QVERIFY(page && preview->detailsPage() == page);
            QCOMPARE(page->parentWidget(), preview->panDetails);
            // The page must be bound to the package-contents query that the preview lists.
            pageBound = page->given == dlg->Templates()->qryPacSoftware;
            firstContents = column(dlg->Templates()->qryPacSoftware, "Description");
            clickRow(dlg->frmGrid()->dxDBGrid, S("Office"));
            officeContents = column(dlg->Templates()->qryPacSoftware, "Description");
            // Two rows are shown, because the archived viewer is left out.
            shownInstalls = preview->dxDBGrid->view()->model()->rowCount();
            dlg->btnUse->click();
        });
        QVERIFY(pageBound);
        QCOMPARE(firstContents, QStringList{S("Compiler")});
        QCOMPARE(officeContents, (QStringList{S("Spreadsheet"), S("Word processor")}));
        QCOMPARE(shownInstalls, 2);
        QVERIFY(result);
        // The result is neither a machine nor a part; its ID, notes, custom field and link come
        // from the Office package.
        QVERIFY(!dynamic_cast<TMachine*>(result.get()) && !dynamic_cast<TPart*>(result.get()));
        QCOMPARE(result->FId, ty3::Value<int>(office));
        QCOMPARE(result->FDescription, ty3::Value<QString>(S("Office")));
        QCOMPARE(result->FNotes, (QStringList{S("Standard desk"), S("with printing")}));
        QCOMPARE(result->FCustomFields.Count(), 1);
        QCOMPARE(result->FCustomFields.Items(0)->FDescription,
                 ty3::Value<QString>(S("Licence pool")));
        QCOMPARE(result->FCustomFields.Items(0)->FValue, ty3::Value<QString>(S("Head office")));
        QCOMPARE(result->FHyperlinks.Count(), 1);
        QCOMPARE(result->FHyperlinks.Items(0)->FHyperlink,
                 ty3::Value<QString>(S("https://example.org/office")));
    }

    // Without an installation page the preview holds the list alone.
    void packagePreviewWithoutInstallationPage()
    {
        // With no factory registered for the installation page, the preview has no page and its
        // details panel stays hidden.
        TfrmDetails_Container_Software_Preview preview;
        QVERIFY(!preview.detailsPage());
        QVERIFY(preview.panDetails->findChildren<TfrmDetails*>().isEmpty());
        QVERIFY(preview.panDetails->isHidden());
        // DateInstalled is in the display order but hidden, so Description is the only column
        // shown.
        QCOMPARE(shownColumns(preview.dxDBGrid), QStringList{S("Description")});
        QCOMPARE(preview.dxDBGrid->visualOrder(),
                 (QStringList{S("Description"), S("DateInstalled")}));
        // The layout of the preview's grid is stored under this settings key.
        QCOMPARE(preview.dxDBGrid->settingsKey(),
                 S("\\Software\\Corvane\\Tessaly 3\\Grids\\InstalledSoftware"));
    }

    // Help shows the topic of the selected kind.
    void helpFollowsTheTab()
    {
        // m_desktop records each help topic requested; one Help click per tab should give the
        // three topics in tab order.
        open(S("sqlite"));
        choose(TTemplateSelction::Machines | TTemplateSelction::Parts | TTemplateSelction::Packages,
               [](TfrmDlgSelectTemplate* dlg) {
                   for (int i = 0; i < dlg->tabMenu->count(); ++i) {
                       dlg->tabMenu->setCurrentIndex(i);
                       dlg->btnHelp->click();
                   }
                   dlg->btnCancel->click();
               });
        QCOMPARE(m_desktop->helpTopics(),
                 (QList<int>{ty3::help::kMachineTemplates, ty3::help::kPartTemplates,
                             ty3::help::kPackageTemplates}));
    }

    // The three lists: their columns, layout keys and the double-click action.
    void templateLists_data() { ty3test::addEngineRows(); }
    void templateLists()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        record("MACHINE", "Machines", "Office PC");
        // Built directly, without a chooser, so the queries are opened by hand before the lists
        // use them.
        TdmTemplates module;
        module.qryMachines->open();
        module.qryParts->open();
        module.qryPackages->open();

        TfrmGrid_Machines_Templates_List machines(&module);
        TfrmGrid_Parts_Templates_List parts(&module);
        TfrmGrid_Packages_Templates_List packages(&module);
        // Only Name and Type are shown for machines; the other fields keep their place in the
        // order but stay hidden.
        QCOMPARE(shownColumns(machines.dxDBGrid), (QStringList{S("Name"), S("Type")}));
        QCOMPARE(machines.dxDBGrid->visualOrder(),
                 (QStringList{S("Name"), S("Type"), S("Description"), S("Make"), S("Model"),
                              S("ModelNumber")}));
        QCOMPARE(shownColumns(parts.dxDBGrid), (QStringList{S("Description"), S("Type")}));
        QCOMPARE(parts.dxDBGrid->visualOrder(), (QStringList{S("Description"), S("Type"), S("Make"),
                                                             S("Model"), S("ModelNumber")}));
        QCOMPARE(shownColumns(packages.dxDBGrid), QStringList{S("Description")});
        const QString grids = S("\\Software\\Corvane\\Tessaly 3\\Grids\\");
        QCOMPARE(machines.dxDBGrid->settingsKey(), grids + S("Machine Templates"));
        QCOMPARE(parts.dxDBGrid->settingsKey(), grids + S("Part Templates"));
        QCOMPARE(packages.dxDBGrid->settingsKey(), grids + S("Packages"));
        // Each list must use the module's data source for its kind.
        QCOMPARE(machines.dataSource(), module.srcMachines);
        QCOMPARE(parts.dataSource(), module.srcParts);
        QCOMPARE(packages.dataSource(), module.srcPackages);

        // A double click does nothing until an action is given, then runs it.
        int runs = 0;
        // With no action set, a double-click signal is ignored; after one is set, a single
        // emission runs it exactly once.
        QVERIFY(!machines.DoubleClickAction());
        emit machines.dxDBGrid->rowDoubleClicked(0);
        machines.setDoubleClickAction([&runs] { ++runs; });
        emit machines.dxDBGrid->rowDoubleClicked(0);
        QCOMPARE(runs, 1);
    }

    // While a chooser is open its lists are the program's dmTemplates and listen to their
    // tables: a template another client adds shows up on refresh and enables Use. When it
    // closes, the module and its registrations are gone.
    void listsListenWhileOpen_data() { ty3test::addEngineRows(); }
    void listsListenWhileOpen()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Counts the listeners on the four refresh buses; the count taken before the chooser opens
        // must match the count after it closes, which shows the chooser's registrations were
        // removed.
        const auto listeners = [this] {
            return QList<int>{m_refresh->FrsMachines.Count(), m_refresh->FrsParts.Count(),
                              m_refresh->FrsSoftwarePackages.Count(),
                              m_refresh->FrsSoftwareInstalls.Count()};
        };
        const QList<int> before = listeners();

        QStringList afterRefresh;
        bool enabledBefore = true;
        bool enabledAfter = false;
        choose(TTemplateSelction::Machines, [&](TfrmDlgSelectTemplate* dlg) {
            // While the chooser is open, the program's dmTemplates is the dialog's own module.
            QCOMPARE(dmTemplates, dlg->Templates());
            TdmTemplates* t = dlg->Templates();
            QVERIFY(m_refresh->FrsMachines.ListenerIndex(t->qryMachines) >= 0);
            QVERIFY(m_refresh->FrsParts.ListenerIndex(t->qryParts) >= 0);
            QVERIFY(m_refresh->FrsSoftwarePackages.ListenerIndex(t->qryPackages) >= 0);
            QVERIFY(m_refresh->FrsSoftwareInstalls.ListenerIndex(t->qryPacSoftware) >= 0);
            // No machine template exists yet, so Use starts disabled.
            enabledBefore = dlg->btnUse->isEnabled();
            // Written straight to the database the way another client would write it; the list
            // only sees the new row after the refresh.
            record("MACHINE", "Machines", "Added elsewhere");
            // Refreshing the machines bus requeries its listeners, including this module's machine
            // list, which also enables Use.
            m_refresh->FrsMachines.Refresh();
            afterRefresh = column(t->qryMachines, "Description");
            enabledAfter = dlg->btnUse->isEnabled();
            dlg->btnCancel->click();
        });
        QVERIFY(!enabledBefore);
        QCOMPARE(afterRefresh, QStringList{S("Added elsewhere")});
        QVERIFY(enabledAfter);
        // Once the chooser has closed, the module is gone and dmTemplates is null again.
        QVERIFY(!dmTemplates);
        QCOMPARE(listeners(), before);
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures of the chooser for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        // Without an output folder the pictures have nowhere to go, so the run fails with the
        // variable named.
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        // The organisation is used as the workstation template's location.
        const int office = record("ORGANISATION", "Organisations", "Head Office", false);
        const int laptop = record("MACHINE", "Machines", "Laptop");
        fixtures::setColumns(m_db, S("Machines"), laptop, {S("Name"), S("Type")},
                             {S("LT-TEMPLATE"), S("Laptop")});
        const int ws = machineTemplate("Workstation", "WS-TEMPLATE");
        fixtures::setColumns(m_db, S("Machines"), ws,
                             {S("SerialNumber"), S("WarrantyDetails"), S("Notes"), S("LocationID")},
                             {S("(fill in)"), S("3 years on site"),
                              S("Standard desk workstation with office suite."), office});
        const int reception = record("MACHINE", "Machines", "Reception PC");
        fixtures::setColumns(m_db, S("Machines"), reception, {S("Name"), S("Type")},
                             {S("RC-TEMPLATE"), S("Desktop")});
        const int pkg = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        for (const char* name : {"Word processor", "Spreadsheet"}) {
            const int id = record("SOFTWARE_INSTALL", "SoftwareInstalls", name, false);
            fixtures::setColumns(m_db, S("SoftwareInstalls"), id, {S("ContainerID")}, {pkg});
        }
        // The lookup is refreshed so the new organisation is in it before the preview shows the
        // workstation's location.
        m_lookup->qryLocations->refresh();

        choose(TTemplateSelction::Machines | TTemplateSelction::Parts | TTemplateSelction::Packages,
               [&](TfrmDlgSelectTemplate* dlg) {
                   clickRow(dlg->frmGrid()->dxDBGrid, S("WS-TEMPLATE"));
                   // Pending layout and paint events are handled first so the grabbed picture
                   // shows the selected template.
                   QCoreApplication::processEvents();
                   dlg->grab().save(dir + S("/i11-chooser-machine.png"));
                   // Index 2 is the Packages tab, because all three kinds are in the set.
                   dlg->tabMenu->setCurrentIndex(2);
                   QCoreApplication::processEvents();
                   dlg->grab().save(dir + S("/i11-chooser-packages.png"));
                   dlg->btnCancel->click();
               });
    }
#endif
};

TY3_TEST_MAIN(TestSelectTemplate)
#include "tst_selecttemplate.moc"
