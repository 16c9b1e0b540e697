// The form bases: tabbed pane, sub-item pane, list grid, explorer, details layout, confirm-new
// question and the program profile.

#include "api/ModalDriver.h"
#include "common/DetailsTemplate.h"
#include "common/DlgConfirmNew.h"
#include "common/ExplorerTemplate.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "common/SubDetailsTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/Settings.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/TreeView.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Tests the form base classes without a database: a tabbed pane that builds a page for each tab
// and refuses tab changes while building, a sub-item pane whose actions follow its master and own
// rows, a grid whose double-click runs a bound Edit action, an explorer whose ID column setting
// outlives the window, the confirm-new dialog's answers, hidden layout items and the program
// profiles with the form registry. Each slot makes its own widgets over in-memory data sets from
// rows(). The cleanup slot runs after every test and clears the form registries, so pages and
// areas registered by one test do not reach the next.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A details page known only by its object name, so a test can tell which page a pane shows by
// reading objectName().
class NamedPage : public TfrmDetails {
public:
    explicit NamedPage(const QString& name) { setObjectName(name); }
};

/// A tabbed pane with a page of its own per tab; a hook may run while a page is built.
class SamplePane : public TfrmMenu {
public:
    // The tabs are named before FormCreate() runs; the tests then find tab 0, "Details", current
    // with its page built.
    SamplePane()
    {
        tabMenu->setTabText(0, S("Details"));
        tabMenu->addTab(S("Extra"));
        setHideWhileChanging(true);
        FormCreate();
    }
    // Called from CreatePane before the page exists; tabChangeWhileBuildingIsRefused uses it to
    // ask for a tab change in the middle of a build.
    std::function<void()> whileBuilding;
    // Counts CreatePane calls; comparing it before and after a selectTab shows how many pages were
    // built, so builtBefore + 1 means the nested change built nothing more.
    int built = 0;

protected:
    // Builds the pages of tabs that have no registered page: "Details" gives "pageDetails" and
    // "Extra" gives "pageExtra". The "Links" and "Custom" tabs show pages from ty3::registerPage
    // instead, as the first test checks.
    TfrmDetails* CreatePane(const QString& caption) override
    {
        ++built;
        if (whileBuilding)
            whileBuilding();
        return new NamedPage(S("page") + caption);
    }
};

// An open in-memory set with ID, a 50-character Description and a null ParentID, holding count
// rows with IDs 1 to count. For example, rows("links", 2, o) gives "links1" and "links2". A count
// of 0 gives an open, empty set. The parent owns it, so it goes with the test's owner object.
ty3::MemDataSet* rows(const QString& name, int count, QObject* parent)
{
    auto* ds = new ty3::MemDataSet(name, parent);
    ds->addField(S("ID"), ty3::FieldType::Integer);
    ds->addField(S("Description"), ty3::FieldType::Text, 50);
    ds->addField(S("ParentID"), ty3::FieldType::Integer);
    ds->open();
    for (int i = 1; i <= count; ++i) {
        ds->append();
        ds->setValue(S("ID"), i);
        ds->setValue(S("Description"), name + QString::number(i));
        ds->post();
    }
    // Leaves the cursor on ID 1, the row the panes see first.
    ds->first();
    return ds;
}

} // namespace

