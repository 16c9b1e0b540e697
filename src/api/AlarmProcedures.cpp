#include "api/AlarmProcedures.h"

#include "api/Connection.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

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

QString typeLiteral(const char* type)
{
    // The kinds are constants of this file; quoting them is only for form.
    return QLatin1Char('\'') + Dialect::escapeString(L(type)) + QLatin1Char('\'');
}

/// Renders names, literals and the conditions for one engine. `now` is the SQL that stands for
/// the time of the check: its literal in the statements, a column of the decision query there.
/// With `since` (the time of an earlier check), a condition on a date holds only for the dates
/// from then on: what became due meanwhile.
class Renderer {
public:
    Renderer(const Dialect& dialect, QString now, QString since = {})
        : m_d(dialect), m_now(std::move(now)), m_since(std::move(since))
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
            terms << passed(column(alias, c.dateColumn));
        switch (c.extra) {
        case Extra::None:
            break;
        case Extra::OverdueLoan:
            // Driven by the overdue loans (few, and indexed by date), not by the stock.
            terms << QStringLiteral("%1 IN (SELECT %2 FROM %3 u WHERE %4)")
                         .arg(column(alias, "ID"), column("u", "MiscID"), name("MiscUses"),
                              passed(column("u", "ReturnDate")));
            break;
        case Extra::BelowMinimum:
            terms << column(alias, "Total") + QStringLiteral(" < ") + column(alias, "Minimum");
            break;
        }
        return terms.join(QStringLiteral(" AND "));
    }

    /// A date that has passed (since the earlier check, when one is given).
    QString passed(const QString& date) const
    {
        const QString before = date + QStringLiteral(" < ") + m_now;
        return m_since.isEmpty()
                   ? before
                   : date + QStringLiteral(" >= ") + m_since + QStringLiteral(" AND ") + before;
    }

    QString alarms() const { return name("Alarms"); }

    /// Snoozed alarms whose reminder time has come and that are not re-armed yet.
    QString rearmWhere() const
    {
        return QStringLiteral("%2 IS NOT NULL AND %3 AND (%1 IS NULL OR %1 <> %2)")
            .arg(name("AlarmTime"), name("RemindMe"), passed(name("RemindMe")));
    }

    /// The alarms (unaliased `Alarms` rows) of the kind whose record no longer meets its
    /// condition, whatever the flags.
    QString clearWhere(const Condition& c) const
    {
        return QStringLiteral("%1 = %2 AND NOT EXISTS (SELECT 1 FROM %3 r WHERE %4 = %5.%6 AND %7)")
            .arg(name("AlarmType"), typeLiteral(c.type), name(c.table), column("r", "ID"), alarms(),
                 name("ItemID"), condition(c, "r"));
    }

    /// The records (`r`) that meet the kind's condition and have no alarm of the kind yet.
    QString raiseWhere(const Condition& c) const
    {
        return QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 a WHERE %3 = %4 AND %5 = %6)")
            .arg(condition(c, "r"), alarms(), column("a", "ItemID"), column("r", "ID"),
                 column("a", "AlarmType"), typeLiteral(c.type));
    }

    /// The number and the ascending list of the values `id` of the rows of `fromWhere` ("<table>
    /// <alias> WHERE ..."), as one text: two such texts are equal only when both give the same
    /// IDs, Nulls counted.
    QString idList(const QString& id, const QString& fromWhere) const
    {
        if (m_d.engine() == Engine::Postgres) {
            return QStringLiteral("(SELECT count(*) || '/' || coalesce(string_agg(%1::text, ',' "
                                  "ORDER BY %1), '') FROM %2)")
                .arg(id, fromWhere);
        }
        // The order is that of the sub-select in practice; were it ever not, the lists would only
        // differ, and the exact look-ups decide. An empty list is told by one index look-up,
        // without setting up the sorting.
        return QStringLiteral(
                   "(CASE WHEN EXISTS (SELECT 1 FROM %2) THEN (SELECT count(*) || '/' "
                   "|| coalesce(group_concat(s.id), '') FROM (SELECT %1 AS id FROM %2 ORDER BY %1) "
                   "s) ELSE '0/' END)")
            .arg(id, fromWhere);
    }

