// The alarm check on both engines: a table of cases per alarm kind (due, not due, no date,
// archived, closed, each with and without an alarm already raised) gives the rows of Alarms after
// one check with the kind's flag off and after one with it on; the first check reports new alarms
// and an immediate second one does not, "Last Checked Alarms" advancing both times; snoozed alarms
// come back; a failing check changes nothing; one check over every kind at once; the settings
// values.

#include "api/AlarmProcedures.h"
#include "api/Connection.h"
#include "api/RecordFixtures.h"
#include "api/Schema.h"
#include "common/FormRegistry.h"
#include "platform/core/Errors.h"
#include "platform/settings/Settings.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "tessaly/TY3_Alarms.h"

#include <QSettings>
#include <QThread>

#include <functional>
#include <set>

using fixtures::S;

namespace {

enum class State { Due, NotDue, NoDate, Archived, Closed };

const char* stateName(State s)
{
    switch (s) {
    case State::Due:
        return "due";
    case State::NotDue:
        return "not due";
    case State::NoDate:
        return "no date";
    case State::Archived:
        return "archived";
    case State::Closed:
        return "closed";
    }
    return "?";
}

QVariant when(int days)
{
    return TY3_Dialect().dateTimeValue(QDateTime::currentDateTime().addDays(days));
}

/// One kind of alarm and how to make a record of it in a given state.
struct KindCase {
    const char* type;
    const char* word;
    const char* table;
    bool closable; // has a Closed flag that ends the condition
    std::function<void(const QSqlDatabase&, int id, State)> shape;
};

void dated(const QSqlDatabase& db, const char* table, const char* column, int id, State s)
{
    const QVariant date = s == State::NoDate   ? TY3_Dialect().dateTimeValue(QDateTime())
                          : s == State::NotDue ? when(3)
                                               : when(-3);
    fixtures::setColumns(db, S(table), id, {S(column)}, {date});
    if (s == State::Closed)
        fixtures::setColumns(db, S(table), id, {S("Closed")}, {true});
}

void loan(const QSqlDatabase& db, int id, State s)
{
    // "No date": no loan at all; "not due": a loan still out within its time.
    if (s == State::NoDate)
        return;
    ty3::sql::exec(db,
                   S("INSERT INTO MiscUses (Description, MiscID, UsageCount, ReturnDate) "
                     "VALUES ('Borrower', ?, 1, ?)"),
                   {id, s == State::NotDue ? when(4) : when(-4)});
    // A returned-on-time loan of the same stock never makes it due.
    ty3::sql::exec(db,
                   S("INSERT INTO MiscUses (Description, MiscID, UsageCount, ReturnDate) "
                     "VALUES ('Other', ?, 1, ?)"),
                   {id, when(9)});
}

void stock(const QSqlDatabase& db, int id, State s)
{
    const QVariant none(QMetaType(QMetaType::Int));
    const QVariantList values = s == State::NoDate   ? QVariantList{none, none}
                                : s == State::NotDue ? QVariantList{5, 5}
                                                     : QVariantList{2, 5};
    fixtures::setColumns(db, S("Miscellany"), id, {S("Total"), S("Minimum")}, values);
}

const QList<KindCase>& kindCases()
{
    static const QList<KindCase> list = {
        {"Alarm_Overdue_Task", "TASK", "Tasks", true,
         [](const QSqlDatabase& db, int id, State s) { dated(db, "Tasks", "DateDue", id, s); }},
        {"Alarm_Overdue_Service", "SERVICE", "Service", true,
         [](const QSqlDatabase& db, int id, State s) {
             dated(db, "Service", "DatePromised", id, s);
         }},
        {"Alarm_Overdue_Miscellany", "MISCELLANY", "Miscellany", false, loan},
        {"Alarm_UnderStock_Miscellany", "MISCELLANY", "Miscellany", false, stock},
        {"Alarm_NoWarranty_Machine", "MACHINE", "Machines", false,
         [](const QSqlDatabase& db, int id, State s) {
             dated(db, "Machines", "WarrantyExpires", id, s);
         }},
        {"Alarm_NoWarranty_Part", "PART", "Parts", false,
         [](const QSqlDatabase& db, int id, State s) {
             dated(db, "Parts", "WarrantyExpires", id, s);
         }},
        {"Alarm_ContractExpired", "SOFTWARE", "Software", false,
         [](const QSqlDatabase& db, int id, State s) {
             dated(db, "Software", "ContractExpirey", id, s);
         }},
    };
    return list;
}

const QStringList& flagNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const KindCase& k : kindCases())
            out << S(k.type);
        return out;
    }();
    return names;
}

void setFlags(const QSqlDatabase& db, const QStringList& on)
{
    for (const QString& f : flagNames())
        ty3::sql::exec(db, QStringLiteral("UPDATE Options SET %1 = ?").arg(f), {on.contains(f)});
}

