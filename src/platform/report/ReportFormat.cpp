/*
 * Turns report values into display text. formatValue picks a path by the variant's type: Money
 * goes to display::formatMoney, numbers go to display::formatValue, and dates and times go to
 * formatDateTime. formatDateTime scans its format string once from left to right. At each position
 * it either copies quoted text or an AM/PM marker, or expands one run of a token letter. The only
 * state kept between tokens is whether the previous token was an hour, which decides how a
 * following 'm' is read. The short date and time helpers read display::dateFormat() and the
 * current QLocale.
 */
#include "platform/report/ReportFormat.h"

#include "platform/core/Money.h"
#include "platform/widgets/DisplayFormat.h"

#include <QLocale>

namespace ty3::report {

namespace {

// If any of the three markers appears anywhere in the format, every h token uses the 12-hour
// clock, including hours written before the marker, as in "h:nn am/pm".
bool twelveHour(const QString& format)
{
    return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// Pads to at least two digits with a leading zero: 7 gives "07", while 123 keeps all three digits.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString shortDate(const QDate& d)
{
    return d.toString(display::dateFormat());
}

QString shortTime(const QTime& t)
{
    return QLocale().toString(t, QLocale::ShortFormat);
}

// A time of exactly midnight counts as no time, so a plain QDate (converted at 00:00) prints as
// the short date alone.
QString defaultDateTime(const QDateTime& dt)
{
    const QString date = shortDate(dt.date());
    return dt.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + shortTime(dt.time());
}

} // namespace

QString formatDateTime(const QString& format, const QDateTime& value)
{
    if (!value.isValid())
        return {};
    if (format.isEmpty())
        return defaultDateTime(value);
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    const bool ampm = twelveHour(format);
    // Hours 0 and 12 both show as 12: hour 0 gives 12, and hour 13 gives 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    QString out;
    bool afterHour = false; // an 'm' right after an hour means minutes
    qsizetype i = 0;
    const qsizetype n = format.size();
    // Counts how many characters from position i match c, ignoring case; callers pass c in lower
    // case.
    auto run = [&](QChar c) {
        qsizetype len = 0;
        while (i + len < n && format.at(i + len).toLower() == c)
            ++len;
        return len;
    };
    auto startsHere = [&](const char* word) {
        return QStringView(format).sliced(i).startsWith(QLatin1String(word), Qt::CaseInsensitive);
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // Copies the text between a pair of matching quotes unchanged; a quote that is never
        // closed takes the rest of the format. For example, "'at' h" at 9:00 gives "at 9".
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // "am/pm" must be tested before "a/p" and "ampm". The case of its first letter picks the
        // output case, so "Am/pm" gives "AM" or "PM".
        if (startsHere("am/pm")) {
            const bool pm = time.hour() >= 12;
            const bool upper = c.isUpper();
            out += upper ? (pm ? QStringLiteral("PM") : QStringLiteral("AM"))
                         : (pm ? QStringLiteral("pm") : QStringLiteral("am"));
            i += 5;
            continue;
        }
        if (startsHere("a/p")) {
            const QChar letter = time.hour() >= 12 ? QLatin1Char('p') : QLatin1Char('a');
            out += c.isUpper() ? letter.toUpper() : letter;
            i += 3;
            continue;
        }
        // This marker takes its text from the locale rather than fixed letters.
        if (startsHere("ampm")) {
            out += time.hour() >= 12 ? locale.pmText() : locale.amText();
            i += 4;
            continue;
        }
        qsizetype len = 0;
        switch (lc.unicode()) {
        // Runs of 1 to 4 give the day number or day name, a run of 5 gives the short date, and any
        // longer run gives the locale's long date.
        case 'd':
            len = run(lc);
            if (len == 1)
                out += QString::number(date.day());
            else if (len == 2)
                out += twoDigits(date.day());
            else if (len == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (len == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (len == 5)
                out += shortDate(date);
            else
                out += locale.toString(date, QLocale::LongFormat);
            afterHour = false;
            break;
        case 'm':
            // The run is capped at 4, so any extra 'm' letters start a new token, which reads as a
            // month because afterHour is then false.
            len = qMin<qsizetype>(run(lc), 4);
            // Only m and mm directly after an hour mean minutes; mmm and mmmm stay month names
            // even after an hour.
            if (afterHour && len <= 2) {
                out += len == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (len == 1) {
                out += QString::number(date.month());
            } else if (len == 2) {
                out += twoDigits(date.month());
            } else {
                out += locale.monthName(date.month(),
                                        len == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case 'y':
            len = run(lc);
            // The whole run is consumed. y and yy give the year modulo 100 (2024 gives "24"),
            // while three or more letters give the year padded to four digits.
            out += len <= 2 ? twoDigits(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
            break;
        case 'h': {
            // Sets afterHour, so that the 'm' in "h:mm" reads as minutes.
            len = qMin<qsizetype>(run(lc), 2);
            const int h = ampm ? hour12 : time.hour();
            out += len == 1 ? QString::number(h) : twoDigits(h);
            afterHour = true;
            break;
        }
        case 'n':
            len = qMin<qsizetype>(run(lc), 2);
            out += len == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            afterHour = false;
            break;
        case 's':
            len = qMin<qsizetype>(run(lc), 2);
            out += len == 1 ? QString::number(time.second()) : twoDigits(time.second());
            afterHour = false;
            break;
        case 'z':
            // z and zz give the milliseconds without padding; zzz pads them to three digits (5
            // gives "005").
            len = qMin<qsizetype>(run(lc), 3);
            out += len < 3 ? QString::number(time.msec())
                           : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            afterHour = false;
            break;
        case 't':
            len = qMin<qsizetype>(run(lc), 2);
            out += len == 1 ? shortTime(time) : locale.toString(time, QLocale::LongFormat);
            afterHour = false;
            break;
        // Each 'c' is its own token, so "cc" prints the date and time twice.
        case 'c':
            len = 1;
            out += defaultDateTime(value);
            afterHour = false;
            break;
        default:
            // Separators and blanks keep an hour's claim on a following 'm' ("h:mm").
            len = 1;
            out += c;
            break;
        }
        i += len;
    }
    return out;
}

QString formatValue(const QString& format, const QVariant& value)
{
    // Invalid and null values both print as nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    // Money is checked before the switch because it is a custom meta type that matches none of the
    // type ids below.
    if (value.metaType() == QMetaType::fromType<Money>()) {
        const Money m = value.value<Money>();
        if (format.isEmpty()) {
            // Single quotes are removed from the currency symbol so it cannot close the quoted
            // literal early; a "$" symbol gives the pattern "'$',0.00".
            const QString sign = QLocale().currencySymbol().replace(QLatin1Char('\''), QString());
            return display::formatMoney(QLatin1Char('\'') + sign + QStringLiteral("',0.00"), m);
        }
        return display::formatMoney(format, m);
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return formatDateTime(format, value.toDateTime());
    case QMetaType::QDate:
        return formatDateTime(format, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A bare time is placed on a fixed carrier date, and an empty format becomes "t" (short
        // time). Any date tokens in the format would print that carrier date.
        return formatDateTime(format.isEmpty() ? QStringLiteral("t") : format,
                              QDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::Bool:
        // Booleans ignore the format.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return display::formatValue(format, value);
    default:
        // All other types use QVariant::toString and ignore the format.
        return value.toString();
    }
}

} // namespace ty3::report
