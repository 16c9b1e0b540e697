// Service logs, tasks and journal entries with the main window and the program's own forms, on
// both engines: "Service" on a machine's component, a task made from a machine and found again
// through its page, journal entries written by the machine and part forms opened in the journal
// editor, and every Service and Task command that is enabled opening its editor pre-filled.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenu_Journal.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/DlgMenu_Servicing.h"
#include "common/DlgMenu_Tasks.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Journal.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Machines_Networks.h"
#include "common/details/Details_Machines_Parts.h"
#include "common/details/Details_Machines_Peripherals.h"
#include "common/details/Details_Parts.h"
#include "common/details/Details_Servicing.h"
#include "common/details/Details_Tasks.h"
#include "common/details/RecordLinks.h"
#include "common/dialogs/DlgGetContact.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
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
#include "tessaly/TY3_Search.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>

#include <functional>

using fixtures::S;
using ty3test::processDeletes;

namespace {

// Selects and deletes the current text before typing, so the field ends up holding exactly `text`,
// entered through key events as a person would.
void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// An invalid QVariant and a database NULL count alike, so a missing value and a NULL compare as
// equal.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

/// Picks the machine in the machine picker.
ty3test::ModalDriver::Step pickMachine(const QString& machine)
{
    // A step for ModalDriver to run on the machine picker. activated is emitted by hand because
    // setCurrentIndex() does not emit it. A failing QVERIFY2 here leaves only this lambda, and the
    // failure shows in the driver.
    return [=](QWidget* w) {
        auto* dlg = static_cast<TfrmDlgSelectMachine*>(w);
        const int index = dlg->cboMachine->findText(machine);
        QVERIFY2(index >= 0, qPrintable(machine));
        dlg->cboMachine->setCurrentIndex(index);
        emit dlg->cboMachine->activated(index);
        dlg->btnOK->click();
    };
}

} // namespace

