// The main data module over a seeded database on both engines: what each list holds, how the
// child lists follow their master, inserts that open editors instead, the stock figures, the
// install and attach actions with their journal entries and service logs, and the refresh timer.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/LookupCombo.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Main.h"

#include <QAction>
#include <QPushButton>

#include <memory>
#include <set>

using fixtures::S;
using ty3::DataSet;
using ty3test::processDeletes;

namespace {

/// What an editor was asked to do.
struct Opened {
    // The editor's ItemType() at the moment of the call; tests compare it with the word the editor
    // was registered under.
    QString word;
    std::shared_ptr<TInventoryItem> item; // NewItem's template (may be null)
    int editID = 0;                       // EditItem's ID
};

// A function-local static, so the record outlives each editor, which deletes itself right after
// recording. init empties it before every test, and tests also clear it between steps to count
// only the calls that follow.
std::vector<Opened>& opened()
{
    static std::vector<Opened> list;
    return list;
}

/// An editor that records its call instead of showing a window.
class RecordingEditor : public TfrmDlgMenu {
public:
    // Every recording editor gets the same first argument; only the word differs between
    // registrations, and that word is what ItemType() reports back when a call is recorded.
    explicit RecordingEditor(const QString& word) : TfrmDlgMenu(S("Networks"), word) {}
    // Takes ownership of the template and moves it into a shared_ptr, so a test can dynamic_cast
    // it after the editor is gone. deleteLater only queues the deletion; cleanup's processDeletes
    // runs it.
    void NewItem(std::unique_ptr<TInventoryItem> ATemplate) override
    {
        opened().push_back({ItemType(), std::shared_ptr<TInventoryItem>(std::move(ATemplate)), 0});
        deleteLater();
    }
    // Records the ID with no template and reports success, so callers go on as if the edit window
    // had opened.
    bool EditItem(int AItemID) override
    {
        opened().push_back({ItemType(), nullptr, AItemID});
        deleteLater();
        return true;
    }
};

// Each of these words is registered once, in initTestCase, to a RecordingEditor. A word missing
// here has no editor, and actions that need one stay disabled.
const QStringList kWords{S("NETWORK"),        S("MACHINE"),    S("PART"),    S("SOFTWARE"),
                         S("MEDIUM"),         S("MISCELLANY"), S("CONTACT"), S("ORGANISATION"),
                         S("TASK"),           S("SERVICE"),    S("JOURNAL"), S("SOFTWARE_INSTALL"),
                         S("NETWORK_INSTALL")};

// Reads the ID column of every loaded row and sorts it, so comparisons ignore the order the
// dataset uses. For example, rows 7 and 3 give {3, 7}. An empty dataset gives an empty list.
QList<int> ids(const DataSet* ds)
{
    QList<int> out;
    const int f = ds->fieldIndex(S("ID"));
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, f).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// Takes the list by value, so the caller's list is left in its own order.
QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

/// Chooses the machine with this ID in the picker and presses OK; records what was offered.
ty3test::ModalDriver::Step choose(int machineID, QList<int>* offered = nullptr)
{
    // Both values are captured by value; the offered pointer must stay valid until the dialog
    // runs. Every combo entry's item data is read before choosing, so the list shows what the
    // picker offered, not what was picked. Emitting keyEdited after setCurrentKey makes handlers
    // tied to a user edit run before OK is pressed.
    return [machineID, offered](QWidget* w) {
        auto* dlg = static_cast<TfrmDlgSelectMachine*>(w);
        if (offered) {
            for (int i = 0; i < dlg->cboMachine->count(); ++i)
                offered->append(dlg->cboMachine->itemData(i).toInt());
        }
        dlg->cboMachine->setCurrentKey(machineID);
        emit dlg->cboMachine->keyEdited(machineID);
        dlg->btnOK->click();
    };
}

} // namespace

