#pragma once

#include "api/Dialect.h"
#include "platform/core/Money.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <utility>

namespace ty3 {

/// Tag for a value that is Null from the start.
struct NullTag {
    explicit constexpr NullTag() = default;
};
inline constexpr NullTag kNull{};

/// A field of a record object: unassigned (never set), Null (known to have no value) or a value.
/// The objects need all three: a new machine's `Make` is unassigned while its `UserID` is Null.
template <typename T> class Value {
public:
    enum class State : std::uint8_t { Unassigned, Null, Assigned };

    constexpr Value() = default;
    constexpr Value(NullTag) : m_state(State::Null) {}
    Value(T value) : m_state(State::Assigned), m_value(std::move(value)) {}

    static Value null() { return Value(kNull); }

    State state() const { return m_state; }
    bool isUnassigned() const { return m_state == State::Unassigned; }
    bool isNull() const { return m_state == State::Null; }
    bool hasValue() const { return m_state == State::Assigned; }

    /// The value; a default T when there is none.
    const T& value() const { return m_value; }
    T valueOr(T fallback) const { return hasValue() ? m_value : std::move(fallback); }

    void setNull()
    {
        m_state = State::Null;
        m_value = T();
    }

    bool operator==(const Value& other) const
    {
        return m_state == other.m_state && (m_state != State::Assigned || m_value == other.m_value);
    }

private:
    State m_state = State::Unassigned;
    T m_value{};
};

// Moving values between the objects and the database. Unassigned and Null are both written as
// Null, so a row made from an object never holds a text nobody chose. Reading gives Null or a
// value, never unassigned.

QVariant toDb(const Value<int>& v, const Dialect& dialect);
QVariant toDb(const Value<double>& v, const Dialect& dialect);
QVariant toDb(const Value<QString>& v, const Dialect& dialect);
QVariant toDb(const Value<QDateTime>& v, const Dialect& dialect);
QVariant toDb(const Value<Money>& v, const Dialect& dialect);
inline QVariant toDb(bool v, const Dialect&)
{
    return v;
}

void fromDb(const QVariant& in, Value<int>& out);
void fromDb(const QVariant& in, Value<double>& out);
void fromDb(const QVariant& in, Value<QString>& out);
void fromDb(const QVariant& in, Value<QDateTime>& out);
void fromDb(const QVariant& in, Value<Money>& out);
inline void fromDb(const QVariant& in, bool& out)
{
    out = in.toBool();
}

/// The column of a record (found without regard to case); throws DatabaseError when absent.
QVariant column(const QSqlRecord& record, const QString& name);

/// A value as plain QVariant (Null or unassigned give an invalid QVariant); for callers that
/// hand values on to the data-set layer.
template <typename T> QVariant toVariant(const Value<T>& v)
{
    return v.hasValue() ? QVariant::fromValue(v.value()) : QVariant();
}

/// A text for messages and journal texts: Null and unassigned read as empty.
inline QString textOf(const Value<QString>& v)
{
    return v.hasValue() ? v.value() : QString();
}

} // namespace ty3