class TestFormBases : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ty3::clearFormRegistries(); }

    void tabbedPaneRebuildsAndServesLinksAndCustom()
    {
        QObject owner;
        ty3::MemDataSet* links = rows(S("links"), 2, &owner);
        ty3::MemDataSet* custom = rows(S("custom"), 1, &owner);
        // The two getters hand the Links and Custom pages their data sets; the test checks each
        // page's srcItem against the matching set.
        ty3::setRecordDetailData({[links] { return links; }, [custom] { return custom; }});
        ty3::registerPage(S("Links"), [] { return new NamedPage(S("frmDetails_Links")); });
        ty3::registerPage(S("Custom"), [] { return new NamedPage(S("frmDetails_Custom")); });

        SamplePane pane;
        pane.show();
        QCOMPARE(pane.tabMenu->currentIndex(), 0);
        // A QPointer lets the check after the tab switch see that the Details page was destroyed
        // and not merely hidden.
        QPointer<TfrmDetails> details = pane.currentPane();
        QVERIFY(details);
        QCOMPARE(details->objectName(), S("pageDetails"));
        QVERIFY(details->isVisible());

        QVERIFY(pane.selectTab(pane.tabIndex(S("Links"))));
        QVERIFY(!details); // the main window's panes build each page anew
        QCOMPARE(pane.currentPane()->objectName(), S("frmDetails_Links"));
        QCOMPARE(pane.currentPane()->srcItem->dataSet(), links);
        QVERIFY(pane.selectTab(pane.tabIndex(S("Custom"))));
        QCOMPARE(pane.currentPane()->srcItem->dataSet(), custom);
        QVERIFY(pane.selectTab(pane.tabIndex(S("Extra"))));
        QCOMPARE(pane.currentPane()->objectName(), S("pageExtra"));
        // With hide-while-changing set, the pane must be visible again and its changing flag
        // cleared once the last change ends.
        QVERIFY(pane.isVisible());
        QVERIFY(!pane.changing);
    }

    void tabChangeWhileBuildingIsRefused()
    {
        SamplePane pane;
        const int extra = pane.tabIndex(S("Extra"));

        // Refused while a descendant holds the flag.
        pane.changing = true;
        // With the flag set, the index change is undone: the bar stays on tab 0 and the Details
        // page is still the one shown.
        pane.tabMenu->setCurrentIndex(extra);
        QCOMPARE(pane.tabMenu->currentIndex(), 0);
        QCOMPARE(pane.currentPane()->objectName(), S("pageDetails"));
        pane.changing = false;

        // A change asked for while the "Details" page is built does not happen.
        QVERIFY(pane.selectTab(extra));
        // Selecting Extra first makes the selectTab(0) below a real change, which builds Details
        // anew.
        const int builtBefore = pane.built;
        // The hook asks for Extra while Details is being built. The count rising by exactly one
        // shows that no page was built for that request, and the bar stays on 0.
        pane.whileBuilding = [&pane, extra] { pane.tabMenu->setCurrentIndex(extra); };
        QVERIFY(pane.selectTab(0));
        QCOMPARE(pane.built, builtBefore + 1);
        QCOMPARE(pane.tabMenu->currentIndex(), 0);
        QCOMPARE(pane.currentPane()->objectName(), S("pageDetails"));
        QVERIFY(!pane.changing);
    }

    void noSelectedTabShowsFirst()
    {
        SamplePane pane;
        {
            // Signals are blocked while the bar is emptied, so only the explicit tabMenuChange()
            // below meets the index -1.
            const QSignalBlocker block(pane.tabMenu);
            while (pane.tabMenu->count() > 0)
                pane.tabMenu->removeTab(0);
        }
        QCOMPARE(pane.tabMenu->currentIndex(), -1);
        // Having no tab must not fail. Adding tabs afterwards makes tab 0 current, and the pane
        // then shows its Details page.
        pane.tabMenuChange();
        pane.tabMenu->addTab(S("Details"));
        pane.tabMenu->addTab(S("Extra"));
        QCOMPARE(pane.tabMenu->currentIndex(), 0);
        QVERIFY(pane.currentPane());
        QCOMPARE(pane.currentPane()->objectName(), S("pageDetails"));
    }

    void subItemPaneEnabling_data()
    {
        QTest::addColumn<int>("masterRows");
        QTest::addColumn<int>("ownRows");
        QTest::addColumn<bool>("newEnabled");
        QTest::addColumn<bool>("othersEnabled");
        // Without a master row, New is off. A master row turns New on. Edit and Delete also need
        // rows of the pane's own: 0 and 0 gives none, 1 and 0 gives New only, 2 and 3 gives all.
        QTest::newRow("empty master") << 0 << 0 << false << false;
        QTest::newRow("master, no rows") << 1 << 0 << true << false;
        QTest::newRow("master and rows") << 2 << 3 << true << true;
    }
    void subItemPaneEnabling()
    {
        QFETCH(int, masterRows);
        QFETCH(int, ownRows);
        QFETCH(bool, newEnabled);
        QFETCH(bool, othersEnabled);
        QObject owner;
        ty3::MemDataSet* master = rows(S("master"), masterRows, &owner);
        ty3::DataSource srcMaster(master);
        ty3::MemDataSet* detail = rows(S("detail"), ownRows, &owner);
        // The detail set follows the master through srcMaster; the pane's enabling rule reads both
        // sets.
        detail->setMasterSource(&srcMaster);

        TfrmSubDetails pane;
        pane.SetDataSource(detail);
        QCOMPARE(pane.actNew->isEnabled(), newEnabled);
        for (QAction* a : {pane.actEdit, pane.actDelete})
            QCOMPARE(a->isEnabled(), othersEnabled);
        // Without a report of its own Print and Preview only post: offered while editing.
        for (QAction* a : {pane.actPrint, pane.actPreview})
            QVERIFY(!a->isEnabled());
        // Print and Preview are enabled only while the detail row is being edited, and they are
        // disabled again as soon as the edit is cancelled.
        if (othersEnabled) {
            detail->edit();
            QVERIFY(pane.actPrint->isEnabled());
            QVERIFY(pane.actPreview->isEnabled());
            detail->cancel();
            QVERIFY(!pane.actPrint->isEnabled());
        }

        // The rule follows the rows as they come and go.
        if (!othersEnabled && newEnabled) {
            detail->append();
            detail->setValue(S("ID"), 99);
            detail->post();
            QVERIFY(pane.actEdit->isEnabled());
            QVERIFY(pane.actDelete->isEnabled());
        }
    }

    void subItemPaneCommands()
    {
        QObject owner;
        ty3::MemDataSet* detail = rows(S("detail"), 3, &owner);
        TfrmSubDetails pane;
        auto* inner = new NamedPage(S("inner"));
        // The inner page gets the same data set as the pane and sits inside panDetails.
        pane.SetInnerDetails(inner);
        pane.SetDataSource(detail);
        QCOMPARE(inner->srcItem->dataSet(), detail);
        QCOMPARE(inner->parentWidget(), pane.panDetails);
        int edits = 0;
        connect(pane.actEdit, &QAction::triggered, &pane, [&edits] { ++edits; });

        // Print and Preview post first.
        for (QAction* report : {pane.actPrint, pane.actPreview}) {
            // Setting a value starts an edit of the current row, and each report action must post
            // it before it runs.
            detail->setValue(S("Description"), S("changed"));
            QVERIFY(detail->isEditing());
            report->trigger();
            QVERIFY(!detail->isEditing());
        }
        // Refresh stays on the same ID.
        detail->moveTo(1);
        // moveTo(1) left the cursor on the second row, ID 2, so the refresh must come back there
        // and not to ID 1.
        pane.dxBarDBNavRefresh->trigger();
        QCOMPARE(detail->value(S("ID")).toInt(), 2);
        // A double-click runs Edit, as the pop-up's Edit item does.
        pane.dxDBGridDblClick();
        QCOMPARE(edits, 1);
        // New is the first item of the pop-up menu.
        QCOMPARE(pane.mnuSubItem->actions().first(), pane.actNew);
    }

    void gridDoubleClickRunsBoundEdit()
    {
        QObject owner;
        ty3::MemDataSet* list = rows(S("list"), 3, &owner);
        ty3::DataSource source(list);
        QAction actEditThing(S("Edit"));
        int edits = 0;
        connect(&actEditThing, &QAction::triggered, [&edits] { ++edits; });

        TfrmGrid grid;
        grid.SetDataSource(&source);
        // BindItem makes the double-click trigger the bound action, and mnuEdit follows the
        // action's enabled state. Once the action is disabled, a second double-click leaves the
        // count at 1.
        TfrmGrid::BindItem(grid.mnuEdit, &actEditThing);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.dxDBGrid->model()->rowCount(), 3);
        grid.dxDBGridDblClick();
        QCOMPARE(edits, 1);
        actEditThing.setEnabled(false);
        QVERIFY(!grid.mnuEdit->isEnabled());
        grid.dxDBGridDblClick();
        QCOMPARE(edits, 1);

        // The grid follows the source to another data set.
        ty3::MemDataSet* other = rows(S("other"), 5, &owner);
        // A count of 5 shows the model was rebuilt from the new set rather than keeping the first
        // set's 3 rows.
        source.setDataSet(other);
        QCOMPARE(grid.dxDBGrid->model()->rowCount(), 5);
    }

    void explorerShowIdSurvivesRestart_data()
    {
        QTest::addColumn<bool>("templateEditor");
        QTest::newRow("main client") << false;
        QTest::newRow("template editor") << true;
    }
    void explorerShowIdSurvivesRestart()
    {
        QFETCH(bool, templateEditor);
        // The profile is set first because settingsKey() differs per profile, and the key below is
        // built from it.
        ty3::setProgramProfile(templateEditor ? ty3::ProgramProfile::templateEditor()
                                              : ty3::ProgramProfile::mainClient());
        const QString key = ty3::programProfile().settingsKey() + S("\\Explorer");
        // Both the Explorer key and the value of that name are removed, so the first explorer
        // starts from the default, with the ID shown.
        ty3::Settings(key).deleteKey(QString());
        ty3::Settings(ty3::programProfile().settingsKey()).deleteKey(S("Explorer"));
        {
            TfrmExplorer explorer;
            explorer.show();
            QVERIFY(explorer.chkID->isChecked());
            QCOMPARE(explorer.treeExplorer->displayField(), S("ID; Description"));
            // Turning ID off drops "ID; " from the display field, leaving "Description".
            explorer.chkID->trigger();
            QCOMPARE(explorer.treeExplorer->displayField(), S("Description"));
        }
        QCOMPARE(ty3::Settings(key).readBool(S("chkID.Checked"), true), false);
        TfrmExplorer again;
        again.show();
        QVERIFY(!again.chkID->isChecked());
        QCOMPARE(again.treeExplorer->displayField(), S("Description"));
        // Calling the click handler directly turns ID back on, and the display field goes back to
        // "ID; Description".
        again.chkIDClick();
        QCOMPARE(again.treeExplorer->displayField(), S("ID; Description"));
    }

    void explorerDoubleClickOpensWithoutToggling_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("collapsed") << false;
        QTest::newRow("expanded") << true;
    }
    void explorerDoubleClickOpensWithoutToggling()
    {
        QFETCH(bool, expanded);
        // Server is a child of Site, so Site has something to expand or collapse.
        ty3::ListTreeRows tree({S("ID"), S("ParentID"), S("Description")},
                               {{1, QVariant(), S("Site")}, {2, 1, S("Server")}});
        TfrmExplorer explorer;
        explorer.treeExplorer->setRows(&tree);
        explorer.resize(300, 300);
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        QList<QVariant> opened;
        connect(&explorer, &TfrmExplorer::opened, [&opened](const QVariant& k) { opened << k; });
        const QModelIndex site = explorer.treeExplorer->treeModel()->indexOfKey(1);
        explorer.treeExplorer->setExpanded(site, expanded);
        const QPoint at = explorer.treeExplorer->visualRect(site).center();
        // What a person's double-click delivers: press, release, double-click, release.
        QWidget* viewport = explorer.treeExplorer->viewport();
        // A press and release come before the double-click. The explorer must emit opened once,
        // with key 1, and leave Site expanded or collapsed as it was.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(opened, QList<QVariant>{1});
        QCOMPARE(explorer.treeExplorer->isExpanded(site), expanded);

        // ExpandTree and collapseTree still work after the double-click.
        explorer.ExpandTree();
        QVERIFY(explorer.treeExplorer->isExpanded(site));
        explorer.collapseTree();
        QVERIFY(!explorer.treeExplorer->isExpanded(site));
    }

    void confirmNewAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onCheckBox");
        QTest::addColumn<int>("selection");
        // UserSelection is 1 for Enter, 2 for Escape and 0 when the frame closes the dialog,
        // whether the check box has the focus or not. The check-box row also covers Key_Enter as
        // well as Key_Return.
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << 1;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << 2;
        QTest::newRow("Enter on check box") << int(Qt::Key_Enter) << true << 1;
        QTest::newRow("Escape on check box") << int(Qt::Key_Escape) << true << 2;
        QTest::newRow("closed by its frame") << 0 << false << 0;
    }
    void confirmNewAnswers()
    {
        QFETCH(int, key);
        QFETCH(bool, onCheckBox);
        QFETCH(int, selection);
        TfrmDlgConfirmNew dlg;
        QCOMPARE(dlg.windowTitle(), S("Confirm new item"));
        QVERIFY(dlg.Label1->text().startsWith(S("To edit links, custom fields")));
        QCOMPARE(dlg.btnCreate->text(), S("OK"));
        QCOMPARE(dlg.chkDontAsk->text(), S("Don't ask me about this again"));
        dlg.show();
        // A key of 0 marks the row closed by the frame.
        if (key == 0)
            dlg.close();
        else
            QTest::keyClick(onCheckBox ? static_cast<QWidget*>(dlg.chkDontAsk) : &dlg,
                            Qt::Key(key));
        QCOMPARE(dlg.UserSelection, selection);
        QVERIFY(!dlg.isVisible());
    }

    void detailsCustomizeHidesItems()
    {
        // Each call makes a new page with the same layout key, so items hidden on one page are
        // hidden on every later page of that key.
        const auto makePage = [] {
            auto* page = new TfrmDetails;
            auto* make = new QLineEdit;
            make->setObjectName(S("edtMake"));
            auto* model = new QLineEdit;
            model->setObjectName(S("edtModel"));
            page->addItem(S("Make"), make);
            page->addItem(S("Model"), model);
            page->setLayoutKey(S("LayoutSample"));
            return page;
        };
        std::unique_ptr<TfrmDetails> page(makePage());
        page->show();
        ty3test::ModalDriver driver;
        // The driver answers the modal customize dialog by unchecking the second item, Model, and
        // pressing OK.
        driver.expect(S("dlgCustomizeLayout"), [](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(S("lstItems"));
            list->item(1)->setCheckState(Qt::Unchecked);
            w->findChild<QAbstractButton*>(S("btnOK"))->click();
        });
        page->mnuDetailsCustomize->trigger();
        QCOMPARE(driver.handled(), 1);
        QVERIFY(!page->isItemVisible(S("edtModel")));
        QVERIFY(!page->findChild<QLineEdit*>(S("edtModel"))->isVisible());
        QVERIFY(page->findChild<QLineEdit*>(S("edtMake"))->isVisible());

        // The next page of the same layout starts with the item hidden.
        std::unique_ptr<TfrmDetails> next(makePage());
        QVERIFY(!next->isItemVisible(S("edtModel")));
        // Showing the item again is stored as well, so a page made after this one shows Model.
        next->setItemVisible(S("edtModel"), true);
        QVERIFY(makePage()->isItemVisible(S("edtModel")));
    }

    void profiles()
    {
        // Both profiles have settings keys of the same form, differing only in the last part,
        // which is the program's name.
        QCOMPARE(ty3::programProfile().settingsKey(), S("\\Software\\Corvane\\Tessaly 3\\Tessaly"));
        QVERIFY(ty3::programProfile().journalEntries);
        const ty3::ProgramProfile moldwell = ty3::ProgramProfile::templateEditor();
        QCOMPARE(moldwell.programName, S("Moldwell"));
        QCOMPARE(moldwell.settingsKey(), S("\\Software\\Corvane\\Tessaly 3\\Moldwell"));
        QVERIFY(!moldwell.journalEntries && !moldwell.serviceLogs && !moldwell.barCodes &&
                !moldwell.currentUser);
        // The registries are empty here, so no editor or page can be created.
        QVERIFY(!ty3::createEditor(S("MACHINE")));
        QVERIFY(!ty3::createPage(S("Links")));
        // The area is registered with only a pane factory, so its grid factory stays empty, and
        // the area is the only one listed.
        ty3::registerArea(S("Machines"), {{}, [] { return new SamplePane; }, {}});
        std::unique_ptr<TfrmMenu> pane(ty3::areaForms(S("Machines")).pane());
        QVERIFY(pane);
        QVERIFY(!ty3::areaForms(S("Machines")).grid);
        QCOMPARE(ty3::registeredAreas(), QStringList{S("Machines")});
    }
};

TY3_TEST_MAIN(TestFormBases)
#include "tst_formbases.moc"