// Each test opens a fresh database and seeds rows through the fixtures. It then builds the lookup
// and main modules, so their lists load what was seeded. Rows added after create only show once a
// refresh runs.
class TestDataMain : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // Declared in the order they are created, so destruction in reverse order (main, lookup,
    // refresh) matches the explicit resets in cleanup.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmMain> m_main;

    // The database comes first, then the windows, then the refresh module. Seeding has to happen
    // between open and create, because create is what loads the lists.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        m_refresh = std::make_unique<TdmRefresh>();
    }

    // The lookup module is built and set up before the main one, in every test.
    void create()
    {
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    // Returns the new record's ID. The template and archived flags are what listsHoldLiveRecords
    // uses to check which rows the main lists leave out.
    int record(const char* word, const char* table, const char* description,
               bool isTemplate = false, bool archived = false)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), isTemplate, archived);
    }

    // Columns and values pair by position: the first column gets the first value.
    void set(const char* table, int id, const QStringList& columns, const QVariantList& values)
    {
        fixtures::setColumns(m_db, S(table), id, columns, values);
    }

    // Builds both option names from one suffix and posts them together. For example,
    // "Parts_Install" sets Journal_Parts_Install and Service_Parts_Install. It needs create()
    // first, since it writes through m_main.
    void setFlags(bool journal, bool service, const QString& what)
    {
        m_main->qryOptions->setValue(S("Journal_") + what, journal);
        m_main->qryOptions->setValue(S("Service_") + what, service);
        m_main->qryOptions->post();
    }