private:
    const Dialect& m_d;
    QString m_now;
    QString m_since;
};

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
    const Renderer r(dialect, dialect.dateTimeLiteral(now));
    const QString alarms = r.alarms();
    QList<Statement> out;

    if (const QString lock = lockStatement(dialect); !lock.isEmpty())
        out.append({Work::Lock, {}, lock});

    // Rows already re-armed are left alone, so a quiet check writes nothing.
    out.append({Work::Rearm,
                {},
                QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
                    .arg(alarms, r.name("AlarmTime"), r.name("RemindMe"), r.rearmWhere())});

    for (const Condition& c : kConditions) {
        out.append({Work::Clear, L(c.type),
                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(alarms, r.clearWhere(c))});
    }

    for (const Condition& c : kConditions) {
        if (!raise(L(c.type)))
            continue;
        // RemindMe is left to its default (Null): an untyped NULL in a sub-select would reach
        // the server engine as text.
        out.append(
            {Work::Raise, L(c.type),
             QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT %5, %6, %7 FROM %8 r "
                            "WHERE %9")
                 .arg(alarms, r.name("AlarmTime"), r.name("ItemID"), r.name("AlarmType"), r.now(),
                      r.column("r", "ID"), typeLiteral(c.type), r.name(c.table), r.raiseWhere(c))});
    }
    return out;
}

bool Decision::anyWork() const
{
    return rearm || perKind.contains(true);
}