const QDateTime kOld(QDate(2020, 1, 2), QTime(3, 4, 5));

void addAlarm(const QSqlDatabase& db, int itemId, const QString& type, const QDateTime& at = kOld,
              const QDateTime& remindMe = {})
{
    const ty3::Dialect& d = TY3_Dialect();
    ty3::sql::exec(
        db, S("INSERT INTO Alarms (ItemID, AlarmTime, RemindMe, AlarmType) VALUES (?, ?, ?, ?)"),
        {itemId, d.dateTimeValue(at), d.dateTimeValue(remindMe), type});
}

struct Row {
    int itemId;
    QString type;
    QDateTime at;
    bool operator<(const Row& o) const
    {
        return std::tie(itemId, type, at) < std::tie(o.itemId, o.type, o.at);
    }
    bool operator==(const Row& o) const
    {
        return itemId == o.itemId && type == o.type && at == o.at;
    }
};

std::set<Row> alarmRows(const QSqlDatabase& db)
{
    std::set<Row> rows;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT ItemID, AlarmType, AlarmTime FROM Alarms"))) {
        rows.insert({r.value(0).toInt(), r.value(1).toString(), ty3::dateTimeFromDb(r.value(2))});
    }
    return rows;
}

QString describe(const std::set<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << QStringLiteral("%1 %2 %3")
                   .arg(r.itemId)
                   .arg(r.type, r.at.toString(Qt::ISODateWithMs));
    return out.join(S("; "));
}

void clearSettings()
{
    ty3::Settings reg(QString::fromLatin1(ty3::kProductKey));
    for (const QString& name : reg.valueNames())
        reg.deleteValue(name);
    reg.sync();
}

QDateTime lastChecked()
{
    const QVariant v = TY3_Alarms_GetLastChecked();
    return v.isNull() ? QDateTime() : v.toDateTime();
}

int kindIndex(const QString& type)
{
    const QList<ty3::alarms::Kind>& kinds = ty3::alarms::kinds();
    for (int i = 0; i < kinds.size(); ++i) {
        if (kinds[i].type == type)
            return i;
    }
    return -1;
}

/// What the statements of a check at `at` would change (re-arming; per kind, clearing or
/// raising), found by running them and undoing them again.
struct Changes {
    bool rearm = false;
    QList<bool> kinds = QList<bool>(ty3::alarms::kinds().size(), false);
};

Changes statementChanges(const QSqlDatabase& db, const QDateTime& at,
                         const std::function<bool(const QString&)>& flags)
{
    Changes out;
    ty3::Transaction tx(db);
    for (const ty3::alarms::Statement& s :
         ty3::alarms::checkStatements(ty3::Dialect::forDatabase(db), at, flags)) {
        if (s.work == ty3::alarms::Work::Lock)
            continue;
        const bool changed = ty3::sql::execCount(db, s.sql) > 0;
        if (s.work == ty3::alarms::Work::Rearm)
            out.rearm = out.rearm || changed;
        else if (changed)
            out.kinds[kindIndex(s.alarmType)] = true;
    }
    tx.rollback();
    return out;
}

/// The alarm of a kind on a record, or an empty list.
QList<QSqlRecord> alarmsOf(const QSqlDatabase& db, int itemId, const char* type)
{
    return ty3::sql::rows(
        db, S("SELECT AlarmTime, RemindMe FROM Alarms WHERE ItemID = ? AND AlarmType = ?"),
        {itemId, S(type)});
}

/// The database's own time, as a check reads it.
QDateTime databaseTime(const QSqlDatabase& db)
{
    return ty3::dateTimeFromDb(
        ty3::sql::scalar(db, S("SELECT ") + ty3::Dialect::forDatabase(db).nowExpression()));
}

/// Waits until the database's time is past `moment`.
void waitForDatabaseTimeAfter(const QSqlDatabase& db, const QDateTime& moment)
{
    for (QDateTime now = databaseTime(db); now <= moment; now = databaseTime(db))
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(now.msecsTo(moment), 50) + 1));
}

} // namespace

class TestAlarms : public QObject {
    Q_OBJECT

    QSqlDatabase m_db;

private slots:
    void init() { clearSettings(); }
    void cleanup() { m_db = QSqlDatabase(); }

