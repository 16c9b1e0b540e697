#include "api/AlarmProcedures.h"

#include "api/Connection.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

namespace ty3::alarms {

namespace {

// What makes a record of a kind due, beside being live (not archived).
enum class Extra {
    None,
    OverdueLoan,  // a loan of the stock whose return date has passed
    BelowMinimum, // fewer units held than the minimum
};

struct Condition {
    const char* type;
    const char* table;
    const char* dateColumn; // passed when before the check's time; nullptr for none
    bool open;              // the record must not be closed
    Extra extra;
};

// The conditions, once: clearing keeps exactly the alarms whose record still meets its kind's
// condition, and raising adds one for every record that meets it and has none.
const Condition kConditions[] = {
    {"Alarm_Overdue_Task", "Tasks", "DateDue", true, Extra::None},
    {"Alarm_Overdue_Service", "Service", "DatePromised", true, Extra::None},
    {"Alarm_Overdue_Miscellany", "Miscellany", nullptr, false, Extra::OverdueLoan},
    {"Alarm_UnderStock_Miscellany", "Miscellany", nullptr, false, Extra::BelowMinimum},
    {"Alarm_NoWarranty_Machine", "Machines", "WarrantyExpires", false, Extra::None},
    {"Alarm_NoWarranty_Part", "Parts", "WarrantyExpires", false, Extra::None},
    {"Alarm_ContractExpired", "Software", "ContractExpirey", false, Extra::None},
};

QString L(const char* text)
{
    return QString::fromLatin1(text);
}

/// Renders names and literals for one engine.
class Renderer {
public:
    Renderer(const Dialect& dialect, const QDateTime& now)
        : m_d(dialect), m_now(dialect.dateTimeLiteral(now))
    {}

    QString name(const char* n) const { return m_d.quoteIdentifier(L(n)); }
    QString column(const char* alias, const char* n) const
    {
        return L(alias) + QLatin1Char('.') + name(n);
    }
    const QString& now() const { return m_now; }
    QString falseLiteral() const { return m_d.falseLiteral(); }

    /// The condition on the record row `alias` of the kind's table. Booleans are NOT NULL, so
    /// "= false" is the same as "<> true" and lets an index serve.
    QString condition(const Condition& c, const char* alias) const
    {
        QStringList terms{column(alias, "Archive") + QStringLiteral(" = ") + falseLiteral()};
        if (c.open)
            terms << column(alias, "Closed") + QStringLiteral(" = ") + falseLiteral();
        if (c.dateColumn)
            terms << column(alias, c.dateColumn) + QStringLiteral(" < ") + m_now;
        switch (c.extra) {
        case Extra::None:
            break;
        case Extra::OverdueLoan:
            // Driven by the overdue loans (few, and indexed by date), not by the stock.
            terms << QStringLiteral("%1 IN (SELECT %2 FROM %3 u WHERE %4 < %5)")
                         .arg(column(alias, "ID"), column("u", "MiscID"), name("MiscUses"),
                              column("u", "ReturnDate"), m_now);
            break;
        case Extra::BelowMinimum:
            terms << column(alias, "Total") + QStringLiteral(" < ") + column(alias, "Minimum");
            break;
        }
        return terms.join(QStringLiteral(" AND "));
    }

private:
    const Dialect& m_d;
    QString m_now;
};

QString typeLiteral(const char* type)
{
    // The kinds are constants of this file; quoting them is only for form.
    return QLatin1Char('\'') + Dialect::escapeString(L(type)) + QLatin1Char('\'');
}

QString lockStatement(const Dialect& dialect)
{
    // Self-exclusive, readers still welcome: two clients checking at once would otherwise both
    // raise the same alarm. The file engine's write transaction already keeps them apart.
    if (dialect.engine() != Engine::Postgres)
        return {};
    return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE")
        .arg(dialect.quoteIdentifier(QStringLiteral("Alarms")));
}

} // namespace

const QList<Kind>& kinds()
{
    static const QList<Kind> list = [] {
        QList<Kind> out;
        for (const Condition& c : kConditions)
            out.append({L(c.type), L(c.table)});
        return out;
    }();
    return list;
}

bool isRaisedKind(const QString& alarmType)
{
    for (const Condition& c : kConditions) {
        if (alarmType == QLatin1String(c.type))
            return true;
    }
    return false;
}

QList<Statement> checkStatements(const Dialect& dialect, const QDateTime& now,
                                 const std::function<bool(const QString&)>& raise)
{
    const Renderer r(dialect, now);
    const QString alarms = r.name("Alarms");
    QList<Statement> out;

    if (const QString lock = lockStatement(dialect); !lock.isEmpty())
        out.append({Work::Lock, {}, lock});

    // Rows already re-armed are left alone, so a quiet check writes nothing.
    out.append({Work::Rearm,
                {},
                QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %3 IS NOT NULL AND %3 < %4 AND "
                               "(%2 IS NULL OR %2 <> %3)")
                    .arg(alarms, r.name("AlarmTime"), r.name("RemindMe"), r.now())});