namespace {

// The kinds switched on: one bit per kind, in the order of kConditions.
unsigned raisedKinds(const std::function<bool(const QString&)>& raise)
{
    unsigned kinds = 0;
    for (int i = 0; i < int(std::size(kConditions)); ++i) {
        if (raise(L(kConditions[i].type)))
            kinds |= 1u << i;
    }
    return kinds;
}

bool isOn(unsigned kinds, int i)
{
    return (kinds & (1u << i)) != 0;
}

QString existsFlag(const QString& select)
{
    return QStringLiteral("CASE WHEN EXISTS (%1) THEN 1 ELSE 0 END").arg(select);
}

QString dataVersionColumn(const Dialect& dialect)
{
    // Changes whenever another connection has committed to the file.
    return dialect.engine() == Engine::Sqlite
               ? QStringLiteral("(SELECT data_version FROM pragma_data_version)")
               : QStringLiteral("0");
}

QString newAlarmsFlag(const Renderer& r, bool sinceLastCheck)
{
    // A removed alarm has no time: it is never new.
    return existsFlag(
        sinceLastCheck
            ? QStringLiteral("SELECT 1 FROM %1 WHERE %2 > ?").arg(r.alarms(), r.name("AlarmTime"))
            : QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL")
                  .arg(r.alarms(), r.name("AlarmTime")));
}

// The columns the decision is read from: [time, data version, re-arm, the kinds, new alarms]. The
// time is read once, in the query itself, and every condition compares with it.
QString decisionSelect(const Dialect& dialect, const QStringList& work, const Renderer& r,
                       bool sinceLastCheck, bool sinceEarlierCheck)
{
    return QStringLiteral("SELECT k.checked, %1, %2, %3 FROM (SELECT %4 AS checked%5) k")
        .arg(dataVersionColumn(dialect), work.join(QStringLiteral(", ")),
             newAlarmsFlag(r, sinceLastCheck), dialect.nowExpression(),
             sinceEarlierCheck ? QStringLiteral(", ? AS since") : QString());
}

QString decisionText(const Dialect& dialect, unsigned kinds, bool sinceLastCheck)
{
    const Renderer r(dialect, QStringLiteral("k.checked"));
    const QString alarms = r.alarms();
    QStringList work{
        existsFlag(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(alarms, r.rearmWhere()))};
    for (int i = 0; i < int(std::size(kConditions)); ++i) {
        const Condition& c = kConditions[i];
        const QString clear =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(alarms, r.clearWhere(c));
        if (!isOn(kinds, i)) {
            work << QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(clear);
            continue;
        }
        // Where every record that meets the condition has exactly one alarm of the kind and
        // every alarm of the kind has such a record (what almost every check finds), neither
        // clearing nor raising has anything to do: two ordered index reads tell it, instead of a
        // look-up per record and per alarm.
        const QString records =
            r.idList(r.column("r", "ID"),
                     QStringLiteral("%1 r WHERE %2").arg(r.name(c.table), r.condition(c, "r")));
        const QString raised =
            r.idList(r.column("a", "ItemID"),
                     QStringLiteral("%1 a WHERE %2 = %3")
                         .arg(alarms, r.column("a", "AlarmType"), typeLiteral(c.type)));
        // Counted, not probed with EXISTS: the server engine's planner would read the whole
        // table hoping for an early match, instead of the index of the condition.
        const QString raise = QStringLiteral("(SELECT count(*) FROM %1 r WHERE %2) > 0")
                                  .arg(r.name(c.table), r.raiseWhere(c));
        work << QStringLiteral("CASE WHEN %1 = %2 THEN 0 WHEN %3 OR %4 THEN 1 ELSE 0 END")
                    .arg(records, raised, clear, raise);
    }
    return decisionSelect(dialect, work, r, sinceLastCheck, false);
}

// What can have become to do since an earlier check that left nothing to do, when nothing has
// been written since: every condition only becomes true as time passes (a date that has passed
// stays passed), so the alarms to clear are the same as then (none), and the records to raise an
// alarm for and the reminders to re-arm are those whose time came in between.
QString sinceText(const Dialect& dialect, unsigned kinds, bool sinceLastCheck)
{
    const Renderer r(dialect, QStringLiteral("k.checked"), QStringLiteral("k.since"));
    QStringList work{
        existsFlag(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(r.alarms(), r.rearmWhere()))};
    for (int i = 0; i < int(std::size(kConditions)); ++i) {
        const Condition& c = kConditions[i];
        const bool timed = c.dateColumn || c.extra == Extra::OverdueLoan;
        work << (isOn(kinds, i) && timed ? existsFlag(QStringLiteral("SELECT 1 FROM %1 r WHERE %2")
                                                          .arg(r.name(c.table), r.raiseWhere(c)))
                                         : QStringLiteral("0"));
    }
    return decisionSelect(dialect, work, r, sinceLastCheck, true);
}

enum class Ask { Everything, SinceEarlier };

// Runs a decision query, written once per engine and flags and prepared once per connection:
// the check runs every half minute, and writing and reading the query's text would cost more
// than running it.
Decision ask(const QSqlDatabase& db, Ask what, unsigned kinds, const QDateTime& lastChecked,
             const QDateTime& earlier = {})
{
    const Dialect& dialect = Dialect::forDatabase(db);
    const bool sinceLastCheck = lastChecked.isValid();
    const quint64 key = quint64(dialect.engine()) << 40 | quint64(what) << 32 | kinds << 1 |
                        (sinceLastCheck ? 1u : 0u);
    static QHash<quint64, QString> written;
    auto it = written.constFind(key);
    if (it == written.constEnd()) {
        it = written.insert(key, what == Ask::Everything
                                     ? decisionText(dialect, kinds, sinceLastCheck)
                                     : sinceText(dialect, kinds, sinceLastCheck));
    }
    // The '?' of the select list comes before the one of the FROM clause.
    QVariantList binds;
    if (sinceLastCheck)
        binds << dialect.dateTimeValue(lastChecked);
    if (what == Ask::SinceEarlier)
        binds << dialect.dateTimeValue(earlier);
    const QSqlRecord row = keptStatementRow(db, *it, binds);

    const int kindCount = int(std::size(kConditions));
    if (row.count() != kindCount + 4)
        throw DatabaseError(QStringLiteral("The database did not answer the alarm check."));
    Decision d;
    d.checkedAt = dateTimeFromDb(row.value(0));
    if (!d.checkedAt.isValid())
        throw DatabaseError(
            QStringLiteral("The database did not tell the time of the alarm check."));
    d.dataVersion = row.value(1).toLongLong();
    d.rearm = row.value(2).toInt() != 0;
    for (int i = 0; i < kindCount; ++i)
        d.perKind.append(row.value(3 + i).toInt() != 0);
    d.newAlarms = row.value(3 + kindCount).toInt() != 0;
    return d;
}

// The record rows this connection itself changed since its last check that left nothing to do,
// as the engine's update hook reports them. While only record rows changed, and few of them, the
// next check looks at those records one by one and, for the rest, at what time can have changed:
// an edit between two ticks then costs a few look-ups, not a reading of every due record.
struct Watch {
    sqlite3_int64 seen = 0;      // changed rows reported, of any table
    bool everything = false;     // alarms or loans changed, or too many records to look at singly
    bool rowsNameRecords = true; // a record table's row ID is the record's ID
    std::vector<std::pair<int, sqlite3_int64>> rows; // (record table, row ID)

