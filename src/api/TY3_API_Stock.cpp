/*
 * Makes each stock change of a miscellany category (restock, loan, return, write off) in its own
 * ty3::Transaction on the main connection. Each call reads the current figures first:
 * lockedFigures takes the category's Total, locked on the server, and subtracts what
 * TY3_API_Miscellany_InUse sums over its loans. The request is checked against those figures
 * before anything is written, and commit is reached only after the write. Asking for more than the
 * figures allow throws TStockShortage with text from Text or ReturnText, and a row that has
 * vanished throws ty3::DatabaseError through gone.
 */
#include "api/TY3_API_Stock.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Value.h"
#include "platform/data/Sql.h"

#include <QDateTime>
#include <QSqlRecord>

#include <climits>

namespace {

// On the server the row is locked until the transaction ends, so a second client's change of
// the same stock waits for this one; the file engine's write transaction already excludes it.
QString forUpdate(const QSqlDatabase& db)
{
    // Only PostgreSQL gets the row-lock suffix; every other engine gets an empty string, so the
    // query text stays as written.
    return ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres
               ? QStringLiteral(" FOR UPDATE")
               : QString();
}

// Marked noreturn so that callers can read row.first() right after their isEmpty check. For
// example, gone("loan") reports "The loan is no longer recorded; another user may have removed
// it."
[[noreturn]] void gone(const char* what)
{
    throw ty3::DatabaseError(QStringLiteral("The %1 is no longer recorded; another user may have "
                                            "removed it.")
                                 .arg(QString::fromLatin1(what)));
}

/// The category's total and how many of it are available, as they stand in this transaction.
struct Figures {
    qlonglong total = 0;
    qlonglong available = 0;
};

// A Null Total reads as 0, and so does the Null that InUse returns for a category with no loans,
// so a fresh category gives 0 and 0.
Figures lockedFigures(const QSqlDatabase& db, int AMiscID)
{
    const QList<QSqlRecord> row = ty3::sql::rows(
        db, QStringLiteral("Select Total From Miscellany Where ID=?") + forUpdate(db), {AMiscID});
    if (row.isEmpty())
        gone("miscellany item");
    Figures f;
    f.total = row.first().value(0).toLongLong();
    // For example, a Total of 12 with loans of 2 gives 10 available.
    f.available = f.total - TY3_API_Miscellany_InUse(db, AMiscID).toLongLong();
    return f;
}

} // namespace

TStockShortage::TStockShortage(const QString& AMessage) : ty3::Error(AMessage)
{}

QString TStockShortage::Text(const QString& AVerb, qlonglong AAsked, qlonglong AAvailable,
                             qlonglong AInUse)
{
    // The total shown is derived as available plus in use. Text("write off", 11, 10, 2) gives
    // "Cannot write off 11: 10 available, 2 in use, 12 in total."
    return QStringLiteral("Cannot %1 %2: %3 available, %4 in use, %5 in total.")
        .arg(AVerb)
        .arg(AAsked)
        .arg(AAvailable)
        .arg(AInUse)
        .arg(AAvailable + AInUse);
}

QString TStockShortage::ReturnText(qlonglong AAsked, qlonglong AHeld)
{
    return QStringLiteral("Cannot return %1: this loan holds %2.").arg(AAsked).arg(AHeld);
}

QVariant TY3_API_Miscellany_InUse(const QSqlDatabase& db, const QVariant& AMiscID)
{
    const QVariant sum = ty3::sql::scalar(
        db,
        QStringLiteral("Select Sum(MiscUses.UsageCount) AS InUse from MiscUses where "
                       "(MiscUses.MiscID=?)"),
        {AMiscID});
    // PostgreSQL sums integers as bigint.
    return sum.isNull() || !sum.isValid() ? QVariant(QMetaType(QMetaType::Int))
                                          : QVariant(int(sum.toLongLong()));
}

