/*
 * Formats bound values into PostgreSQL's COPY text form and runs COPY FROM STDIN through libpq,
 * turning the server's refusals into DatabaseError values. appendCopyValue sends each QVariant to
 * a writer for its kind (whole numbers, doubles, timestamps, bytea as hex, escaped text), all
 * appending to one QByteArray that the caller builds up as the rows. sendCopy starts the COPY and
 * sends the whole buffer and its end; copyDone then reads every pending result. The two must run
 * in that order before the connection is used again. PgResult clears each result as it leaves
 * scope, also when an error is thrown.
 */
#include "platform/data/PgCopy.h"

#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace ty3::pg {

bool isSqlNull(const QVariant& v)
{
    // In Qt 6 a variant that holds a null QString, QByteArray or QDateTime is not itself null, so
    // the switch checks the held value as well.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

bool isWholeNumber(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString trimmed(const char* text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

QString resultMessage(const PGresult* res, PGconn* conn)
{
    QString message = trimmed(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
    if (message.isEmpty())
        message = trimmed(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    const QString detail = trimmed(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.isEmpty())
        message += QLatin1Char(' ') + detail;
    return message.isEmpty() ? QStringLiteral("Unknown database error") : message;
}

DatabaseError resultFailure(const PGresult* res, PGconn* conn)
{
    // Without a result there is no SQLSTATE, and an empty one is passed.
    return sql::postgresError(trimmed(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr),
                              resultMessage(res, conn));
}

qint64 copyLine(const PGresult* res)
{
    // "COPY machines, line 2: ..."; translated servers keep the shape.
    static const QRegularExpression line(QStringLiteral("(?:^|\\n)COPY [^,\\n]*, \\D*(\\d+)"));
    // \D* skips the word for "line" in any language; for the example, 2 is captured. A missing
    // context matches nothing and gives 0.
    const QRegularExpressionMatch m =
        line.match(QString::fromUtf8(PQresultErrorField(res, PG_DIAG_CONTEXT)));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

PgResult::~PgResult()
{
    PQclear(res);
}

void appendNumber(QByteArray& out, qint64 n)
{
    // The longest qint64, its minus sign included, takes 20 characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr - buf);
}

void appendDouble(QByteArray& out, double d)
{
    // to_chars would write these as "nan" and "inf", so they are written here in PostgreSQL's
    // spelling.
    if (std::isnan(d)) {
        out.append("NaN");
    } else if (std::isinf(d)) {
        out.append(d < 0 ? "-Infinity" : "Infinity");
    } else {
        char buf[32];
        // With no precision given, to_chars writes the shortest form that reads back as the same
        // double.
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, r.ptr - buf);
    }
}

void appendTimestamp(QByteArray& out, const QDateTime& value)
{
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = d.year();
    // "YYYY-MM-DD hh:mm:ss.zzz", " BC" after a year before the first; by hand, as the
    // formatting functions of the C library take longer than all the rest of a row.
    char buf[48];
    char* p = buf;
    // Qt has no year 0: year -44 is written as "0044" with " BC" added after the time.
    const int y = year > 0 ? year : -year;
    if (y > 9999) {
        // A year above 9999 is written with all its digits, which keeps it within the first 16
        // bytes.
        p = std::to_chars(p, buf + 16, y).ptr;
    } else {
        *p++ = char('0' + y / 1000);
        *p++ = char('0' + y / 100 % 10);
        *p++ = char('0' + y / 10 % 10);
        *p++ = char('0' + y % 10);
    }
    const auto two = [&p](char separator, int v) {
        *p++ = separator;
        *p++ = char('0' + v / 10);
        *p++ = char('0' + v % 10);
    };
    two('-', d.month());
    two('-', d.day());
    two(' ', t.hour());
    two(':', t.minute());
    two(':', t.second());
    // The milliseconds always take three digits: 7 becomes ".007".
    const int ms = t.msec();
    *p++ = '.';
    *p++ = char('0' + ms / 100);
    *p++ = char('0' + ms / 10 % 10);
    *p++ = char('0' + ms % 10);
    out.append(buf, p - buf);
    if (year <= 0)
        out.append(" BC");
}

void appendCopyValue(QByteArray& out, const QVariant& v)
{
    if (isSqlNull(v)) {
        out.append("\\N");
        return;
    }
    const int type = v.typeId();
    if (type == QMetaType::Bool) {
        out.append(v.toBool() ? 't' : 'f');
    } else if (isWholeNumber(type)) {
        appendNumber(out, v.toLongLong());
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        appendDouble(out, v.toDouble());
    } else if (type == QMetaType::QDateTime) {
        appendTimestamp(out, *static_cast<const QDateTime*>(v.constData()));
    } else if (type == QMetaType::QByteArray) {
        // bytea in hex; the backslash itself escaped for COPY.
        out.append("\\\\x");
        // Bytes 0x01 0xAB become \\x01ab, which COPY reads as the bytea input \x01ab.
        out.append(static_cast<const QByteArray*>(v.constData())->toHex());
    } else if (type == QMetaType::QString) {
        appendCopyText(out, *static_cast<const QString*>(v.constData()));
    } else {
        // Any other type goes through its own text conversion, then the same escaping.
        appendCopyText(out, v.toString());
    }
}

void appendCopyText(QByteArray& out, const QString& text)
{
    // Most texts are ASCII: written straight, without a UTF-8 copy of their own.
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    qsizetype ascii = 0;
    // The length of the leading run of ASCII characters; it equals size only when the whole text
    // is ASCII.
    while (ascii < size && chars[ascii].unicode() < 0x80)
        ++ascii;
    if (ascii == size) {
        const qsizetype at = out.size();
        out.resize(at + size);
        char* p = out.data() + at;
        for (qsizetype i = 0; i < size; ++i)
            p[i] = char(chars[i].unicode());
        // Written again with the escapes where there are characters to escape.
        if (std::any_of(p, p + size,
                        [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; })) {
            // The escaped form is written over the same bytes, so they are copied out before the
            // buffer is cut back.
            const QByteArray plain(p, size);
            out.resize(at);
            appendCopyBytes(out, plain.constData(), plain.size());
        }
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    appendCopyBytes(out, utf8.constData(), utf8.size());
}

void appendCopyBytes(QByteArray& out, const char* utf8, qsizetype size)
{
    const char* run = utf8;
    const char* end = run + size;
    // UTF-8 continuation bytes are never ASCII, so byte-wise escaping is safe.
    for (const char* p = run; p != end; ++p) {
        char escaped = 0;
        switch (*p) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        default:
            continue;
        }
        // The bytes since the last escape go out first. For "a\tb" this writes "a", then a
        // backslash and "t", and later "b".
        out.append(run, p - run);
        out.append('\\');
        out.append(escaped);
        run = p + 1;
    }
    out.append(run, end - run);
}

void copyIn(PGconn* conn, const QByteArray& statement, const QByteArray& rows)
{
    sendCopy(conn, statement, rows);
    copyDone(conn);
}

void sendCopy(PGconn* conn, const QByteArray& statement, const QByteArray& rows)
{
    const StatementWatch watch(conn);
    {
        PgResult res(PQexec(conn, statement.constData()));
        // Any other status means the statement failed or was not a COPY FROM STDIN.
        if (PQresultStatus(res.res) != PGRES_COPY_IN)
            throw resultFailure(res.res, conn);
    }
    // A failed send leaves the server's reason to copyDone().
    if (!rows.isEmpty())
        PQputCopyData(conn, rows.constData(), int(rows.size()));
    // A null error message ends the COPY normally instead of aborting it.
    PQputCopyEnd(conn, nullptr);
}

void copyDone(PGconn* conn)
{
    const StatementWatch watch(conn);
    std::optional<DatabaseError> failure;
    // Every result must be read, or the connection stays busy.
    while (PGresult* r = PQgetResult(conn)) {
        PgResult res(r);
        const ExecStatusType status = PQresultStatus(r);
        // A result still in a COPY state means the end was not taken; reading on would only return
        // such results again.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            failure =
                sql::postgresError(QString(), QStringLiteral("the COPY could not be ended: ") +
                                                  trimmed(PQerrorMessage(conn)));
            break;
        }
        // Only the first failure is kept, but the loop still reads the later results.
        if (status != PGRES_COMMAND_OK && !failure)
            failure = resultFailure(r, conn);
    }
    // Thrown only once every result is read, so the connection is free again.
    if (failure)
        throw *failure;
}

} // namespace ty3::pg