// The data modules and the window are made in open() and released in cleanup() in the reverse
// order, after the editors are closed.
class TestActivityArea : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    // Filled by record() in open(). A name that was never recorded gives 0 through value(), and a
    // default 0 through operator[].
    QHash<QString, int> id; // the fixture's records by a short name

    // Makes the record through the fixtures and files its ID under `name` for set() and id[...].
    int record(const char* name, const char* itemType, const char* table, const char* text)
    {
        const int i = fixtures::makeRecord(m_db, S(itemType), S(table), S(text));
        id.insert(S(name), i);
        return i;
    }

    // Writes `columns` of the row whose ID was filed under `name`, with `values` in the same
    // order.
    void set(const char* table, const char* name, const QStringList& columns,
             const QVariantList& values)
    {
        fixtures::setColumns(m_db, S(table), id.value(S(name)), columns, values);
    }

    /// A small inventory: a network, two machines with parts, peripherals and an installation,
    /// a spare part, a product installed on the host, a task and a service log; Ann at work.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        id.clear();
        record("acme", "ORGANISATION", "Organisations", "Acme Repairs");
        set("Organisations", "acme", {S("ServiceVendor")}, {true});
        record("ann", "CONTACT", "Contacts", "Ann");
        set("Contacts", "ann", {S("User"), S("Technician")}, {true, true});
        record("tess", "CONTACT", "Contacts", "Tess");
        set("Contacts", "tess", {S("Technician"), S("OrganisationID")}, {true, id["acme"]});
        record("lan", "NETWORK", "Networks", "LAN");
        record("host", "MACHINE", "Machines", "Host");
        record("spare", "MACHINE", "Machines", "Spare");
        record("printer", "MACHINE", "Machines", "Printer");
        record("scanner", "MACHINE", "Machines", "Scanner");
        // The printer and scanner are attached to the host, so the host's Peripherals tab lists
        // them; Spare has none.
        for (const char* p : {"printer", "scanner"})
            set("Machines", p, {S("AttachmentID")}, {id["host"]});
        record("disk", "PART", "Parts", "Disk");
        record("card", "PART", "Parts", "Card");
        // The disk and card are installed in the host. The fan stays loose, for the Parts-area
        // commands and for Install.
        for (const char* p : {"disk", "card"})
            set("Parts", p, {S("AttachmentID")}, {id["host"]});
        record("fan", "PART", "Parts", "Fan");
        record("onLan", "NETWORK_INSTALL", "NetworkInstalls", "LAN");
        set("NetworkInstalls", "onLan", {S("MachineID"), S("NetworkID")}, {id["host"], id["lan"]});
        record("office", "SOFTWARE", "Software", "Office");
        record("install", "SOFTWARE_INSTALL", "SoftwareInstalls", "Office");
        set("SoftwareInstalls", "install", {S("ContainerID"), S("SoftwareID")},
            {id["host"], id["office"]});
        record("task", "TASK", "Tasks", "Fix it");
        record("log", "SERVICE", "Service", "Fixed it");
        // The UPDATE has no WHERE, so every row of Options gets each of these columns set to true.
        const QStringList flags{S("Journal_Service_Create"),  S("Journal_Tasks_Create"),
                                S("Service_Parts_Install"),   S("Service_Parts_Remove"),
                                S("Service_Machines_Attach"), S("Service_Machines_Detach"),
                                S("Service_Networks_Remove"), S("Comfirm_Delete_NetworkInstalls"),
                                S("Journal_Machines_Create"), S("Journal_Parts_Create")};
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {true});
        // Owned by the test and deleted in cleanup().
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(id["ann"]);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        m_window = std::make_unique<TfrmMain>();
        frmMain = m_window.get(); // the record routing shows records in it
        m_window->resize(1100, 760);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Finds the main window's QAction by its object name and fails with that name when there is
    // none; the events are processed so the area is shown before the caller goes on.
    void go(const char* action)
    {
        auto* a = m_window->findChild<QAction*>(S(action));
        QVERIFY2(a, action);
        a->trigger();
        QCoreApplication::processEvents();
    }

    TfrmMenu_Records* pane() const
    {
        return qobject_cast<TfrmMenu_Records*>(m_window->hostedDetails());
    }

    /// The page of a tab of the Machines pane, with the host as the current machine.
    template <typename P> P* machineTab(const char* caption)
    {
        go("actGoMachines");
        if (!m_main->qryMachines->locate(S("ID"), id["host"]))
            return nullptr;
        TfrmMenu_Records* p = pane();
        if (!p || !p->selectTab(p->tabIndex(S(caption))))
            return nullptr;
        return qobject_cast<P*>(p->currentPane());
    }

    // The newest editor, or null when none is open or the newest one is not a T.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

    // Sorted "field=value" pairs, so failure messages do not follow hash order: {PartID: 7,
    // MachineID: null} gives "MachineID=Null PartID=7".
    static QString describe(const QHash<QString, QVariant>& fields)
    {
        QStringList out;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            out << it.key() + u'=' + (isNull(it.value()) ? S("Null") : it.value().toString());
        out.sort();
        return out.join(u' ');
    }

    /// The values the only open editor's row holds in `fields`.
    QHash<QString, QVariant> editorRow(const QStringList& fields) const
    {
        QHash<QString, QVariant> out;
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        if (open.size() != 1)
            return out;
        for (const QString& f : fields) {
            const QVariant v = open.first()->qryItem->value(f);
            out.insert(f, isNull(v) ? QVariant() : QVariant(v.toInt()));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // A fixed locale keeps text and number formats from following the machine that runs the
        // tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
    }

    // finishWindows() comes first, while the window and data modules still exist for the editors
    // being closed. frmMain is cleared before the window it points to goes, the data modules go in
    // the reverse order of open(), and m_db is released last.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        frmMain = nullptr;
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // "Service Part" on a machine's component opens a log about that machine and part; the
    // servicer chosen fills the technician and vendor; saving writes "New service log" once,
    // a save the database refuses writes nothing.
    void serviceOnAComponent_data() { ty3test::addEngineRows(); }
    // Works through the host's Components tab with the disk selected.
    void serviceOnAComponent()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        auto* parts = machineTab<TfrmDetails_Machines_Parts>("Components");
        QVERIFY(parts);
        QVERIFY(m_main->qryMacParts->locate(S("ID"), id["disk"]));
        QVERIFY(parts->actService->isEnabled());
        parts->actService->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_Servicing>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), S("New Service Entry"));
        auto* page = editor->findChild<TfrmDetails_Servicing*>();
        QCOMPARE(page->labMachine->text(), S("Host"));
        QCOMPARE(page->labPart->text(), S("Disk"));
        QVERIFY(!page->labNetwork->isVisible());
        // The servicer starts as the current user, Ann.
        QCOMPARE(page->cboServicedBy->currentText(), S("Ann"));

        // Opening this combo's popup brings up the contact picker, frmDlgGetContact, which the
        // driver answers by choosing Tess.
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            dlg->treeContactExplorer->expandAll();
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(id["tess"]));
            dlg->btnOK->click();
        });
        page->cboServicedBy->showPopup();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(page->cboServicedBy->currentText(), S("Tess"));
        type(page->ebDescription, S("Disk replaced"));

        const QString before =
            fixtures::dump(m_db, {S("Items"), S("Service"), S("Journal"), S("CustomFields")});
        // Makes inserts into Service fail. The editor must stay open with one message shown, and
        // all four dumped tables must be unchanged, so the Items row and the journal entry of the
        // refused save are not left behind either.
        fixtures::failWhen(m_db, S("Service"), S("INSERT"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(editor->isVisible());
        QCOMPARE(m_prompter->asks().size(), 1); // the failure was shown
        QCOMPARE(fixtures::dump(m_db, {S("Items"), S("Service"), S("Journal"), S("CustomFields")}),
                 before);
        // Removes the failing hook so the second save goes through. On PostgreSQL, CASCADE also
        // drops the triggers that use the function; on SQLite, each trigger named ty3_test_fail_%
        // is dropped.
        if (fixtures::isPostgres(m_db))
            ty3::sql::exec(m_db, S("DROP FUNCTION ty3_test_fail() CASCADE"));
        else
            for (const QSqlRecord& r :
                 ty3::sql::rows(m_db, S("SELECT name FROM sqlite_master WHERE type='trigger' "
                                        "AND name LIKE 'ty3_test_fail_%'")))
                ty3::sql::exec(m_db, S("DROP TRIGGER ") + r.value(0).toString());
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        const QList<QSqlRecord> rows =
            ty3::sql::rows(m_db,
                           S("SELECT ID, MachineID, PartID, ServicedByID, TechnicianID, "
                             "VendorID FROM Service WHERE Description=?"),
                           {S("Disk replaced")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(1).toInt(), id["host"]);
        QCOMPARE(rows[0].value(2).toInt(), id["disk"]);
        // Choosing Tess sets her as both servicer and technician, and sets her organisation Acme,
        // given in open(), as the vendor.
        QCOMPARE(rows[0].value(3).toInt(), id["tess"]);
        QCOMPARE(rows[0].value(4).toInt(), id["tess"]);
        QCOMPARE(rows[0].value(5).toInt(), id["acme"]);
        // One entry in the whole Journal, so the refused save wrote none that stayed.
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=?"), {S("New service log")}),
                 1);
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New service log"), rows[0].value(0).toInt()}),
                 1);

        // The Servicing area lists it, its page on the list shows what it relates to.
        go("actGoServicing");
        // The new log is selected in the Servicing list, and the pane's page is checked against
        // it.
        QVERIFY(m_main->qryService->locate(S("ID"), rows[0].value(0).toInt()));
        auto* listPage = qobject_cast<TfrmDetails_Servicing*>(pane()->currentPane());
        QVERIFY(listPage);
        QCOMPARE(listPage->labMachine->text(), S("Host"));
        QCOMPARE(listPage->cboServicedBy->currentText(), S("Tess"));
        QCOMPARE(m_main->qryService->value(S("Vendor")).toString(), S("Acme Repairs"));
    }

    // The Task command on a machine: the task relates to the machine and is stamped with the
    // current user; "Locate" on its page shows the machine in the Machines area; another user
    // changing the assignee becomes the assigner.
    void taskFromAMachine_data() { ty3test::addEngineRows(); }
    void taskFromAMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        go("actGoMachines");
        // Spare has no parts or peripherals, so the task relates to the machine alone.
        QVERIFY(m_main->qryMachines->locate(S("ID"), id["spare"]));
        QVERIFY(m_window->dxBarButtonTask->isEnabled());
        m_window->dxBarButtonTask->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_Tasks>();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Task"));
        auto* page = editor->findChild<TfrmDetails_Tasks*>();
        QCOMPARE(page->labItem->text(), S("Spare"));
        type(page->ebDescription, S("Check the spare"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int task = ty3::sql::scalar(m_db, S("SELECT ID FROM Tasks WHERE Description=?"),
                                          {S("Check the spare")})
                             .toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), task, S("ItemID")).toInt(), id["spare"]);
        // The task records Ann, the current user, as the one who assigned it.
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), task, S("AssignedByID")).toInt(), id["ann"]);
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New task"), task}),
                 1);

        go("actGoTasks");
        QVERIFY(m_main->qryTasks->locate(S("ID"), task));
        auto* listPage = qobject_cast<TfrmDetails_Tasks*>(pane()->currentPane());
        QVERIFY(listPage);
        QCOMPARE(listPage->labItem->text(), S("Spare"));
        // Its pop-up menu's Locate, as a person reaches it.
        emit listPage->labItem->menuRequested(listPage->labItem->mapToGlobal(QPoint(2, 2)));
        QCOMPARE(listPage->links->menuLabel(), listPage->labItem);
        listPage->links->mnuLookup->hide();
        listPage->links->mnuLookup_Locate->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(m_window->CurrentArea(), S("Machines"));
        QCOMPARE(m_main->qryMachines->value(S("ID")).toInt(), id["spare"]);

        // Tess, now at this client, assigns the task to herself in its editor.
        CurrentUser->setID(id["tess"]);
        // Opens the task's own editor by its record ID.
        TY3_Search_Open(task);
        editor = lastEditor<TfrmDlgMenu_Tasks>();
        QVERIFY(editor);
        page = editor->findChild<TfrmDetails_Tasks*>();
        const int index = page->cboAssignedTo->findText(S("Tess"));
        QVERIFY(index >= 0);
        page->cboAssignedTo->setCurrentIndex(index);
        emit page->cboAssignedTo->activated(index);
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), task, S("AssignedToID")).toInt(), id["tess"]);
        // The one who changes the assignee, Tess, becomes the assigner. Only one "New task" entry
        // exists, so editing the task wrote no second one.
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), task, S("AssignedByID")).toInt(), id["tess"]);
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=?"), {S("New task")}), 1);
    }

    // Journal entries the machine and part editors write open in the journal editor, whose Item
    // names the record and opens or locates it.
    void journalEntriesOfTheMachineAndPartForms_data() { ty3test::addEngineRows(); }
    void journalEntriesOfTheMachineAndPartForms()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Both editors are created through the main data module's New actions; the
        // Journal_*_Create options set in open() make each save write a journal entry.
        m_main->actNewMachine->trigger();
        auto* machineEditor = lastEditor<TfrmDlgMenu_Machines>();
        QVERIFY(machineEditor);
        type(machineEditor->findChild<TfrmDetails_Machines*>()->edtDescription, S("Laptop 12"));
        machineEditor->actSaveAndClose->trigger();
        processDeletes();
        m_main->actNewPart->trigger();
        auto* partEditor = lastEditor<TfrmDlgMenu_Parts>();
        QVERIFY(partEditor);
        type(partEditor->findChild<TfrmDetails_Parts*>()->edtDescription, S("Battery"));
        partEditor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        const struct {
            const char* entry;
            const char* table;
            const char* text;
            const char* editorClass;
            const char* area;
        } cases[] = {{"New machine", "Machines", "Laptop 12", "TfrmDlgMenu_Machines", "Machines"},
                     {"New part", "Parts", "Battery", "TfrmDlgMenu_Parts", "Parts"}};
        // For each case, the entry about the new record is opened in the journal editor. A
        // double-click on its Item must open that record's own editor, and Locate must show it in
        // its area as the current row.
        for (const auto& c : cases) {
            const int item =
                ty3::sql::scalar(m_db, S("SELECT ID FROM %1 WHERE Description=?").arg(S(c.table)),
                                 {S(c.text)})
                    .toInt();
            const QList<QSqlRecord> entries =
                ty3::sql::rows(m_db, S("SELECT ID FROM Journal WHERE Description=? AND ItemID=?"),
                               {S(c.entry), item});
            QCOMPARE(entries.size(), 1);
            TY3_Search_Open(entries[0].value(0).toInt());
            auto* editor = lastEditor<TfrmDlgMenu_Journal>();
            QVERIFY2(editor, c.entry);
            QCOMPARE(editor->windowTitle(), S(c.entry));
            auto* page = editor->findChild<TfrmDetails_Journal*>();
            QCOMPARE(page->labItem->text(), S(c.text));
            QCOMPARE(page->cboContact->currentText(), S("Ann"));
            QTest::mouseDClick(page->labItem, Qt::LeftButton);
            QCoreApplication::processEvents(); // the routing runs after the click
            // The journal editor stays open, so the list is not empty, and the editor just opened
            // is the last one.
            TfrmDlgMenu* opened = TfrmDlgMenu::openEditors().last();
            QCOMPARE(S(opened->metaObject()->className()), S(c.editorClass));
            QCOMPARE(opened->qryItem->value(S("ID")).toInt(), item);
            // Deleted before Locate, so only the journal editor is left open.
            delete opened;
            processDeletes();
            page->links->LocateItem(page->labItem);
            QCOMPARE(m_window->CurrentArea(), S(c.area));
            QCOMPARE(m_window->CurrentDataSet()->value(S("ID")).toInt(), item);
            delete editor;
            processDeletes();
        }

        // An entry about a record archived since: Open says so and opens nothing.
        const int laptop = ty3::sql::scalar(m_db, S("SELECT ID FROM Machines WHERE Description=?"),
                                            {S("Laptop 12")})
                               .toInt();
        const int entry =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Journal WHERE ItemID=?"), {laptop}).toInt();
        // Ok is queued for what the archiving asks.
        m_prompter->answerButton(QMessageBox::Ok);
        QVERIFY(TY3_API_Machines_Delete(laptop, true));
        TY3_Search_Open(entry);
        auto* editor = lastEditor<TfrmDlgMenu_Journal>();
        QVERIFY(editor);
        // Emptied so the count below sees only what Open says.
        m_prompter->clear();
        editor->findChild<TfrmDetails_Journal*>()->links->OpenItem(
            editor->findChild<TfrmDetails_Journal*>()->labItem);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text,
                 S("The requested item has been archived and is unavailable for editing."));
        // Only the journal editor is open; the archived record got none.
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
    }

    // Every Service and Task command that is enabled opens its editor on a new record about the
    // current one; the tool bar's commands are disabled where an area has none.
    void everyServiceAndTaskCommand_data() { ty3test::addEngineRows(); }
    void everyServiceAndTaskCommand()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QStringList logFields{S("MachineID"), S("PartID"), S("NetworkID"), S("SoftwareID"),
                                    S("TaskID")};
        // All five log fields start as null, and the listed ones take fixture IDs:
        // log({{"MachineID", "host"}}) expects MachineID=host's ID and the other four Null.
        // editorRow() reads every expected key, so a command that fills an extra field fails.
        const auto log = [&](std::initializer_list<std::pair<const char*, const char*>> filled) {
            QHash<QString, QVariant> out;
            for (const QString& f : logFields)
                out.insert(f, QVariant());
            for (const auto& [field, name] : filled)
                out.insert(S(field), id.value(S(name)));
            return out;
        };
        // ItemID and ServiceID stay null unless given, and AssignedByID is Ann only when the task
        // is about an item. task(nullptr, "log") expects ItemID=Null, ServiceID=the log's ID and
        // AssignedByID=Null.
        const auto task = [&](const char* item, const char* service) {
            QHash<QString, QVariant> out{{S("ItemID"), QVariant()}, {S("ServiceID"), QVariant()}};
            if (item)
                out.insert(S("ItemID"), id.value(S(item)));
            if (service)
                out.insert(S("ServiceID"), id.value(S(service)));
            out.insert(S("AssignedByID"), item ? id.value(S("ann")) : QVariant());
            return out;
        };

        struct Command {
            QString what;
            std::function<void()> run;
            const char* editorClass;
            QHash<QString, QVariant> expected;
        };
        // "Software Installations" is not an action: it sets the software combo to index 1 and
        // goes to the Software area, while the others set index 0 and go to the named action. The
        // row is then located, and the Service or Task button must be enabled before it is
        // triggered.
        const auto toolbar = [this](const char* area, const char* row, bool service) {
            return [=, this] {
                if (S(area) == S("Software Installations")) {
                    m_window->dxBarComboSoftware->setCurrentIndex(1);
                    go("actGoSoftware");
                } else {
                    m_window->dxBarComboSoftware->setCurrentIndex(0);
                    go(area);
                }
                QVERIFY2(m_window->CurrentDataSet()->locate(S("ID"), id[S(row)]), row);
                QAction* button =
                    service ? m_window->dxBarButtonService : m_window->dxBarButtonTask;
                QVERIFY2(button->isEnabled(), area);
                button->trigger();
            };
        };
        // Shared by the commands that open the machine picker; its failures are checked after each
        // command.
        ty3test::ModalDriver driver;
        // Move, Attach and Install log about the machine picked, Detach about the host it leaves,
        // a peripheral's Service about the peripheral itself, and an installation about both its
        // software and its machine.
        const QList<Command> commands{
            {S("tool bar Service, Networks"), toolbar("actGoNetworks", "lan", true),
             "TfrmDlgMenu_Servicing", log({{"NetworkID", "lan"}})},
            {S("tool bar Task, Networks"), toolbar("actGoNetworks", "lan", false),
             "TfrmDlgMenu_Tasks", task("lan", nullptr)},
            {S("tool bar Service, Machines"), toolbar("actGoMachines", "host", true),
             "TfrmDlgMenu_Servicing", log({{"MachineID", "host"}})},
            {S("tool bar Task, Machines"), toolbar("actGoMachines", "host", false),
             "TfrmDlgMenu_Tasks", task("host", nullptr)},
            {S("tool bar Service, Parts"), toolbar("actGoParts", "fan", true),
             "TfrmDlgMenu_Servicing", log({{"PartID", "fan"}})},
            {S("tool bar Task, Parts"), toolbar("actGoParts", "fan", false), "TfrmDlgMenu_Tasks",
             task("fan", nullptr)},
            {S("tool bar Service, Software"), toolbar("actGoSoftware", "office", true),
             "TfrmDlgMenu_Servicing", log({{"SoftwareID", "office"}})},
            {S("tool bar Task, Software"), toolbar("actGoSoftware", "office", false),
             "TfrmDlgMenu_Tasks", task("office", nullptr)},
            {S("tool bar Service, Software Installations"),
             toolbar("Software Installations", "install", true), "TfrmDlgMenu_Servicing",
             log({{"SoftwareID", "office"}, {"MachineID", "host"}})},
            {S("tool bar Task, Software Installations"),
             toolbar("Software Installations", "install", false), "TfrmDlgMenu_Tasks",
             task("install", nullptr)},
            {S("tool bar Service Log From Task, Tasks"), toolbar("actGoTasks", "task", true),
             "TfrmDlgMenu_Servicing", log({{"TaskID", "task"}})},
            {S("tool bar Task From Service Log, Servicing"),
             toolbar("actGoServicing", "log", false), "TfrmDlgMenu_Tasks", task(nullptr, "log")},
            {S("Components: Service Part"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Parts>("Components");
                 QVERIFY(p && m_main->qryMacParts->locate(S("ID"), id["disk"]));
                 p->actService->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "host"}, {"PartID", "disk"}})},
            {S("Components: Uninstall"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Parts>("Components");
                 QVERIFY(p && m_main->qryMacParts->locate(S("ID"), id["card"]));
                 p->actUninstall->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "host"}, {"PartID", "card"}})},
            {S("Components: Move"),
             [this, &driver] {
                 auto* p = machineTab<TfrmDetails_Machines_Parts>("Components");
                 QVERIFY(p && m_main->qryMacParts->locate(S("ID"), id["disk"]));
                 driver.expect(S("frmDlgSelectMachine"), pickMachine(S("Spare")));
                 p->actMove->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "spare"}, {"PartID", "disk"}})},
            {S("Peripherals: Service"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Peripherals>("Peripherals");
                 QVERIFY(p && m_main->qryMacPeripherals->locate(S("ID"), id["printer"]));
                 p->actService->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "printer"}})},
            {S("Peripherals: Detach"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Peripherals>("Peripherals");
                 QVERIFY(p && m_main->qryMacPeripherals->locate(S("ID"), id["printer"]));
                 p->actDetach->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "host"}})},
            {S("Peripherals: Attach"),
             [this, &driver] {
                 auto* p = machineTab<TfrmDetails_Machines_Peripherals>("Peripherals");
                 QVERIFY(p && m_main->qryMacPeripherals->locate(S("ID"), id["scanner"]));
                 driver.expect(S("frmDlgSelectMachine"), pickMachine(S("Spare")));
                 p->actAttach->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "spare"}})},
            {S("Networks: Service"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Networks>("Networks");
                 QVERIFY(p && m_main->qryMacNetworks->locate(S("ID"), id["onLan"]));
                 p->actService->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"NetworkID", "lan"}, {"MachineID", "host"}})},
            {S("Networks: Archive"),
             [this] {
                 auto* p = machineTab<TfrmDetails_Machines_Networks>("Networks");
                 QVERIFY(p && m_main->qryMacNetworks->locate(S("ID"), id["onLan"]));
                 // Ok is queued for what the archive command asks before the log opens.
                 m_prompter->answerButton(QMessageBox::Ok);
                 p->actDelete->trigger();
                 QCoreApplication::processEvents();
             },
             "TfrmDlgMenu_Servicing", log({{"NetworkID", "lan"}, {"MachineID", "host"}})},
            {S("tool bar Install, Parts"),
             [this, &driver] {
                 go("actGoParts");
                 QVERIFY(m_main->qryParts->locate(S("ID"), id["fan"]));
                 driver.expect(S("frmDlgSelectMachine"), pickMachine(S("Host")));
                 QVERIFY(m_window->dxBarButtonInstall->isEnabled());
                 m_window->dxBarButtonInstall->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "host"}, {"PartID", "fan"}})},
            {S("tool bar Attach, Machines"),
             [this, &driver] {
                 go("actGoMachines");
                 QVERIFY(m_main->qryMachines->locate(S("ID"), id["spare"]));
                 driver.expect(S("frmDlgSelectMachine"), pickMachine(S("Host")));
                 QVERIFY(m_window->dxBarButtonAttach->isEnabled());
                 m_window->dxBarButtonAttach->trigger();
             },
             "TfrmDlgMenu_Servicing", log({{"MachineID", "spare"}})},
        };
        // Each command must leave exactly one editor, of the expected class, visible and on a new
        // record, with exactly the expected fields. It is deleted before the next command, so each
        // check sees only that command's editor.
        for (const Command& c : commands) {
            c.run();
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
            const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
            QVERIFY2(open.size() == 1, qPrintable(c.what));
            QCOMPARE(S(open.first()->metaObject()->className()), S(c.editorClass));
            QVERIFY2(open.first()->isVisible() && open.first()->IsNewRecord(), qPrintable(c.what));
            const QHash<QString, QVariant> got = editorRow(c.expected.keys());
            QVERIFY2(got == c.expected, qPrintable(c.what + S(": ") + describe(got) +
                                                   S(" against ") + describe(c.expected)));
            delete open.first();
            processDeletes();
        }

        // Where an area has no Service or Task command, the tool bar's are disabled.
        const struct {
            const char* area;
            bool service;
            bool task;
        } disabled[] = {{"actGoTasks", true, false},        {"actGoServicing", false, true},
                        {"actGoMiscellany", false, false},  {"actGoOrganisations", false, false},
                        {"actGoIndividuals", false, false}, {"actGoJournal", false, false}};
        for (const auto& d : disabled) {
            go(d.area);
            QVERIFY2(m_window->dxBarButtonService->isEnabled() == d.service, d.area);
            QVERIFY2(m_window->dxBarButtonTask->isEnabled() == d.task, d.area);
        }
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: the Tasks, Servicing and Journal areas for a person to look at, when asked.
    void screenshots()
    {
        // Fails rather than skips when no folder was asked for.
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        set("Tasks", "task", {S("ItemID"), S("AssignedToID"), S("Priority")},
            {id["host"], id["tess"], S("1")});
        set("Service", "log", {S("MachineID"), S("PartID"), S("ServicedByID")},
            {id["host"], id["disk"], id["tess"]});
        record("entry", "JOURNAL", "Journal", "New machine");
        set("Journal", "entry", {S("ItemID"), S("ContactID")}, {id["host"], id["ann"]});
        // The rows were written straight to the database, so each area's data is refreshed to show
        // them.
        m_refresh->FrsTasks.Refresh();
        m_refresh->FrsService.Refresh();
        m_refresh->FrsJournals.Refresh();
        for (const auto& [action, file] : {std::pair{"actGoTasks", "h27-tasks-area.png"},
                                           std::pair{"actGoServicing", "h27-servicing-area.png"},
                                           std::pair{"actGoJournal", "h27-journal-area.png"}}) {
            go(action);
            // Gives the window time to paint the area before it is grabbed.
            QTest::qWait(200);
            m_window->grab().save(dir + u'/' + S(file));
        }
    }
#endif
};

// Expands to main(), which prepares the process folder before the application exists and drops the
// server databases after the tests have run.
TY3_TEST_MAIN(TestActivityArea)
#include "tst_activityarea.moc"
