#pragma once

#include "platform/core/Errors.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

/// Writing rows into PostgreSQL by COPY FROM STDIN in text form, on a connection's own libpq
/// handle: the values as COPY reads them, and the server's refusals as errors.
namespace ty3::pg {

/// Null as the Qt drivers take it: no value, or a null text, bytes or date.
bool isSqlNull(const QVariant& v);
bool isWholeNumber(int typeId);

/// The text of a libpq message, without its line end; empty for none.
QString trimmed(const char* text);
/// The failure of a result: the engine's message and its detail.
QString resultMessage(const PGresult* res, PGconn* conn);
/// The failure of a result, translated where it is a common one (a full disk, a lost connection).
DatabaseError resultFailure(const PGresult* res, PGconn* conn);
/// The 1-based line of a COPY that the server refused, from the error's context; 0 when it
/// names none.
qint64 copyLine(const PGresult* res);

/// Clears the result when it goes.
struct PgResult {
    PGresult* res;
    explicit PgResult(PGresult* r) : res(r) {}
    ~PgResult();
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
};

void appendNumber(QByteArray& out, qint64 n);
/// The shortest text that reads back as the same double.
void appendDouble(QByteArray& out, double d);
/// The wall-clock time of the client's zone, which is the session's: the columns have no zone.
void appendTimestamp(QByteArray& out, const QDateTime& value);
/// A bound value as COPY's text form reads it (Null as \N).
void appendCopyValue(QByteArray& out, const QVariant& v);
/// A text with COPY's escapes for the backslash, tab and line ends.
void appendCopyText(QByteArray& out, const QString& text);
void appendCopyBytes(QByteArray& out, const char* utf8, qsizetype size);

/// Runs the COPY statement with the rows (each ended by a line feed) as its data, in the
/// connection's open transaction. Throws the server's refusal as a DatabaseError (a full disk
/// or a lost connection as such).
void copyIn(PGconn* conn, const QByteArray& statement, const QByteArray& rows);
/// The same in two halves, so that the client can go on while the server reads the rows:
/// sendCopy() starts the COPY and sends its rows and end; copyDone() waits for the server's
/// answer, and must come before the connection is used again.
void sendCopy(PGconn* conn, const QByteArray& statement, const QByteArray& rows);
void copyDone(PGconn* conn);

} // namespace ty3::pg
