/*
 * Converts amounts between Money's ten-thousandths and doubles, whole numbers, text and QVariants,
 * and formats them back as text. Each conversion that can overflow or meet unreadable input
 * returns nullopt rather than a wrapped value; fromDouble, which has no failure result, rounds
 * through llround.
 */
#include "platform/core/Money.h"

#include <cmath>
#include <limits>

namespace ty3 {

Money Money::fromDouble(double value)
{
    return fromUnits(std::int64_t(std::llround(value * double(Scale))));
}

// Reads an optional sign, integer digits, then up to four decimals; a fifth decimal of 5 or more
// rounds the magnitude up, and the sign is applied afterwards, so "-0.00005" gives -1 unit. "1.5"
// keeps frac 5 from one digit, scaled to 5000, so 15000 units; "0.99995" gives 9999 plus 1, so
// 10000 units, exactly 1.0000. Digits past the fifth are read and ignored. One digit in all is
// enough, so ".5" is accepted while "-" and "." are not.
std::optional<Money> Money::parse(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10;
    std::int64_t whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        // Checked before each digit is added, so whole stays far enough below the int64 maximum
        // that the multiply by 10 cannot overflow; the multiply by Scale below is checked again on
        // its own.
        if (whole > limit / Scale)
            return std::nullopt;
        whole = whole * 10 + text[i].digitValue();
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits) {
            if (fracDigits < 4) {
                frac = frac * 10 + text[i].digitValue();
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = text[i].digitValue() >= 5;
                ++fracDigits;
            }
        }
    }
    if (i != text.size() || digits == 0)
        return std::nullopt;
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    // Near the top of the range the ten-thousandths no longer fit: refused, never wrapped.
    std::int64_t units = 0;
    if (__builtin_mul_overflow(whole, Scale, &units) ||
        __builtin_add_overflow(units, frac + (roundUp ? 1 : 0), &units))
        return std::nullopt;
    return fromUnits(negative ? -units : units);
}

std::optional<Money> Money::fromWhole(std::int64_t value)
{
    std::int64_t units = 0;
    if (__builtin_mul_overflow(value, Scale, &units))
        return std::nullopt;
    return fromUnits(units);
}

// Integer types must be whole amounts and pass fromWhole's overflow check; every other type, such
// as the string a high-precision numeric arrives as, goes through parse.
std::optional<Money> Money::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromWhole(value.toLongLong());
    default:
        return parse(value.toString());
    }
}

QString Money::toString() const
{
    const bool negative = m_value < 0;
    // Work on the unsigned magnitude so the smallest int64 does not overflow.
    const std::uint64_t mag =
        negative ? std::uint64_t(0) - std::uint64_t(m_value) : std::uint64_t(m_value);
    // Example: -123400 units gives magnitude 123400, whole part "12" and remainder 3400 padded to
    // four digits, so "-12.3400"; 5 units gives "0.0005".
    QString s = QString::number(mag / Scale) + QLatin1Char('.') +
                QStringLiteral("%1").arg(qulonglong(mag % Scale), 4, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace ty3
