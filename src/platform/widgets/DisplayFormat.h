#pragma once

#include "platform/core/Money.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace ty3::display {

/// Numbers in the forms' display formats: ",$0.00", ",0.## %", "'('0' records)'".
///
/// A format holds up to three sections separated by ';' (positive, negative, zero). '0' is a
/// digit always shown, '#' a digit shown when it is not a leading or trailing zero, '.' the
/// decimal point and ',' anywhere asks for thousands separators; text in single or double quotes
/// and every other character ('$', '%', blanks, brackets) are shown as they stand ('%' does not
/// scale). Rounding is half away from zero. A negative value without a section of its own gets a
/// '-' in front. An empty format gives the plain number. Separators are the locale's.
QString formatNumber(const QString& format, double value);
/// The same for an amount of money, from its exact four decimals.
QString formatMoney(const QString& format, Money value);
/// A field's value for a view: numbers and money by the format, dates by dateFormat(), Null as
/// an empty text, anything else as its text.
QString formatValue(const QString& format, const QVariant& value);

/// The date format of entry boxes and lists: the locale's short format with a four-digit year,
/// or "dd/MM/yyyy" where the locale's short format spells the month out.
QString dateFormat();

/// What a person typed into a number box as a plain number ("-1234.5", '.' as decimal point):
/// the formats' symbols ('$', '%', the locale's currency) and blanks are left out, and thousands
/// separators where they group the whole part by three. nullopt when anything else is in the
/// text (a letter, a second point, "12,5" in a locale that groups with ','), so that nothing
/// typed is read as another number.
std::optional<QString> plainNumber(const QString& text);
/// The number of such a text; nullopt when it is none or does not fit (a double past its range,
/// an amount past ty3::Money's).
std::optional<double> parseNumber(const QString& text);
std::optional<Money> parseMoney(const QString& text);

} // namespace ty3::display