    void reset()
    {
        seen = 0;
        everything = false;
        rows.clear();
    }
};

// The tables of the conditions' records; a change of any other table the conditions read
// (Alarms, MiscUses) makes the next check look at everything.
const char* const kRecordTables[] = {"Tasks",    "Service", "Miscellany",
                                     "Machines", "Parts",   "Software"};
const char* const kWholeTables[] = {"Alarms", "MiscUses"};
constexpr size_t kMaxWatchedRows = 64;

void watchedChange(void* arg, int, const char*, const char* table, sqlite3_int64 row)
{
    auto* w = static_cast<Watch*>(arg);
    ++w->seen;
    if (w->everything || !table)
        return;
    for (int i = 0; i < int(std::size(kRecordTables)); ++i) {
        if (sqlite3_stricmp(table, kRecordTables[i]) != 0)
            continue;
        if (!w->rowsNameRecords) {
            w->everything = true;
            return;
        }
        if (w->rows.size() >= kMaxWatchedRows) {
            std::sort(w->rows.begin(), w->rows.end());
            w->rows.erase(std::unique(w->rows.begin(), w->rows.end()), w->rows.end());
            if (w->rows.size() >= kMaxWatchedRows) {
                w->everything = true;
                return;
            }
        }
        w->rows.emplace_back(i, row);
        return;
    }
    for (const char* whole : kWholeTables) {
        if (sqlite3_stricmp(table, whole) == 0) {
            w->everything = true;
            return;
        }
    }
}

// Whether a record's row ID is its ID in every record table, as in the tables this program
// makes: only then does a changed row name the record whose alarms it concerns.
bool rowIdIsRecordId(const QSqlDatabase& db)
{
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < int(std::size(kRecordTables)); ++i) {
        if (i)
            sql += QStringLiteral(" + ");
        sql += QStringLiteral("(SELECT count(*) FROM pragma_table_info('%1') WHERE name = 'ID' "
                              "AND pk = 1 AND upper(type) = 'INTEGER')")
                   .arg(L(kRecordTables[i]));
    }
    return sql::scalar(db, sql).toInt() == int(std::size(kRecordTables));
}

// What the file engine's connection was like after its last check that left nothing to do:
// while nothing has been written to the file since by any other connection (the same data
// version), this one wrote only what its watch accounts for, and the same kinds are switched
// on, the next check only has to look at what time can have changed and at the records changed.
struct Remembered {
    QPointer<QSqlDriver> driver; // gone once the connection is closed
    sqlite3* handle = nullptr;
    sqlite3_int64 changes = -1;
    qint64 dataVersion = 0;
    unsigned kinds = 0;
    QDateTime at; // the time of that check; invalid when nothing is remembered
    // Installed as the handle's update hook, so it lives as long as the entry names the handle.
    std::shared_ptr<Watch> watch;
};

QHash<QString, Remembered>& remembered()
{
    static QHash<QString, Remembered> r;
    return r;
}

// The connection's handle when it is an SQLite connection outside any transaction: only then is
// what it reads kept for good (a caller's transaction can still be undone).
sqlite3* rememberingHandle(const QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    return handle && sqlite3_get_autocommit(handle) != 0 ? handle : nullptr;
}

void forget(const QString& name)
{
    // The watch stays installed on the open handle; only what was remembered goes.
    auto it = remembered().find(name);
    if (it != remembered().end())
        it->at = QDateTime();
}

