#pragma once

#include <QSqlDatabase>
#include <QString>

namespace ty3::reports {

/// Every record with its ID, description, archive flag and item type: one select per record
/// table, joined to Items. Archived records are in it, so that what refers to them still shows
/// their description.
QString inventorySql();

/// "Select <columns> From <view>" with every column of the view but the password, which no
/// report reads; the names quoted for the engine of `db`.
QString selectWithoutPassword(const QString& view, const QSqlDatabase& db);

/// The readable text of an alarm's type (the name of the option that raised it); empty for a
/// type it does not know. The comparison is exact.
QString alarmTypeDescription(const QString& alarmType);

} // namespace ty3::reports
