#pragma once

#include "api/TY3_API_InventoryObjects.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <memory>

namespace ty3 {
class DataSet;
}

// Named text values on any record, and the generic definitions per item type (`GenericFields`)
// that every record of that kind created later receives. The hyperlink routines are the twin of
// these (TY3_API_Hyperlinks.h). All work on the main connection; database errors propagate as
// ty3::DatabaseError. Routines over many records run in one transaction (a savepoint when the
// caller has one open), so a failure leaves nothing half done.

/// Removes one per-record field.
void TY3_API_CustomFields_Delete(const ty3::Value<int>& AID);

/// Removes a field from many records of a type: with `DeleteFromAll` from every live record
/// (and with `DeleteFromFuture` too, from every record, archived ones included), else from the
/// templates only; with `DeleteFromFuture` also its generic definition.
void TY3_API_CustomFields_Delete(const QString& ADescription, const QString& AItemType,
                                 bool DeleteFromAll, bool DeleteFromFuture);

/// Inserts one per-record field; the database gives its `ID`.
void TY3_API_CustomFields_New(const TCustomField& ACustomField);
/// Inserts every field of the list, first to last.
void TY3_API_CustomFields_New(const TCustomFields& ACustomFields);
/// Adds the field to the live records of the type (`AddToAll`) and to its templates and, as a
/// generic definition, to records made later (`AddToFuture`). The object keeps the last `ItemId`.
void TY3_API_CustomFields_New(TCustomField& ACustomField, const QString& AItemType, bool AddToAll,
                              bool AddToFuture);

/// One object per row; an empty list for no rows.
TCustomFields TY3_API_CustomFields_FromDataSet(const QList<QSqlRecord>& ADataSet);
/// The field of a row; nullptr for an empty record (no current row).
std::unique_ptr<TCustomField> TY3_API_CustomFields_FromRecord(const QSqlRecord& ARecord);
/// The same over a data set: every row from its first, resp. its current row.
TCustomFields TY3_API_CustomFields_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<TCustomField> TY3_API_CustomFields_FromRecord(const ty3::DataSet& ADataSet);

/// The fields of one record.
TCustomFields TY3_API_CustomFields_WithItemID(const ty3::Value<int>& AItemID);
/// One object per generic definition of the type, with only its description set.
TCustomFields TY3_API_CustomFields_ForType(const QString& AItemType);
/// Whether the type has a generic definition of that description.
bool TY3_API_CustomFields_Exists(const QString& ADescription, const QString& AItemType);

/// Renames a generic field and every per-record field of that type that came from it, then
/// refreshes the custom-field listeners. An empty new name is refused (ty3::Error).
void TY3_API_CustomFields_Rename(const QString& AItemType, const QString& AOldValue,
                                 const QString& ANewValue);
