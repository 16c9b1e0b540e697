/*
 * Archives a record together with its dependants in one transaction, driven by a table of rules
 * indexed by `Kind`. Each public delete function passes its `Kind` to `run`. `run` asks for
 * confirmation and executes the rule's statements, which either flag rows as archived or run SQL
 * of their own with the ID filled in. It then writes a journal entry, or for an installation
 * removal notes a service log, refreshes the rule's lists and commits. A failure rolls everything
 * back and shows the rule's failure text. The service log is opened only after a successful
 * commit, outside the transaction.
 */
#include "api/TY3_API_Archive.h"

#include "api/Connection.h"
#include "api/RefreshCalls.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_API_Journal.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Prompter.h"

#include <QList>

#include <exception>

namespace {

using ty3::refresh::Speaker;

/// One statement of an archive: either the archive of table `table` by column `column`, or a
/// statement of its own, with %1 standing for the record's ID. A statement about live inventory
/// only (the monitor rows) is left out in the template editor.
struct Statement {
    // `table` and `column` are set together for an archive statement, `sql` alone for a statement
    // of its own; `statementText` checks `sql` first.
    const char* table = nullptr;
    const char* column = nullptr;
    const char* sql = nullptr;
    bool liveOnly = false;
};

// Flags as archived the rows of `table` whose `column` equals the ID: with "ID" that is the record
// itself, with any other column its dependants.
Statement archive(const char* table, const char* column)
{
    return {table, column, nullptr, false};
}

// Raw SQL with %1 for the ID; it runs in the template editor too.
Statement own(const char* sql)
{
    return {nullptr, nullptr, sql, false};
}

// Like `own`, but `run` skips it when `templateBuild` is set.
Statement ownLive(const char* sql)
{
    return {nullptr, nullptr, sql, true};
}

/// What a journal entry is about.
enum class About {
    Record,         // the archived record
    MediumSoftware, // the software of the archived medium, when its row is found
};

/// The installation removals, which name what was removed from where.
enum class Removal { None, NetworkInstall, SoftwareInstall };

// One per `Kind`. A journal entry is written only when `journalFlag` is set and that option is on.
// For a removal rule, `journalText` goes unused: the entry text is built from the descriptions
// instead.
struct Rule {
    const char* confirmWord; // for TY3_API_Common_Confirm; nullptr: `confirmFlag` instead
    const char* confirmFlag; // read from the program's Options
    const char* question;    // after "Are you sure you want to "
    QList<Statement> statements;
    const char* journalFlag; // nullptr: no journal entry
    const char* journalText;
    About about;
    Removal removal;
    const char* serviceFlag; // the service log a removal opens
    QList<Speaker> speakers; // refreshed before the commit (the journal's with its entry)
    const char* failure;
};

// Each value is the position of its rule in `rules()`, so both lists must keep the same order.
enum class Kind {
    Machines,
    Parts,
    Networks,
    NetworkInstalls,
    SoftwareInstalls,
    Software,
    Media,
    Contacts,
    Organisations,
    Miscellany,
    Service,
    Tasks,
    Journal,
    MiscUses,
    Packages,
};

// Built once, on the first call. The statements of a rule run in the order listed, inside one
// transaction, so the monitor rows are removed before the records they watch are flagged.
const QList<Rule>& rules()
{
    // In the order of Kind.
    static const QList<Rule> table{
        {"MACHINE",
         nullptr,
         "delete this Machine?",
         {own(" DELETE FROM MonitorMachines  WHERE MonitorMachines.MachineID = %1"),
          archive("Machines", "ID"),
          own(" DELETE FROM MonitorItems  WHERE MonitorItems.ItemID IN  (  SELECT Parts.ID FROM "
              "Parts  WHERE Parts.AttachmentID=%1 ) "),
          archive("Parts", "AttachmentID"), archive("NetworkInstalls", "MachineID"),
          own(" DELETE FROM MonitorItems  WHERE MonitorItems.ItemID IN  (  SELECT "
              "SoftwareInstalls.ID FROM SoftwareInstalls  WHERE SoftwareInstalls.ContainerID=%1 "
              ") "),
          archive("SoftwareInstalls", "ContainerID"),
          // Its peripherals become free-standing; they are not archived.
          own("Update Machines Set AttachmentID=NULL where AttachmentID=%1")},
         "Journal_Machines_Delete",
         "Machine Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Machines, Speaker::Parts, Speaker::NetworkInstalls, Speaker::SoftwareInstalls},
         "Tessaly could not delete the Machine: "},
        {"PART",
         nullptr,
         "delete this Part?",
         {own(" DELETE FROM MonitorItems  WHERE MonitorItems.ItemID = %1"), archive("Parts", "ID")},
         "Journal_Parts_Delete",
         "Part Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Parts},
         "Tessaly could not delete the Part: "},
        {"NETWORK",
         nullptr,
         "delete this Network?",
         {archive("Networks", "ID"), archive("NetworkInstalls", "NetworkID")},
         "Journal_Networks_Delete",
         "Network Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Networks, Speaker::NetworkInstalls},
         "Tessaly could not delete the Network: "},
        {"NETWORK_INSTALL",
         nullptr,
         "delete this network installation?",
         {archive("NetworkInstalls", "ID")},
         "Journal_Networks_Remove",
         nullptr,
         About::Record,
         Removal::NetworkInstall,
         "Service_Networks_Remove",
         {Speaker::NetworkInstalls},
         "Tessaly could not delete the network installation: "},
        {"SOFTWARE_INSTALL",
         nullptr,
         "delete this Software Installation?",
         {ownLive(" DELETE FROM MonitorItems  WHERE MonitorItems.ItemID = %1"),
          archive("SoftwareInstalls", "ID")},
         "Journal_Software_Remove",
         nullptr,
         About::Record,
         Removal::SoftwareInstall,
         "Service_Software_Remove",
         {Speaker::SoftwareInstalls},
         "Tessaly could not delete the Software Installation: "},
        {"SOFTWARE",
         nullptr,
         "delete this Software Product?",
         {own(" DELETE FROM MonitorItems  WHERE MonitorItems.ItemID IN  (  SELECT "
              "SoftwareInstalls.ID FROM SoftwareInstalls  WHERE SoftwareInstalls.SoftwareID = %1 "
              ") "),
          archive("Software", "ID"), archive("Media", "SoftwareID"),
          archive("SoftwareInstalls", "SoftwareID")},
         "Journal_Software_Delete",
         "Software Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Software, Speaker::SoftwareMedia, Speaker::SoftwareInstalls},
         "Tessaly could not delete the Software Product: "},
        {"MEDIUM",
         nullptr,
         "delete this Medium?",
         {archive("Media", "ID")},
         "Journal_Media_Delete",
         "Deleted Media",
         About::MediumSoftware,
         Removal::None,
         nullptr,
         {Speaker::SoftwareMedia},
         "Tessaly could not delete the Medium: "},
        {"CONTACT",
         nullptr,
         "delete this Individual?",
         {archive("Contacts", "ID")},
         "Journal_Individuals_Delete",
         "Contact Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Individuals},
         "Tessaly could not delete the Individual: "},
        {"ORGANISATION",
         nullptr,
         "delete this Organization?",
         {archive("Organisations", "ID"), archive("Contacts", "OrganisationID")},
         "Journal_Organisations_Delete",
         "Organisation Retired",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Organisations, Speaker::Individuals},
         "Tessaly could not delete the Organization: "},
        {"MISCELLANY",
         nullptr,
         "delete this Miscellany category?",
         // Its loans are removed, not archived.
         {archive("Miscellany", "ID"), own("Delete from MiscUses where MiscID = %1")},
         "Journal_Miscellany_Delete",
         "Miscellany Removed",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Miscellany},
         "Tessaly could not delete the Miscellany category: "},
        {"SERVICE",
         nullptr,
         "delete this Service Log?",
         {archive("Service", "ID")},
         "Journal_Service_Delete",
         "Service Log Removed",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Service},
         "Tessaly could not delete this Service Log: "},
        {"TASK",
         nullptr,
         "delete this Task?",
         {archive("Tasks", "ID")},
         "Journal_Tasks_Delete",
         "Task Removed",
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Tasks},
         "Tessaly could not delete the Task: "},
        {"JOURNAL",
         nullptr,
         "delete this Journal Entry?",
         {archive("Journal", "ID")},
         nullptr,
         nullptr,
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::Journals},
         "Tessaly could not delete the Journal Entry: "},
        {nullptr,
         "Comfirm_Delete_MiscUses",
         "write off the miscellany for this loan?",
         {own("Delete from MiscUses where ID=%1")},
         nullptr,
         nullptr,
         About::Record,
         Removal::None,
         nullptr,
         {},
         "Tessaly could not write off the miscellany for this loan: "},
        // The options know no question for packages: a package is archived without one.
        {"SOFTWARE_PACKAGE",
         nullptr,
         "delete this package?",
         {archive("SoftwarePackages", "ID"), archive("SoftwareInstalls", "ContainerID")},
         nullptr,
         nullptr,
         About::Record,
         Removal::None,
         nullptr,
         {Speaker::SoftwarePackages, Speaker::SoftwareInstalls},
         "Tessaly could not delete the package: "},
    };
    // A reference to the static list, valid for the life of the program.
    return table;
}

