// The Individuals and Organizations areas of the main window with the program's own forms: a
// new individual saved with an organisation shows in the Individuals grid and under its
// organisation in the contact explorer, the panes show the pages on the lists, the record
// routing opens the editors, and the login box picks its individual in the contact picker; on
// both engines.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Passwords.h"
#include "common/DlgMenu_Individuals.h"
#include "common/DlgMenu_Organisations.h"
#include "common/ExplorerTemplate.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/details/Details_Individuals.h"
#include "common/details/Details_Organisations.h"
#include "common/dialogs/DlgGetContact.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/TreeView.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/TY3_API_Login.h"
#include "tessaly/TY3_Search.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

/// Every cell the grid shows, as text.
QStringList cells(const ty3::GridView* grid)
{
    QStringList out;
    const QAbstractItemModel* m = grid->view()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(r, c).data().toString();
    }
    return out;
}

} // namespace

// Each test calls open before anything else, and cleanup tears down what open and showWindow
// built; the members below hold that state between the two.
class TestContactArea : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // The four data modules are created in open in this order and reset in cleanup in the reverse
    // order.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    // Keys of the rows open seeds: Ann, who is the current user and belongs to Acme, and the Acme
    // organisation.
    int m_ann = 0;
    int m_acme = 0;

    // Everything is written to the database (the rows, the link from Ann to Acme, the journal
    // options) and CurrentUser is set to Ann before any data module is created, so every module
    // starts against a database that already holds them.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        // Written before any window exists; the new-record commands triggered later run with
        // ConfirmNew turned off.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        m_acme = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Acme"));
        m_ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        fixtures::setColumns(m_db, S("Contacts"), m_ann, {S("User"), S("OrganisationID")},
                             {true, m_acme});
        // Journalling on creation is switched on for both kinds, so a test can count exactly one
        // Journal row per record made through the forms.
        ty3::sql::exec(m_db,
                       S("UPDATE Options SET Journal_Individuals_Create=?, "
                         "Journal_Organisations_Create=?"),
                       {true, true});
        // Allocated with new and deleted in cleanup, where it is also set back to null.
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    // Kept apart from open so a test can add rows first and build the window afterwards, as
    // gridShowsNoPassword and screenshots do.
    void showWindow()
    {
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1100, 760);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Looks the action up by object name among the window's children. A failed QVERIFY2 here
    // records the failure and returns from go only, so the calling test keeps running.
    void go(const char* action)
    {
        auto* a = m_window->findChild<QAction*>(S(action));
        QVERIFY2(a, action);
        a->trigger();
        QCoreApplication::processEvents();
    }

    // Takes only the last entry of openEditors; the result is null when no editor is open or when
    // that entry is not a T.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

    /// The parent key of the explorer's node, or -1 when there is no such node.
    int explorerParent(int key) const
    {
        // Returns -1 when the key has no node, 0 when the node is top-level (its parent index is
        // invalid), and otherwise the parent node's key. For example, Fixit gives 0 and John gives
        // m_acme.
        TfrmExplorer* e = m_window->hostedExplorer();
        const QModelIndex index = e->treeExplorer->treeModel()->indexOfKey(key);
        if (!index.isValid())
            return -1;
        const QModelIndex parent = index.parent();
        return parent.isValid() ? e->treeExplorer->treeModel()->keyOf(parent).toInt() : 0;
    }

