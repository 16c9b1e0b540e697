/*
 * Tests the archive routines on SQLite and PostgreSQL. Each test builds records directly in a
 * database from ty3test::freshDatabase, runs a TY3_API_*_Delete routine, then checks archive flags
 * and dates, detached links, removed monitor and dependant rows, and journal entries.
 * RecordingHooks answers the program's option flags and keeps any service logs it is asked to
 * open. A ScriptedPrompter records questions and gives queued answers; init installs both per test
 * and cleanup removes them, the current user and the connections. Trigger-forced failures compared
 * against before-and-after table dumps check rollback, and a second connection shows whether a
 * service log was opened only after the commit.
 */
#include "RecordFixtures.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Journal.h"
#include "api/TY3_API_ProgramHooks.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace fixtures;

namespace {

// start gives this ID to CurrentUser; journal entries and service logs are expected to carry it as
// ContactID and FServicedByID.
constexpr int kUserID = 501;

/// The program's side as a test sees it: flags it sets, and the service logs it was asked to
/// open, each with whether the archive had been committed by then.
class RecordingHooks final : public ty3::ProgramHooks {
public:
    // flags holds the option names OptionFlag answers true for. asked records every name queried,
    // in order and with repeats, so a test can check that a flag was never consulted.
    QSet<QString> flags;
    QStringList asked;
    std::vector<std::unique_ptr<TServiceLog>> serviceLogs;
    // Runs parallel to serviceLogs: for each NewServiceLog call it holds what committed returned
    // at that moment, or false when no probe is set.
    QList<bool> committedWhenOpened;
    std::function<bool()> committed;

    bool OptionFlag(const QString& AName) override
    {
        asked << AName;
        // A name never added to flags reads as off.
        return flags.contains(AName);
    }
    void NewServiceLog(std::unique_ptr<TServiceLog> ATemplate) override
    {
        // The probe runs before the template is stored, so its result reflects the database at the
        // moment the routine asked for the log. Ownership of the template moves here so its fields
        // can be inspected after the routine returns.
        committedWhenOpened << (committed ? committed() : false);
        serviceLogs.push_back(std::move(ATemplate));
    }
};

/// A second connection on the same database: it sees only what has been committed.
QSqlDatabase observer(const QSqlDatabase& db)
{
    // The fixed name lets cleanup close this connection by name. PostgreSQL needs a full login to
    // the same server and database, while SQLite reopens the file that the main connection names.
    const QString name = QStringLiteral("observer");
    if (isPostgres(db)) {
        const ty3test::PgServer pg = ty3test::pgServer();
        ty3::ServerLogin login;
        login.server = pg.serverText();
        login.database = db.databaseName();
        login.user = pg.user;
        login.password = pg.password;
        return ty3::openPostgres(name, login);
    }
    return ty3::openSqlite(name, db.databaseName());
}

bool isRecent(const QVariant& stored)
{
    const QDateTime dt = ty3::dateTimeFromDb(stored);
    // A stored time counts as recent within two minutes either way. For example, a value 30
    // seconds old passes, last year's fails, and a null or unparsable value fails because it is
    // invalid.
    return dt.isValid() && qAbs(dt.secsTo(QDateTime::currentDateTime())) < 120;
}

void setOptions(const QSqlDatabase& db, const QString& column, bool value)
{
    // There is no WHERE clause, so the column is set on every Options row; the column name is
    // quoted for the engine.
    ty3::sql::exec(db,
                   QStringLiteral("UPDATE Options SET %1=?")
                       .arg(ty3::Dialect::forDatabase(db).quoteIdentifier(column)),
                   {value});
}

/// The machine of the archive tests, with everything that hangs on it.
struct MachineFixture {
    int machine = 0;
    int part = 0;
    int oldPart = 0; // archived a year ago
    int software = 0;
    int network = 0;
    int peripheral = 0;
    int peripheralPart = 0;
    int other = 0; // a machine of its own, untouched

