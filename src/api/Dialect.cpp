/*
 * Implements the two engine dialects and the date-time helpers they share. forEngine hands out one
 * static instance of each, and forDatabase picks one by driver name, treating anything but QPSQL
 * as SQLite. SQLite keeps date-times as text in one canonical local form, so its literals, bound
 * values and now-expression all produce that text. PostgreSQL gets real timestamps instead.
 * dateTimeFromDb reads either form back as local time.
 */
#include "api/Dialect.h"

#include <QTimeZone>

namespace ty3 {

namespace {

// Used only on the fallback path of canonicalDateTimeText.
const QString kIsoFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Values already in local time pass unchanged; UTC, offset or zone values are converted, so every
// caller stores local time.
QDateTime asLocal(const QDateTime& value)
{
    return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
}

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::Sqlite; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    QString trueLiteral() const override { return QStringLiteral("True"); }
    QString falseLiteral() const override { return QStringLiteral("False"); }
    QString nowExpression() const override
    {
        // The same text form the data layer binds, so stored dates compare correctly as text.
        return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%f','now','localtime')");
    }
    QString storedName(const QString& name) const override { return name; }
    QString dateTimeLiteral(const QDateTime& value) const override
    {
        return QLatin1Char('\'') + canonicalDateTimeText(value) + QLatin1Char('\'');
    }
    // An invalid date-time binds a Null of string type, matching the text the column otherwise
    // holds.
    QVariant dateTimeValue(const QDateTime& value) const override
    {
        return value.isValid() ? QVariant(canonicalDateTimeText(value))
                               : QVariant(QMetaType(QMetaType::QString));
    }
    // SQLite binds money as a double, PostgreSQL as text.
    QVariant moneyValue(const Money& value) const override { return value.toDouble(); }
    QString daysBetween(const QString& later, const QString& earlier) const override
    {
        // julianday gives fractional days. Example: 12 hours apart gives 0.5.
        return QStringLiteral("(julianday(%1)-julianday(%2))").arg(later, earlier);
    }
};

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::Postgres; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    QString trueLiteral() const override { return QStringLiteral("TRUE"); }
    QString falseLiteral() const override { return QStringLiteral("FALSE"); }
    // Milliseconds, as the columns keep them; the session time zone is the client's.
    QString nowExpression() const override { return QStringLiteral("LOCALTIMESTAMP(3)"); }
    // PostgreSQL folds unquoted names to lower case, so a quoted identifier must be lower case to
    // match a table made without quotes.
    QString storedName(const QString& name) const override { return name.toLower(); }
    QString dateTimeLiteral(const QDateTime& value) const override
    {
        return QStringLiteral("TIMESTAMP '") +
               asLocal(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
               QLatin1Char('\'');
    }
    // An invalid date-time binds a Null typed as a date-time.
    QVariant dateTimeValue(const QDateTime& value) const override
    {
        return value.isValid() ? QVariant(asLocal(value))
                               : QVariant(QMetaType(QMetaType::QDateTime));
    }
    QVariant moneyValue(const Money& value) const override { return value.toString(); }
    QString daysBetween(const QString& later, const QString& earlier) const override
    {
        // Seconds between the two divided by 86400. Example: 36 hours gives 1.5.
        return QStringLiteral("(extract(epoch from (%1)-(%2))/86400.0)").arg(later, earlier);
    }
};

} // namespace

// Uses the engine's stored form, then doubles any embedded double quote. Example: on PostgreSQL,
// User becomes "user"; on SQLite it stays "User".
QString Dialect::quoteIdentifier(const QString& name) const
{
    QString stored = storedName(name);
    stored.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + stored + QLatin1Char('"');
}

// Example: it's becomes it''s. Only single quotes change.
QString Dialect::escapeString(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

// Function-local statics are built on first use and live for the process. Any engine other than
// Postgres gets the SQLite dialect.
const Dialect& Dialect::forEngine(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return engine == Engine::Postgres ? static_cast<const Dialect&>(postgres) : sqlite;
}

const Dialect& Dialect::forDatabase(const QSqlDatabase& db)
{
    return forEngine(db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite);
}

// Invalid dates or times, and years outside 1 to 9999, go to the pattern formatter, whose text may
// differ from the 23-character form (it is empty for an invalid value). The fast path writes
// exactly 23 characters: 17 digits and 6 marks.
QString canonicalDateTimeText(const QDateTime& value)
{
    const QDateTime local = asLocal(value);
    const QDate date = local.date();
    const QTime time = local.time();
    // Written by hand: formatting by pattern costs more than the insert that stores the text.
    if (!date.isValid() || !time.isValid() || date.year() < 1 || date.year() > 9999)
        return local.toString(kIsoFormat);
    QString text(23, Qt::Uninitialized);
    QChar* out = text.data();
    // Writes the low digits right to left, padding with zeros. Example: put(7, 2) gives "07". The
    // range check above keeps the year within four digits.
    const auto put = [&out](int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            out[i] = QLatin1Char(char('0' + number % 10));
        out += digits;
    };
    const auto mark = [&out](char c) { *out++ = QLatin1Char(c); };
    put(date.year(), 4);
    mark('-');
    put(date.month(), 2);
    mark('-');
    put(date.day(), 2);
    mark('T');
    put(time.hour(), 2);
    mark(':');
    put(time.minute(), 2);
    mark(':');
    put(time.second(), 2);
    mark('.');
    put(time.msec(), 3);
    return text;
}

// Null or invalid input gives an invalid result. A QDateTime (as PostgreSQL returns) is made
// local. Text is tried as ISO with milliseconds, then plain ISO. Anything else gives an invalid
// result.
QDateTime dateTimeFromDb(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return asLocal(value.toDateTime());
    const QString text = value.toString();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt.isValid() ? asLocal(dt) : QDateTime();
}

} // namespace ty3
