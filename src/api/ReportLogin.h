#pragma once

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

/// The (table, column) pairs no report may read: every password column of the schema.
QList<QPair<QString, QString>> hiddenReportColumns();

/// Opens the connection for a report's own queries to the database of `source`, under a name of
/// its own; run them on it with guarded data sets (ty3::DataSet::setGuarded). SQLite: the file
/// opened read-only, guarded by SqliteReadGuard, with the password column reading Null.
/// PostgreSQL: logged in as the report login with no password sent (libpq takes it from the
/// user's password file). Throws DatabaseError saying what to set up when that login does not
/// connect, is the login of `source` itself, or may do more than read (a superuser, a login that
/// may make roles or databases, or a member of any role; one that may change a table or view of
/// the database, or read a password column there): the queries then never run.
QSqlDatabase openReportConnection(const QString& connectionName, const QSqlDatabase& source);
/// Closes it again (nothing when it is not open).
void closeReportConnection(const QString& connectionName);

/// PostgreSQL: makes the report login `login`, or brings an existing one back to it: a login
/// with no other right (no superuser, no roles or databases made, member of no role, so that it
/// can neither signal other sessions nor run programs on the server), that may read every table
/// and view of the schema; the tables and views with a password column only through views in
/// the schema kReportSchema that show that column Null, which its search path puts first. A
/// `password` that is not empty becomes its password (sent as a SCRAM verifier, never as it
/// is). Where the connection's login may, the functions that signal other sessions are taken
/// from PUBLIC in this database (kept for the role pg_signal_backend), so that report sessions
/// cannot end one another either. Needs a login that may make roles; throws DatabaseError.
/// Returns notes on what it could not do (empty when it did everything).
QStringList setUpReportLogin(const QSqlDatabase& db, const QString& login,
                             const QString& password = {});

} // namespace ty3
