#pragma once

#include "api/Dialect.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The alarm bookkeeping of the database: one list of statements, declared once and rendered for
// each engine, that brings the `Alarms` table up to date. Both engines run the same list in the
// same order, inside one transaction.
namespace ty3::alarms {

/// A kind of alarm that the check raises. Its name is both `Alarms.AlarmType` and the `Options`
/// flag that switches it on.
struct Kind {
    QString type;  // "Alarm_Overdue_Task"
    QString table; // the record table the alarm is about
};

/// The seven kinds in the order they are worked through.
const QList<Kind>& kinds();

/// Whether `alarmType` is one of the seven kinds (exact spelling). Only these names may become a
/// column name of `Options`.
bool isRaisedKind(const QString& alarmType);

/// What a statement of the check does.
enum class Work {
    Lock,  // keeps other clients' checks out until this one ends (server engine only)
    Rearm, // snoozed alarms whose reminder time has come count again
    Clear, // alarms whose condition no longer holds go
    Raise, // records that meet a condition and have no alarm of that kind get one
};

struct Statement {
    Work work;
    QString alarmType; // empty for Lock and Rearm
    QString sql;
};

/// The condition, in the text of a query over `Alarms`, that keeps out the alarms a user removed.
/// A removed alarm of a kind the check raises stays as a row without a time while its cause
/// holds: the check then raises no other for the same record, and clears it once the cause has
/// ended, so that a cause that comes back raises a new alarm.
QString shownCondition();

/// Removes the alarm with that ID at the user's request, as shownCondition() describes; an alarm
/// of a kind the check never raises is deleted. Throws DatabaseError.
void dismiss(const QSqlDatabase& db, int alarmId);

/// The statements of one check in the order they run: the lock (server engine), re-arming,
/// clearing each kind whatever its flag, then raising each kind whose flag `raise` says is set.
/// `now` is the time of the check: every comparison and every new alarm uses it.
QList<Statement> checkStatements(const Dialect& dialect, const QDateTime& now,
                                 const std::function<bool(const QString& alarmType)>& raise);

/// The query that finds alarms raised or re-armed after `lastChecked`; any alarm at all when it
/// is invalid (never checked).
QString newAlarmsQuery(const Dialect& dialect, const QDateTime& lastChecked);

/// What a check has to do, read from the database without changing it.
struct Decision {
    QDateTime checkedAt; // the database's time, with which every condition was compared
    bool rearm = false;  // a snoozed alarm's reminder time has come
    QList<bool> perKind; // in the order of kinds(): an alarm to clear or a record to raise one for
    bool newAlarms = false; // alarms raised or re-armed after the last check
    qint64 dataVersion = 0; // file engine: which committed state of the file was read

    bool anyWork() const;
};

/// The single read-only query behind decide(): the time of the check, the file's data version
/// (file engine; 0 elsewhere), one column for re-arming, one per kind and one for new alarms.
/// It binds the last check's time when `sinceLastCheck`, and nothing else, so that one prepared
/// statement serves every check with the same flags.
QString decisionQuery(const Dialect& dialect, const std::function<bool(const QString&)>& raise,
                      bool sinceLastCheck);

/// Asks the database what a check at its current time has to do; changes nothing.
Decision decide(const QSqlDatabase& db, const std::function<bool(const QString&)>& raise,
                const QDateTime& lastChecked);

/// How a check went.
enum class CheckPath {
    Read,          // nothing to do, found by reading
    ReadSinceLast, // nothing to do, found by reading only what time can have changed since this
                   // connection's last check and the records it changed itself (file engine,
                   // nothing else written in the meantime)
    Written,       // the statements ran in a transaction
};

struct CheckResult {
    bool newAlarms = false;
    /// The database's time at the check, to be remembered as the last check.
    QDateTime checkedAt;
    CheckPath path = CheckPath::Written;
};

/// Runs one check on the connection. When the database says there is nothing to do it only
/// reads; otherwise it runs checkStatements() in one transaction (a savepoint inside the
/// caller's), with the time taken under the lock. Throws DatabaseError and leaves the table as it
/// was when a statement fails.
CheckResult runCheck(const QSqlDatabase& db,
                     const std::function<bool(const QString& alarmType)>& raise,
                     const QDateTime& lastChecked);

} // namespace ty3::alarms
