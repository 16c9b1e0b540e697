#pragma once

#include <QString>
#include <QVariant>

#include <compare>
#include <cstdint>
#include <optional>

namespace ty3 {

/// An amount of money in ten-thousandths of the unit: four decimals and nineteen significant
/// digits, as the currency columns hold it. Sums never go through floating point.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths)
    {
        Money m;
        m.m_value = tenThousandths;
        return m;
    }
    /// Rounded half away from zero to four decimals.
    static Money fromDouble(double value);
    /// A whole amount; nullopt when it is too large to be held in ten-thousandths.
    static std::optional<Money> fromWhole(std::int64_t value);
    /// Parses "1234.5", "-0.0001", "12" (a '.' decimal mark, no grouping); nullopt when it is not
    /// a number or does not fit.
    static std::optional<Money> parse(const QString& text);
    /// A value read from a currency column: a string (PostgreSQL numeric read at high precision),
    /// a double (SQLite REAL) or an integer. Null or an unreadable value gives nullopt.
    static std::optional<Money> fromVariant(const QVariant& value);

    constexpr std::int64_t units() const { return m_value; }
    double toDouble() const { return double(m_value) / double(Scale); }
    /// Plain text with four decimals and '.' as decimal mark: "-12.3400".
    QString toString() const;

    constexpr Money operator+(Money o) const { return fromUnits(m_value + o.m_value); }
    constexpr Money operator-(Money o) const { return fromUnits(m_value - o.m_value); }
    constexpr Money operator-() const { return fromUnits(-m_value); }
    constexpr Money operator*(std::int64_t n) const { return fromUnits(m_value * n); }
    Money& operator+=(Money o)
    {
        m_value += o.m_value;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_value -= o.m_value;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_value = 0;
};

} // namespace ty3
