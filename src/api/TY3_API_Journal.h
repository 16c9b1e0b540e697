#pragma once

#include "api/TY3_API_InventoryObjects.h"

#include <QSqlDatabase>

/// Writes one journal entry at once, with a new ID, its custom fields and hyperlinks (on the main
/// connection, as every custom-field routine), in one piece of work on `AConnection`; then
/// refreshes the journal listeners. The caller keeps the object. Returns the new ID.
int TY3_API_Journal_New(TJournalEntry& AJournalEntry, const QSqlDatabase& AConnection);
