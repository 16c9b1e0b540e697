#pragma once

#include "platform/core/Errors.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The connection that SQL a user typed for a report of their own runs on, and the server login it
// runs under. Reports are shared through the database, so every user runs what another saved:
// nothing such a query does may change the database or reach beyond reading it.
namespace ty3 {

/// The settings value that names the server login of a report's own queries, and its default:
/// the login "ty3initdb report-role" makes.
inline const QString kReportLoginSetting = QStringLiteral("Report Login");
inline const QString kDefaultReportLogin = QStringLiteral("ty3_report");
/// The schema of the views through which the report login reads the tables that hold a password
/// column, with that column Null.
inline const QString kReportSchema = QStringLiteral("ty3_report");

/// The report login named in the settings (the default when none is).
QString reportLoginName();

/// The rows and the memory one data set of a report of one's own may hold.
inline constexpr qint64 kReportRowLimit = 1000000;
inline constexpr qint64 kReportMemoryLimit = qint64(256) * 1024 * 1024;

/// What the report login of the server gives the reports' queries besides: the server stops
/// a statement that runs longer, a transaction left open and temporary files that grow.
inline const QString kReportStatementTimeout = QStringLiteral("2min");
inline const QString kReportIdleTimeout = QStringLiteral("1min");
inline const QString kReportTempFileLimit = QStringLiteral("1GB");

/// Reports of one's own cannot run because the report login is missing or unfit. The message
/// is for the user, in a sentence or two they can act on; details() says for an administrator
/// what exactly is wrong and what to set up.
class ReportLoginError : public DatabaseError {
public:
    ReportLoginError(QString message, QString details)
        : DatabaseError(std::move(message), DbFailure::Other), m_details(std::move(details))
    {}
    const QString& details() const noexcept { return m_details; }

private:
    QString m_details;
};

/// The (table, column) pairs no report may read: every password column of the schema.
QList<QPair<QString, QString>> hiddenReportColumns();

/// Opens the connection for a report's own queries to the database of `source`, under a name of
/// its own; run them on it with guarded data sets (ty3::DataSet::setGuarded). SQLite: the file
/// opened read-only, guarded by SqliteReadGuard, with the password column reading Null.
/// PostgreSQL: logged in as the report login with no password sent (libpq takes it from the
/// user's password file). Throws ReportLoginError when that login does not connect, is the login
/// of `source` itself, or may do more than read (a superuser, a login that may make roles or
/// databases, or a member of any role; one that may change a table or view of the database, or
/// read a password column there): the queries then never run.
///
/// On both engines its statements run under the time limit of the settings (TY3_StatementLimit)
/// and may hold at most kReportRowLimit rows and kReportMemoryLimit bytes each; while one runs
/// the windows keep painting and "Waiting for the Server" offers Cancel.
QSqlDatabase openReportConnection(const QString& connectionName, const QSqlDatabase& source);
/// Closes it again (nothing when it is not open).
void closeReportConnection(const QString& connectionName);

/// What setting up the report login did, one line each, and what it could not do or what an
/// administrator should look at.
struct ReportLoginSetUp {
    QStringList done;
    QStringList warnings;
};

/// PostgreSQL: makes the report login `login`, or brings an existing one back to it: a login
/// with no other right (no superuser, no roles or databases made, member of no role, so that it
/// can neither signal other sessions nor run programs on the server), that may read every table
/// and view of the schema; the tables and views with a password column only through views in
/// the schema kReportSchema that show that column Null, which its search path puts first. A
/// `password` that is not empty becomes its password (sent as a SCRAM verifier, never as it
/// is). The login carries the server's own limits (statement_timeout, temp_file_limit,
/// idle_in_transaction_session_timeout). Where the connection's login may (a superuser), the
/// functions that signal other sessions (kept for the role pg_signal_backend) or make the
/// server write (pg_logical_emit_message) are taken from PUBLIC in this database. Functions of
/// the database the login may run that run as their owner (SECURITY DEFINER) are warned of;
/// objects of extensions are left alone.
///
/// All of it or nothing: one transaction. What the connection's login lacks for it is found
/// first and refused with the right that is missing and who can give it (a DatabaseError).
ReportLoginSetUp setUpReportLogin(const QSqlDatabase& db, const QString& login,
                                  const QString& password = {});

} // namespace ty3
