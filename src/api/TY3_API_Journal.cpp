/*
 * Writes a new journal entry. It takes an ID, inserts the Journal row on the given connection,
 * writes the entry's custom fields and hyperlinks under that ID, commits, and then tells journal
 * listeners to refresh.
 */
#include "api/TY3_API_Journal.h"

#include "api/Connection.h"
#include "api/RefreshCalls.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_Hyperlinks.h"
#include "platform/data/Sql.h"

int TY3_API_Journal_New(TJournalEntry& AJournalEntry, const QSqlDatabase& AConnection)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(AConnection);
    ty3::Transaction tx(AConnection);
    const int id = TY3_API_Data_NewID(QStringLiteral("JOURNAL"));
    const QStringList& notes = AJournalEntry.FNotes;
    // A new entry is never archived and gets an invalid date as its archive date. Empty notes go
    // in as a Null text; otherwise the lines are joined by newlines.
    ty3::sql::exec(
        AConnection,
        QStringLiteral("INSERT INTO Journal (ID, Archive, ArchiveDate, Description, "
                       "Notes, %1, Template, ContactID, EventDate, ItemID) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(d.quoteIdentifier(QStringLiteral("System"))),
        {id, false, d.dateTimeValue(QDateTime()), ty3::toDb(AJournalEntry.FDescription, d),
         notes.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                         : QVariant(notes.join(QLatin1Char('\n'))),
         AJournalEntry.FSystem, AJournalEntry.FTemplate, ty3::toDb(AJournalEntry.FContactID, d),
         ty3::toDb(AJournalEntry.FEventDate, d), ty3::toDb(AJournalEntry.FItemID, d)});
    // The sub-items take the new ID before they are written, so they belong to this row.
    AJournalEntry.FCustomFields.SetItemIDs(id);
    TY3_API_CustomFields_New(AJournalEntry.FCustomFields);
    AJournalEntry.FHyperlinks.SetItemIDs(id);
    TY3_API_Hyperlinks_New(AJournalEntry.FHyperlinks);
    tx.commit();
    ty3::refresh::refresh(ty3::refresh::Speaker::Journals);
    return id;
}
