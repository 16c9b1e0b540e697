#include "platform/data/Sql.h"

#include "platform/core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ty3::sql {

namespace {

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : binds)
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok) {
        const QString text = errorText(q.lastError());
        q.finish();
        throw DatabaseError(text);
    }
    return q;
}

} // namespace

QString errorText(const QSqlError& error)
{
    QString db = error.databaseText().trimmed();
    QString drv = error.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("Unknown database error") : drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}

void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = run(db, sql, binds);
    q.finish();
}

int execCount(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = run(db, sql, binds);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = run(db, sql, binds);
    QVariant v;
    if (q.next())
        v = q.value(0);
    while (q.next()) {
    }
    q.finish();
    return v;
}

QList<QSqlRecord> rows(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = run(db, sql, binds);
    QList<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    q.finish();
    return out;
}

} // namespace ty3::sql
