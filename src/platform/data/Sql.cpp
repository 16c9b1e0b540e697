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

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString replaceWords(const QString& sql, const QList<QPair<QString, QString>>& words)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted name, to its closing quote (a doubled quote reads as two
            // literals in a row, which comes to the same).
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            j = qMin(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype j = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        bool replaced = false;
        for (const auto& [word, text] : words) {
            const qsizetype len = word.size();
            if (len == 0 || i + len > n || c.toCaseFolded() != word.front().toCaseFolded() ||
                QStringView(sql).mid(i, len).compare(word, Qt::CaseInsensitive) != 0)
                continue;
            // A whole word: ":SQLTRUEX" is another name.
            if (i + len < n && isWordChar(sql[i + len]) && isWordChar(word.back()))
                continue;
            out += text;
            i += len;
            replaced = true;
            break;
        }
        if (!replaced) {
            out += c;
            ++i;
        }
    }
    return out;
}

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