void remember(const QSqlDatabase& db, unsigned kinds, const Decision& d)
{
    sqlite3* handle = rememberingHandle(db);
    if (!handle)
        return;
    Remembered& r = remembered()[db.connectionName()];
    if (!r.watch || r.handle != handle || r.driver != db.driver()) {
        // A new handle (the old one was closed with its hook): watch it.
        r = Remembered();
        r.watch = std::make_shared<Watch>();
        r.watch->rowsNameRecords = rowIdIsRecordId(db);
        sqlite3_update_hook(handle, &watchedChange, r.watch.get());
    }
    r.driver = db.driver();
    r.handle = handle;
    r.changes = sqlite3_total_changes64(handle);
    r.dataVersion = d.dataVersion;
    r.kinds = kinds;
    r.at = d.checkedAt;
    r.watch->reset();
}

// One query per record table and kinds switched on: whether the record with the bound ID needs
// work of each kind on the table at the bound time, one column per kind (0 where it has none).
QString recordText(const Dialect& dialect, int table, unsigned kinds)
{
    const Renderer r(dialect, QStringLiteral("k.checked"));
    QStringList work;
    for (int i = 0; i < int(std::size(kConditions)); ++i) {
        const Condition& c = kConditions[i];
        if (qstrcmp(c.table, kRecordTables[table]) != 0)
            continue;
        const QString meets = QStringLiteral("EXISTS (SELECT 1 FROM %1 r WHERE %2 = k.id AND %3)")
                                  .arg(r.name(c.table), r.column("r", "ID"), r.condition(c, "r"));
        const QString raised =
            QStringLiteral("EXISTS (SELECT 1 FROM %1 a WHERE %2 = k.id AND %3 = %4)")
                .arg(r.alarms(), r.column("a", "ItemID"), r.column("a", "AlarmType"),
                     typeLiteral(c.type));
        // A kind switched off only clears.
        work << (isOn(kinds, i)
                     ? QStringLiteral("CASE WHEN %1 = %2 THEN 0 ELSE 1 END").arg(meets, raised)
                     : QStringLiteral("CASE WHEN %1 AND NOT %2 THEN 1 ELSE 0 END")
                           .arg(raised, meets));
    }
    return QStringLiteral("SELECT %1 FROM (SELECT ? AS checked, ? AS id) k")
        .arg(work.join(QStringLiteral(", ")));
}

// Adds to `d` the work that the records this connection changed need at the time of `d`.
void addChangedRecords(const QSqlDatabase& db, const Watch& watch, unsigned kinds, Decision& d)
{
    const Dialect& dialect = Dialect::forDatabase(db);
    std::vector<std::pair<int, sqlite3_int64>> rows = watch.rows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    static QHash<quint64, QString> written;
    const QVariant at = dialect.dateTimeValue(d.checkedAt);
    for (const auto& [table, row] : rows) {
        const quint64 key = quint64(table) << 32 | kinds;
        auto it = written.constFind(key);
        if (it == written.constEnd())
            it = written.insert(key, recordText(dialect, table, kinds));
        const QSqlRecord found = keptStatementRow(db, *it, {at, qint64(row)});
        int column = 0;
        for (int i = 0; i < int(std::size(kConditions)); ++i) {
            if (qstrcmp(kConditions[i].table, kRecordTables[table]) != 0)
                continue;
            if (found.value(column++).toInt() != 0)
                d.perKind[i] = true;
        }
    }
}

} // namespace

QString decisionQuery(const Dialect& dialect, const std::function<bool(const QString&)>& raise,
                      bool sinceLastCheck)
{
    return decisionText(dialect, raisedKinds(raise), sinceLastCheck);
}

Decision decide(const QSqlDatabase& db, const std::function<bool(const QString&)>& raise,
                const QDateTime& lastChecked)
{
    return ask(db, Ask::Everything, raisedKinds(raise), lastChecked);
}

