#pragma once

#include <QDateTime>
#include <QString>

/// A new record ID: a row is added to `Items` with the item-type word and its ID returned.
/// Throws ty3::DatabaseError naming the cause when the database keeps refusing the insert.
int TY3_API_Data_NewID(const QString& AItemType);

/// The default bar-code number of a new record: its ID padded with zeros to eleven characters.
QString TY3_API_Data_PadBarCode(int AValue);

/// A date-time literal for SQL text of the configured engine: ISO, four-digit year, local time.
QString TY3_API_Data_SQLDate(const QDateTime& ADate);
