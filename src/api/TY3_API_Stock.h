#pragma once

#include "platform/core/Errors.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The stock of a miscellany category changes only here: restock, loan, return and write off.
// Each change is one short transaction on the main connection that first takes the category's
// (or the loan's) figures as they are now, so two clients can never hand out the same items:
// asking for more than there is changes nothing and throws TStockShortage. An amount of 0 or
// less changes nothing. The callers refresh the speakers of Miscellany and MiscUses.

/// More was asked for than the category has available (or the loan holds). The message says how
/// many there are.
class TStockShortage : public ty3::Error {
public:
    explicit TStockShortage(const QString& AMessage);
    /// "Cannot write off 11: 10 available, 2 in use, 12 in total."; `AVerb` is "loan" or
    /// "write off".
    static QString Text(const QString& AVerb, qlonglong AAsked, qlonglong AAvailable,
                        qlonglong AInUse);
    /// "Cannot return 6: this loan holds 5."
    static QString ReturnText(qlonglong AAsked, qlonglong AHeld);
};

/// How many of the category's items are on loan: the sum of its loans' counts, Null when it has
/// none.
QVariant TY3_API_Miscellany_InUse(const QSqlDatabase& db, const QVariant& AMiscID);

/// Adds the amount to the category's total. A total past 2147483647 is refused (ty3::Error).
void TY3_API_Miscellany_Restock(int AMiscID, int AAmount);
/// Lends the amount to an individual until `ADueBack` (a null date: open-ended). `AName` is the
/// individual's name as the loan list shows it, stored whole.
void TY3_API_Miscellany_Loan(int AMiscID, int AUserID, const QString& AName, int AAmount,
                             const QDate& ADueBack);
/// Takes back part of a loan, or all of it: then the loan is removed.
void TY3_API_Miscellany_Return(int AUsesID, int AAmount);
/// Takes the amount off the category's total; no more than is available.
void TY3_API_Miscellany_WriteOff(int AMiscID, int AAmount);