    // Builds PC-1 with a live part, a part archived last year, a software install linked by
    // ContainerID and a network install linked by MachineID. It also adds a printer attached to
    // PC-1 that has its own part, and PC-2 linked to nothing.
    explicit MachineFixture(const QSqlDatabase& db)
    {
        const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
        machine = makeRecord(db, S("MACHINE"), S("Machines"), S("PC-1"));
        other = makeRecord(db, S("MACHINE"), S("Machines"), S("PC-2"));
        part = makeRecord(db, S("PART"), S("Parts"), S("RAM"));
        oldPart = makeRecord(db, S("PART"), S("Parts"), S("old RAM"), false, true);
        setColumns(db, S("Parts"), oldPart, {S("AttachmentID"), S("ArchiveDate")},
                   {machine, d.dateTimeValue(lastYear())});
        setColumns(db, S("Parts"), part, {S("AttachmentID")}, {machine});
        software = makeRecord(db, S("SOFTWARE_INSTALL"), S("SoftwareInstalls"), S("OS"));
        setColumns(db, S("SoftwareInstalls"), software, {S("ContainerID")}, {machine});
        network = makeRecord(db, S("NETWORK_INSTALL"), S("NetworkInstalls"), S("LAN"));
        setColumns(db, S("NetworkInstalls"), network, {S("MachineID")}, {machine});
        peripheral = makeRecord(db, S("MACHINE"), S("Machines"), S("Printer"));
        setColumns(db, S("Machines"), peripheral, {S("AttachmentID")}, {machine});
        peripheralPart = makeRecord(db, S("PART"), S("Parts"), S("Tray"));
        setColumns(db, S("Parts"), peripheralPart, {S("AttachmentID")}, {peripheral});
        // One monitor row each for PC-1, the printer and PC-2; archiving PC-1 should remove only
        // its own, leaving two.
        for (int m : {machine, peripheral, other}) {
            ty3::sql::exec(db,
                           S("INSERT INTO MonitorMachines (MachineID, MachineUNC) VALUES (?, "
                             "'\\\\host')"),
                           {m});
        }
        // All three item rows use MachineID 1. The tests expect the rows for PC-1's part and
        // software to go and the printer part's row to stay.
        for (int item : {part, software, peripheralPart}) {
            ty3::sql::exec(db,
                           S("INSERT INTO MonitorItems (MachineID, ItemID, RegLocation) "
                             "VALUES (1, ?, 'HKLM')"),
                           {item});
        }
    }
};

// The tables dumped before and after a failed archive. Equal dumps mean every row here, Items and
// CustomFields included, came back unchanged.
const QStringList kArchiveTables{
    S("Items"),           S("Machines"),     S("Parts"),           S("SoftwareInstalls"),
    S("NetworkInstalls"), S("MonitorItems"), S("MonitorMachines"), S("Journal"),
    S("CustomFields")};

bool archived(const QSqlDatabase& db, const char* table, int id)
{
    // A null Archive converts to false, so a row never archived reads as live.
    return columnOf(db, S(table), id, S("Archive")).toBool();
}

/// One row per archive routine but the machine's and the installations': what it archives
/// with the record and what it writes in the journal.
struct Case {
    const char* name;
    // Called with the record's ID and false, so no confirmation is asked.
    bool (*routine)(int, bool);
    const char* word;
    const char* table;
    const char* journalFlag; // nullptr: the routine writes none
    const char* journalText;
    bool aboutSoftware;        // the entry is about the medium's software
    const char* dependantWord; // nullptr: no dependant
    const char* dependantTable;
    const char* dependantColumn;
    // When true, the dependant rows are deleted, so the test counts what is left instead of
    // reading Archive.
    bool dependantRemoved; // removed for good instead of archived
};

// Software is listed twice so that both its media and its installations are checked as dependants.
// Miscellany uses have no item word, so plain rows are inserted for them. Journal has no flag, so
// no entry is ever expected for it.
const Case kCases[] = {
    {"Machines", TY3_API_Machines_Delete, "MACHINE", "Machines", "Journal_Machines_Delete",
     "Machine Retired", false, "PART", "Parts", "AttachmentID", false},
    {"Parts", TY3_API_Parts_Delete, "PART", "Parts", "Journal_Parts_Delete", "Part Retired", false,
     nullptr, nullptr, nullptr, false},
    {"Networks", TY3_API_Networks_Delete, "NETWORK", "Networks", "Journal_Networks_Delete",
     "Network Retired", false, "NETWORK_INSTALL", "NetworkInstalls", "NetworkID", false},
    {"Software", TY3_API_Software_Delete, "SOFTWARE", "Software", "Journal_Software_Delete",
     "Software Retired", false, "MEDIUM", "Media", "SoftwareID", false},
    {"Software installs", TY3_API_Software_Delete, "SOFTWARE", "Software",
     "Journal_Software_Delete", "Software Retired", false, "SOFTWARE_INSTALL", "SoftwareInstalls",
     "SoftwareID", false},
    {"Media", TY3_API_Media_Delete, "MEDIUM", "Media", "Journal_Media_Delete", "Deleted Media",
     true, nullptr, nullptr, nullptr, false},
    {"Contacts", TY3_API_Contacts_Delete, "CONTACT", "Contacts", "Journal_Individuals_Delete",
     "Contact Retired", false, nullptr, nullptr, nullptr, false},
    {"Organisations", TY3_API_Organisations_Delete, "ORGANISATION", "Organisations",
     "Journal_Organisations_Delete", "Organisation Retired", false, "CONTACT", "Contacts",
     "OrganisationID", false},
    {"Miscellany", TY3_API_Miscellany_Delete, "MISCELLANY", "Miscellany",
     "Journal_Miscellany_Delete", "Miscellany Removed", false, nullptr, "MiscUses", "MiscID", true},
    {"Service", TY3_API_Service_Delete, "SERVICE", "Service", "Journal_Service_Delete",
     "Service Log Removed", false, nullptr, nullptr, nullptr, false},
    {"Tasks", TY3_API_Tasks_Delete, "TASK", "Tasks", "Journal_Tasks_Delete", "Task Removed", false,
     nullptr, nullptr, nullptr, false},
    {"Journal", TY3_API_Journal_Delete, "JOURNAL", "Journal", nullptr, nullptr, false, nullptr,
     nullptr, nullptr, false},
};

} // namespace

