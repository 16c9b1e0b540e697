#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ty3::report {

/// A value as a report element shows it, in the layouts' format language.
///
/// Numbers and money: the sections and placeholders of the forms' number formats
/// ("$#,0.00;-$#,0.00", ",0.00", "0 %"; '%' is a literal). Dates and times: d dd ddd dddd (day,
/// day names), m mm mmm mmmm (month, month names; minutes right after an hour), yy yyyy, h hh,
/// n nn (minutes), s ss, z zzz, AM/PM am/pm A/P a/p (12-hour clock), ddddd (short date),
/// t (short time), c (short date and time), quoted text and other characters as they stand.
/// Without a format: dates as the short date plus the time when it is not midnight, money with
/// the locale's currency sign and two decimals, Booleans as "True"/"False", Null as nothing.
QString formatValue(const QString& format, const QVariant& value);

/// A date and time in the format language above.
QString formatDateTime(const QString& format, const QDateTime& value);

} // namespace ty3::report
