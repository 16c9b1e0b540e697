/*
 * Formats numbers and money by sectioned display formats and reads typed numbers back. Formatting
 * turns a magnitude into decimal digit strings, rounds those strings and lays them out by one
 * section, so rounding and thousands grouping work on text rather than on binary fractions. The
 * sign is handled apart from the digits: the template picks the zero or negative section, or puts
 * a '-' before the positive one. Parsing goes the other way: plainNumber strips symbols and
 * checked separators into a '.'-based string that parseNumber and parseMoney convert.
 */
#include "platform/widgets/DisplayFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace ty3::display {

namespace {

// A magnitude as decimal digits: the whole part (no leading zeros, may be empty) and the
// fraction (any length).
struct Digits {
    QString whole;
    QString fraction;
};

// For 1234.5 the 'e' form is "1.23450000000000e+03": the mantissa digits "123450000000000" with
// exponent 3 give whole "1234" and fraction "50000000000". For 0.05 (exponent -2) the whole part
// is empty and one zero goes before the mantissa. A large exponent is padded with zeros, so 1e20
// has 21 whole digits.
Digits digitsOf(double magnitude)
{
    // Fifteen significant digits: what a double holds reliably, so 0.1 + 0.2 shows as 0.3.
    const QString e = QString::number(magnitude, 'e', 14);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    Digits d;
    if (exponent >= 0) {
        if (mantissa.size() <= exponent + 1)
            mantissa += QString(exponent + 1 - mantissa.size(), QLatin1Char('0'));
        d.whole = mantissa.left(exponent + 1);
        d.fraction = mantissa.mid(exponent + 1);
    } else {
        d.fraction = QString(-exponent - 1, QLatin1Char('0')) + mantissa;
    }
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    return d;
}

// Money's text carries its four decimals, so no binary rounding enters; a whole part of "0"
// becomes empty, as in the double form.
Digits digitsOf(Money magnitude)
{
    const QString s = magnitude.toString(); // "1234.5000", never negative here
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    Digits d{s.left(dot), s.mid(dot + 1)};
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    return d;
}

// Rounds to `decimals` places, half away from zero.
Digits rounded(Digits d, int decimals)
{
    // Nothing to round when the fraction is already short enough; applySection pads it afterwards.
    if (d.fraction.size() <= decimals)
        return d;
    const bool up = d.fraction.at(decimals) >= QLatin1Char('5');
    d.fraction.truncate(decimals);
    if (!up)
        return d;
    // The carry runs through whole and fraction together. Whole "9" with fraction "96", rounded to
    // one place, rounds up to "99"; every digit carries, a '1' is prepended, and the result is
    // whole "10", fraction "0".
    QString all = d.whole + d.fraction;
    qsizetype i = all.size() - 1;
    for (; i >= 0; --i) {
        if (all[i] == QLatin1Char('9')) {
            all[i] = QLatin1Char('0');
        } else {
            all[i] = QChar(all[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        all.prepend(QLatin1Char('1'));
    d.whole = all.left(all.size() - decimals);
    d.fraction = all.right(decimals);
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    return d;
}

bool isZero(const Digits& d)
{
    // Empty digits count as zero.
    for (const QChar c : d.whole + d.fraction) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

// Splits at each ';' outside quotes. The quote characters stay in the section text for
// applySection to read, and empty sections are kept, so "0;;-" yields three parts.
QStringList sections(const QString& format)
{
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    out.append(current);
    return out;
}

// One section applied to a magnitude; the caller puts the sign in front.
QString applySection(const QString& section, const Digits& magnitude)
{
    // One pass sorts each character into the literal prefix, the number pattern or the literal
    // suffix. For 5 with "'('0' records)'": the quoted '(' is prefix, '0' is the number, the next
    // quote ends it, and " records)" is suffix, giving "(5 records)". Once the number has ended,
    // any later '0' or '#' is literal suffix text.
    QString prefix;
    QString suffix;
    bool thousands = false;
    bool inNumber = false;
    bool pastNumber = false;
    bool afterPoint = false;
    int wholeZeros = 0;
    int fractionZeros = 0;
    int fractionHashes = 0;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inNumber || pastNumber ? suffix : prefix) += c;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            if (inNumber) {
                inNumber = false;
                pastNumber = true;
            }
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else if (placeholder && !pastNumber) {
            inNumber = true;
            if (afterPoint)
                (c == QLatin1Char('0') ? fractionZeros : fractionHashes) += 1;
            else if (c == QLatin1Char('0'))
                ++wholeZeros;
        } else if (c == QLatin1Char('.') && !pastNumber && !afterPoint) {
            inNumber = true;
            afterPoint = true;
        } else {
            if (inNumber) {
                inNumber = false;
                pastNumber = true;
            }
            (pastNumber ? suffix : prefix) += c;
        }
    }

    // Rounds to every fraction placeholder, pads to the count of '0's and drops trailing zeros
    // beyond it. With ",0.## %" in a locale grouping with ',', 1234.5 shows as "1,234.5 %", the
    // fraction "50" trimmed to "5". A '#' in the whole part adds nothing: all whole digits show,
    // padded to the count of '0's.
    const Digits d = rounded(magnitude, fractionZeros + fractionHashes);
    QString fraction = d.fraction.leftJustified(fractionZeros, QLatin1Char('0'));
    while (fraction.size() > fractionZeros && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString whole = d.whole;
    if (whole.size() < wholeZeros)
        whole = whole.rightJustified(wholeZeros, QLatin1Char('0'));
    const QLocale locale;
    if (thousands) {
        // Inserts a separator every three digits from the right: "1234567" gets one at 4 and one
        // at 1, giving "1,234,567".
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, locale.groupSeparator());
    }
    QString number = whole;
    if (!fraction.isEmpty())
        number += locale.decimalPoint() + fraction;
    return prefix + number + suffix;
}

template <class Magnitude>
QString format(const QString& format, bool negative, const Magnitude& magnitude)
{
    const QStringList parts = sections(format);
    const Digits digits = digitsOf(magnitude);
    // The zero test looks at the digits before rounding, so a value that only rounds to zero still
    // uses the positive or negative section. sections() always yields at least one part.
    if (isZero(digits) && parts.size() > 2 && !parts.at(2).isEmpty())
        return applySection(parts.at(2), digits);
    // The negative section is applied to the magnitude, so any sign it shows comes from its own
    // literals, such as brackets.
    if (negative && parts.size() > 1 && !parts.at(1).isEmpty())
        return applySection(parts.at(1), digits);
    const QString text = applySection(parts.at(0), digits);
    // A value that rounds to zero shows no sign.
    bool anyDigit = false;
    for (const QChar c : text)
        anyDigit = anyDigit || (c.isDigit() && c != QLatin1Char('0'));
    return negative && anyDigit ? QLatin1Char('-') + text : text;
}

bool isSymbol(QChar c, const QString& currency)
{
    // Besides '$' and '%', a few fixed currency signs and every character of the locale's currency
    // symbol are skipped.
    return c == QLatin1Char('$') || c == QLatin1Char('%') || c == QChar(0x20AC) ||
           c == QChar(0x00A3) || c == QChar(0x00A5) ||
           (!currency.isEmpty() && currency.contains(c));
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

} // namespace

std::optional<QString> plainNumber(const QString& text)
{
    // The separator checks rest on groupDigits: -1 until a thousands separator, then the
    // whole-part digits since the last one, which must be exactly three at the next separator, at
    // the decimal point and at the end. In a locale grouping with ',', "1,234.5" gives "1234.5";
    // "12,5" ends with groupDigits 1 and is refused.
    const QLocale locale;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QChar groupChar = group.size() == 1 ? group.at(0) : QChar();
    // Where the locale groups with a blank, a blank between whole-part digits acts as the group
    // separator; in other locales such a blank refuses the text.
    const bool blankGroups = !groupChar.isNull() && isBlank(groupChar);
    const QString currency = locale.currencySymbol();
    QString out;
    bool digits = false;  // a digit seen
    bool decimal = false; // the decimal point seen
    bool sign = false;    // a sign seen
    int groupDigits = -1; // digits since the last thousands separator, -1 before any
    bool blankAfterDigit = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (blankAfterDigit) {
                // A blank inside the number groups thousands only where the locale does so.
                if (!blankGroups || decimal || (groupDigits >= 0 && groupDigits != 3))
                    return std::nullopt;
                groupDigits = 0;
            }
            blankAfterDigit = false;
            // digitValue turns the digits of any script into ASCII ones.
            out += QChar(u'0' + c.digitValue());
            digits = true;
            if (groupDigits >= 0 && !decimal)
                ++groupDigits;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            // One sign at most, before any digit or point; a '+' is dropped from the output.
            if (sign || digits || decimal)
                return std::nullopt;
            sign = true;
            if (c == QLatin1Char('-'))
                out += c;
        } else if (point.size() == 1 && c == point.at(0)) {
            if (decimal || (groupDigits >= 0 && groupDigits != 3))
                return std::nullopt;
            decimal = true;
            blankAfterDigit = false;
            out += QLatin1Char('.');
        } else if (!groupChar.isNull() && c == groupChar && !blankGroups) {
            // Thousands are grouped by three, in the whole part only.
            if (!digits || decimal || (groupDigits >= 0 && groupDigits != 3))
                return std::nullopt;
            groupDigits = 0;
        } else if (c == QLatin1Char('.') && group != QLatin1String(".")) {
            // A '.' typed where the locale writes ',' still means the decimal point.
            if (decimal || (groupDigits >= 0 && groupDigits != 3))
                return std::nullopt;
            decimal = true;
            blankAfterDigit = false;
            out += QLatin1Char('.');
        } else if (isBlank(c)) {
            // Only a blank right after a whole-part digit can act as a separator; blanks next to
            // symbols or the sign are passed over.
            blankAfterDigit = blankAfterDigit || (digits && !decimal && out.back().isDigit());
        } else if (isSymbol(c, currency)) {
            blankAfterDigit = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || (groupDigits >= 0 && !decimal && groupDigits != 3))
        return std::nullopt;
    return out;
}

QString formatNumber(const QString& fmt, double value)
{
    // Infinity and NaN skip the format and show as QString::number gives them.
    if (!std::isfinite(value))
        return QString::number(value);
    // Without a format, up to 15 significant digits in the locale's notation.
    if (fmt.isEmpty())
        return QLocale().toString(value, 'g', 15);
    return format(fmt, value < 0, std::abs(value));
}

QString formatMoney(const QString& fmt, Money value)
{
    // Without a format, two decimals by way of a double, in the locale's notation.
    if (fmt.isEmpty())
        return QLocale().toString(value.toDouble(), 'f', 2);
    // The template gets the sign apart and a non-negative magnitude, which the Money digitsOf
    // expects.
    return format(fmt, value < Money(), value < Money() ? -value : value);
}

QString formatValue(const QString& fmt, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Money is a custom meta type, so it is matched before the switch on built-in type ids.
    if (value.metaType() == QMetaType::fromType<Money>())
        return formatMoney(fmt, value.value<Money>());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(fmt, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Integers without a format show as plain digits, with no locale grouping.
        return fmt.isEmpty() ? value.toString() : formatNumber(fmt, value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // A date-time shows only its date.
        return value.toDate().toString(fmt.isEmpty() ? dateFormat() : fmt);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString dateFormat()
{
    // A spelled-out month could not be typed back through parseTypedDate, which reads digits only,
    // so such locales get "dd/MM/yyyy". A two-digit year is widened: "M/d/yy" becomes "M/d/yyyy".
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (f.contains(QLatin1String("MMM")))
        return QStringLiteral("dd/MM/yyyy");
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

std::optional<double> parseNumber(const QString& text)
{
    const auto p = plainNumber(text);
    if (!p)
        return std::nullopt;
    bool ok = false;
    const double d = p->toDouble(&ok);
    // A digit string too large for a double is refused either by the ok flag or by the finite
    // check.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<Money> parseMoney(const QString& text)
{
    const auto p = plainNumber(text);
    // The range check is left to Money::parse on the plain text.
    return p ? Money::parse(*p) : std::nullopt;
}

} // namespace ty3::display