    // Every state of a record of each kind, with and without an alarm already there; one check
    // with the kind switched off, then one with it on. Alarms of kinds never raised here stay.
    void casesPerKind_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<int>("kind");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (int k = 0; k < kindCases().size(); ++k) {
                ty3test::newEngineRow(S(engine), qPrintable(QStringLiteral("%1 %2").arg(
                                                     S(engine), S(kindCases()[k].type))))
                    << k;
            }
        }
    }
    void casesPerKind()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const KindCase& k = kindCases()[kind];
        const QString type = S(k.type);

        QList<State> states{State::Due, State::NotDue, State::NoDate, State::Archived};
        if (k.closable)
            states << State::Closed;
        struct Made {
            int id;
            State state;
            bool raised;
        };
        QList<Made> made;
        for (const State s : states) {
            for (const bool raised : {false, true}) {
                const int id = fixtures::makeRecord(
                    m_db, S(k.word), S(k.table),
                    QStringLiteral("%1%2").arg(S(stateName(s)), raised ? S(" raised") : S("")),
                    false, s == State::Archived);
                k.shape(m_db, id, s);
                if (raised)
                    addAlarm(m_db, id, type);
                made.append({id, s, raised});
            }
        }
        // An alarm of a kind this system never raises stays; another kind switched on raises
        // nothing for these records.
        const int other = made.first().id;
        addAlarm(m_db, other, S("Alarm_New_Device"));
        const QString otherKind = type == S("Alarm_Overdue_Task") ? S("Alarm_NoWarranty_Machine")
                                                                  : S("Alarm_Overdue_Task");

        // Off: nothing is raised, the alarms of records no longer due go, the others stay.
        setFlags(m_db, {});
        TY3_Alarms_NewAlarms();
        std::set<Row> expected{{other, S("Alarm_New_Device"), kOld}};
        for (const Made& m : made) {
            if (m.raised && m.state == State::Due)
                expected.insert({m.id, type, kOld});
        }
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));

        // On: every due record has exactly one alarm; the one raised before keeps its time.
        setFlags(m_db, {type, otherKind});
        TY3_Alarms_NewAlarms();
        const QDateTime checked = lastChecked();
        QVERIFY(checked.isValid());
        for (const Made& m : made) {
            if (!m.raised && m.state == State::Due)
                expected.insert({m.id, type, checked});
        }
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));

        // Nothing more on a second look.
        TY3_Alarms_NewAlarms();
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));
    }

    // The first check raises and reports; an immediate second one raises nothing new and reports
    // nothing; "Last Checked Alarms" advances both times.
    void firstCheckReportsSecondDoesNot_data() { ty3test::addEngineRows(); }
    void firstCheckReportsSecondDoesNot()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", task, State::Due);
        QVERIFY(TY3_Alarms_GetLastChecked().isNull());

        const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
        QVERIFY(TY3_Alarms_NewAlarms());
        const QDateTime first = lastChecked();
        QVERIFY(first > before);
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 1);

        // The next check's time is a later millisecond of the database's own clock.
        waitForDatabaseTimeAfter(m_db, first);
        QVERIFY(!TY3_Alarms_NewAlarms());
        const QDateTime second = lastChecked();
        QVERIFY2(second > first, qPrintable(second.toString(Qt::ISODateWithMs)));
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 1);

        // A new overdue record is new to the next check, and only to it.
        const int other = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"));
        dated(m_db, "Machines", "WarrantyExpires", other, State::Due);
        QVERIFY(TY3_Alarms_NewAlarms());
        QVERIFY(!TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 2);
    }

    // Without "Last Checked Alarms" any alarm at all is new; with it, an old alarm is not.
    void neverCheckedCountsEveryAlarm_data() { ty3test::addEngineRows(); }
    void neverCheckedCountsEveryAlarm()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        addAlarm(m_db, 12345, S("Alarm_New_Device"));
        TY3_Alarms_SetLastChecked(kOld.addDays(1));
        QVERIFY(!TY3_Alarms_NewAlarms());
        clearSettings();
        QVERIFY(TY3_Alarms_NewAlarms());
    }

    // A snoozed alarm whose time has come is new again, with its reminder time; one whose time
    // has not come stays as it is. With every flag off.
    void snoozedAlarmsComeBack_data() { ty3test::addEngineRows(); }
    void snoozedAlarmsComeBack()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        setFlags(m_db, {});
        const int task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", task, State::Due);
        const int machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"));
        dated(m_db, "Machines", "WarrantyExpires", machine, State::Due);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime passed(now.date().addDays(-1), QTime(8, 15, 30, 250));
        const QDateTime later = now.addSecs(3600);
        addAlarm(m_db, task, S("Alarm_Overdue_Task"), kOld, passed);
        addAlarm(m_db, machine, S("Alarm_NoWarranty_Machine"), kOld, later);
        TY3_Alarms_SetLastChecked(now.addDays(-2));

        QVERIFY(TY3_Alarms_NewAlarms());
        const std::set<Row> expected{{task, S("Alarm_Overdue_Task"), passed},
                                     {machine, S("Alarm_NoWarranty_Machine"), kOld}};
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));
        QVERIFY(!TY3_Alarms_NewAlarms());
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));
    }

    // An alarm the user removed while its cause holds stays removed: later checks neither raise
    // it again nor count it as new, and lists do not show it. Once the cause has ended the check
    // clears it, and when the cause comes back a new alarm is raised. Per kind, on both engines.
    void removedAlarmStaysRemoved_data() { casesPerKind_data(); }
    void removedAlarmStaysRemoved()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const KindCase& k = kindCases()[kind];
        const QString type = S(k.type);
        const int id = fixtures::makeRecord(m_db, S(k.word), S(k.table), S("Due"));
        k.shape(m_db, id, State::Due);
        const QString shown =
            S("Alarms WHERE ItemID = ? AND AlarmType = ? AND ") + ty3::alarms::shownCondition();

        QVERIFY(TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::count(m_db, shown, {id, type}), 1);
        const int alarm = ty3::sql::scalar(m_db, S("SELECT ID FROM Alarms")).toInt();
        ty3::alarms::dismiss(m_db, alarm);
        QCOMPARE(fixtures::count(m_db, shown, {id, type}), 0);

        // The cause holds: not raised again, not new, not shown; never checked before counts
        // only the alarms shown.
        for (int check = 0; check < 2; ++check) {
            QVERIFY(!TY3_Alarms_NewAlarms());
            QCOMPARE(fixtures::count(m_db, S("Alarms")), 1);
            QCOMPARE(fixtures::count(m_db, shown, {id, type}), 0);
        }
        clearSettings();
        QVERIFY(!TY3_Alarms_NewAlarms());

        // The cause ends: the removed alarm goes with it.
        if (type == QLatin1String("Alarm_Overdue_Miscellany"))
            ty3::sql::exec(m_db, S("DELETE FROM MiscUses WHERE MiscID = ?"), {id});
        else
            k.shape(m_db, id, State::NotDue);
        QVERIFY(!TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 0);

        // The cause comes back: a new alarm, shown.
        k.shape(m_db, id, State::Due);
        QVERIFY(TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::count(m_db, shown, {id, type}), 1);
    }

    // An alarm of a kind the check never raises has no cause to wait for: removing it deletes it.
    void removedUnraisedKindIsDeleted_data() { ty3test::addEngineRows(); }
    void removedUnraisedKindIsDeleted()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        addAlarm(m_db, 12345, S("Alarm_New_Device"));
        addAlarm(m_db, 12345, S("Alarm_Missing_Software"));
        const int alarm =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Alarms WHERE AlarmType = 'Alarm_New_Device'"))
                .toInt();
        ty3::alarms::dismiss(m_db, alarm);
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 1);
        QCOMPARE(fixtures::count(m_db, S("Alarms WHERE AlarmType = ?"), {S("Alarm_New_Device")}),
                 0);
    }

    // Rows with a Null reference (an alarm without its record, a loan without its stock) stop
    // no kind from being raised or cleared: the alarm without a record goes.
    void nullReferencesStopNothing_data() { ty3test::addEngineRows(); }
    void nullReferencesStopNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QVariant none(QMetaType(QMetaType::Int));
        const ty3::Dialect& d = TY3_Dialect();
        ty3::sql::exec(m_db,
                       S("INSERT INTO Alarms (ItemID, AlarmTime, AlarmType) VALUES (?, ?, ?)"),
                       {none, d.dateTimeValue(kOld), S("Alarm_Overdue_Task")});
        ty3::sql::exec(m_db,
                       S("INSERT INTO MiscUses (Description, MiscID, UsageCount, ReturnDate) "
                         "VALUES ('Nobody', ?, 1, ?)"),
                       {none, when(-5)});
        const int late = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", late, State::Due);
        const int returned =
            fixtures::makeRecord(m_db, S("MISCELLANY"), S("Miscellany"), S("Back"));
        addAlarm(m_db, returned, S("Alarm_Overdue_Miscellany"));

        TY3_Alarms_NewAlarms();
        const std::set<Row> expected{{late, S("Alarm_Overdue_Task"), lastChecked()}};
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));
    }

    // A statement that fails leaves the table and "Last Checked Alarms" as they were.
    void failingCheckChangesNothing_data() { ty3test::addEngineRows(); }
    void failingCheckChangesNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", task, State::Due);
        const int gone = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Done"));
        dated(m_db, "Tasks", "DateDue", gone, State::Closed);
        addAlarm(m_db, gone, S("Alarm_Overdue_Task"));
        addAlarm(m_db, 777, S("Alarm_New_Device"), kOld, kOld.addDays(1));
        TY3_Alarms_SetLastChecked(kOld);
        fixtures::failWhen(m_db, S("Alarms"), S("INSERT"));
        const QString before = fixtures::dump(m_db, {S("Alarms")});

        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::dump(m_db, {S("Alarms")}), before);
        QCOMPARE(lastChecked(), kOld);
    }

    // A check in progress on another client makes this one wait: here, with a short wait, it
    // fails and changes nothing; once the other has ended it runs and raises no second alarm.
    void checksRunOneAtATime_data() { ty3test::addEngineRows(); }
    void checksRunOneAtATime()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", task, State::Due);
        const bool postgres = fixtures::isPostgres(m_db);
        const QVariant wait =
            postgres ? QVariant() : ty3::sql::scalar(m_db, S("PRAGMA busy_timeout"));
        ty3::sql::exec(m_db,
                       postgres ? S("SET lock_timeout = 300") : S("PRAGMA busy_timeout = 300"));
        {
            QSqlDatabase other = ty3::openCopy(S("otherClient"), m_db);
            ty3::Transaction held(other);
            const auto all = [](const QString&) { return true; };
            QVERIFY(ty3::alarms::runCheck(other, all, {}).newAlarms);

            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, TY3_Alarms_NewAlarms());
            QVERIFY(TY3_Alarms_GetLastChecked().isNull());
            held.commit();
        }
        ty3::closeConnection(S("otherClient"));
        QVERIFY(TY3_Alarms_NewAlarms());
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 1);
        ty3::sql::exec(m_db, postgres ? S("SET lock_timeout = 0")
                                      : S("PRAGMA busy_timeout = ") + wait.toString());
    }

    // What the check decides it has to do is what its statements would change, kind by kind:
    // records due and not raised, alarms whose condition ended or that have no record, reminders
    // whose time came; and it has nothing to do where only the lists differ (a record with two
    // alarms), where all is in place, or where the kind is switched off.
    void decisionMatchesTheStatements_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("kindWork");
        QTest::addColumn<bool>("rearmWork");
        const struct {
            const char* scenario;
            bool kindWork;
            bool rearmWork;
        } rows[] = {
            {"in place", false, false},     {"due", true, false},
            {"ended", true, false},         {"twice", false, false},
            {"no record", true, false},     {"switched off", false, false},
            {"reminder came", false, true}, {"reminder later", false, false},
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& r : rows) {
                ty3test::newEngineRow(
                    S(engine), qPrintable(QStringLiteral("%1 %2").arg(S(engine), S(r.scenario))))
                    << S(r.scenario) << r.kindWork << r.rearmWork;
            }
        }
    }
    void decisionMatchesTheStatements()
    {
        QFETCH(QString, engine);
        QFETCH(QString, scenario);
        QFETCH(bool, kindWork);
        QFETCH(bool, rearmWork);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        for (int k = 0; k < kindCases().size(); ++k) {
            const KindCase& kc = kindCases()[k];
            const QString type = S(kc.type);
            const int id = fixtures::makeRecord(m_db, S(kc.word), S(kc.table), S("Subject"));
            kc.shape(m_db, id, scenario == S("ended") ? State::NotDue : State::Due);
            if (scenario != S("due") && scenario != S("switched off") && scenario != S("no record"))
                addAlarm(m_db, id, type);
            if (scenario == S("twice"))
                addAlarm(m_db, id, type, kOld.addDays(1));
            if (scenario == S("no record")) {
                addAlarm(m_db, id, type);
                ty3::sql::exec(m_db,
                               S("INSERT INTO Alarms (ItemID, AlarmTime, AlarmType) VALUES "
                                 "(NULL, ?, ?)"),
                               {TY3_Dialect().dateTimeValue(kOld), type});
            }
            if (scenario.startsWith(S("reminder"))) {
                const QDateTime at = QDateTime::currentDateTime().addSecs(
                    scenario == S("reminder came") ? -60 : 3600);
                ty3::sql::exec(m_db, S("UPDATE Alarms SET RemindMe = ?"),
                               {TY3_Dialect().dateTimeValue(at)});
            }
            const auto flags = [&](const QString& f) {
                return f == type && scenario != S("switched off");
            };

            const ty3::alarms::Decision d = ty3::alarms::decide(m_db, flags, {});
            const Changes changes = statementChanges(m_db, d.checkedAt, flags);
            QCOMPARE(d.rearm, changes.rearm);
            QCOMPARE(d.perKind, changes.kinds);
            QCOMPARE(d.perKind.at(k), kindWork);
            QCOMPARE(d.rearm, rearmWork);
            QCOMPARE(d.anyWork(), kindWork || rearmWork);

            // Nothing of this kind's case is left for the next.
            ty3::sql::exec(m_db, S("DELETE FROM Alarms"));
            ty3::sql::exec(m_db, S("DELETE FROM MiscUses"));
            fixtures::setColumns(m_db, S(kc.table), id, {S("Archive")}, {true});
        }
    }

    // After a check, the next one finds whatever changed in between: what time brought (a task
    // or a loan falling due, a reminder coming), another client's write, this client's own, a
    // kind switched on; and it leaves nothing to do. While nothing was written, the file engine
    // reads only what time can have changed; the alarms new to this client are found either way.
    void laterChecksSeeWhatChanged_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("change");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* change :
                 {"nothing", "task falls due", "loan falls due", "reminder comes",
                  "other client writes", "this client closes", "this client empties",
                  "this client edits", "this client backdates", "this client deletes",
                  "this client adds many", "kind switched on"}) {
                ty3test::newEngineRow(S(engine),
                                      qPrintable(QStringLiteral("%1 %2").arg(S(engine), S(change))))
                    << S(change);
            }
        }
    }
    void laterChecksSeeWhatChanged()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        TY3_REQUIRE_ENGINE(engine);
        using ty3::alarms::CheckPath;
        const CheckPath quiet = engine == S("sqlite") ? CheckPath::ReadSinceLast : CheckPath::Read;
        bool machinesOn = false;
        const auto flags = [&](const QString& f) {
            return f != S("Alarm_NoWarranty_Machine") || machinesOn;
        };
        const auto check = [&](const QDateTime& last = {}) {
            return ty3::alarms::runCheck(m_db, flags, last);
        };
        // What time brings: a date that both first checks find still to come and the third
        // finds passed.
        const bool timeBrings = change.endsWith(S("due")) || change == S("reminder comes");

        int late = 0;
        int machine = 0;
        int task = 0;
        int stock = 0;
        QDateTime soon;
        ty3::alarms::CheckResult first;
        ty3::alarms::CheckResult second;
        // The date that time brings is a moment after the database's own time before the first
        // check. Where the two checks took longer than that moment (the database's own time of
        // the second one tells), the row starts again with a longer one: nothing depends on how
        // fast the machine is.
        for (qint64 moment = 250;; moment *= 4) {
            m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
            const ty3::Dialect& d = TY3_Dialect();
            // In place before the first check: an overdue task, a machine whose kind is off, and
            // what time will bring after the second check.
            late = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
            dated(m_db, "Tasks", "DateDue", late, State::Due);
            machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"));
            dated(m_db, "Machines", "WarrantyExpires", machine, State::Due);
            task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Soon"));
            stock = fixtures::makeRecord(m_db, S("MISCELLANY"), S("Miscellany"), S("Cables"));
            soon = databaseTime(m_db).addMSecs(moment);
            fixtures::setColumns(
                m_db, S("Tasks"), task, {S("DateDue")},
                {change == S("task falls due") ? d.dateTimeValue(soon) : when(30)});
            ty3::sql::exec(
                m_db,
                S("INSERT INTO MiscUses (Description, MiscID, UsageCount, ReturnDate) "
                  "VALUES ('Borrower', ?, 1, ?)"),
                {stock, change == S("loan falls due") ? d.dateTimeValue(soon) : when(30)});
            if (change == S("reminder comes"))
                addAlarm(m_db, late, S("Alarm_Overdue_Task"), kOld, soon);

            first = check();
            second = check();
            if (!timeBrings || second.checkedAt < soon)
                break;
        }
        // The first check raises the overdue task's alarm, unless it is there already.
        QCOMPARE(first.path, change == S("reminder comes") ? CheckPath::Read : CheckPath::Written);
        QCOMPARE(second.path, quiet);

        bool work = true;
        bool raised = true; // alarms new after the second check
        if (change == S("nothing")) {
            work = raised = false;
        } else if (timeBrings) {
            waitForDatabaseTimeAfter(m_db, soon);
        } else if (change == S("other client writes")) {
            ty3::sql::exec(ty3::openCopy(S("otherClient"), m_db),
                           S("UPDATE Tasks SET DateDue = ? WHERE ID = ?"), {when(-1), task});
            ty3::closeConnection(S("otherClient"));
        } else if (change == S("this client closes")) {
            fixtures::setColumns(m_db, S("Tasks"), late, {S("Closed")}, {true});
            raised = false;
        } else if (change == S("this client empties")) {
            ty3::sql::exec(m_db, S("DELETE FROM Alarms"));
        } else if (change == S("this client edits")) {
            // Saved again and again: one record to look at, and nothing for it to do.
            for (int i = 0; i < 100; ++i)
                fixtures::setColumns(m_db, S("Tasks"), late, {S("Notes")}, {QString::number(i)});
            work = raised = false;
        } else if (change == S("this client backdates")) {
            fixtures::setColumns(m_db, S("Tasks"), task, {S("DateDue")}, {when(-1)});
        } else if (change == S("this client deletes")) {
            ty3::sql::exec(m_db, S("DELETE FROM Tasks WHERE ID = ?"), {late});
            raised = false;
        } else if (change == S("this client adds many")) {
            // More records than are looked at one by one: the check reads everything.
            for (int i = 0; i < 80; ++i)
                fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), QStringLiteral("New %1").arg(i));
            work = raised = false;
        } else if (change == S("kind switched on")) {
            machinesOn = true;
        }

        // Alarms are new when raised after the last check's time, which has whole milliseconds: a
        // check within the same millisecond as the one before could not tell.
        waitForDatabaseTimeAfter(m_db, second.checkedAt);
        const ty3::alarms::CheckResult third = check(second.checkedAt);
        QCOMPARE(third.path, work                                   ? CheckPath::Written
                             : change == S("this client adds many") ? CheckPath::Read
                                                                    : quiet);
        QCOMPARE(third.newAlarms, raised);
        QVERIFY(!ty3::alarms::decide(m_db, flags, {}).anyWork());

        const QList<QSqlRecord> lateAlarm = alarmsOf(m_db, late, "Alarm_Overdue_Task");
        const bool lateGone =
            change == S("this client closes") || change == S("this client deletes");
        QCOMPARE(lateAlarm.size(), lateGone ? 0 : 1);
        QCOMPARE(alarmsOf(m_db, task, "Alarm_Overdue_Task").size(),
                 change == S("task falls due") || change == S("other client writes") ||
                         change == S("this client backdates")
                     ? 1
                     : 0);
        QCOMPARE(alarmsOf(m_db, stock, "Alarm_Overdue_Miscellany").size(),
                 change == S("loan falls due") ? 1 : 0);
        QCOMPARE(alarmsOf(m_db, machine, "Alarm_NoWarranty_Machine").size(),
                 change == S("kind switched on") ? 1 : 0);
        if (change == S("reminder comes")) {
            QCOMPARE(ty3::dateTimeFromDb(lateAlarm.first().value(0)),
                     ty3::dateTimeFromDb(lateAlarm.first().value(1)));
        }
        // Never checked: every alarm is new to this client, whichever way the check went.
        const ty3::alarms::CheckResult fourth = check();
        QCOMPARE(fourth.path, quiet);
        QCOMPARE(fourth.newAlarms, !lateGone);
    }

    // A check inside a caller's transaction that is undone leaves nothing behind, not even what
    // the next check relies on: that one raises the alarm again.
    void checkUndoneWithItsTransaction_data() { ty3test::addEngineRows(); }
    void checkUndoneWithItsTransaction()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int task = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Late"));
        dated(m_db, "Tasks", "DateDue", task, State::Due);
        const auto all = [](const QString&) { return true; };
        {
            ty3::Transaction outer(m_db);
            QCOMPARE(ty3::alarms::runCheck(m_db, all, {}).path, ty3::alarms::CheckPath::Written);
            QCOMPARE(ty3::alarms::runCheck(m_db, all, {}).path, ty3::alarms::CheckPath::Read);
            outer.rollback();
        }
        QCOMPARE(fixtures::count(m_db, S("Alarms")), 0);
        QCOMPARE(ty3::alarms::runCheck(m_db, all, {}).path, ty3::alarms::CheckPath::Written);
        QCOMPARE(alarmsOf(m_db, task, "Alarm_Overdue_Task").size(), 1);
    }

    // One check over every kind at once, some switched on and some off, with reminders whose
    // time came: each due record of a kind switched on has one alarm afterwards (an earlier one
    // keeps its time), a kind switched off raises nothing and keeps the alarms whose cause holds,
    // a reminder whose record is no longer due goes, one whose record is still due comes back
    // with its reminder time, and an alarm of a kind never raised here stays. A second check
    // finds nothing new and changes nothing.
    void oneCheckOverEveryKind_data() { ty3test::addEngineRows(); }
    void oneCheckOverEveryKind()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList on{S("Alarm_Overdue_Task"), S("Alarm_Overdue_Service"),
                             S("Alarm_NoWarranty_Machine"), S("Alarm_ContractExpired")};
        setFlags(m_db, on);
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime came(now.date().addDays(-1), QTime(7, 45, 10, 500));
        TY3_Alarms_SetLastChecked(now.addDays(-2));
        std::set<Row> expected;
        QList<std::pair<int, QString>> raisedNow;
        for (const KindCase& k : kindCases()) {
            const QString type = S(k.type);
            const int fresh = fixtures::makeRecord(m_db, S(k.word), S(k.table), S("Due"));
            k.shape(m_db, fresh, State::Due);
            const int known = fixtures::makeRecord(m_db, S(k.word), S(k.table), S("Known"));
            k.shape(m_db, known, State::Due);
            addAlarm(m_db, known, type);
            expected.insert({known, type, kOld});
            const int ended = fixtures::makeRecord(m_db, S(k.word), S(k.table), S("Ended"));
            k.shape(m_db, ended, State::NotDue);
            addAlarm(m_db, ended, type, kOld, came);
            if (on.contains(type))
                raisedNow.append({fresh, type});
        }
        const int snoozed = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Snoozed"));
        dated(m_db, "Tasks", "DateDue", snoozed, State::Due);
        addAlarm(m_db, snoozed, S("Alarm_Overdue_Task"), kOld, came);
        expected.insert({snoozed, S("Alarm_Overdue_Task"), came});
        addAlarm(m_db, 424242, S("Alarm_New_Device"));
        expected.insert({424242, S("Alarm_New_Device"), kOld});

        QVERIFY(TY3_Alarms_NewAlarms());
        const QDateTime checked = lastChecked();
        QVERIFY(checked.isValid());
        for (const auto& [id, type] : raisedNow)
            expected.insert({id, type, checked});
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));

        waitForDatabaseTimeAfter(m_db, checked);
        QVERIFY(!TY3_Alarms_NewAlarms());
        QCOMPARE(describe(alarmRows(m_db)), describe(expected));
    }

    // Only the seven kinds the check raises are flags of the options.
    void onlyTheSevenKindsAreFlags()
    {
        QCOMPARE(ty3::alarms::kinds().size(), 7);
        for (const QString& f : flagNames()) {
            QVERIFY(ty3::alarms::isRaisedKind(f));
            QVERIFY(ty3::schema::findColumn(S("Options"), f));
        }
        for (const char* other : {"Alarm_New_Device", "Alarm_Missing_Software", "UserID",
                                  "alarm_overdue_task", "Alarm_Overdue_Task; DROP TABLE Items"})
            QVERIFY(!ty3::alarms::isRaisedKind(S(other)));
    }

    // The alarm list names each kind by its own words: the seven the check raises and the four
    // it only shows; a kind it does not know by its stored name.
    void captionOfEachKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> rows[] = {
            {"Alarm_Overdue_Task", "Task overdue"},
            {"Alarm_Overdue_Service", "Servicing overdue"},
            {"Alarm_Overdue_Miscellany", "Miscellany overdue"},
            {"Alarm_UnderStock_Miscellany", "Below minimum stock level"},
            {"Alarm_NoWarranty_Machine", "Machine warranty expired"},
            {"Alarm_NoWarranty_Part", "Part warranty expired"},
            {"Alarm_ContractExpired", "Software maintenence contract expired"},
            {"Alarm_New_Device", "New device detected"},
            {"Alarm_New_Software", "New software detected"},
            {"Alarm_Missing_Device", "Device not found"},
            {"Alarm_Missing_Software", "Software not found"},
            {"Alarm_Somewhere_Else", "Alarm_Somewhere_Else"},
        };
        for (const auto& [type, caption] : rows)
            QTest::newRow(type) << S(type) << S(caption);
    }
    void captionOfEachKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, caption);
        QCOMPARE(TY3_Alarms_Caption(type), caption);
    }

    // "Last Checked Alarms" is a date number (days since 30 December 1899) read back to the
    // millisecond; "Alarm Sound" is read as it stands.
    void settingsValues()
    {
        QVERIFY(TY3_Alarms_GetLastChecked().isNull());
        const QDateTime noon(QDate(2000, 1, 1), QTime(12, 0));
        TY3_Alarms_SetLastChecked(noon);
        ty3::Settings key(QString::fromLatin1(ty3::kProductKey));
        QCOMPARE(key.readFloat(S("Last Checked Alarms")), 36526.5);
        const QDateTime odd(QDate(2031, 7, 9), QTime(23, 59, 58, 987));
        TY3_Alarms_SetLastChecked(odd);
        QCOMPARE(lastChecked(), odd);

        QCOMPARE(TY3_Alarms_GetAlarmSound(), QString());
        key.writeString(S("Alarm Sound"), S("/usr/share/sounds/bell one.wav"));
        key.sync();
        QCOMPARE(TY3_Alarms_GetAlarmSound(), S("/usr/share/sounds/bell one.wav"));

        QCOMPARE(TY3_Alarms_Caption(S("Alarm_ContractExpired")),
                 S("Software maintenence contract expired"));
        QCOMPARE(TY3_Alarms_ImageIndex(S("Alarm_UnderStock_Miscellany")), 3);
        QCOMPARE(TY3_Alarms_ImageIndex(S("Alarm_Missing_Software")), 10);
        QCOMPARE(TY3_Alarms_Caption(S("Alarm_Unheard_Of")), S("Alarm_Unheard_Of"));
        QCOMPARE(TY3_Alarms_ImageIndex(S("Alarm_Unheard_Of")), -1);
        QVERIFY(!TY3_Alarms_Image(10).isNull());
        QVERIFY(TY3_Alarms_Image(11).isNull());
    }
};

TY3_TEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
