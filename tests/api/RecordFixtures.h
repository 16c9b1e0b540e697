#pragma once

// Helpers shared by the tests of the object model and of the record, custom-field and archive
// routines: rows made directly in the database, forced failures, and readable comparisons.

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "api/Value.h"
#include "platform/data/Sql.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

namespace ty3 {

/// Lets QCOMPARE print the three states of a value.
template <typename T> char* toString(const Value<T>& v)
{
    if (v.isUnassigned())
        return qstrdup("<unassigned>");
    if (v.isNull())
        return qstrdup("<Null>");
    if constexpr (std::is_same_v<T, Money>)
        return qstrdup(qPrintable(v.value().toString()));
    else if constexpr (std::is_same_v<T, QDateTime>)
        return qstrdup(qPrintable(v.value().toString(Qt::ISODateWithMs)));
    else
        return qstrdup(qPrintable(QVariant::fromValue(v.value()).toString().prepend(u'"') + u'"'));
}

} // namespace ty3

namespace fixtures {

inline QString S(const char* text)
{
    return QString::fromUtf8(text);
}

inline bool isPostgres(const QSqlDatabase& db)
{
    return ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres;
}

/// A record row made directly (no routine of the system): an ID from Items and the header.
inline int makeRecord(const QSqlDatabase& db, const QString& itemType, const QString& table,
                      const QString& description, bool isTemplate = false, bool archived = false)
{
    const int id = TY3_API_Data_NewID(itemType);
    ty3::sql::exec(db,
                   QStringLiteral("INSERT INTO %1 (ID, Description, Template, Archive) VALUES "
                                  "(?, ?, ?, ?)")
                       .arg(table),
                   {id, description, isTemplate, archived});
    return id;
}

/// Sets columns of a row by its ID, values bound.
inline void setColumns(const QSqlDatabase& db, const QString& table, int id,
                       const QStringList& columns, const QVariantList& values)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << ty3::Dialect::forDatabase(db).quoteIdentifier(c) + QStringLiteral("=?");
    QVariantList binds = values;
    binds << id;
    ty3::sql::exec(db, QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(table, sets.join(u',')),
                   binds);
}

inline QVariant columnOf(const QSqlDatabase& db, const QString& table, int id,
                         const QString& column)
{
    return ty3::sql::scalar(db,
                            QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                                .arg(ty3::Dialect::forDatabase(db).quoteIdentifier(column), table),
                            {id});
}

inline int count(const QSqlDatabase& db, const QString& sqlFromWhere,
                 const QVariantList& binds = {})
{
    return ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + sqlFromWhere, binds)
        .toInt();
}

/// Every row of the tables, in key order, as text: two dumps are equal when nothing changed.
inline QString dump(const QSqlDatabase& db, const QStringList& tables)
{
    QString out;
    for (const QString& table : tables) {
        out += table + u'\n';
        const QList<QSqlRecord> rows =
            ty3::sql::rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        for (const QSqlRecord& r : rows) {
            for (int i = 0; i < r.count(); ++i)
                out += (r.isNull(i) ? S("<Null>") : r.value(i).toString()) + u'|';
            out += u'\n';
        }
    }
    return out;
}

/// Makes every `event` ("INSERT" or "UPDATE") on `table` fail while `condition` (on NEW) holds.
inline void failWhen(const QSqlDatabase& db, const QString& table, const QString& event,
                     const QString& condition = S("1=1"))
{
    static int n = 0;
    const QString name = QStringLiteral("ty3_test_fail_%1").arg(++n);
    if (isPostgres(db)) {
        ty3::sql::exec(db, S("CREATE OR REPLACE FUNCTION ty3_test_fail() RETURNS trigger "
                             "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'forced failure'; "
                             "END $$"));
        ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN "
                                          "(%4) EXECUTE FUNCTION ty3_test_fail()")
                               .arg(name, event, table, condition));
    } else {
        ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN "
                                          "%4 BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
                               .arg(name, event, table, condition));
    }
}

/// A date a year back, to tell an earlier archive date from the one an archive writes.
inline QDateTime lastYear()
{
    return QDateTime(QDate::currentDate().addYears(-1), QTime(10, 30, 0));
}

} // namespace fixtures
