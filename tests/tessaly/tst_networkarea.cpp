// The Networks area of the main window with the program's own forms: the pane's network page
// on the list's current row, new and edited networks through the main data module's commands,
// and a network installation added on a machine's Networks tab, on both engines.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenu_NetworkInstalls.h"
#include "common/DlgMenu_Networks.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Machines_Networks.h"
#include "common/details/Details_NetworkInstalls.h"
#include "common/details/Details_Networks.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/LookupCombo.h"
#include "support/FormInput.h"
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

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {} // namespace

// Each run builds one window over fresh modules and drives the Networks and Machines areas with
// the program's registered forms.
class TestNetworkArea : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    // Creates the modules, each followed by its create method, and then the window. endToEnd calls
    // this only after the database is seeded and CurrentUser is set.
    void createModules()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1100, 760);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Finds an area's action by object name, runs it, and lets queued events settle.
    void go(const char* action)
    {
        auto* a = m_window->findChild<QAction*>(S(action));
        QVERIFY2(a, action);
        a->trigger();
        QCoreApplication::processEvents();
    }

    // Null when the hosted details form is not a TfrmMenu_Records.
    TfrmMenu_Records* pane() const
    {
        return qobject_cast<TfrmMenu_Records*>(m_window->hostedDetails());
    }

    // The editor opened last, cast to T. It is null when no editor is open or the last one is of
    // another type.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The program's own forms are registered here, so the window hosts them instead of test
        // factories.
        TY3_RegisterTessalyForms();
    }

    void cleanup()
    {
        // Deferred deletes run before the window goes, so closed editors are freed first.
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

    void endToEnd_data() { ty3test::addEngineRows(); }
    void endToEnd()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        const int ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        // Ann is made both user and technician, and becomes the current user below.
        fixtures::setColumns(m_db, S("Contacts"), ann, {S("User"), S("Technician")}, {true, true});
        const int wan = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("WAN"));
        const int pc = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Desk 7"));
        // Journal entries are on for creating and installing networks; the service entry for
        // installing is off.
        ty3::sql::exec(m_db,
                       S("UPDATE Options SET Journal_Networks_Create=?, "
                         "Journal_Networks_Install=?, Service_Networks_Install=?"),
                       {true, true, false});
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(ann);
        createModules();

        // The pane's Details tab is the network page on the list.
        go("actGoNetworks");
        TfrmMenu_Records* p = pane();
        QVERIFY(p);
        auto* page = qobject_cast<TfrmDetails_Networks*>(p->currentPane());
        QVERIFY(page);
        QCOMPARE(page->srcItem->dataSet(), m_main->qryNetworks);
        // The page is bound to the list's query, so it shows the only seeded network, WAN.
        QCOMPARE(page->edtDescription->text(), S("WAN"));

        // A new network through the main data module's command.
        m_main->actNewNetwork->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_Networks>();
        QVERIFY(editor);
        auto* edPage = editor->findChild<TfrmDetails_Networks*>();
        type(edPage->edtDescription, S("Office LAN"));
        type(edPage->cboType->lineEdit(), S("TCP/IP"));
        editor->actSaveAndClose->trigger();
        // Deferred deletes run so the closed editor is freed before the database is checked.
        processDeletes();
        const int lan = ty3::sql::scalar(m_db, S("SELECT ID FROM Networks WHERE Description=?"),
                                         {S("Office LAN")})
                            .toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), lan, S("Type")).toString(), S("TCP/IP"));
        // The list now holds WAN and Office LAN.
        QCOMPARE(m_main->qryNetworks->recordCount(), 2);
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New network"), lan}),
                 1);

        // Edited in place on the pane.
        QVERIFY(m_main->qryNetworks->locate(S("ID"), wan));
        QCOMPARE(page->edtDescription->text(), S("WAN"));
        type(page->edtDescription, S("Wide area"));
        m_main->qryNetworks->post();
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), wan, S("Description")).toString(),
                 S("Wide area"));
        // Editing on the pane and posting the list's query stores the description without a
        // journal entry: the one entry is still the new network's.
        QCOMPARE(fixtures::count(m_db, S("Journal")), 1);

        // A machine's Networks tab: a new installation on the new network.
        TY3_API_DataRefresh_Refresh(m_lookup->qryNetworks);
        go("actGoMachines");
        p = pane();
        QVERIFY(m_main->qryMachines->locate(S("ID"), pc));
        QVERIFY(p->selectTab(p->tabIndex(S("Networks"))));
        auto* tab = qobject_cast<TfrmDetails_Machines_Networks*>(p->currentPane());
        QVERIFY(tab);
        QCOMPARE(tab->srcItem->dataSet(), m_main->qryMacNetworks);
        tab->actNew->trigger();
        auto* install = lastEditor<TfrmDlgMenu_NetworkInstallation>();
        QVERIFY(install);
        auto* installPage = install->findChild<TfrmDetails_NetworkInstalls*>();
        const int index = installPage->cboNetwork->findText(S("Office LAN"));
        QVERIFY(index >= 0);
        installPage->cboNetwork->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's pick
        // would send it.
        emit installPage->cboNetwork->activated(index);
        install->actSaveAndClose->trigger();
        processDeletes();
        // The machine now has one installation, shown by the new network's description, and one
        // journal entry records it.
        QCOMPARE(m_main->qryMacNetworks->recordCount(), 1);
        QCOMPARE(m_main->qryMacNetworks->value(S("Description")).toString(), S("Office LAN"));
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=?"),
                                 {S("New network installation")}),
                 1);
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }
};

TY3_TEST_MAIN(TestNetworkArea)
#include "tst_networkarea.moc"
