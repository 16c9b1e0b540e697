#pragma once

#include "platform/core/Errors.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace ty3::sql {

// Small helpers for statements that are run once and thrown away. Every query is read to the end
// and finished before they return: on SQLite an unfinished SELECT pins the connection to an old
// snapshot and makes its next write fail with "database is locked".
// With no bind values the text is executed as it stands, so a ':' inside a literal is never taken
// for a placeholder; with bind values it is prepared and the values are bound by position ('?').
// Failures throw ty3::DatabaseError carrying the engine's message.

void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

/// Number of rows the statement changed.
int execCount(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

/// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

/// Every row of the result.
QList<QSqlRecord> rows(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

/// The message for a failed query or connection: for the common failures (busy, locked, disk
/// full, read-only, connection lost...) a plain sentence, with the engine's own words written to
/// the log; for any other failure the engine's message, in one line.
QString errorText(const class QSqlError& error);

// The translation of the engines' failures: one table, for both engines, of the common failures a
// user can act on. A failure it knows becomes a DatabaseError with its kind and plain sentence
// and keeps the engine's text (logged once, under "ty3.database"); any other keeps the engine's
// message.

/// A failure reported through a Qt driver.
DatabaseError error(const class QSqlError& error);
/// After a query's rows are read: throws the failure that ended the reading, if one did. An
/// engine may fail at any row of a result, and the driver then only stops giving rows.
void throwIfReadFailed(class QSqlQuery& q);
/// A failure reported by SQLite itself: its result code (primary or extended) and message.
/// An interrupted statement is told as the user's Cancel (ServerWait::takeCancelledByUser()) or
/// as its connection's time limit (StatementWatch::takeFiredLimit()).
DatabaseError sqliteError(int code, const QString& engineText);
/// A failure reported by PostgreSQL itself: its SQLSTATE (empty for a failure on the client's
/// side, such as a broken connection) and message. A cancelled statement (57014) is told as the
/// user's Cancel, as the time limit that stopped it ("The query ran longer than 30 seconds and
/// was stopped.") or as the server's own limit.
DatabaseError postgresError(const QString& sqlState, const QString& engineText);
/// Told of every common failure as it is translated, before anyone catches it: where a lost
/// server connection is noticed once for the whole program, whichever statement met it. One
/// observer per process; nullptr for none.
using FailureObserver = void (*)(DbFailure failure);
void setFailureObserver(FailureObserver observer);
/// The failure of a statement on a connection that is not open. A server connection the driver
/// found broken is not open any more: that is a lost connection, told as one.
DatabaseError notOpen(const QSqlDatabase& db);
/// The plain sentence of a common failure; empty for DbFailure::Other.
QString failureSentence(DbFailure failure);
/// What happened, in a few words for a longer message ("the disk is full"); empty for Other.
QString failureSummary(DbFailure failure);

/// Where the string literal, quoted name or comment that starts at `i` of `sql` ends (the index
/// just after it, at most the text's end); `i` itself when none starts there. An unclosed one
/// runs to the end.
qsizetype skipQuoted(QStringView sql, qsizetype i);

/// `sql` with each word of `words` (such as ":SQLTRUE") replaced by its text wherever it stands
/// as a whole word outside string literals, quoted names and comments, compared without regard
/// to case. A value written into the text as a literal is thus never changed.
QString replaceWords(const QString& sql, const QList<QPair<QString, QString>>& words);

} // namespace ty3::sql