// Converts the rule's Latin-1 literals for SQL, option names and messages.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

/// `archiveDate` is the date every statement of one archive writes: a record and its dependants
/// carry the same date, however long the statements take.
QString statementText(const Statement& s, int id, const QString& archiveDate)
{
    // For example, id 42 makes " DELETE FROM MonitorItems  WHERE MonitorItems.ItemID = 42".
    if (s.sql)
        return S(s.sql).arg(id);
    // For example, `archive("Parts", "AttachmentID")` with id 7 gives "Update Parts Set
    // Archive=<dialect true>, ArchiveDate=<date> Where AttachmentID=7 and Archive=<dialect
    // false>". With column "ID" the last condition is left off, so the record is flagged even if
    // it was archived already.
    QString sql = QStringLiteral("Update %1 Set Archive=%2, ArchiveDate=%3 Where %4=%5")
                      .arg(S(s.table), SQL_TRUE(), archiveDate, S(s.column), QString::number(id));
    // A dependant archived earlier keeps the date it was archived on.
    if (qstrcmp(s.column, "ID") != 0)
        sql += QStringLiteral(" and Archive=") + SQL_FALSE();
    return sql;
}

/// The description of any record by its ID, as the union of all records gives it; empty when
/// the record or its description is missing.
QString itemDescription(const QSqlDatabase& db, const QVariant& id)
{
    // An invalid or null ID returns empty without querying.
    if (!id.isValid() || id.isNull())
        return {};
    // Items maps the ID to its item-type word, which names the table holding the description; a
    // type the helper does not map gives an empty name, and so an empty result.
    const QString table = TY3_API_Common_TableFromTypeStr(
        ty3::sql::scalar(db, QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"), {id})
            .toString());
    if (table.isEmpty())
        return {};
    // The table name is spliced into the text because it cannot be bound; the ID is bound.
    const QVariant d = ty3::sql::scalar(
        db, QStringLiteral("SELECT Description FROM %1 WHERE ID=?").arg(table), {id});
    return d.isNull() ? QString() : d.toString();
}

// With no current user the entry and the log get an empty variant for their contact.
QVariant currentUserID()
{
    return CurrentUser ? CurrentUser->ID() : QVariant();
}

// Writes through `db`, so the entry belongs to the caller's transaction and is rolled back with
// it.
void writeJournal(const QSqlDatabase& db, const QString& text, const QVariant& about)
{
    TJournalEntry entry;
    entry.FDescription = text;
    entry.FSystem = false;
    entry.FTemplate = false;
    ty3::fromDb(currentUserID(), entry.FContactID);
    entry.FEventDate = QDateTime::currentDateTime();
    ty3::fromDb(about, entry.FItemID);
    TY3_API_Journal_New(entry, db);
}

/// What an installation removal leaves to be done after the commit.
struct PendingServiceLog {
    bool wanted = false;
    QString text;
    QVariant machineID;
    QVariant networkID;
    QVariant softwareID;
};

/// Names the removal, writes its journal entry when asked and notes the service log to open.
PendingServiceLog recordRemoval(const QSqlDatabase& db, const Rule& rule, int id)
{
    // Stays `wanted == false` when the installation row is not found, so no log is opened.
    PendingServiceLog pending;
    const bool network = rule.removal == Removal::NetworkInstall;
    // Archive statements only update rows, so the installation just archived is still there to be
    // read.
    const QList<QSqlRecord> rows = ty3::sql::rows(
        db,
        QStringLiteral("Select * From %1 Where ID=?")
            .arg(network ? QStringLiteral("NetworkInstalls") : QStringLiteral("SoftwareInstalls")),
        {id});
    if (rows.isEmpty())
        return pending;
    const QSqlRecord& r = rows.first();
    // The installed thing and the container it is removed from.
    const QVariant installed = ty3::column(r, network ? S("MachineID") : S("SoftwareID"));
    const QVariant container = ty3::column(r, network ? S("NetworkID") : S("ContainerID"));
    const QString text = QStringLiteral("Removed ") + itemDescription(db, installed) +
                         QStringLiteral(" from ") + itemDescription(db, container);

    ty3::ProgramHooks& hooks = ty3::programHooks();
    // The journal entry is about the network for a network removal and about the installation
    // itself for a software removal.
    if (hooks.OptionFlag(S(rule.journalFlag)))
        writeJournal(db, text, network ? container : QVariant(id));
    if (hooks.OptionFlag(S(rule.serviceFlag))) {
        pending.wanted = true;
        pending.text = text;
        // The log's machine is the installed machine for a network removal and the container for a
        // software removal.
        pending.machineID = network ? installed : container;
        if (network)
            pending.networkID = container;
        else
            pending.softwareID = installed;
    }
    return pending;
}

void openServiceLog(const PendingServiceLog& pending)
{
    // Ownership of the log passes to the program hooks.
    auto log = std::make_unique<TServiceLog>();
    ty3::fromDb(currentUserID(), log->FServicedByID);
    ty3::fromDb(pending.networkID, log->FNetworkID);
    ty3::fromDb(pending.machineID, log->FMachineID);
    ty3::fromDb(pending.softwareID, log->FSoftwareID);
    const QDateTime now = QDateTime::currentDateTime();
    // The log is recorded as serviced and completed at the same moment.
    log->FServiceDate = now;
    log->FDateCompleted = now;
    log->FSystem = false;
    log->FTemplate = false;
    log->FDescription = pending.text;
    ty3::programHooks().NewServiceLog(std::move(log));
}

// Work of a removal's own, run in its transaction before the rule's statements.
using ExtraWork = void (*)(const QSqlDatabase& db, int id);

TY3_DeleteResult run(Kind kind, int id, bool confirm, ExtraWork extra = nullptr)
{
    // The rule is found by the enum's position, as the order of `rules()` requires.
    const Rule& rule = rules().at(qsizetype(kind));
    // With `confirm` false nothing is asked. Otherwise the user is asked only when the confirm
    // word or option says so, and any answer but Ok declines with nothing changed.
    if (confirm) {
        const bool ask = rule.confirmWord ? TY3_API_Common_Confirm(S(rule.confirmWord))
                                          : ty3::programHooks().OptionFlag(S(rule.confirmFlag));
        if (ask && ty3::prompter().question(
                       QStringLiteral("Are you sure you want to ") + S(rule.question),
                       QStringLiteral("Confirm delete"), QMessageBox::Ok | QMessageBox::Cancel,
                       QMessageBox::Ok) != QMessageBox::Ok) {
            return TY3_DeleteResult::Declined;
        }
    }

    // Shows the wait cursor for the work. It is restored before any message or window, so those
    // are not shown under it.
    ty3::BusyCursor busy;
    const QSqlDatabase db = ty3::mainConnection();
    // The template editor touches templates only: no journal, no service log, no monitor rows.
    const bool live = !ty3::templateBuild();
    PendingServiceLog serviceLog;
    try {
        // Leaving this scope by an exception before `commit` rolls back every statement, journal
        // entry and extra work.
        ty3::Transaction tx(db);
        // Extra work runs first, so it reads rows before the rule's statements change or delete
        // them; the write-off reads the loan before it is deleted.
        if (extra)
            extra(db, id);
        // Taken once, so every row of this archive carries the same date.
        const QString archiveDate = TY3_Dialect().dateTimeLiteral(QDateTime::currentDateTime());
        for (const Statement& s : rule.statements) {
            if (live || !s.liveOnly)
                ty3::sql::exec(db, statementText(s, id, archiveDate));
        }
        if (!live) {
            // Nothing is recorded about a template.
        } else if (rule.removal != Removal::None) {
            // `recordRemoval` checks the journal and service options itself.
            serviceLog = recordRemoval(db, rule, id);
        } else if (rule.journalFlag && ty3::programHooks().OptionFlag(S(rule.journalFlag))) {
            if (rule.about == About::Record) {
                writeJournal(db, S(rule.journalText), id);
            } else {
                // The journal entry for a medium is about its software. The row is read after
                // being flagged archived, which leaves it in place, and no entry is written if it
                // is gone.
                const QList<QSqlRecord> media =
                    ty3::sql::rows(db, QStringLiteral("Select * From Media Where ID=?"), {id});
                if (!media.isEmpty())
                    writeJournal(db, S(rule.journalText),
                                 ty3::column(media.first(), QStringLiteral("SoftwareID")));
            }
        }
        // The lists share this connection, so they show the change before it is committed.
        for (Speaker speaker : rule.speakers)
            ty3::refresh::refresh(speaker);
        // The commit comes after the refresh, so the lists are refreshed from this connection
        // while the changes are not yet committed.
        tx.commit();
    } catch (const std::exception& e) {
        // The transaction has been rolled back by now: nothing waits on the user's answer.
        busy.restore();
        // A `ty3::Error` supplies its own message; any other exception supplies `what()`.
        const auto* error = dynamic_cast<const ty3::Error*>(&e);
        ty3::prompter().message(S(rule.failure) +
                                    (error ? error->message() : QString::fromUtf8(e.what())),
                                QString(), ty3::Prompter::Icon::Information);
        // Nothing is kept: the journal entry, the service log note and the refreshes of Custom and
        // Links all depend on a successful commit.
        return TY3_DeleteResult::Failed;
    }
    // These two lists are refreshed for every rule with a confirm word; only the MiscUses rule has
    // none.
    if (rule.confirmWord) {
        ty3::refresh::refresh(Speaker::Custom);
        ty3::refresh::refresh(Speaker::Links);
    }
    busy.restore();
    // The service log opens only after the commit and the cursor restore, so a failed or declined
    // removal never opens one.
    if (serviceLog.wanted)
        openServiceLog(serviceLog);
    return TY3_DeleteResult::Done;
}

// Collapses the result for the bool wrappers: Declined and Failed both become false.
bool done(TY3_DeleteResult result)
{
    return result == TY3_DeleteResult::Done;
}

// The loan's items are consumed: its category holds that many fewer. Read inside the
// transaction, so the count taken off is the one removed.
void lowerTotalByLoan(const QSqlDatabase& db, int id)
{
    // A read inside the transaction, before the rule's delete, so the count subtracted is the
    // count of the row removed.
    const QList<QSqlRecord> loan = ty3::sql::rows(
        db, QStringLiteral("Select MiscID, UsageCount From MiscUses Where ID=?"), {id});
    // Thrown inside `run`'s transaction, so it is rolled back, shown after the failure text, and
    // gives Failed.
    if (loan.isEmpty()) {
        throw ty3::DatabaseError(
            QStringLiteral("The loan is no longer recorded; another user may have returned or "
                           "written it off."));
    }
    // A null count subtracts 0. For example, a Total of 10 with a UsageCount of 3 becomes 7; the
    // ID and count are bound.
    ty3::sql::exec(db,
                   QStringLiteral("Update Miscellany Set Total=Total-COALESCE(?, 0) Where ID=?"),
                   {ty3::column(loan.first(), QStringLiteral("UsageCount")),
                    ty3::column(loan.first(), QStringLiteral("MiscID"))});
}

} // namespace