    for (const Condition& c : kConditions) {
        out.append({Work::Clear, L(c.type),
                    QStringLiteral("DELETE FROM %1 WHERE %2 = %3 AND NOT EXISTS "
                                   "(SELECT 1 FROM %4 r WHERE %5 = %1.%6 AND %7)")
                        .arg(alarms, r.name("AlarmType"), typeLiteral(c.type), r.name(c.table),
                             r.column("r", "ID"), r.name("ItemID"), r.condition(c, "r"))});
    }

    for (const Condition& c : kConditions) {
        if (!raise(L(c.type)))
            continue;
        // RemindMe is left to its default (Null): an untyped NULL in a sub-select would reach
        // the server engine as text.
        out.append({Work::Raise, L(c.type),
                    QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT %5, %6, %7 FROM %8 r "
                                   "WHERE %9 AND NOT EXISTS (SELECT 1 FROM %1 a WHERE %10 = %6 "
                                   "AND %11 = %7)")
                        .arg(alarms, r.name("AlarmTime"), r.name("ItemID"), r.name("AlarmType"),
                             r.now(), r.column("r", "ID"), typeLiteral(c.type), r.name(c.table),
                             r.condition(c, "r"))
                        .arg(r.column("a", "ItemID"), r.column("a", "AlarmType"))});
    }
    return out;
}

QString newAlarmsQuery(const Dialect& dialect, const QDateTime& lastChecked)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(dialect.quoteIdentifier(QStringLiteral("ID")),
                           dialect.quoteIdentifier(QStringLiteral("Alarms")));
    if (lastChecked.isValid()) {
        sql += QStringLiteral(" WHERE %1 > %2")
                   .arg(dialect.quoteIdentifier(QStringLiteral("AlarmTime")),
                        dialect.dateTimeLiteral(lastChecked));
    }
    return sql + dialect.limit(1);
}

CheckResult runCheck(const QSqlDatabase& db, const std::function<bool(const QString&)>& raise,
                     const QDateTime& lastChecked)
{
    const Dialect& dialect = Dialect::forDatabase(db);
    Transaction tx(db);
    // The lock comes before the time is read, so that a check that had to wait counts the
    // alarms of the one it waited for as older than itself.
    if (const QString lock = lockStatement(dialect); !lock.isEmpty())
        sql::exec(db, lock);
    CheckResult result;
    result.checkedAt =
        dateTimeFromDb(sql::scalar(db, QStringLiteral("SELECT ") + dialect.nowExpression()));
    if (!result.checkedAt.isValid())
        throw DatabaseError(
            QStringLiteral("The database did not tell the time of the alarm check."));
    for (const Statement& s : checkStatements(dialect, result.checkedAt, raise)) {
        if (s.work != Work::Lock)
            sql::exec(db, s.sql);
    }
    result.newAlarms = sql::scalar(db, newAlarmsQuery(dialect, lastChecked)).isValid();
    tx.commit();
    return result;
}

} // namespace ty3::alarms