QString newAlarmsQuery(const Dialect& dialect, const QDateTime& lastChecked)
{
    const QString time = dialect.quoteIdentifier(QStringLiteral("AlarmTime"));
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(dialect.quoteIdentifier(QStringLiteral("ID")),
                           dialect.quoteIdentifier(QStringLiteral("Alarms")));
    if (lastChecked.isValid())
        sql += QStringLiteral(" WHERE %1 > %2").arg(time, dialect.dateTimeLiteral(lastChecked));
    else
        sql += QStringLiteral(" WHERE %1 IS NOT NULL").arg(time);
    return sql + dialect.limit(1);
}

QString shownCondition()
{
    return QStringLiteral("AlarmTime Is Not Null");
}

void dismiss(const QSqlDatabase& db, int alarmId)
{
    const Dialect& d = Dialect::forDatabase(db);
    const QString alarms = d.quoteIdentifier(QStringLiteral("Alarms"));
    const QString id = d.quoteIdentifier(QStringLiteral("ID"));
    const QString type =
        sql::scalar(db,
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                        .arg(d.quoteIdentifier(QStringLiteral("AlarmType")), alarms, id),
                    {alarmId})
            .toString();
    if (isRaisedKind(type)) {
        sql::exec(db,
                  QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL WHERE %4 = ?")
                      .arg(alarms, d.quoteIdentifier(QStringLiteral("AlarmTime")),
                           d.quoteIdentifier(QStringLiteral("RemindMe")), id),
                  {alarmId});
    } else {
        sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(alarms, id), {alarmId});
    }
}

CheckResult runCheck(const QSqlDatabase& db, const std::function<bool(const QString&)>& raise,
                     const QDateTime& lastChecked)
{
    const unsigned kinds = raisedKinds(raise);
    const QString name = db.connectionName();

    // Most checks find nothing to do: those only read, in one statement, keeping no lock, and
    // the alarms new to this client come from the same state the decision saw.
    CheckPath path = CheckPath::Read;
    Decision quick;
    bool known = false;
    if (sqlite3* handle = rememberingHandle(db)) {
        const Remembered last = remembered().value(name);
        if (last.at.isValid() && last.watch && last.driver == db.driver() &&
            last.handle == handle && last.kinds == kinds &&
            sqlite3_total_changes64(handle) - last.changes == last.watch->seen &&
            !last.watch->everything) {
            quick = ask(db, Ask::SinceEarlier, kinds, lastChecked, last.at);
            known = quick.dataVersion == last.dataVersion && quick.checkedAt >= last.at;
            if (known) {
                path = CheckPath::ReadSinceLast;
                addChangedRecords(db, *last.watch, kinds, quick);
            }
        }
    }
    if (!known)
        quick = ask(db, Ask::Everything, kinds, lastChecked);
    if (!quick.anyWork()) {
        remember(db, kinds, quick);
        return {quick.newAlarms, quick.checkedAt, path};
    }
    forget(name);

    const Dialect& dialect = Dialect::forDatabase(db);
    Transaction tx(db);
    // The lock comes before the time is read, so that a check that had to wait counts the
    // alarms of the one it waited for as older than itself.
    if (const QString lock = lockStatement(dialect); !lock.isEmpty())
        sql::exec(db, lock);
    const QList<QSqlRecord> now = sql::rows(
        db,
        QStringLiteral("SELECT %1, %2").arg(dialect.nowExpression(), dataVersionColumn(dialect)));
    Decision done;
    done.checkedAt = now.isEmpty() ? QDateTime() : dateTimeFromDb(now.first().value(0));
    if (!done.checkedAt.isValid())
        throw DatabaseError(
            QStringLiteral("The database did not tell the time of the alarm check."));
    done.dataVersion = now.first().value(1).toLongLong();
    for (const Statement& s : checkStatements(dialect, done.checkedAt, raise)) {
        if (s.work != Work::Lock)
            sql::exec(db, s.sql);
    }
    CheckResult result{sql::scalar(db, newAlarmsQuery(dialect, lastChecked)).isValid(),
                       done.checkedAt, CheckPath::Written};
    tx.commit();
    // Every statement has run at that time: nothing is left to do then.
    remember(db, kinds, done);
    return result;
}

} // namespace ty3::alarms
