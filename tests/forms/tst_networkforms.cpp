// The network and network-installation editors, and a machine's Components, Peripherals and
// Networks tabs with their moves between machines, on both engines, driven through their
// controls with scripted answers.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_API_Records.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_NetworkInstalls.h"
#include "common/DlgMenu_Networks.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/NetworkForms.h"
#include "common/details/Details_Machines_Networks.h"
#include "common/details/Details_Machines_Parts.h"
#include "common/details/Details_Machines_Peripherals.h"
#include "common/details/Details_NetworkInstalls.h"
#include "common/details/Details_Networks.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/LookupCombo.h"
#include "support/FormInput.h"
#include "support/ServiceLogHooks.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>

using fixtures::S;
using ty3test::choose;
using ty3test::processDeletes;
using ty3test::RecordingHooks;
using ty3test::type;

namespace {

// One Journal row reduced to the fields the tests check; the defaulted equality lets QCOMPARE
// compare whole lists of entries, including their order.
struct Entry {
    QString description;
    int itemId;
    QString notes;
    bool operator==(const Entry&) const = default;
};

// Reads every Journal row ordered by ID, so a comparison also checks the order the entries were
// written in. A null Notes becomes an empty QString, so tests can write QString() for "no notes".
// Other notes are trimmed, so surrounding whitespace never decides a comparison.
QList<Entry> journal(const QSqlDatabase& db)
{
    QList<Entry> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT Description, ItemID, Notes FROM Journal ORDER BY ID")))
        out.append({r.value(0).toString(), r.value(1).toInt(),
                    r.value(2).isNull() ? QString() : r.value(2).toString().trimmed()});
    return out;
}

/// Picks `machine` in the machine picker (after noting what it offers) and presses OK; with an
/// empty name, cancels.
ty3test::ModalDriver::Step pick(QStringList* offered, const QString& machine)
{
    // The lambda captures by value, so `offered` is a copied pointer and the caller's list must
    // outlive the driver run. Every choice is recorded before acting, so a test can inspect what
    // was offered even when it cancels.
    return [=](QWidget* w) {
        auto* dlg = static_cast<TfrmDlgSelectMachine*>(w);
        for (int i = 0; i < dlg->cboMachine->count(); ++i)
            offered->append(dlg->cboMachine->itemText(i));
        if (machine.isEmpty()) {
            dlg->btnCancel->click();
            return;
        }
        // A name that is not offered gives -1, which leaves the combo with no selection before OK
        // is pressed.
        const int index = dlg->cboMachine->findText(machine);
        dlg->cboMachine->setCurrentIndex(index);
        // Qt emits activated only on user interaction, not on setCurrentIndex, so it is emitted by
        // hand to reach handlers tied to a real pick.
        emit dlg->cboMachine->activated(index);
        dlg->btnOK->click();
    };
}

} // namespace

