#pragma once

#include <QSqlDatabase>
#include <QString>

namespace ty3 {
class DataSet;
}

namespace ty3::reports {

/// Every record with its ID, description, archive flag and item type: one select per record
/// table, joined to Items. Archived records are in it, so that what refers to them still shows
/// their description.
QString inventorySql();

/// The custom fields of the record whose ID is the parameter ":ID", by description.
QString customFieldsSql();
/// The hyperlinks of the record whose ID is the parameter ":ID", by description.
QString hyperlinksSql();

/// Every column of a view but the password, which no report reads, as a select list quoted for
/// the engine of `db`.
QString columnsWithoutPassword(const QString& view, const QSqlDatabase& db);
/// "Select <those columns> From <view>".
QString selectWithoutPassword(const QString& view, const QSqlDatabase& db);

/// The readable text of an alarm's type (the name of the option that raised it); empty for a
/// type it does not know. The comparison is exact.
QString alarmTypeDescription(const QString& alarmType);

/// Gives a query over Alarms (closed) its two shown fields: "Item", the description of the
/// record the alarm is about, looked up in `inventory` (a query of inventorySql()), and
/// "TypeDescription", the readable type.
void addAlarmFields(DataSet& alarms, DataSet* inventory);

} // namespace ty3::reports
