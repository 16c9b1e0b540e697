#include "api/TY3_API_Data.h"

#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

namespace {
// A passing failure (a busy moment) is retried; a database that keeps refusing is reported.
constexpr int kNewIdAttempts = 3;
} // namespace

int TY3_API_Data_NewID(const QString& AItemType)
{
    const QSqlDatabase db = ty3::mainConnection();
    QString lastError;
    for (int attempt = 0; attempt < kNewIdAttempts; ++attempt) {
        try {
            // Read back on the same statement, so no other insert can come between.
            const QVariant id = ty3::sql::scalar(
                db, QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"),
                {AItemType});
            bool ok = false;
            const int value = id.toInt(&ok);
            if (ok && value > 0)
                return value;
            lastError = QStringLiteral("the database returned no ID");
        } catch (const ty3::DatabaseError& e) {
            lastError = e.message();
        }
    }
    throw ty3::DatabaseError(
        QStringLiteral("Tessaly could not create a new record (%1): %2").arg(AItemType, lastError));
}

QString TY3_API_Data_PadBarCode(int AValue)
{
    const QString text = QString::number(AValue);
    return text.size() >= 11 ? text : text.rightJustified(11, QLatin1Char('0'));
}

QString TY3_API_Data_SQLDate(const QDateTime& ADate)
{
    return TY3_Dialect().dateTimeLiteral(ADate);
}
