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

/// The statements of one check in the order they run: the lock (server engine), re-arming,
/// clearing each kind whatever its flag, then raising each kind whose flag `raise` says is set.
/// `now` is the time of the check: every comparison and every new alarm uses it.
QList<Statement> checkStatements(const Dialect& dialect, const QDateTime& now,
                                 const std::function<bool(const QString& alarmType)>& raise);

/// The query that finds alarms raised or re-armed after `lastChecked`; any alarm at all when it
/// is invalid (never checked).
QString newAlarmsQuery(const Dialect& dialect, const QDateTime& lastChecked);

struct CheckResult {
    bool newAlarms = false;
    /// The database's time at the check, to be remembered as the last check.
    QDateTime checkedAt;
};

/// Runs one check on the connection in one transaction (a savepoint inside the caller's), taking
/// the time of the check from the database. Throws DatabaseError and leaves the table as it was
/// when a statement fails.
CheckResult runCheck(const QSqlDatabase& db,
                     const std::function<bool(const QString& alarmType)>& raise,
                     const QDateTime& lastChecked);

} // namespace ty3::alarms