class TestArchive : public QObject {
    Q_OBJECT

    RecordingHooks* hooks = nullptr;
    ty3::ScriptedPrompter* prompts = nullptr;

    QSqlDatabase start(const QString& engine)
    {
        // Each test row gets its own database and a new current user with kUserID; cleanup deletes
        // that user.
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(kUserID);
        return db;
    }

private slots:
    void init()
    {
        // Hooks and prompter are new for each row, so flags, recorded questions and queued answers
        // never carry over.
        hooks = new RecordingHooks;
        ty3::setProgramHooks(hooks);
        prompts = new ty3::ScriptedPrompter;
        ty3::setPrompter(prompts);
    }
    void cleanup()
    {
        // Each global is cleared before its object is deleted, so nothing points at freed memory.
        // The observer and main connections are closed by name before the connection globals are
        // reset.
        ty3::setPrompter(nullptr);
        delete prompts;
        ty3::setProgramHooks(nullptr);
        delete hooks;
        delete CurrentUser;
        CurrentUser = nullptr;
        ty3::closeConnection(QStringLiteral("observer"));
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // Archiving a machine archives its parts and installations, detaches its peripherals (which
    // stay live with their parts), removes its monitor rows, keeps an earlier archive date and
    // writes the journal entry its flag asks for.
    void machine_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("journal");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/journal"))) << true;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/no journal"))) << false;
        }
    }
    void machine()
    {
        QFETCH(QString, engine);
        QFETCH(bool, journal);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const MachineFixture f(db);
        // The routine reads the journal flag through OptionFlag, so only the journal rows turn it
        // on.
        if (journal)
            hooks->flags << S("Journal_Machines_Delete");
        // Read back before the archive so the later comparison uses the stored form exactly, which
        // differs between engines.
        const QVariant oldDate = columnOf(db, S("Parts"), f.oldPart, S("ArchiveDate"));

        QVERIFY(TY3_API_Machines_Delete(f.machine, false));

        // With confirm false, nothing is asked and no message is shown.
        QVERIFY(prompts->asks().isEmpty());
        QVERIFY(archived(db, "Machines", f.machine));
        QVERIFY(isRecent(columnOf(db, S("Machines"), f.machine, S("ArchiveDate"))));
        for (const auto& [table, id] :
             {std::pair{"Parts", f.part}, std::pair{"SoftwareInstalls", f.software},
              std::pair{"NetworkInstalls", f.network}}) {
            QVERIFY2(archived(db, table, id), table);
            QVERIFY2(isRecent(columnOf(db, S(table), id, S("ArchiveDate"))), table);
        }
        QCOMPARE(columnOf(db, S("Parts"), f.oldPart, S("ArchiveDate")), oldDate);
        QCOMPARE(ty3::dateTimeFromDb(oldDate), lastYear());
        // The peripheral is detached but live, and so is its part.
        QVERIFY(!archived(db, "Machines", f.peripheral));
        QVERIFY(columnOf(db, S("Machines"), f.peripheral, S("AttachmentID")).isNull());
        QVERIFY(!archived(db, "Parts", f.peripheralPart));
        QCOMPARE(columnOf(db, S("Parts"), f.peripheralPart, S("AttachmentID")).toInt(),
                 f.peripheral);
        QVERIFY(!archived(db, "Machines", f.other));
        // Monitor rows: the machine's and its own items' go, the peripheral's stay.
        QCOMPARE(count(db, S("MonitorMachines WHERE MachineID=?"), {f.machine}), 0);
        // Of the three MonitorMachines rows only PC-1's goes; the printer's and PC-2's make two.
        QCOMPARE(count(db, S("MonitorMachines")), 2);
        QCOMPARE(count(db, S("MonitorItems WHERE ItemID IN (?, ?)"), {f.part, f.software}), 0);
        QCOMPARE(count(db, S("MonitorItems WHERE ItemID=?"), {f.peripheralPart}), 1);

        QCOMPARE(count(db, S("Journal")), journal ? 1 : 0);
        if (journal) {
            // Only one journal row exists, so first() is the new entry. Its ID must also have an
            // Items row of type JOURNAL.
            const QSqlRecord e = ty3::sql::rows(db, S("SELECT * FROM Journal")).first();
            QCOMPARE(e.value(S("Description")).toString(), S("Machine Retired"));
            QCOMPARE(e.value(S("ItemID")).toInt(), f.machine);
            QCOMPARE(e.value(S("ContactID")).toInt(), kUserID);
            QVERIFY(isRecent(e.value(S("EventDate"))));
            QVERIFY(!e.value(S("Archive")).toBool());
            QCOMPARE(
                ty3::sql::scalar(db, S("SELECT ItemType FROM Items WHERE ID=?"), {e.value(S("ID"))})
                    .toString(),
                S("JOURNAL"));
        }
    }

    // A failure midway leaves every row as it was, tells the user and reports failure.
    void machineFailureRollsBack_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("condition");
        // Three points of failure per engine: any update of SoftwareInstalls, a Machines update
        // that leaves AttachmentID null, and the journal insert.
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/software installs")))
                << S("SoftwareInstalls") << S("UPDATE") << S("1=1");
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/detach")))
                << S("Machines") << S("UPDATE") << S("NEW.AttachmentID IS NULL");
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/journal")))
                << S("Journal") << S("INSERT") << S("1=1");
        }
    }
    void machineFailureRollsBack()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(QString, condition);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const MachineFixture f(db);
        hooks->flags << S("Journal_Machines_Delete");
        // The trigger is added after the fixture so that its inserts succeed, and the dump is
        // taken afterwards so it holds only the starting state.
        failWhen(db, table, event, condition);
        const QString before = dump(db, kArchiveTables);

        QVERIFY(!TY3_API_Machines_Delete(f.machine, false));

        // An unchanged dump means the writes made before the failing step were undone as well.
        QCOMPARE(dump(db, kArchiveTables), before);
        QCOMPARE(prompts->asks().size(), 1);
        const auto& ask = prompts->asks().first();
        QCOMPARE(ask.kind, ty3::ScriptedPrompter::Kind::Message);
        QVERIFY2(ask.text.startsWith(S("Tessaly could not delete the Machine: ")),
                 qPrintable(ask.text));
        // The message carries the error text raised by the trigger.
        QVERIFY2(ask.text.contains(S("forced failure")), qPrintable(ask.text));
        QCOMPARE(ask.icon, ty3::Prompter::Icon::Information);
        // The connection is free again: the next archive works.
        QVERIFY(TY3_API_Parts_Delete(f.part, false));
    }

    // The question is asked only when the caller wants it and the type's flag is set.
    void confirmation_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("answer"); // QMessageBox::StandardButton, 0 for no question
        QTest::addColumn<bool>("result");
        // Per engine: the caller does not ask (flag on, no question), flag off, Ok and Cancel. An
        // answer of 0 queues nothing, so any question would show up as unexpected.
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            ty3test::newEngineRow(e, qPrintable(e + S("/not asked by caller")))
                << false << true << 0 << true;
            ty3test::newEngineRow(e, qPrintable(e + S("/flag off"))) << true << false << 0 << true;
            ty3test::newEngineRow(e, qPrintable(e + S("/ok")))
                << true << true << int(QMessageBox::Ok) << true;
            ty3test::newEngineRow(e, qPrintable(e + S("/cancel")))
                << true << true << int(QMessageBox::Cancel) << false;
        }
    }
    void confirmation()
    {
        QFETCH(QString, engine);
        QFETCH(bool, confirm);
        QFETCH(bool, flag);
        QFETCH(int, answer);
        QFETCH(bool, result);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const MachineFixture f(db);
        // The machine's confirmation flag is read from Options and the loan write-off's from the
        // hooks; both follow `flag`.
        setOptions(db, S("Comfirm_Delete_Machines"), flag);
        // The loan write-off takes its flag from the program.
        if (flag)
            hooks->flags << S("Comfirm_Delete_MiscUses");
        const int misc = makeRecord(db, S("MISCELLANY"), S("Miscellany"), S("Cables"));
        ty3::sql::exec(db, S("INSERT INTO MiscUses (Description, MiscID) VALUES ('loan', ?)"),
                       {misc});
        const int loan = ty3::sql::scalar(db, S("SELECT ID FROM MiscUses")).toInt();
        // Two answers are queued in call order, the machine's first, then the loan's.
        if (answer) {
            prompts->answerButton(QMessageBox::StandardButton(answer));
            prompts->answerButton(QMessageBox::StandardButton(answer));
        }

        QCOMPARE(TY3_API_Machines_Delete(f.machine, confirm), result);
        QCOMPARE(TY3_API_MiscUses_Delete(loan, confirm), result);

        QCOMPARE(archived(db, "Machines", f.machine), result);
        // Writing off the loan deletes its MiscUses row, so Cancel leaves the single row in place.
        QCOMPARE(count(db, S("MiscUses")), result ? 0 : 1);
        // unexpected() lists any question that had no queued answer.
        QVERIFY2(prompts->unexpected().isEmpty(), qPrintable(prompts->describe()));
        QCOMPARE(prompts->asks().size(), answer ? 2 : 0);
        if (answer) {
            const auto& asks = prompts->asks();
            QCOMPARE(asks[0].text, S("Are you sure you want to delete this Machine?"));
            QCOMPARE(asks[1].text, S("Are you sure you want to write off the miscellany for this "
                                     "loan?"));
            for (const auto& ask : asks) {
                QCOMPARE(ask.caption, S("Confirm delete"));
                QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);
            }
        }
        // With confirm false, the loan routine must not even consult its flag.
        if (!confirm)
            QVERIFY(!hooks->asked.contains(S("Comfirm_Delete_MiscUses")));
    }

    // Each routine archives its record and its dependants (a dependant archived earlier keeps
    // its date) and writes its journal entry when the flag is set.
    void everyRoutine_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("journal");
        for (const char* engine : {"sqlite", "postgres"}) {
            // 12 cases, times 2 journal settings, times 2 engines, makes 48 rows.
            for (int i = 0; i < int(std::size(kCases)); ++i) {
                for (bool journal : {true, false}) {
                    ty3test::newEngineRow(S(engine),
                                          qPrintable(S(engine) + u'/' + S(kCases[i].name) +
                                                     (journal ? S("/journal") : S(""))))
                        << i << journal;
                }
            }
        }
    }
    void everyRoutine()
    {
        QFETCH(QString, engine);
        QFETCH(int, index);
        QFETCH(bool, journal);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
        const Case& c = kCases[index];
        if (journal && c.journalFlag)
            hooks->flags << S(c.journalFlag);

        const int id = makeRecord(db, S(c.word), S(c.table), S("the record"));
        // A second record of the same type must stay live, showing the routine touches only the
        // given ID.
        const int untouched = makeRecord(db, S(c.word), S(c.table), S("another"));
        QVariant about = id;
        // A medium's entry is about its software, so the medium is linked to a new software record
        // and the expected ItemID switches to it.
        if (c.aboutSoftware) {
            const int software = makeRecord(db, S("SOFTWARE"), S("Software"), S("Office"));
            setColumns(db, S(c.table), id, {S("SoftwareID")}, {software});
            about = software;
        }
        int live = 0;
        int earlier = 0;
        // Dependants with an item word are full records: one live and one archived last year, both
        // pointing at the record through dependantColumn.
        if (c.dependantWord) {
            live = makeRecord(db, S(c.dependantWord), S(c.dependantTable), S("live"));
            earlier =
                makeRecord(db, S(c.dependantWord), S(c.dependantTable), S("earlier"), false, true);
            setColumns(db, S(c.dependantTable), live, {S(c.dependantColumn)}, {id});
            setColumns(db, S(c.dependantTable), earlier, {S(c.dependantColumn), S("ArchiveDate")},
                       {id, d.dateTimeValue(lastYear())});
        } else if (c.dependantTable) {
            // Miscellany uses have no item word, so two plain rows are inserted; the routine
            // should delete both.
            for (int i = 0; i < 2; ++i) {
                ty3::sql::exec(db,
                               QStringLiteral("INSERT INTO %1 (Description, %2) VALUES ('x', ?)")
                                   .arg(S(c.dependantTable), S(c.dependantColumn)),
                               {id});
            }
        }
        // Counted after setup, because in the Journal case the records under test are themselves
        // journal rows.
        const int journalBefore = count(db, S("Journal"));

        QVERIFY(c.routine(id, false));

        QVERIFY(prompts->asks().isEmpty());
        QVERIFY(archived(db, c.table, id));
        QVERIFY(isRecent(columnOf(db, S(c.table), id, S("ArchiveDate"))));
        QVERIFY(!archived(db, c.table, untouched));
        if (c.dependantWord) {
            QVERIFY(archived(db, c.dependantTable, live));
            QVERIFY(isRecent(columnOf(db, S(c.dependantTable), live, S("ArchiveDate"))));
            // The dependant archived earlier keeps last year's date rather than getting the new
            // one.
            QCOMPARE(
                ty3::dateTimeFromDb(columnOf(db, S(c.dependantTable), earlier, S("ArchiveDate"))),
                lastYear());
        } else if (c.dependantTable) {
            QCOMPARE(count(db, S(c.dependantTable)), 0);
        }
        // An entry is expected only when the row turns the flag on and the case has a flag at all.
        const bool written = journal && c.journalFlag;
        QCOMPARE(count(db, S("Journal")), journalBefore + (written ? 1 : 0));
        if (written) {
            // Newest by ID, since the Journal case already holds older rows.
            const QSqlRecord e =
                ty3::sql::rows(db, S("SELECT * FROM Journal ORDER BY ID DESC")).first();
            QCOMPARE(e.value(S("Description")).toString(), S(c.journalText));
            QCOMPARE(e.value(S("ItemID")).toInt(), about.toInt());
            QCOMPARE(e.value(S("ContactID")).toInt(), kUserID);
        }
    }

    // Removing an installation names what was removed from where, writes the entry and opens
    // the service log the flags ask for; the service log only after the commit.
    void installationRemoval_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("kind");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* kind :
                 {"network", "software", "software without its product", "software failing"}) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u'/' + S(kind))) << S(kind);
            }
        }
    }
    void installationRemoval()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const bool network = kind == u"network";
        // All four flags are set on every row, so the routine's own choice decides which ones it
        // uses.
        hooks->flags << S("Journal_Networks_Remove") << S("Service_Networks_Remove")
                     << S("Journal_Software_Remove") << S("Service_Software_Remove");

        const int pc = makeRecord(db, S("MACHINE"), S("Machines"), S("PC-1"));
        int id = 0;
        int other = 0; // the network, or the software
        if (network) {
            other = makeRecord(db, S("NETWORK"), S("Networks"), S("Office LAN"));
            id = makeRecord(db, S("NETWORK_INSTALL"), S("NetworkInstalls"), S("membership"));
            setColumns(db, S("NetworkInstalls"), id, {S("MachineID"), S("NetworkID")}, {pc, other});
        } else {
            other = makeRecord(db, S("SOFTWARE"), S("Software"), S("Office"));
            id = makeRecord(db, S("SOFTWARE_INSTALL"), S("SoftwareInstalls"), S("install"));
            setColumns(db, S("SoftwareInstalls"), id, {S("ContainerID"), S("SoftwareID")},
                       {pc, other});
            // Deleting the product's Items row leaves the install pointing at nothing, and the
            // expected text then has an empty name.
            if (kind.contains(S("without")))
                ty3::sql::exec(db, S("DELETE FROM Items WHERE ID=?"), {other});
        }
        const QString table = network ? S("NetworkInstalls") : S("SoftwareInstalls");
        // The probe reads through a separate connection, so it sees Archive true only once the
        // routine has committed.
        QSqlDatabase probe = observer(db);
        // The probe captures by reference, so probe, table and id must outlive the routine call,
        // which they do as locals of this test.
        hooks->committed = [&] {
            return ty3::sql::scalar(
                       probe, QStringLiteral("SELECT Archive FROM %1 WHERE ID=?").arg(table), {id})
                .toBool();
        };
        // The journal insert fails after the install's archive has been written, which tests
        // rollback and that no log is opened.
        if (kind.contains(S("failing")))
            failWhen(db, S("Journal"), S("INSERT"));

        const bool ok = network ? TY3_API_NetworkInstalls_Delete(id, false)
                                : TY3_API_SoftwareInstalls_Delete(id, false);

        if (kind.contains(S("failing"))) {
            QVERIFY(!ok);
            // The table is named outright because only the software kind has a failing row.
            QVERIFY(!archived(db, "SoftwareInstalls", id));
            QVERIFY(hooks->serviceLogs.empty()); // nothing describes a removal that did not happen
            QCOMPARE(prompts->asks().size(), 1);
            QVERIFY(prompts->asks().first().text.startsWith(
                S("Tessaly could not delete the Software Installation: ")));
            return;
        }
        QVERIFY(ok);
        QVERIFY(archived(db, qPrintable(table), id));
        // A network entry reads "Removed machine from network"; a software entry reads "Removed
        // product from machine". Without the product the name is empty, which leaves two spaces.
        const QString text = network                       ? S("Removed PC-1 from Office LAN")
                             : kind.contains(S("without")) ? S("Removed  from PC-1")
                                                           : S("Removed Office from PC-1");
        const QSqlRecord e = ty3::sql::rows(db, S("SELECT * FROM Journal")).first();
        QCOMPARE(e.value(S("Description")).toString(), text);
        // A network entry is about the network, and a software entry is about the installation.
        QCOMPARE(e.value(S("ItemID")).toInt(), network ? other : id);
        QCOMPARE(e.value(S("ContactID")).toInt(), kUserID);

        QCOMPARE(int(hooks->serviceLogs.size()), 1);
        // A single true means the log was opened when the observer could already see the archive.
        QCOMPARE(hooks->committedWhenOpened, QList<bool>{true});
        const TServiceLog& log = *hooks->serviceLogs.front();
        QCOMPARE(log.FDescription, ty3::Value<QString>(text));
        QCOMPARE(log.FServicedByID, ty3::Value<int>(kUserID));
        QCOMPARE(log.FMachineID, ty3::Value<int>(pc));
        // Exactly one of network and software is set on the log; the other is Null.
        QCOMPARE(log.FNetworkID, network ? ty3::Value<int>(other) : ty3::Value<int>(ty3::kNull));
        QCOMPARE(log.FSoftwareID, network ? ty3::Value<int>(ty3::kNull) : ty3::Value<int>(other));
        QVERIFY(log.FServiceDate.hasValue() && log.FDateCompleted.hasValue());
        QVERIFY(!log.FSystem && !log.FTemplate);
        QVERIFY(log.FId.isUnassigned()); // a new record, for the user to complete
    }

    // The lists of the tables an archive touches show the change without being asked; a list of
    // another table is left alone.
    void refreshesListeners_data() { ty3test::addEngineRows(); }
    void refreshesListeners()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        const MachineFixture f(db);
        hooks->flags << S("Journal_Machines_Delete");
        TdmRefresh bus;
        // Each list is a DataSet opened on db and registered with one speaker of the bus.
        auto list = [&](const char* sql, TRefreshSpeaker* speaker) {
            auto ds = std::make_unique<ty3::DataSet>();
            ds->setDatabase(db);
            ds->setSql(S(sql));
            ds->open();
            speaker->AddListener(ds.get());
            return ds;
        };
        auto machines = list("SELECT ID FROM Machines WHERE Archive=:SQLFALSE", bus.Machines());
        auto parts = list("SELECT ID FROM Parts WHERE Archive=:SQLFALSE", bus.Parts());
        auto journal = list("SELECT ID FROM Journal", bus.Journals());
        auto tasks = list("SELECT ID FROM Tasks", bus.Tasks());
        // Before the archive: PC-1, PC-2 and the printer are live (three), the part and the
        // printer's part are live (two), and the journal is empty.
        QCOMPARE(machines->recordCount(), 3);
        QCOMPARE(parts->recordCount(), 2);
        QCOMPARE(journal->recordCount(), 0);
        // The task is inserted after its list was opened, so the list shows 0 unless it is
        // re-queried.
        makeRecord(db, S("TASK"), S("Tasks"), S("unrelated"));

        QVERIFY(TY3_API_Machines_Delete(f.machine, false));

        // After the archive: PC-1 and its part drop out, and the one journal entry appears.
        QCOMPARE(machines->recordCount(), 2);
        QCOMPARE(parts->recordCount(), 1);
        QCOMPARE(journal->recordCount(), 1);
        QCOMPARE(tasks->recordCount(), 0); // not told, so not re-queried
        // Every list is removed from every speaker, so the bus holds no listener once the data
        // sets are freed.
        for (auto* ds : {machines.get(), parts.get(), journal.get(), tasks.get()}) {
            for (TRefreshSpeaker* s : {bus.Machines(), bus.Parts(), bus.Journals(), bus.Tasks()})
                s->RemoveListener(ds);
        }
    }

    // A journal entry written on its own carries its custom fields and links.
    void journalNew_data() { ty3test::addEngineRows(); }
    void journalNew()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = start(engine);
        // The test relies on this field being item 0 of the entry's custom fields.
        ty3::sql::exec(db, S("INSERT INTO GenericFields (ItemType, Description) VALUES "
                             "('JOURNAL', 'Ticket')"));
        TJournalEntry entry;
        entry.FDescription = S("Moved to room 4");
        entry.FNotes = {S("by van"), S("no damage")};
        // Milliseconds are included to check that the stored time comes back exactly.
        entry.FEventDate = QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9, 10));
        entry.FItemID = 77;
        entry.FCustomFields.Items(0)->FValue = S("T-1");
        const int id = TY3_API_Journal_New(entry, db);
        const QSqlRecord r =
            ty3::sql::rows(db, S("SELECT * FROM Journal WHERE ID=?"), {id}).first();
        QCOMPARE(r.value(S("Description")).toString(), S("Moved to room 4"));
        // The notes lines are stored joined with a newline.
        QCOMPARE(r.value(S("Notes")).toString(), S("by van\nno damage"));
        QCOMPARE(ty3::dateTimeFromDb(r.value(S("EventDate"))), entry.FEventDate.value());
        QCOMPARE(r.value(S("ItemID")).toInt(), 77);
        // ContactID stays null even though start set a current user.
        QVERIFY(r.isNull(S("ContactID")));
        QVERIFY(r.isNull(S("ArchiveDate")));
        QCOMPARE(count(db, S("CustomFields WHERE ItemID=? AND Value='T-1'"), {id}), 1);
    }
};

TY3_TEST_MAIN(TestArchive)
#include "tst_archive.moc"