private slots:
    // Runs once before all tests: it fixes the locale and registers the forms before any window is
    // created.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
    }

    // processDeletes first clears out widgets queued for deletion. The window then goes before
    // CurrentUser and the data modules, and the modules are reset in the reverse order of their
    // creation. The connection handle is dropped last.
    void cleanup()
    {
        finishWindows();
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

    // One data row per engine; each row hands its engine name to the test through QFETCH.
    void endToEnd_data() { ty3test::addEngineRows(); }
    void endToEnd()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        showWindow();

        // The Individuals pane shows the individual page on the list.
        go("actGoIndividuals");
        auto* pane = qobject_cast<TfrmMenu_Records*>(m_window->hostedDetails());
        QVERIFY(pane);
        auto* page = qobject_cast<TfrmDetails_Individuals*>(pane->currentPane());
        QVERIFY(page);
        // The page is bound to the main module's list query. Ann is the only individual, so her
        // organisation, Acme, is the one shown.
        QCOMPARE(page->srcItem->dataSet(), m_main->qryIndividuals);
        QCOMPARE(page->cboOrganisations->currentText(), S("Acme"));
        QVERIFY(m_window->hostedGrid() && m_window->hostedExplorer());

        // A new individual of Acme through the main data module's command.
        QVERIFY(m_main->actNewIndividual->isEnabled());
        m_main->actNewIndividual->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_Individuals>();
        QVERIFY(editor);
        auto* edPage = editor->findChild<TfrmDetails_Individuals*>();
        const int acmeIndex = edPage->cboOrganisations->findText(S("Acme"));
        QVERIFY(acmeIndex >= 0);
        edPage->cboOrganisations->setCurrentIndex(acmeIndex);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run
        // whatever the page connects to a user's choice.
        emit edPage->cboOrganisations->activated(acmeIndex);
        type(edPage->edtFirstName, S("John"));
        type(edPage->edtLastName, S("Smith"));
        edPage->chkTechnician->click();
        editor->actSaveAndClose->trigger();
        // The editor is removed only once pending deletions run, so openEditors is checked after
        // them.
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        // The Description column is looked up as the first and last names joined by a space, which
        // is how the test finds the new row.
        const int john = ty3::sql::scalar(m_db, S("SELECT ID FROM Contacts WHERE Description=?"),
                                          {S("John Smith")})
                             .toInt();
        QVERIFY(john > 0);
        QVERIFY(m_main->qryIndividuals->locate(S("ID"), john));
        QVERIFY(cells(m_window->GetActiveGrid()).contains(S("Smith")));
        QCOMPARE(explorerParent(john), m_acme);
        // Exactly one Journal row exists, John's. The fixture rows for Acme and Ann wrote none,
        // and the edit below must not add another.
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New contact created"), john}),
                 1);
        QCOMPARE(fixtures::count(m_db, S("Journal")), 1);
        // The pane follows the list onto the new row.
        QCOMPARE(page->edtFirstName->text(), S("John"));
        QCOMPARE(page->labDescription->text(), S("John Smith"));

        // Edited in place on the pane: the description follows the names, no new entry.
        type(page->edtLastName, S("Smythe"));
        m_main->qryIndividuals->post();
        QCOMPARE(fixtures::columnOf(m_db, S("Contacts"), john, S("Description")).toString(),
                 S("John Smythe"));
        QCOMPARE(fixtures::count(m_db, S("Journal")), 1);

        // The record routing opens the individual's editor.
        TY3_Search_Open(john);
        auto* opened = lastEditor<TfrmDlgMenu_Individuals>();
        QVERIFY(opened);
        QCOMPARE(opened->qryItem->value(S("ID")).toInt(), john);
        // Deleted directly, then processDeletes clears out anything it queued, so the editors
        // opened later in this test are the last entries.
        delete opened;
        processDeletes();

        // The Organizations area: the page on the list; a new organisation joins the explorer.
        go("actGoOrganisations");
        pane = qobject_cast<TfrmMenu_Records*>(m_window->hostedDetails());
        QVERIFY(pane);
        auto* orgPage = qobject_cast<TfrmDetails_Organisations*>(pane->currentPane());
        QVERIFY(orgPage);
        QCOMPARE(orgPage->srcItem->dataSet(), m_main->qryOrganisations);
        // Acme is the only organisation so far, so the pane shows it.
        QCOMPARE(orgPage->edtDescription->text(), S("Acme"));
        m_main->actNewOrganisation->trigger();
        auto* orgEditor = lastEditor<TfrmDlgMenu_Organisations>();
        QVERIFY(orgEditor);
        type(orgEditor->findChild<TfrmDetails_Organisations*>()->edtDescription, S("Fixit"));
        orgEditor->actSaveAndClose->trigger();
        processDeletes();
        const int fixit = ty3::sql::scalar(m_db,
                                           S("SELECT ID FROM Organisations WHERE "
                                             "Description=?"),
                                           {S("Fixit")})
                              .toInt();
        // The list now holds two organisations, Acme and Fixit. Fixit sits at the top of the
        // explorer, and John is still under Acme after the explorer takes in the new organisation.
        QCOMPARE(m_main->qryOrganisations->recordCount(), 2);
        QCOMPARE(explorerParent(fixit), 0);
        QCOMPARE(explorerParent(john), m_acme);
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New Organisation created"), fixit}),
                 1);
        TY3_Search_Open(fixit);
        QVERIFY(lastEditor<TfrmDlgMenu_Organisations>());
    }

    // A password that reaches a row is kept as a hash only, and the Individuals grid shows
    // neither the password nor its hash.
    void gridShowsNoPassword()
    {
        // This test runs on the sqlite engine only.
        open(S("sqlite"));
        const QString secret = S("hunter2-secret");
        // Builds the contact object directly and hands it to newItem together with a password,
        // skipping the form fields.
        auto t = std::make_unique<TContact>();
        t->FFirstName = S("Pat");
        t->FLastName = S("Lee");
        t->FPassword = secret;
        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), std::move(t));
        editor->actSaveAndClose->trigger();
        processDeletes();
        const QString hash =
            ty3::sql::scalar(m_db, S("SELECT Password FROM Contacts WHERE Description=?"),
                             {S("Pat Lee")})
                .toString();
        // On failure, the message shows the stored value so it can be inspected.
        QVERIFY2(TY3_IsPasswordHash(hash), qPrintable(hash));

        // The window is built after the save, so the Individuals grid opens with Pat Lee already
        // in the table.
        showWindow();
        go("actGoIndividuals");
        const QStringList shown = cells(m_window->GetActiveGrid());
        QVERIFY(shown.contains(S("Lee")));
        // Every visible cell is checked, both for the plain secret and for the text pbkdf2.
        for (const QString& cell : shown) {
            QVERIFY2(!cell.contains(secret), qPrintable(cell));
            QVERIFY2(!cell.contains(S("pbkdf2")), qPrintable(cell));
        }
    }

    // The login box opens the contact picker: an individual picked there is shown and logged
    // in; a cancelled picker leaves Login disabled.
    void loginPicksInTheContactPicker_data() { ty3test::addEngineRows(); }
    void loginPicksInTheContactPicker()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Bea is added after the lookup module was created, so its individuals query is refreshed
        // to include her.
        const int bea = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Bea"));
        m_lookup->qryIndividuals->refresh();
        // A null integer ID means that no one is logged in when the login box opens.
        CurrentUser->setID(QVariant(QMetaType(QMetaType::Int)));

        TfrmLogin login;
        // Each expect registers a handler that runs when a widget with that object name appears;
        // showPopup on the login combo opens the contact picker instead of a list.
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            dlg->treeContactExplorer->expandAll();
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(bea));
            dlg->btnOK->click();
        });
        login.cboLogin->showPopup();
        // Failures raised inside the handler are collected by the driver and reported here, one
        // per line.
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(login.cboLogin->currentText(), S("Bea"));
        QVERIFY(login.btnLogin->isEnabled());

        // Cancelling takes away the earlier pick of Bea: Login is disabled afterwards.
        driver.expect(S("frmDlgGetContact"),
                      [](QWidget* w) { static_cast<TfrmDlgGetContact*>(w)->btnCancel->click(); });
        login.cboLogin->showPopup();
        QVERIFY(!login.btnLogin->isEnabled());

        // Picks Ann, who is then logged in, so CurrentUser takes both her key and her description.
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(m_ann));
            dlg->btnOK->click();
        });
        login.cboLogin->showPopup();
        QVERIFY(driver.failures().isEmpty());
        login.btnLogin->click();
        QCOMPARE(CurrentUser->ID().toInt(), m_ann);
        QCOMPARE(CurrentUser->Description(), S("Ann"));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        // An empty directory fails the test at once, before anything is opened.
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        // John is written straight into the table after the modules exist, so the list and
        // explorer queries are refreshed before the window is built.
        const int john = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("John Smith"));
        fixtures::setColumns(m_db, S("Contacts"), john,
                             {S("OrganisationID"), S("FirstName"), S("LastName"), S("Technician")},
                             {m_acme, S("John"), S("Smith"), true});
        m_main->qryIndividuals->refresh();
        m_explorer->qryContactExplorer->refresh();
        showWindow();
        go("actGoIndividuals");
        // The tree is expanded so that John shows under Acme in the picture.
        m_window->hostedExplorer()->ExpandTree();
        QCoreApplication::processEvents();
        m_window->grab().save(dir + S("/h26-individuals-area.png"));
        go("actGoOrganisations");
        QCoreApplication::processEvents();
        m_window->grab().save(dir + S("/h26-organisations-area.png"));
    }
#endif
};

TY3_TEST_MAIN(TestContactArea)
#include "tst_contactarea.moc"