private slots:
    // Runs once for the whole run. Each factory captures its own word, so every area builds an
    // editor that reports its own type.
    void initTestCase()
    {
        for (const QString& word : kWords)
            ty3::registerEditor(word, [word] { return new RecordingEditor(word); });
    }

    // Clears the record so each test counts only its own editor calls.
    void init() { opened().clear(); }

    // Windows are finished first, then queued deletes (including self-deleting editors) run, then
    // the modules go in reverse creation order. The database handle is dropped last, after nothing
    // that uses it is left.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        m_main.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // One data row per engine; the test body reads it back as "engine".
    void listsHoldLiveRecords_data() { ty3test::addEngineRows(); }
    // Seeds live, template, archived and attached records of several kinds. Each main list should
    // show only live, free records, and the child lists should show what hangs off the one live
    // machine.
    void listsHoldLiveRecords()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int org = record("ORGANISATION", "Organisations", "Acme");
        const int user = record("CONTACT", "Contacts", "Jo User");
        set("Contacts", user, {S("User")}, {true});
        const int host = record("MACHINE", "Machines", "Host");
        set("Machines", host, {S("LocationID"), S("UserID")}, {org, user});
        record("MACHINE", "Machines", "Template", true);
        record("MACHINE", "Machines", "Old", false, true);
        const int peripheral = record("MACHINE", "Machines", "Printer");
        set("Machines", peripheral, {S("AttachmentID")}, {host});
        const int freePart = record("PART", "Parts", "Spare disk");
        const int fitted = record("PART", "Parts", "Fitted card");
        set("Parts", fitted, {S("AttachmentID")}, {host});
        record("PART", "Parts", "Part template", true);
        const int network = record("NETWORK", "Networks", "LAN");
        record("NETWORK", "Networks", "Old LAN", false, true);
        const int task = record("TASK", "Tasks", "Fix it");
        record("TASK", "Tasks", "Closed template", true);
        const int journal = record("JOURNAL", "Journal", "Happened");
        record("JOURNAL", "Journal", "Old", false, true);
        create();

        // Only the host is listed: "Template" is a template, "Old" is archived, and "Printer" is
        // attached to the host.
        QCOMPARE(ids(m_main->qryMachines), QList<int>{host});
        // The fitted card is attached to the host and the part template is a template, so only the
        // spare disk is free.
        QCOMPARE(ids(m_main->qryParts), QList<int>{freePart});
        QCOMPARE(ids(m_main->qryNetworks), QList<int>{network});
        QCOMPARE(ids(m_main->qryTasks), QList<int>{task});
        QCOMPARE(ids(m_main->qryJournal), QList<int>{journal});
        QCOMPARE(ids(m_main->qryOrganisations), QList<int>{org});
        QCOMPARE(ids(m_main->qryIndividuals), QList<int>{user});
        // The host is the only machine, and so the current one; its fitted card and its printer
        // fill the child lists.
        QCOMPARE(ids(m_main->qryMacParts), QList<int>{fitted});
        QCOMPARE(ids(m_main->qryMacPeripherals), QList<int>{peripheral});
        // The options table holds a single row.
        QCOMPARE(m_main->qryOptions->recordCount(), 1);

        DataSet* machines = m_main->qryMachines;
        // Location and User are looked up from the organisation and contact that the machine's IDs
        // point to.
        QCOMPARE(machines->value(S("Location")).toString(), S("Acme"));
        QCOMPARE(machines->value(S("User")).toString(), S("Jo User"));

        // A rename elsewhere shows after the next refresh.
        set("Organisations", org, {S("Description")}, {S("Acme Ltd")});
        set("Contacts", user, {S("Description")}, {S("Jo Q. User")});
        // Calling the timer's handler directly runs one refresh without waiting for the timer. The
        // looked-up names then follow the renames made in the database.
        dmRefresh->tmRefreshTimer();
        QCOMPARE(machines->value(S("Location")).toString(), S("Acme Ltd"));
        QCOMPARE(machines->value(S("User")).toString(), S("Jo Q. User"));
        // The price gets a currency format, the stock figure a whole-number format, and a plain
        // text field no format at all.
        QCOMPARE(m_main->FieldDisplayFormat(machines, S("PurchasePrice")), S(",$0.00"));
        QCOMPARE(m_main->FieldDisplayFormat(m_main->qryMiscellany, S("Available")), S("0"));
        QCOMPARE(m_main->FieldDisplayFormat(machines, S("Description")), QString());
    }

    void childrenFollowTheMachine_data() { ty3test::addEngineRows(); }
    // Machine A gets one child of each kind and machine B gets two. Because the counts differ, a
    // child list left over from the previous machine would fail the comparison.
    void childrenFollowTheMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int network = record("NETWORK", "Networks", "LAN");
        const int software = record("SOFTWARE", "Software", "Editor");
        int machine[2];
        // The second index follows the order of the children array below: parts, software
        // installs, peripherals, network installs, custom fields, links.
        QList<int> expected[2][6];
        for (int m = 0; m < 2; ++m) {
            machine[m] = record("MACHINE", "Machines", m == 0 ? "A" : "B");
            // With n running from 0 to m, machine 0 gets one child of each kind and machine 1 gets
            // two.
            for (int n = 0; n <= m; ++n) {
                const int part = record("PART", "Parts", "part");
                set("Parts", part, {S("AttachmentID")}, {machine[m]});
                const int inst = record("SOFTWARE_INSTALL", "SoftwareInstalls", "inst");
                set("SoftwareInstalls", inst, {S("ContainerID"), S("SoftwareID")},
                    {machine[m], software});
                // The peripherals are machines attached to A or B, so they stay out of the
                // machines list; locate only has A and B to move between.
                const int per = record("MACHINE", "Machines", "per");
                set("Machines", per, {S("AttachmentID")}, {machine[m]});
                const int net = record("NETWORK_INSTALL", "NetworkInstalls", "net");
                set("NetworkInstalls", net, {S("MachineID"), S("NetworkID")},
                    {machine[m], network});
                expected[m][0] << part;
                expected[m][1] << inst;
                expected[m][2] << per;
                expected[m][3] << net;
            }
            ty3::sql::exec(m_db,
                           S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES "
                             "(?, ?, ?)"),
                           {machine[m], S("Colour"), S("grey")});
            ty3::sql::exec(m_db,
                           S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES "
                             "(?, ?, ?)"),
                           {machine[m], S("Maker"), S("https://example.org")});
            // Each machine has exactly one custom field and one link, so scalar returns that
            // single ID.
            expected[m][4] << ty3::sql::scalar(m_db,
                                               S("SELECT ID FROM CustomFields WHERE "
                                                 "ItemID=?"),
                                               {machine[m]})
                                  .toInt();
            expected[m][5] << ty3::sql::scalar(m_db, S("SELECT ID FROM Hyperlinks WHERE ItemID=?"),
                                               {machine[m]})
                                  .toInt();
        }
        create();
        // The main window points the record's custom fields and links at the area it shows.
        m_main->qryCustom->setMasterSource(m_main->srcMachines);
        m_main->qryLinks->setMasterSource(m_main->srcMachines);
        QCOMPARE(ty3::recordCustom(), m_main->qryCustom);
        QCOMPARE(ty3::recordLinks(), m_main->qryLinks);
        const DataSet* children[] = {m_main->qryMacParts,       m_main->qryMacSoftware,
                                     m_main->qryMacPeripherals, m_main->qryMacNetworks,
                                     m_main->qryCustom,         m_main->qryLinks};
        // The order 1, 0, 1 moves to B, back to A, then to B again. Each move must reload every
        // child list rather than keep the first result.
        for (int m : {1, 0, 1}) {
            QVERIFY(m_main->qryMachines->locate(S("ID"), machine[m]));
            for (int c = 0; c < 6; ++c)
                QCOMPARE(ids(children[c]), sorted(expected[m][c]));
        }

        // With no machine left every child list is empty.
        ty3::sql::exec(m_db, S("UPDATE Machines SET Archive=?"), {true});
        dmRefresh->tmRefreshTimer();
        QCOMPARE(m_main->qryMachines->recordCount(), 0);
        for (const DataSet* child : children)
            QCOMPARE(child->recordCount(), 0);
    }

    // Runs on SQLite only. Appending to a list should open that area's editor rather than add a
    // row.
    void insertsOpenEditors()
    {
        open(S("sqlite"));
        const int org = record("ORGANISATION", "Organisations", "Site");
        const int software = record("SOFTWARE", "Software", "Editor");
        create();

        // Lists: no blank row, the area's editor instead.
        struct Case {
            DataSet* list;
            const char* word;
        };
        const Case lists[] = {{m_main->qryMachines, "MACHINE"},
                              {m_main->qryNetworks, "NETWORK"},
                              {m_main->qryService, "SERVICE"},
                              {m_main->qryIndividuals, "CONTACT"}};
        for (const Case& c : lists) {
            opened().clear();
            const int before = c.list->recordCount();
            // The dataset goes back to Browse with its count unchanged, and exactly one editor is
            // opened with no template.
            c.list->append();
            QCOMPARE(c.list->state(), DataSet::State::Browse);
            QCOMPARE(c.list->recordCount(), before);
            QCOMPARE(int(opened().size()), 1);
            QCOMPARE(opened()[0].word, S(c.word));
            QVERIFY(!opened()[0].item);
        }
        // The installations list has no New action: the insert is only refused.
        opened().clear();
        // No editor is recorded and the dataset stays in Browse.
        m_main->qrySoftInstalls->append();
        QCOMPARE(m_main->qrySoftInstalls->state(), DataSet::State::Browse);
        QVERIFY(opened().empty());

        // A machine's parts with no machine: the message, no editor.
        m_main->qryMacParts->append();
        // Only an organisation and a software product exist, so the parts list has no machine. The
        // append shows one prompt instead of opening an editor.
        QVERIFY(opened().empty());
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(m_prompter->asks()[0].text.startsWith(
            S("This area of Tessaly is where you define the parts for each machine")));

        // With a machine, the part editor opens filled with the machine and its location.
        const int machine = record("MACHINE", "Machines", "Box");
        set("Machines", machine, {S("LocationID")}, {org});
        // The refresh loads the new machine, which becomes the current master for the parts list.
        dmRefresh->tmRefreshTimer();
        m_main->qryMacParts->append();
        QCOMPARE(int(opened().size()), 1);
        QCOMPARE(opened()[0].word, S("PART"));
        // The template is a TPart whose attachment is the current machine and whose location is
        // copied from that machine, here the "Site" organisation. No row is added to the list.
        auto* part = dynamic_cast<TPart*>(opened()[0].item.get());
        QVERIFY(part);
        QCOMPARE(part->FAttachmentID, ty3::Value<int>(machine));
        QCOMPARE(part->FLocationID, ty3::Value<int>(org));
        QCOMPARE(m_main->qryMacParts->recordCount(), 0);

        // Media follow the software product.
        opened().clear();
        QVERIFY(m_main->qrySoftware->locate(S("ID"), software));
        m_main->qrySoftMedia->append();
        QCOMPARE(int(opened().size()), 1);
        auto* medium = dynamic_cast<TMedium*>(opened()[0].item.get());
        QVERIFY(medium);
        QCOMPARE(medium->FSoftwareID, ty3::Value<int>(software));
        // Still one prompt in total: neither the parts insert with a machine nor the media insert
        // asked anything.
        QCOMPARE(m_prompter->asks().size(), 1);
    }

    void stockFigures_data() { ty3test::addEngineRows(); }
    // Cables: total 10, no uses, so 0 in use and 10 available. Mice: total 10, uses of 2 and 3, so
    // 5 in use and 10 − 5 = 5 available.
    void stockFigures()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int unused = record("MISCELLANY", "Miscellany", "Cables");
        const int lent = record("MISCELLANY", "Miscellany", "Mice");
        set("Miscellany", unused, {S("Total")}, {10});
        set("Miscellany", lent, {S("Total")}, {10});
        for (int count : {2, 3})
            ty3::sql::exec(m_db,
                           S("INSERT INTO MiscUses (Description, MiscID, UsageCount) VALUES "
                             "(?, ?, ?)"),
                           {S("Loan"), lent, count});
        create();
        DataSet* misc = m_main->qryMiscellany;
        QVERIFY(misc->locate(S("ID"), unused));
        // Nothing lent shows as none in use, not as an empty cell.
        QVERIFY(!misc->isNull(S("InUse")));
        QCOMPARE(misc->value(S("InUse")).toInt(), 0);
        QCOMPARE(misc->value(S("Available")).toInt(), 10);
        QVERIFY(misc->locate(S("ID"), lent));
        QCOMPARE(misc->value(S("InUse")).toInt(), 5);
        QCOMPARE(misc->value(S("Available")).toInt(), 5);
        // The uses list follows the current item, Mice, which was located last, and holds its two
        // loans. Using mirrors UsageCount on the current row.
        QCOMPARE(m_main->qryMiscUses->recordCount(), 2);
        QCOMPARE(m_main->qryMiscUses->value(S("Using")),
                 m_main->qryMiscUses->value(S("UsageCount")));
    }

    // Covers only the both-on and both-off combinations for each engine; tags read like "sqlite
    // both".
    void installPart_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<bool>("service");
        for (const char* e : {"sqlite", "postgres"}) {
            // The temporary std::string lives until the end of the full expression, so the c_str
            // pointer stays valid for the call.
            ty3test::newEngineRow(S(e), (std::string(e) + " both").c_str()) << true << true;
            ty3test::newEngineRow(S(e), (std::string(e) + " none").c_str()) << false << false;
        }
    }
    void installPart()
    {
        QFETCH(QString, engine);
        QFETCH(bool, journal);
        QFETCH(bool, service);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int org = record("ORGANISATION", "Organisations", "Lab");
        const int machine = record("MACHINE", "Machines", "Workstation");
        set("Machines", machine, {S("LocationID")}, {org});
        const int part = record("PART", "Parts", "Disk");
        create();
        // Set after create, because the flags are written through the options dataset.
        setFlags(journal, service, S("Parts_Install"));
        QVERIFY(m_main->actPart_Install->isEnabled());
        QVERIFY(m_main->qryParts->locate(S("ID"), part));

        ty3test::ModalDriver driver;
        // The driver expects exactly one picker dialog and chooses the workstation in it.
        // handled() then confirms the picker ran once.
        driver.expect(S("frmDlgSelectMachine"), choose(machine));
        m_main->actPart_Install->trigger();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(driver.handled(), 1);

        // The part is attached to the machine and takes the machine's location, Lab.
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), part, S("AttachmentID")).toInt(), machine);
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), part, S("LocationID")).toInt(), org);
        // The part leaves the free-parts list and shows under the machine, which is the current
        // and only machine.
        QCOMPARE(m_main->qryParts->recordCount(), 0);
        QCOMPARE(ids(m_main->qryMacParts), QList<int>{part});
        const QList<QSqlRecord> entries = ty3::sql::rows(m_db, S("SELECT * FROM Journal"));
        // A journal entry is written only when the journal flag is on. Its text is "Installed
        // <part> in <machine>", here "Installed Disk in Workstation".
        QCOMPARE(entries.size(), journal ? 1 : 0);
        if (journal) {
            QCOMPARE(entries[0].value(S("Description")).toString(),
                     S("Installed Disk in Workstation"));
            QCOMPARE(entries[0].value(S("ItemID")).toInt(), part);
        }
        // The service editor opens only when the service flag is on. Its log template carries the
        // machine, the part, the same text and both dates.
        QCOMPARE(int(opened().size()), service ? 1 : 0);
        if (service) {
            auto* log = dynamic_cast<TServiceLog*>(opened()[0].item.get());
            QVERIFY(log);
            QCOMPARE(opened()[0].word, S("SERVICE"));
            QCOMPARE(log->FMachineID, ty3::Value<int>(machine));
            QCOMPARE(log->FPartID, ty3::Value<int>(part));
            QCOMPARE(log->FDescription, ty3::Value<QString>(S("Installed Disk in Workstation")));
            QVERIFY(log->FServiceDate.hasValue() && log->FDateCompleted.hasValue());
        }
        // The prompter must have had no questions that were not scripted.
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    void failedInstallLeavesNoTrace_data() { ty3test::addEngineRows(); }
    // failWhen makes any UPDATE of Parts fail, so the install breaks after the machine has been
    // chosen.
    void failedInstallLeavesNoTrace()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int machine = record("MACHINE", "Machines", "Workstation");
        const int part = record("PART", "Parts", "Disk");
        create();
        setFlags(true, true, S("Parts_Install"));
        fixtures::failWhen(m_db, S("Parts"), S("UPDATE"));

        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectMachine"), choose(machine));
        m_main->actPart_Install->trigger();
        // The picker is still shown and answered before the failure.
        QCOMPARE(driver.handled(), 1);
        // The error is shown; nothing about the install is written or opened.
        QCOMPARE(m_prompter->asks().size(), 1);
        // One critical prompt is shown. There is no journal entry, no editor, and no change in the
        // database. The dataset is back in Browse with its AttachmentID still null, so the edit
        // was undone.
        QCOMPARE(m_prompter->asks()[0].icon, ty3::Prompter::Icon::Critical);
        QCOMPARE(fixtures::count(m_db, S("Journal")), 0);
        QVERIFY(opened().empty());
        QVERIFY(fixtures::columnOf(m_db, S("Parts"), part, S("AttachmentID")).isNull());
        QCOMPARE(m_main->qryParts->state(), DataSet::State::Browse);
        QVERIFY(m_main->qryParts->isNull(S("AttachmentID")));
    }

    void attachMachine_data() { ty3test::addEngineRows(); }
    // Hub has Below hub attached, and Below hub has Deeper attached. When Hub is attached, the
    // picker offers only Server and Other: neither Hub itself nor anything beneath it is offered.
    void attachMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int org = record("ORGANISATION", "Organisations", "Office");
        const int host = record("MACHINE", "Machines", "Server");
        set("Machines", host, {S("LocationID")}, {org});
        const int hub = record("MACHINE", "Machines", "Hub");
        const int below = record("MACHINE", "Machines", "Below hub");
        set("Machines", below, {S("AttachmentID")}, {hub});
        const int deeper = record("MACHINE", "Machines", "Deeper");
        set("Machines", deeper, {S("AttachmentID")}, {below});
        const int other = record("MACHINE", "Machines", "Other");
        create();
        setFlags(true, true, S("Machines_Attach"));
        QVERIFY(m_main->qryMachines->locate(S("ID"), hub));

        QList<int> offered;
        {
            // Kept in its own block so this driver ends before the cancel case sets up another.
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgSelectMachine"), choose(host, &offered));
            m_main->actMachine_Attach->trigger();
            QCOMPARE(driver.handled(), 1);
        }
        QCOMPARE(sorted(offered), sorted({host, other}));

        // Hub is attached to Server and takes Server's location, Office.
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), hub, S("AttachmentID")).toInt(), host);
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), hub, S("LocationID")).toInt(), org);
        // Once attached, Hub leaves the machines list, so only Server and Other remain.
        QCOMPARE(ids(m_main->qryMachines), sorted({host, other}));
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE ItemID=? AND Description=?"),
                                 {hub, S("Attached Hub to Server")}),
                 1);
        // Exactly one journal entry in total, the "Attached Hub to Server" one counted above.
        QCOMPARE(fixtures::count(m_db, S("Journal")), 1);
        QCOMPARE(int(opened().size()), 1);
        auto* log = dynamic_cast<TServiceLog*>(opened()[0].item.get());
        QVERIFY(log);
        QCOMPARE(log->FMachineID, ty3::Value<int>(hub));

        // Cancel in the picker changes nothing.
        opened().clear();
        // Other is located, then the picker is cancelled. Its attachment stays null, the journal
        // still has one entry, and no editor opens.
        QVERIFY(m_main->qryMachines->locate(S("ID"), other));
        ty3test::ModalDriver cancel;
        cancel.expect(S("frmDlgSelectMachine"), [](QWidget* w) {
            static_cast<TfrmDlgSelectMachine*>(w)->btnCancel->click();
        });
        m_main->actMachine_Attach->trigger();
        QCOMPARE(cancel.handled(), 1);
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), other, S("AttachmentID")).isNull());
        QCOMPARE(fixtures::count(m_db, S("Journal")), 1);
        QVERIFY(opened().empty());
    }

    // Checks captions, shortcuts and tooltips. An empty hint skips the tooltip check for that
    // action.
    void actions()
    {
        open(S("sqlite"));
        const int network = record("NETWORK", "Networks", "LAN");
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", "inst");
        const int software = record("SOFTWARE", "Software", "Editor");
        const int machine = record("MACHINE", "Machines", "Box");
        set("SoftwareInstalls", install, {S("ContainerID"), S("SoftwareID")}, {machine, software});
        create();
        struct Expected {
            QAction* action;
            const char* caption;
            const char* shortcut;
            const char* hint;
        };
        const Expected expected[] = {
            {m_main->actNewNetwork, "New Network", "Ctrl+Alt+N", ""},
            {m_main->actNewServiceLog, "New Service Log", "Ctrl+Alt+L", ""},
            {m_main->actNewJournalEntry, "New Journal Entry", "Ctrl+Alt+J", ""},
            {m_main->actEditMachine, "Edit", "", ""},
            {m_main->actServiceTask, "Service Log From Task", "",
             "Create service log for this task"},
            {m_main->actTaskService, "Task From Service Log", "", "Set task for this service log"},
            {m_main->actMachine_Attach, "Attach", "", "Attach machine as peripheral"},
            {m_main->actMiscellanyWriteOff, "Write Off", "", "Write off/consume miscellany"},
        };
        for (const Expected& e : expected) {
            QCOMPARE(e.action->text(), S(e.caption));
            QCOMPARE(e.action->shortcut(), QKeySequence(S(e.shortcut)));
            if (*e.hint)
                QCOMPARE(e.action->toolTip(), S(e.hint));
        }
        // The shared action list has 39 entries.
        QCOMPARE(m_main->actCommon().size(), 39);

        // Registered editors enable their actions; stock dialogs and the software install have
        // nothing registered and stay disabled.
        QVERIFY(m_main->actNewMachine->isEnabled());
        QVERIFY(m_main->actServiceNetwork->isEnabled());
        // Loan stays disabled here and after the restock registration below, since only Restock
        // gets a stock dialog.
        QVERIFY(!m_main->actMiscellanyLoan->isEnabled());
        QVERIFY(!m_main->actSoftware_Install->isEnabled());
        int restocked = 0;
        // The lambda counts triggers through a reference to the local counter.
        ty3::registerStockDialog(S("Restock"), [&restocked](int, const QVariant&) { ++restocked; });
        // Action states are recomputed after the registration.
        m_main->UpdateActions();
        // The dialog is there, but an empty list has nothing to restock; a row brings it on.
        QVERIFY(!m_main->actMiscellanyRestock->isEnabled());
        record("MISCELLANY", "Miscellany", "Toner");
        // Refreshing just the miscellany list loads the new row, and that row enables Restock.
        TY3_API_DataRefresh_Refresh(m_main->qryMiscellany);
        QVERIFY(m_main->actMiscellanyRestock->isEnabled());
        QVERIFY(!m_main->actMiscellanyLoan->isEnabled());
        m_main->actMiscellanyRestock->trigger();
        QCOMPARE(restocked, 1);

        // Three triggers record three editors in order. Edit Network passes the network's ID. The
        // service log takes its software and machine from the install, whose ContainerID is the
        // machine. The task takes the network as its item.
        m_main->actEditNetwork->trigger();
        m_main->actServiceSoftwareInstall->trigger();
        m_main->actTaskNetwork->trigger();
        QCOMPARE(int(opened().size()), 3);
        QCOMPARE(opened()[0].word, S("NETWORK"));
        QCOMPARE(opened()[0].editID, network);
        auto* log = dynamic_cast<TServiceLog*>(opened()[1].item.get());
        QVERIFY(log);
        QCOMPARE(log->FSoftwareID, ty3::Value<int>(software));
        QCOMPARE(log->FMachineID, ty3::Value<int>(machine));
        auto* task = dynamic_cast<TTask*>(opened()[2].item.get());
        QVERIFY(task);
        QCOMPARE(task->FItemID, ty3::Value<int>(network));
        // An empty list gives the actions nothing to work on: they are not offered.
        opened().clear();
        // New Journal Entry is enabled exactly when JOURNAL has an editor. Edit stays disabled
        // because the journal list is empty, and triggering it neither opens an editor nor
        // prompts.
        QVERIFY(m_main->actNewJournalEntry->isEnabled() == ty3::hasEditor(S("JOURNAL")));
        QVERIFY(!m_main->actEditJournalEntry->isEnabled());
        m_main->actEditJournalEntry->trigger();
        QVERIFY(opened().empty());
        QVERIFY(m_prompter->asks().isEmpty());
    }

    void optionsDriveTheRefreshTimer_data() { ty3test::addEngineRows(); }
    // The timer starts off. Posting Enabled with an interval of 60 starts it at 60000 ms, so the
    // option is in seconds.
    void optionsDriveTheRefreshTimer()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        create();
        QVERIFY(!dmRefresh->tmRefresh()->isActive());
        m_main->qryOptions->setValue(S("Refresh_Enabled"), true);
        m_main->qryOptions->setValue(S("Refresh_Interval"), 60);
        m_main->qryOptions->post();
        QVERIFY(dmRefresh->tmRefresh()->isActive());
        QCOMPARE(dmRefresh->tmRefresh()->interval(), 60000);
        // The data layer reads the flags from this row now.
        m_main->qryOptions->setValue(S("Journal_Parts_Install"), false);
        QVERIFY(!ty3::programHooks().OptionFlag(S("Journal_Parts_Install")));
        m_main->qryOptions->setValue(S("Journal_Parts_Install"), true);
        QVERIFY(ty3::programHooks().OptionFlag(S("Journal_Parts_Install")));
        // Cancel drops the unposted edits. Destroying the main module stops it serving as the
        // program hooks and clears the record links.
        m_main->qryOptions->cancel();
        m_main.reset();
        QVERIFY(!dynamic_cast<TdmMain*>(&ty3::programHooks()));
        QVERIFY(!ty3::recordLinks());
    }
};

// Expands to the test program's entry point for this class.
TY3_TEST_MAIN(TestDataMain)
#include "tst_datamain.moc"