// True only when the archive was committed; a declined question and a failure both give false.
bool TY3_API_Machines_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Machines, AID, AConfirm));
}

bool TY3_API_Parts_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Parts, AID, AConfirm));
}

bool TY3_API_Networks_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Networks, AID, AConfirm));
}

bool TY3_API_NetworkInstalls_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::NetworkInstalls, AID, AConfirm));
}

bool TY3_API_SoftwareInstalls_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::SoftwareInstalls, AID, AConfirm));
}

bool TY3_API_Software_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Software, AID, AConfirm));
}

bool TY3_API_Media_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Media, AID, AConfirm));
}

bool TY3_API_Contacts_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Contacts, AID, AConfirm));
}

bool TY3_API_Organisations_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Organisations, AID, AConfirm));
}

bool TY3_API_Miscellany_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Miscellany, AID, AConfirm));
}

bool TY3_API_Service_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Service, AID, AConfirm));
}

bool TY3_API_Tasks_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Tasks, AID, AConfirm));
}

bool TY3_API_Journal_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Journal, AID, AConfirm));
}

bool TY3_API_MiscUses_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::MiscUses, AID, AConfirm));
}

// Returns the whole result, so the caller can tell a declined write-off from a failed one. The
// write-off uses the MiscUses rule, with the category's Total lowered first.
TY3_DeleteResult TY3_API_MiscUses_WriteOff(int AID, bool AConfirm)
{
    return run(Kind::MiscUses, AID, AConfirm, &lowerTotalByLoan);
}

bool TY3_API_Packages_Delete(int AID, bool AConfirm)
{
    return done(run(Kind::Packages, AID, AConfirm));
}