void TY3_API_Miscellany_Restock(int AMiscID, int AAmount)
{
    // A zero or negative amount returns before any transaction is opened.
    if (AAmount <= 0)
        return;
    const QSqlDatabase db = ty3::mainConnection();
    ty3::Transaction tx(db);
    // The sum is formed in qlonglong, so it cannot wrap. A Total of INT_MAX-5 plus 10 is refused
    // before the update.
    if (lockedFigures(db, AMiscID).total + AAmount > INT_MAX) {
        throw ty3::Error(
            QStringLiteral("The total of a miscellany item cannot be more than %1.").arg(INT_MAX));
    }
    // The amount is added to the stored value in SQL rather than writing back the figure read, and
    // COALESCE turns a Null Total into 0 + amount.
    ty3::sql::exec(db,
                   QStringLiteral("Update Miscellany Set Total=COALESCE(Total, 0)+? Where ID=?"),
                   {AAmount, AMiscID});
    tx.commit();
}

void TY3_API_Miscellany_Loan(int AMiscID, int AUserID, const QString& AName, int AAmount,
                             const QDate& ADueBack)
{
    if (AAmount <= 0)
        return;
    const QSqlDatabase db = ty3::mainConnection();
    ty3::Transaction tx(db);
    // A loan may take only what is not already on loan. With a total of 12 and 2 out, asking for
    // 11 is refused with 10 available.
    if (const Figures f = lockedFigures(db, AMiscID); AAmount > f.available)
        throw TStockShortage(TStockShortage::Text(QStringLiteral("loan"), AAmount, f.available,
                                                  f.total - f.available));
    // The due date is stored as midnight of that day in the dialect's date-time form; an invalid
    // date becomes a Null string, leaving ReturnDate Null.
    const QVariant due =
        ADueBack.isValid()
            ? ty3::Dialect::forDatabase(db).dateTimeValue(QDateTime(ADueBack, QTime(0, 0)))
            : QVariant(QMetaType(QMetaType::QString));
    ty3::sql::exec(db,
                   QStringLiteral("INSERT INTO MiscUses (Description, MiscID, UserID, UsageCount, "
                                  "ReturnDate) VALUES (?, ?, ?, ?, ?)"),
                   {AName, AMiscID, AUserID, AAmount, due});
    tx.commit();
}

void TY3_API_Miscellany_Return(int AUsesID, int AAmount)
{
    // Unlike the other changes, an amount of 0 passes this check.
    if (AAmount < 0)
        return;
    const QSqlDatabase db = ty3::mainConnection();
    ty3::Transaction tx(db);
    // The loan row is locked on the server so that two returns of the same loan run one after the
    // other.
    const QList<QSqlRecord> loan = ty3::sql::rows(
        db, QStringLiteral("Select UsageCount From MiscUses Where ID=?") + forUpdate(db),
        {AUsesID});
    if (loan.isEmpty())
        gone("loan");
    const qlonglong count = loan.first().value(0).toLongLong();
    // For example, a loan holding 5 with 6 asked back gives "Cannot return 6: this loan holds 5."
    if (AAmount > count)
        throw TStockShortage(TStockShortage::ReturnText(AAmount, count));
    // All of it back: the loan is over.
    if (AAmount == count) {
        ty3::sql::exec(db, QStringLiteral("Delete from MiscUses where ID=?"), {AUsesID});
    } else if (AAmount > 0) {
        ty3::sql::exec(db, QStringLiteral("Update MiscUses Set UsageCount=UsageCount-? Where ID=?"),
                       {AAmount, AUsesID});
    }
    tx.commit();
}

void TY3_API_Miscellany_WriteOff(int AMiscID, int AAmount)
{
    if (AAmount <= 0)
        return;
    const QSqlDatabase db = ty3::mainConnection();
    ty3::Transaction tx(db);
    // Items on loan cannot be written off. With a total of 12 and 2 out, writing off 11 is
    // refused.
    if (const Figures f = lockedFigures(db, AMiscID); AAmount > f.available)
        throw TStockShortage(TStockShortage::Text(QStringLiteral("write off"), AAmount, f.available,
                                                  f.total - f.available));
    ty3::sql::exec(db, QStringLiteral("Update Miscellany Set Total=Total-? Where ID=?"),
                   {AAmount, AMiscID});
    tx.commit();
}