// Each test calls open() for its engine, and cleanup() undoes that setup after every test, so
// tests share no database, user or hooks.
class TestNetworkForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<RecordingHooks> m_hooks;
    QSqlDatabase m_db;
    // IDs of the fixture records created by open(); they stay zero until it runs.
    int m_headOffice = 0;
    int m_branch = 0;
    int m_ann = 0;

    // Builds a fresh database on the named engine with two organisations and one contact, Ann,
    // flagged as User and Technician. It then switches every listed journal and service option
    // off, so each test turns on only the entries it expects. Ann becomes the current user, which
    // is why new installations show her as installer. The recording hooks wrap the previous
    // program hooks, and their `logs` collect each service log the forms ask for.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_headOffice =
            fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Head Office"));
        m_branch = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Branch"));
        m_ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        fixtures::setColumns(m_db, S("Contacts"), m_ann, {S("User"), S("Technician")},
                             {true, true});
        options({S("Journal_Networks_Create"), S("Journal_Networks_Install"),
                 S("Journal_Networks_Remove"), S("Service_Networks_Install"),
                 S("Service_Networks_Remove"), S("Journal_Parts_Remove"),
                 S("Journal_Parts_Install"), S("Journal_Parts_ChangeLocation"),
                 S("Journal_Parts_Create"), S("Service_Parts_Install"), S("Service_Parts_Remove"),
                 S("Journal_Machines_Attach"), S("Journal_Machines_Detach"),
                 S("Journal_Machines_ChangeLocation"), S("Journal_Machines_ChangeUser"),
                 S("Journal_Machines_Create"), S("Service_Machines_Attach"),
                 S("Service_Machines_Detach")},
                false);
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        m_hooks = std::make_unique<RecordingHooks>(ty3::programHooks());
        ty3::setProgramHooks(m_hooks.get());
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // The UPDATE has no WHERE, so it sets the flag on every Options row. Flag names are spliced
    // into the SQL as column names, so only column names may be passed.
    void options(const QStringList& flags, bool on = true)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    // A null `host` leaves the machine attached to nothing. Passing another machine's ID makes it
    // a peripheral of that machine.
    int machine(const char* description, const QVariant& location,
                const QVariant& host = QVariant())
    {
        const int id = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S(description));
        fixtures::setColumns(m_db, S("Machines"), id, {S("LocationID"), S("AttachmentID")},
                             {location, host});
        return id;
    }

    // The part is installed in `machineId`, and its location is set separately from that machine's
    // location.
    int part(const char* description, int machineId, const QVariant& location)
    {
        const int id = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S(description));
        fixtures::setColumns(m_db, S("Parts"), id, {S("AttachmentID"), S("LocationID")},
                             {machineId, location});
        return id;
    }

    int network(const char* description)
    {
        const int id = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S(description));
        // Refreshes the shared lookup query so the new network appears in network combos opened
        // afterwards; choose() on cboNetwork relies on this.
        TY3_API_DataRefresh_Refresh(m_lookup->qryNetworks);
        return id;
    }

    /// The machine editor on the machine, showing the tab; its page.
    template <typename Page> Page* machineTab(int machineId, const char* caption)
    {
        // Returns nullptr if the item cannot be opened or the tab is not found, so callers check
        // the result. The page returned is the first of that type in the editor.
        auto* editor = new TfrmDlgMenu_Machines;
        if (!editor->EditItem(machineId))
            return nullptr;
        if (!editor->selectTab(editor->tabIndex(S(caption))))
            return nullptr;
        return editor->findChild<Page*>();
    }

    QVariant column(const char* table, int id, const char* field)
    {
        return fixtures::columnOf(m_db, S(table), id, S(field));
    }

    // Fails with the prompter's own description whenever a prompt arrived that no scripted answer
    // covered.
    void checkNoUnexpectedPrompts()
    {
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

private slots:
    void initTestCase()
    {
        // A fixed locale keeps any locale-dependent text the forms produce the same on every
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterMachineAndPartForms();
        TY3_RegisterNetworkForms();
    }

    // Undoes open() in reverse. Windows are finished and deferred deletes run first. The global
    // hooks are unset before the recording object is freed, so the global never points at freed
    // memory. The database handle is dropped last.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        ty3::setProgramHooks(nullptr);
        m_hooks.reset();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_db = QSqlDatabase();
    }

    void registration()
    {
        // Both item kinds need an editor, and each of the five detail pages must be registered by
        // name.
        QVERIFY(ty3::hasEditor(S("NETWORK")));
        QVERIFY(ty3::hasEditor(S("NETWORK_INSTALL")));
        for (const char* page :
             {"TfrmDetails_Networks", "TfrmDetails_NetworkInstalls", "TfrmDetails_Machines_Parts",
              "TfrmDetails_Machines_Peripherals", "TfrmDetails_Machines_Networks"})
            QVERIFY2(ty3::hasPage(S(page)), page);
    }

    // A new network: its type as typed, "New network" once with the save, none for a later edit.
    void networkEditor_data() { ty3test::addEngineRows(); }
    // open() switched every option off; only the creation entry is turned back on here.
    void networkEditor()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Networks_Create")});
        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Network"));
        auto* page = editor->findChild<TfrmDetails_Networks*>();
        QVERIFY(page && page->isVisible());
        // Four preset types with "TCP/IP" first; "Frame Relay" is then typed into the editable
        // combo's line edit rather than chosen from the list.
        QCOMPARE(page->cboType->count(), 4);
        QCOMPARE(page->cboType->itemText(0), S("TCP/IP"));
        type(page->edtDescription, S("Office LAN"));
        type(page->cboType->lineEdit(), S("Frame Relay"));
        // Nothing is journalled before the save.
        QVERIFY(journal(m_db).isEmpty());
        editor->actSaveAndClose->trigger();
        processDeletes();

        // Only one network exists, so an unordered single-row query finds it.
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Networks")).toInt();
        QCOMPARE(column("Networks", id, "Description").toString(), S("Office LAN"));
        QCOMPARE(column("Networks", id, "Type").toString(), S("Frame Relay"));
        QCOMPARE(journal(m_db), (QList<Entry>{{S("New network"), id, QString()}}));

        QVERIFY(ty3::editItem(S("NETWORK"), id));
        // The most recently opened editor is the one editItem just opened.
        auto* again = qobject_cast<TfrmDlgMenu_Networks*>(TfrmDlgMenu::openEditors().last());
        page = again->findChild<TfrmDetails_Networks*>();
        QCOMPARE(page->cboType->currentText(), S("Frame Relay"));
        choose(page->cboType, S("Novell"));
        again->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("Networks", id, "Type").toString(), S("Novell"));
        // Still one entry: changing an existing network's type adds no journal entry.
        QCOMPARE(journal(m_db).size(), 1);
        checkNoUnexpectedPrompts();
    }

    // From a machine's Networks tab: the installation editor on a new installation of the
    // machine by the current user; the save writes "New network installation" once with the
    // installed text and opens its service log after; archiving it writes the removal entry.
    void networkInstallFromTab_data() { ty3test::addEngineRows(); }
    void networkInstallFromTab()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Networks_Install"), S("Service_Networks_Install"),
                 S("Journal_Networks_Remove")});
        const int lan = network("Office LAN");
        const int pc = machine("Desk 7", m_branch);
        auto* tab = machineTab<TfrmDetails_Machines_Networks>(pc, "Networks");
        QVERIFY(tab);
        // The new machine has no installations yet, so Edit starts disabled while New is enabled.
        QVERIFY(tab->actNew->isEnabled());
        QVERIFY(!tab->actEdit->isEnabled());
        tab->actNew->trigger();
        auto* editor =
            qobject_cast<TfrmDlgMenu_NetworkInstallation*>(TfrmDlgMenu::openEditors().last());
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Network Installation"));
        QVERIFY(!editor->actPrint->isVisible());
        auto* page = editor->findChild<TfrmDetails_NetworkInstalls*>();
        // The installer defaults to the current user set in open().
        QCOMPARE(page->cboInstalledBy->currentText(), S("Ann"));
        choose(page->cboNetwork, S("Office LAN"));
        editor->actSaveAndClose->trigger();
        processDeletes();

        QCOMPARE(fixtures::count(m_db, S("NetworkInstalls")), 1);
        const int install = ty3::sql::scalar(m_db, S("SELECT ID FROM NetworkInstalls")).toInt();
        QCOMPARE(column("NetworkInstalls", install, "MachineID").toInt(), pc);
        QCOMPARE(column("NetworkInstalls", install, "NetworkID").toInt(), lan);
        QCOMPARE(column("NetworkInstalls", install, "InstalledByID").toInt(), m_ann);
        // The installation's description is copied from the chosen network's name.
        QCOMPARE(column("NetworkInstalls", install, "Description").toString(), S("Office LAN"));
        // The entry's ItemID is the installation's ID, and its notes hold the installed text,
        // "Installed Desk 7 on Office LAN".
        QCOMPARE(journal(m_db), (QList<Entry>{{S("New network installation"), install,
                                               S("Installed Desk 7 on Office LAN")}}));
        QCOMPARE(m_hooks->logs.size(), size_t(1));
        QCOMPARE(m_hooks->logs[0]->FDescription.value(), S("Installed Desk 7 on Office LAN"));
        QCOMPARE(m_hooks->logs[0]->FNetworkID, ty3::Value<int>(lan));
        QCOMPARE(m_hooks->logs[0]->FMachineID, ty3::Value<int>(pc));

        // The tab lists it; Service asks for a log of the machine on that network.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 1);
        QVERIFY(tab->actService->isEnabled());
        tab->actService->trigger();
        QCOMPARE(m_hooks->logs.size(), size_t(2));
        QCOMPARE(m_hooks->logs[1]->FNetworkID, ty3::Value<int>(lan));

        // The delete confirmation is answered Ok ahead of time; any other prompt fails
        // checkNoUnexpectedPrompts.
        m_prompter->answerButton(QMessageBox::Ok);
        tab->actDelete->trigger();
        checkNoUnexpectedPrompts();
        // Deleting from the tab archives the installation rather than removing its row.
        QVERIFY(column("NetworkInstalls", install, "Archive").toBool());
        QCOMPARE(journal(m_db).size(), 2);
        // Unlike the creation entry, the removal entry's ItemID is the network's ID and it has no
        // notes.
        QCOMPARE(journal(m_db).last(),
                 (Entry{S("Removed Desk 7 from Office LAN"), lan, QString()}));
    }

    // A save that fails writes no entry and opens no service log.
    void failedInstallSaveLeavesNothing()
    {
        // SQLite only, because the refusing trigger below uses SQLite's RAISE syntax.
        open(S("sqlite"));
        options({S("Journal_Networks_Install"), S("Service_Networks_Install")});
        network("Office LAN");
        const int pc = machine("Desk 7", m_branch);
        auto install = std::make_unique<TNetworkInstallation>();
        install->FMachineID = pc;
        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK_INSTALL"), std::move(install));
        choose(editor->findChild<TfrmDetails_NetworkInstalls*>()->cboNetwork, S("Office LAN"));
        // The trigger is created after the editor is filled, so only the insert on save fails.
        ty3::sql::exec(m_db, S("CREATE TRIGGER no_installs BEFORE INSERT ON NetworkInstalls "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY_THROWS_EXCEPTION(std::exception, editor->SaveChanges());
        QCOMPARE(fixtures::count(m_db, S("NetworkInstalls")), 0);
        QVERIFY(journal(m_db).isEmpty());
        // The service option is on, yet no log is opened because the save never completed.
        QVERIFY(m_hooks->logs.empty());
    }

    // Moving a part from A to B: the picker leaves A out; "Removed" and "Installed" once each,
    // the part under B at B's location, the moved text's service log; with the flags off none.
    void movePart_data()
    {
        // Four rows: each engine with the part flags on, and with them left off by open().
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("flags");
        ty3test::newEngineRow(S("sqlite"), "sqlite-flags") << true;
        ty3test::newEngineRow(S("sqlite"), "sqlite-off") << false;
        ty3test::newEngineRow(S("postgres"), "postgres-flags") << true;
        ty3test::newEngineRow(S("postgres"), "postgres-off") << false;
    }
    void movePart()
    {
        QFETCH(QString, engine);
        QFETCH(bool, flags);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        if (flags)
            options({S("Journal_Parts_Remove"), S("Journal_Parts_Install"),
                     S("Service_Parts_Install")});
        const int a = machine("Machine A", m_headOffice);
        const int b = machine("Machine B", m_branch);
        // The part starts at Head Office while Machine B is at Branch, so the location change is
        // observable.
        const int disk = part("Disk", a, m_headOffice);
        auto* tab = machineTab<TfrmDetails_Machines_Parts>(a, "Components");
        QVERIFY(tab);
        QVERIFY(tab->actMove->isEnabled() && tab->actMove->isVisible());

        QStringList offered;
        ty3test::ModalDriver driver;
        // The driver answers the modal picker identified by its object name, using the scripted
        // step.
        driver.expect(S("frmDlgSelectMachine"), pick(&offered, S("Machine B")));
        tab->actMove->trigger();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(!offered.contains(S("Machine A")));
        QVERIFY(offered.contains(S("Machine B")));

        QCOMPARE(column("Parts", disk, "AttachmentID").toInt(), b);
        // The part takes the destination machine's location, Branch, rather than keeping its own.
        QCOMPARE(column("Parts", disk, "LocationID").toInt(), m_branch);
        if (flags) {
            QCOMPARE(journal(m_db),
                     (QList<Entry>{{S("Removed Disk from Machine A"), disk, QString()},
                                   {S("Installed Disk into Machine B"), disk, QString()}}));
            // One service log only, against the destination machine and naming both machines in
            // its text.
            QCOMPARE(m_hooks->logs.size(), size_t(1));
            QCOMPARE(m_hooks->logs[0]->FDescription.value(),
                     S("Moved Disk from Machine A into Machine B"));
            QCOMPARE(m_hooks->logs[0]->FMachineID, ty3::Value<int>(b));
            QCOMPARE(m_hooks->logs[0]->FPartID, ty3::Value<int>(disk));
        } else {
            QVERIFY(journal(m_db).isEmpty());
            QVERIFY(m_hooks->logs.empty());
        }
        // The part left A's list.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 0);
        QVERIFY(!tab->actMove->isEnabled());
    }

    // Cancelling the picker changes nothing.
    void moveCancelled()
    {
        open(S("sqlite"));
        options({S("Journal_Parts_Remove"), S("Journal_Parts_Install")});
        const int a = machine("Machine A", m_headOffice);
        machine("Machine B", m_branch);
        const int disk = part("Disk", a, m_headOffice);
        auto* tab = machineTab<TfrmDetails_Machines_Parts>(a, "Components");
        QStringList offered;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectMachine"), pick(&offered, QString()));
        tab->actMove->trigger();
        // Exactly one picker was shown and cancelled, and the part stays in Machine A.
        QCOMPARE(driver.handled(), 1);
        QCOMPARE(column("Parts", disk, "AttachmentID").toInt(), a);
        QVERIFY(journal(m_db).isEmpty());
    }

    // Uninstalling keeps the part's location and leaves it in no machine.
    void uninstallPart_data() { ty3test::addEngineRows(); }
    void uninstallPart()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Parts_Remove"), S("Service_Parts_Remove")});
        const int a = machine("Machine A", m_headOffice);
        const int disk = part("Disk", a, m_headOffice);
        auto* tab = machineTab<TfrmDetails_Machines_Parts>(a, "Components");
        tab->actUninstall->trigger();
        // Uninstalling clears the machine link only; the location stays Head Office.
        QVERIFY(column("Parts", disk, "AttachmentID").isNull());
        QCOMPARE(column("Parts", disk, "LocationID").toInt(), m_headOffice);
        QCOMPARE(journal(m_db),
                 (QList<Entry>{{S("Removed Disk from Machine A"), disk, QString()}}));
        QCOMPARE(m_hooks->logs.size(), size_t(1));
        // The removal log is filed against the machine the part left.
        QCOMPARE(m_hooks->logs[0]->FMachineID, ty3::Value<int>(a));
    }

    // Attach offers neither the peripheral, nor its host, nor what hangs below it; the
    // peripheral takes the new host's location and keeps its user. Detach frees it.
    void attachAndDetach_data() { ty3test::addEngineRows(); }
    void attachAndDetach()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Machines_Attach"), S("Journal_Machines_Detach"),
                 S("Service_Machines_Attach")});
        // Host, then Printer attached to Host, then Tray attached to Printer: a chain used to
        // check what the picker leaves out.
        const int host = machine("Host", m_headOffice);
        const int printer = machine("Printer", m_headOffice, host);
        // Printer gets a user so the test can show the attach keeps it.
        fixtures::setColumns(m_db, S("Machines"), printer, {S("UserID")}, {m_ann});
        machine("Tray", m_headOffice, printer);
        const int other = machine("Other PC", m_branch);
        auto* tab = machineTab<TfrmDetails_Machines_Peripherals>(host, "Peripherals");
        QVERIFY(tab);
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 1);

        QStringList offered;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectMachine"), pick(&offered, S("Other PC")));
        tab->actAttach->trigger();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // Exactly "Other PC" is offered: the peripheral itself, its current host and the Tray
        // below it are all excluded.
        QCOMPARE(offered, QStringList{S("Other PC")});
        QCOMPARE(column("Machines", printer, "AttachmentID").toInt(), other);
        // The peripheral moves to Other PC's location, Branch.
        QCOMPARE(column("Machines", printer, "LocationID").toInt(), m_branch);
        QCOMPARE(column("Machines", printer, "UserID").toInt(), m_ann);
        QCOMPARE(journal(m_db),
                 (QList<Entry>{{S("Attached Printer to Other PC"), printer, QString()}}));
        QCOMPARE(m_hooks->logs.size(), size_t(1));
        QCOMPARE(m_hooks->logs[0]->FMachineID, ty3::Value<int>(other));
        // Printer left Host, so Host's Peripherals tab is empty after the refresh.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 0);

        auto* otherTab = machineTab<TfrmDetails_Machines_Peripherals>(other, "Peripherals");
        QCOMPARE(otherTab->srcItem->dataSet()->recordCount(), 1);
        otherTab->actDetach->trigger();
        QVERIFY(column("Machines", printer, "AttachmentID").isNull());
        // Detaching clears the host but keeps the location taken on attach.
        QCOMPARE(column("Machines", printer, "LocationID").toInt(), m_branch);
        QCOMPARE(journal(m_db).last(),
                 (Entry{S("Detached Printer from Other PC"), printer, QString()}));
        QCOMPARE(otherTab->srcItem->dataSet()->recordCount(), 0);
    }

    // On a template's rows the moving and servicing commands are hidden.
    void templateRowsHideOwnCommands()
    {
        open(S("sqlite"));
        const int a = machine("Machine A", m_headOffice);
        const int disk = part("Disk", a, m_headOffice);
        // Marks the part as a template, which changes the commands shown on its row.
        fixtures::setColumns(m_db, S("Parts"), disk, {S("Template")}, {true});
        auto* tab = machineTab<TfrmDetails_Machines_Parts>(a, "Components");
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 1);
        QVERIFY(!tab->actMove->isVisible());
        QVERIFY(!tab->actService->isVisible());
        // Only moving and servicing are hidden; editing a template row stays possible.
        QVERIFY(tab->actEdit->isEnabled());
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        // Fails at once when no output directory is configured.
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        auto* page = editor->findChild<TfrmDetails_Networks*>();
        type(page->edtDescription, S("Office LAN"));
        choose(page->cboType, S("TCP/IP"));
        // Saves without closing, so the editor can still be grabbed afterwards.
        editor->SaveChanges();
        // Lets pending paint events run so the grab shows the saved state.
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/i13-network.png"));

        const int a = machine("Reception PC", m_headOffice);
        part("Graphics card", a, m_headOffice);
        part("Memory 16 GB", a, m_headOffice);
        auto* tab = machineTab<TfrmDetails_Machines_Parts>(a, "Components");
        QCoreApplication::processEvents();
        tab->window()->grab().save(dir + S("/i13-machine-components.png"));
    }
#endif
};

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp rather
// than in a header.
TY3_TEST_MAIN(TestNetworkForms)
#include "tst_networkforms.moc"
