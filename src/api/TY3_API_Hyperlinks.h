#pragma once

#include "api/TY3_API_InventoryObjects.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <memory>

namespace ty3 {
class DataSet;
}

// Named links on any record, and their generic definitions per item type (`GenericLinks`): the
// twin of the custom-field routines (TY3_API_CustomFields.h), which share one implementation.

void TY3_API_Hyperlinks_Delete(const ty3::Value<int>& AID);
void TY3_API_Hyperlinks_Delete(const QString& ADescription, const QString& AItemType,
                               bool DeleteFromAll, bool DeleteFromFuture);

void TY3_API_Hyperlinks_New(const THyperlink& AHyperlink);
void TY3_API_Hyperlinks_New(const THyperlinks& AHyperlinks);
void TY3_API_Hyperlinks_New(THyperlink& AHyperlink, const QString& AItemType, bool AddToAll,
                            bool AddToFuture);

THyperlinks TY3_API_Hyperlinks_FromDataSet(const QList<QSqlRecord>& ADataSet);
std::unique_ptr<THyperlink> TY3_API_Hyperlinks_FromRecord(const QSqlRecord& ARecord);
/// The same over a data set: every row from its first, resp. its current row.
THyperlinks TY3_API_Hyperlinks_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<THyperlink> TY3_API_Hyperlinks_FromRecord(const ty3::DataSet& ADataSet);

THyperlinks TY3_API_Hyperlinks_WithItemID(const ty3::Value<int>& AItemID);
THyperlinks TY3_API_Hyperlinks_ForType(const QString& AItemType);
bool TY3_API_Hyperlinks_Exists(const QString& ADescription, const QString& AItemType);

/// Renames a generic link and every per-record link of that type that came from it, then
/// refreshes the hyperlink listeners. An empty new name is refused (ty3::Error).
void TY3_API_Hyperlinks_Rename(const QString& AItemType, const QString& AOldValue,
                               const QString& ANewValue);
