#pragma once

#include "platform/core/Money.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace ty3 {

/// The two database engines: the embedded file database and the server for many clients.
enum class Engine { Sqlite, Postgres };

/// Answers the small questions in which the two engines differ, so that no caller has to branch
/// on the engine itself.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    /// The Qt SQL driver that serves the engine.
    virtual QString driverName() const = 0;

    /// Boolean literals for SQL text.
    virtual QString trueLiteral() const = 0;
    virtual QString falseLiteral() const = 0;
    /// Expression for the current local date and time.
    virtual QString nowExpression() const = 0;

    /// The name as the engine stores it (lower case on PostgreSQL).
    virtual QString storedName(const QString& name) const = 0;
    /// A quoted identifier; serves the reserved words ("User", "Using") and every other name.
    QString quoteIdentifier(const QString& name) const;

    /// A date-time literal for SQL text: ISO, four-digit year, local time.
    virtual QString dateTimeLiteral(const QDateTime& value) const = 0;
    /// The value to bind for a date-time (SQLite keeps dates as text in one canonical form).
    virtual QVariant dateTimeValue(const QDateTime& value) const = 0;
    /// The value to bind for an amount of money.
    virtual QVariant moneyValue(const Money& value) const = 0;
    /// Expression for the difference later - earlier in days, as a fractional number.
    virtual QString daysBetween(const QString& later, const QString& earlier) const = 0;
    /// Expression that ends a SELECT with at most n rows.
    QString limit(int n) const { return QStringLiteral(" LIMIT %1").arg(n); }

    /// `text` with every single quote doubled, ready to stand inside '...'.
    static QString escapeString(const QString& text);

    static const Dialect& forEngine(Engine engine);
    /// The dialect of an open (or configured) connection, by its driver.
    static const Dialect& forDatabase(const QSqlDatabase& db);
};

/// Canonical text form of a date-time as SQLite stores it: "yyyy-MM-ddTHH:mm:ss.zzz", local time.
QString canonicalDateTimeText(const QDateTime& value);
/// Reads a date-time as either engine returns it; invalid when Null or unreadable.
QDateTime dateTimeFromDb(const QVariant& value);

} // namespace ty3
