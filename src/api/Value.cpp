/*
 * Converts between Value wrappers and QVariants for the database. toDb turns a missing value into
 * a typed null QVariant, so the driver still knows the column's type. Date-times, and money that
 * is present, take the form the Dialect gives. fromDb reads invalid or null variants back as
 * kNull. column fetches a named field of a record and throws DatabaseError when the record lacks
 * it.
 */
#include "api/Value.h"

#include "platform/core/Errors.h"

namespace ty3 {

namespace {

bool isNullValue(const QVariant& v)
{
    // Both a variant without a type and a typed null count as Null.
    return !v.isValid() || v.isNull();
}

} // namespace

QVariant toDb(const Value<int>& v, const Dialect&)
{
    // A QVariant built from a metatype alone is null but keeps its type, here Int.
    return v.hasValue() ? QVariant(v.value()) : QVariant(QMetaType(QMetaType::Int));
}

QVariant toDb(const Value<double>& v, const Dialect&)
{
    return v.hasValue() ? QVariant(v.value()) : QVariant(QMetaType(QMetaType::Double));
}

QVariant toDb(const Value<QString>& v, const Dialect&)
{
    // An empty text stays an empty text: only a missing one is Null.
    return v.hasValue() ? QVariant(v.value().isNull() ? QStringLiteral("") : v.value())
                        : QVariant(QMetaType(QMetaType::QString));
}

QVariant toDb(const Value<QDateTime>& v, const Dialect& dialect)
{
    return dialect.dateTimeValue(v.hasValue() ? v.value() : QDateTime());
}

QVariant toDb(const Value<Money>& v, const Dialect& dialect)
{
    if (!v.hasValue()) {
        // A missing amount goes out as a null Double on SQLite and as null text on the other
        // engines.
        return dialect.engine() == Engine::Sqlite ? QVariant(QMetaType(QMetaType::Double))
                                                  : QVariant(QMetaType(QMetaType::QString));
    }
    return dialect.moneyValue(v.value());
}

void fromDb(const QVariant& in, Value<int>& out)
{
    out = isNullValue(in) ? Value<int>(kNull) : Value<int>(in.toInt());
}

void fromDb(const QVariant& in, Value<double>& out)
{
    out = isNullValue(in) ? Value<double>(kNull) : Value<double>(in.toDouble());
}

void fromDb(const QVariant& in, Value<QString>& out)
{
    if (isNullValue(in)) {
        out = Value<QString>(kNull);
        return;
    }
    QString text = in.toString();
    // A null QString from toString becomes an empty one, so a Value that is present never holds a
    // null string.
    if (text.isNull())
        text = QStringLiteral("");
    out = Value<QString>(text);
}

void fromDb(const QVariant& in, Value<QDateTime>& out)
{
    const QDateTime dt = dateTimeFromDb(in);
    // Any invalid date-time from dateTimeFromDb becomes Null.
    out = dt.isValid() ? Value<QDateTime>(dt) : Value<QDateTime>(kNull);
}

void fromDb(const QVariant& in, Value<Money>& out)
{
    // The data-set layer hands money over as it is; the drivers as number or text.
    if (in.metaType() == QMetaType::fromType<Money>()) {
        out = isNullValue(in) ? Value<Money>(kNull) : Value<Money>(in.value<Money>());
        return;
    }
    const std::optional<Money> m = Money::fromVariant(in);
    // An empty result from fromVariant becomes Null.
    out = m ? Value<Money>(*m) : Value<Money>(kNull);
}

QVariant column(const QSqlRecord& record, const QString& name)
{
    const int i = record.indexOf(name);
    // indexOf gives -1 for an unknown name; without the check, value(-1) would return an invalid
    // variant that reads as Null.
    if (i < 0)
        throw DatabaseError(QStringLiteral("The column %1 is missing.").arg(name));
    return record.value(i);
}

} // namespace ty3
