#pragma once

#include <QString>

/// `AString` made safe to stand between single quotes in SQL text (quotes doubled); the caller
/// adds the surrounding quotes. Outside text is bound as a parameter wherever a statement allows.
QString TY3_API_Common_SQLString(const QString& AString);

/// The condition that the text expression `AField` contains `AText` as it stands: the LIKE
/// wildcards ('%', '_') and the declared escape character ('!') in it match only themselves, so
/// both engines find the same rows (PostgreSQL would otherwise read '\' as an escape).
QString TY3_API_Common_SQLContains(const QString& AField, const QString& AText);

/// A quoted identifier for the configured engine ("[User]" in older texts).
QString TY3_API_Common_SQLName(const QString& AName);

/// Table of an item-type word ("MACHINE" -> "Machines"); empty for an unknown word. Exact case.
QString TY3_API_Common_TableFromTypeStr(const QString& ATypeStr);

/// The `Options` flag that asks for confirmation before archiving records of the item type, or
/// empty when records of that type are never confirmed.
QString TY3_API_Common_ConfirmFlag(const QString& AItemType);

/// The current value of that flag, read from the first `Options` row of the main connection.
bool TY3_API_Common_Confirm(const QString& AItemType);

/// The fourteen item-type words, in the order of the table above.
const QStringList& TY3_API_Common_ItemTypes();
