/*
 * Reads and writes import profiles as compact JSON, one string value per profile under a single
 * settings key. A profile holds the file layout, the date, number and boolean formats, and the map
 * of table fields to file columns. It also turns the text cells of read rows into typed values for
 * those fields. TImportConverter finds each field's file column once, in its constructor. Its
 * convert checks each row for reader errors, a wrong cell count, unreadable cells and timed cells,
 * then reads each mapped cell through parse, which throws TImportRowError naming the field, the
 * text and what was expected. TDecimalMarkCheck samples the numeric columns for values that read
 * as numbers both ways, and for values written only the other way; refusal reports a column that
 * has both.
 */
#include "brimfeed/ImportProfile.h"

#include "platform/core/Money.h"
#include "platform/core/PivotYear.h"
#include "platform/core/TextLength.h"
#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>

#include <algorithm>
#include <optional>

namespace {

// Each profile is stored under this key as one string value, named by the profile's name.
const QString kProfileKey = QStringLiteral("\\Brimfeed\\Import Profiles");

// Wraps a text in typographic double quotes for the messages; an empty text gives just the two
// quotes.
QString q(const QString& text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

// A null character is saved as an empty string, which textChar reads back as a null character, so
// "no separator" survives a save and a load.
QString charText(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

// A missing or non-string value keeps the fallback, which is the default of the profile being
// built. An empty string gives a null character. Of a longer string only the first character is
// kept.
QChar textChar(const QJsonValue& v, QChar fallback)
{
    if (!v.isString())
        return fallback;
    const QString s = v.toString();
    return s.isEmpty() ? QChar() : s.at(0);
}

// Only '0' to '9', unlike QChar::isDigit, which also accepts decimal digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The number text with its grouping taken out and a '.' decimal mark; nothing when a thousands
/// separator stands anywhere but between groups of three digits of the whole part ("1,234.5"
/// but neither "12,34.5" nor "1,2" nor "1.5,000").
std::optional<QString> plainNumber(const QString& text, QChar decimal, QChar thousands)
{
    // Example with '.' as the decimal mark and ',' for thousands, "12,345.6": the loop counts two
    // digits and meets ',' with group 2, then counts three digits and stops at '.'. The last group
    // has three digits and no ',' follows, so the result is "12345.6". "1,2" ends with a group of
    // one and is refused.
    QString out = text;
    // The grouping is checked only when a thousands separator is set, differs from the decimal
    // mark and occurs in the text. Otherwise only the decimal mark is replaced.
    if (!thousands.isNull() && thousands != decimal && text.contains(thousands)) {
        // A leading sign is skipped by starting at index 1, since the bool converts to 0 or 1.
        qsizetype i = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'));
        int group = 0;
        bool grouped = false;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == thousands) {
                // The first group may have one to three digits and every later one exactly three.
                // A separator at the start, as in ",123", has group 0 and is refused.
                if (grouped ? group != 3 : group < 1 || group > 3)
                    return std::nullopt;
                grouped = true;
                group = 0;
            } else if (isAsciiDigit(c)) {
                ++group;
            } else {
                // Stops at the decimal mark or any other character; the rest of the text is
                // checked below only for a stray separator.
                break;
            }
        }
        // The whole part ends here: its last group has three digits, and no separator follows.
        if (group != 3 || text.indexOf(thousands, i) >= 0)
            return std::nullopt;
        out.remove(thousands);
    }
    // Only the mark is swapped, so "1234,5" with ',' becomes "1234.5"; whether the result is a
    // number is left to the caller's parser.
    if (!decimal.isNull() && decimal != QLatin1Char('.'))
        out.replace(decimal, QLatin1Char('.'));
    return out;
}

/// A number text read into a value of the column's type; nothing when it is not one.
std::optional<QVariant> readNumber(const QString& text, ty3::schema::Type type, QChar decimal,
                                   QChar thousands, bool moneyAsValue)
{
    using ty3::schema::Type;
    // Every parser below uses the C locale on the plain text, so the reading does not depend on
    // the user's locale.
    const std::optional<QString> plain = plainNumber(text, decimal, thousands);
    if (!plain)
        return std::nullopt;
    bool ok = false;
    switch (type) {
    case Type::Integer:
    case Type::AutoNumber: {
        // toInt fails for values outside int and for a fraction such as "1.5", so those are
        // refused rather than cut down.
        const int v = QLocale::c().toInt(*plain, &ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    case Type::SmallInteger: {
        // toShort checks the range of -32768 to 32767 named in the refusal message, and the value
        // is stored widened to int.
        const short v = QLocale::c().toShort(*plain, &ok);
        return ok ? std::optional<QVariant>(int(v)) : std::nullopt;
    }
    case Type::Double: {
        const double v = QLocale::c().toDouble(*plain, &ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    // With moneyAsValue the Money itself is returned (convert passes true); otherwise its text
    // form is returned (parseValue passes false).
    case Type::Currency: {
        const auto v = ty3::Money::parse(*plain);
        if (!v)
            return std::nullopt;
        return moneyAsValue ? QVariant::fromValue(*v) : QVariant(v->toString());
    }
    // Only the five numeric types reach this from parse; any other type gives nothing.
    default:
        return std::nullopt;
    }
}

/// "1,234.56" as the convention of the decimal mark and the thousands separator writes it.
QString numberExample(QChar decimal, QChar thousands)
{
    // Example: decimal ',' and thousands '.' give "1.234,56"; a null thousands separator gives
    // "1234,56".
    QString example = QStringLiteral("1");
    if (!thousands.isNull())
        example += thousands;
    return example + QStringLiteral("234") + decimal + QStringLiteral("56");
}

// The date and the time are kept apart, so the caller can build the QDateTime through the cache or
// directly.
struct DateParts {
    QDate date;
    QTime time;
};

/// Reads a run of `min` to `max` ASCII digits at `i`.
bool digitsAt(QStringView s, qsizetype& i, int min, int max, int& out)
{
    // The loop reads up to max + 1 digits, so a longer run is refused rather than split: with max
    // 2, "123" counts 3 and fails. On failure i has still moved, so callers give up on that
    // attempt or start again from 0.
    int count = 0;
    int value = 0;
    for (; i < s.size() && count <= max; ++i, ++count) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
    }
    if (count < min || count > max)
        return false;
    out = value;
    return true;
}

// Moves past the character only when it matches.
bool charAt(QStringView s, qsizetype& i, QChar c)
{
    if (i >= s.size() || s[i] != c)
        return false;
    ++i;
    return true;
}

using ty3::pivotYear;

/// The usual shapes, read without splitting the text: "2004-03-02[ 13:05[:07[.123]]]" and
/// "3/2/2004[ 13:05[:07]]" in the profile's order and separators, in plain digits. False for
/// anything else, which the general reader then judges.
bool quickDateParts(QStringView s, const TImportFormats& f, int& year, int& month, int& day,
                    int& hour, int& minute, int& second)
{
    // The time fields default to 0, so a date alone means midnight.
    hour = minute = second = 0;
    qsizetype i = 0;
    // ISO first, as the general reader tries it first.
    if (digitsAt(s, i, 4, 4, year) && charAt(s, i, QLatin1Char('-')) &&
        digitsAt(s, i, 1, 2, month) && charAt(s, i, QLatin1Char('-')) &&
        digitsAt(s, i, 1, 2, day)) {
        if (i == s.size())
            return true;
        // Once an ISO date prefix matched, any other tail returns false here and the text goes on
        // to the general readers.
        if (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('T'))
            return false;
        ++i;
        if (!digitsAt(s, i, 1, 2, hour) || !charAt(s, i, QLatin1Char(':')) ||
            !digitsAt(s, i, 2, 2, minute))
            return false;
        if (i == s.size())
            return true;
        if (!charAt(s, i, QLatin1Char(':')) || !digitsAt(s, i, 2, 2, second))
            return false;
        if (i == s.size())
            return true;
        // The fraction needs at least one digit after '.'. Its value is read and dropped, so times
        // keep whole seconds; "13:05:07." is refused.
        if (!charAt(s, i, QLatin1Char('.')) || i == s.size())
            return false;
        int fraction = 0;
        return digitsAt(s, i, 1, 9, fraction) && i == s.size();
    }
    // The fast path needs separators that are neither null, a space nor a digit, because here a
    // space separates date from time and digit separators would make the runs ambiguous.
    const auto plain = [](QChar c) {
        return !c.isNull() && !c.isSpace() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    if (!plain(f.dateSeparator) || !plain(f.timeSeparator))
        return false;
    i = 0;
    int n[3];
    qsizetype yearStart = 0;
    qsizetype yearEnd = 0;
    // The year comes first only in year/month/day order. Its start and end are remembered so that
    // its digit count can be checked.
    const int yearIndex = f.dateOrder == TImportFormats::DateOrder::YearMonthDay ? 0 : 2;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !charAt(s, i, f.dateSeparator))
            return false;
        const qsizetype from = i;
        // Each part may have 1 to 9 digits. Month and day ranges are left to QDate's validity
        // check in parseDateParts.
        if (!digitsAt(s, i, 1, 9, n[k]))
            return false;
        if (k == yearIndex) {
            yearStart = from;
            yearEnd = i;
        }
    }
    // Years have four digits, or two read with the pivot.
    if (yearEnd - yearStart != 4 && yearEnd - yearStart != 2)
        return false;
    if (yearEnd - yearStart == 2)
        n[yearIndex] = pivotYear(n[yearIndex]);
    switch (f.dateOrder) {
    case TImportFormats::DateOrder::DayMonthYear:
        day = n[0], month = n[1], year = n[2];
        break;
    case TImportFormats::DateOrder::MonthDayYear:
        month = n[0], day = n[1], year = n[2];
        break;
    case TImportFormats::DateOrder::YearMonthDay:
        year = n[0], month = n[1], day = n[2];
        break;
    }
    if (i == s.size())
        return true;
    // A time follows a single space: hour and minute with the profile's time separator, then
    // optional seconds. Ranges are left to QTime's validity check.
    if (!charAt(s, i, QLatin1Char(' ')) || !digitsAt(s, i, 1, 9, hour) ||
        !charAt(s, i, f.timeSeparator) || !digitsAt(s, i, 1, 9, minute))
        return false;
    if (i == s.size())
        return true;
    return charAt(s, i, f.timeSeparator) && digitsAt(s, i, 1, 9, second) && i == s.size();
}

// These names appear in the messages. YearMonthDay breaks out of the switch, so every path reaches
// a return.
const char* orderName(TImportFormats::DateOrder order)
{
    switch (order) {
    case TImportFormats::DateOrder::DayMonthYear:
        return "day/month/year";
    case TImportFormats::DateOrder::MonthDayYear:
        return "month/day/year";
    case TImportFormats::DateOrder::YearMonthDay:
        break;
    }
    return "year/month/day";
}

/// The date and time a text gives; nothing when it is not a date.
std::optional<DateParts> parseDateParts(const QString& text, const TImportFormats& f)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The general readers below run only when the fast reader says no. A date the fast reader
    // accepts but that is out of range is never read a second time.
    if (!quickDateParts(text, f, year, month, day, hour, minute, second)) {
        static const QRegularExpression iso(QStringLiteral(
            R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)"));
        bool ok = true;
        if (const auto m = iso.match(text); m.hasMatch()) {
            year = m.captured(1).toInt();
            month = m.captured(2).toInt();
            day = m.captured(3).toInt();
            // Groups that did not take part in the match capture empty strings, whose toInt is 0,
            // so an ISO date without a time is midnight.
            hour = m.captured(4).toInt();
            minute = m.captured(5).toInt();
            second = m.captured(6).toInt();
        } else {
            // Empty parts are skipped, so several spaces between date and time count as one; more
            // than two pieces is no date.
            const QStringList halves = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (halves.isEmpty() || halves.size() > 2)
                return std::nullopt;
            const QStringList parts = halves.at(0).split(f.dateSeparator);
            if (parts.size() != 3)
                return std::nullopt;
            int n[3];
            for (int i = 0; i < 3; ++i) {
                // Each of the three parts must convert to an integer; "3//2004" has an empty part
                // and is refused.
                n[i] = parts.at(i).toInt(&ok);
                if (!ok || parts.at(i).isEmpty())
                    return std::nullopt;
            }
            int yearIndex = 2;
            switch (f.dateOrder) {
            case TImportFormats::DateOrder::DayMonthYear:
                day = n[0], month = n[1], year = n[2];
                break;
            case TImportFormats::DateOrder::MonthDayYear:
                month = n[0], day = n[1], year = n[2];
                break;
            case TImportFormats::DateOrder::YearMonthDay:
                year = n[0], month = n[1], day = n[2], yearIndex = 0;
                break;
            }
            // Years have four digits, or two read with the pivot.
            const QString& yearText = parts.at(yearIndex);
            const bool digits = std::all_of(yearText.cbegin(), yearText.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
            if (!digits || (yearText.size() != 2 && yearText.size() != 4))
                return std::nullopt;
            if (yearText.size() == 2)
                year = pivotYear(year);
            if (halves.size() == 2) {
                // The time needs two or three parts split on the time separator; without seconds,
                // the seconds stay 0.
                const QStringList t = halves.at(1).split(f.timeSeparator);
                if (t.size() < 2 || t.size() > 3)
                    return std::nullopt;
                int tn[3] = {0, 0, 0};
                for (int i = 0; i < int(t.size()); ++i) {
                    tn[i] = t.at(i).toInt(&ok);
                    if (!ok)
                        return std::nullopt;
                }
                hour = tn[0], minute = tn[1], second = tn[2];
            }
        }
    }
    // Out-of-range fields make these invalid, for example day 31 of month 4 or hour 25, so
    // "31/4/2021" in day/month/year is no date.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateParts{date, time};
}

/// What a value of the column must be, for a refusal: "a date", "a whole number", ...
QString expected(const TImportField& field, const TImportFormats& formats)
{
    using ty3::schema::Type;
    // The same phrases parse uses for the numeric types. For Boolean the phrase quotes the
    // profile's own true and false texts.
    switch (field.type) {
    case Type::DateTime:
        return QStringLiteral("a date");
    case Type::Currency:
        return QStringLiteral("an amount");
    case Type::Double:
        return QStringLiteral("a number");
    case Type::SmallInteger:
        return QStringLiteral("a whole number from -32768 to 32767");
    case Type::Integer:
    case Type::AutoNumber:
        return QStringLiteral("a whole number");
    case Type::Boolean:
        return q(formats.trueText) + QStringLiteral(" or ") + q(formats.falseText);
    default:
        return QStringLiteral("a value of the column");
    }
}

/// The date separators the wizard offers.
constexpr char16_t kDateSeparators[] = {u'/', u'.', u'-'};

/// Where a text that is no date as the formats say is one in another order or with another
/// separator, which (never read that way, but named, as "; it would be one in the order ...");
/// empty when it is none.
QString otherDateForm(const QString& text, const TImportFormats& formats)
{
    // The separator chosen first, then the others offered.
    QList<QChar> separators{formats.dateSeparator};
    for (const char16_t s : kDateSeparators) {
        if (!separators.contains(QChar(s)))
            separators << QChar(s);
    }
    // For each separator, the profile's own order is tried first, then all three orders, skipping
    // only the profile's exact pair. The first fit returns, so a change of order alone beats a
    // change of separator. Example: "14.3.2021" with '/' in month/day/year. Under '/' no order
    // fits. Under '.' month/day/year gives month 14 and fails, while day/month/year fits, so the
    // message names both.
    for (const QChar separator : std::as_const(separators)) {
        for (const auto order :
             {formats.dateOrder, TImportFormats::DateOrder::DayMonthYear,
              TImportFormats::DateOrder::MonthDayYear, TImportFormats::DateOrder::YearMonthDay}) {
            if (separator == formats.dateSeparator && order == formats.dateOrder)
                continue;
            TImportFormats f = formats;
            f.dateOrder = order;
            f.dateSeparator = separator;
            if (!parseDateParts(text, f))
                continue;
            // The same separator means only the order differs; the same order means only the
            // separator differs; otherwise both differ.
            if (separator == formats.dateSeparator)
                return QStringLiteral("; it would be one in the order %1 (choose it under Date "
                                      "order)")
                    .arg(QLatin1String(orderName(order)));
            if (order == formats.dateOrder)
                return QStringLiteral("; it would be one with %1 between its parts (choose it "
                                      "under Date separator)")
                    .arg(q(separator));
            return QStringLiteral("; it would be one in the order %1 with %2 between its parts "
                                  "(choose them under Date order and Date separator)")
                .arg(QLatin1String(orderName(order)), q(separator));
        }
    }
    return QString();
}

/// "13:30", "13:30:05", "9:05": a time of day with nothing of a date.
bool isTimeOfDay(const QString& text, QChar separator)
{
    // A null separator falls back to ':'. The hour takes one or two digits, minutes and seconds
    // exactly two: "9:05" passes, "9:5" does not, and "25:00" fails QTime's validity check.
    const QStringList parts = text.split(separator.isNull() ? QLatin1Char(':') : separator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts.at(i);
        if (p.isEmpty() || p.size() > 2 || (i > 0 && p.size() != 2))
            return false;
        for (const QChar c : p) {
            if (!isAsciiDigit(c))
                return false;
        }
        values[i] = p.toInt();
    }
    return QTime(values[0], values[1], values[2]).isValid();
}

/// The number a text is in one convention, as the plain text the parsers read ("1299");
/// nothing when it is none.
std::optional<QString> numberIn(QStringView text, QChar decimal, QChar thousands)
{
    // Unlike readNumber, this takes any double, so whether a text fits a convention does not
    // depend on a column's type.
    const std::optional<QString> plain = plainNumber(text.toString(), decimal, thousands);
    if (!plain)
        return std::nullopt;
    bool ok = false;
    QLocale::c().toDouble(*plain, &ok);
    return ok ? plain : std::nullopt;
}

} // namespace

// Null separators are written as empty strings, and headerLine and xmlRecord only when they are
// set. The date order is written as its enum's integer, which fromJson range-checks when reading.
QByteArray TImportProfile::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("name")] = name;
    o[QStringLiteral("table")] = table;
    o[QStringLiteral("layout")] = text.layout == ty3::fileio::TextOptions::Layout::FixedWidth
                                      ? QStringLiteral("fixed")
                                      : QStringLiteral("delimited");
    o[QStringLiteral("encoding")] = text.encoding;
    o[QStringLiteral("delimiter")] = charText(text.delimiter);
    o[QStringLiteral("qualifier")] = charText(text.qualifier);
    o[QStringLiteral("headerRow")] = text.headerRow;
    QJsonArray widths;
    for (int w : text.widths)
        widths.append(w);
    o[QStringLiteral("widths")] = widths;
    if (sheet.headerLine > 0)
        o[QStringLiteral("headerLine")] = double(sheet.headerLine);
    if (!sheet.xmlRecord.isEmpty())
        o[QStringLiteral("xmlRecord")] = sheet.xmlRecord;
    o[QStringLiteral("dateOrder")] = int(formats.dateOrder);
    o[QStringLiteral("dateSeparator")] = charText(formats.dateSeparator);
    o[QStringLiteral("timeSeparator")] = charText(formats.timeSeparator);
    o[QStringLiteral("decimalSeparator")] = charText(formats.decimalSeparator);
    o[QStringLiteral("thousandSeparator")] = charText(formats.thousandSeparator);
    o[QStringLiteral("trueText")] = formats.trueText;
    o[QStringLiteral("falseText")] = formats.falseText;
    QJsonObject map;
    for (auto it = columnMap.begin(); it != columnMap.end(); ++it)
        map[it.key()] = it.value();
    o[QStringLiteral("columns")] = map;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Missing keys keep the defaults of a new profile (headerRow keeps true), so a profile saved with
// fewer keys still loads.
TImportProfile TImportProfile::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Text that is not a JSON object throws with the parser's error text.
    if (!doc.isObject())
        throw ty3::Error(
            QStringLiteral("The import profile cannot be read: %1").arg(error.errorString()));
    const QJsonObject o = doc.object();
    TImportProfile s;
    s.name = o.value(QStringLiteral("name")).toString();
    s.table = o.value(QStringLiteral("table")).toString();
    s.text.layout = o.value(QStringLiteral("layout")).toString() == QLatin1String("fixed")
                        ? ty3::fileio::TextOptions::Layout::FixedWidth
                        : ty3::fileio::TextOptions::Layout::Delimited;
    const QString encoding = o.value(QStringLiteral("encoding")).toString();
    // An empty or missing character set name keeps the default; a name canonicalEncoding does not
    // know throws.
    if (!encoding.isEmpty()) {
        if (ty3::fileio::canonicalEncoding(encoding).isEmpty())
            throw ty3::Error(QStringLiteral("The import profile reads files in the character set "
                                            "%1, which is not known here.")
                                 .arg(q(encoding)));
        s.text.encoding = encoding;
    }
    s.text.delimiter = textChar(o.value(QStringLiteral("delimiter")), s.text.delimiter);
    s.text.qualifier = textChar(o.value(QStringLiteral("qualifier")), s.text.qualifier);
    s.text.headerRow = o.value(QStringLiteral("headerRow")).toBool(true);
    for (const QJsonValue& w : o.value(QStringLiteral("widths")).toArray())
        s.text.widths << w.toInt();
    // A missing or negative header line becomes 0.
    s.sheet.headerLine =
        std::max<qint64>(0, qint64(o.value(QStringLiteral("headerLine")).toDouble()));
    s.sheet.xmlRecord = o.value(QStringLiteral("xmlRecord")).toString();
    // A missing dateOrder keeps the default, and an integer outside the enum's range leaves the
    // default in place.
    const int order = o.value(QStringLiteral("dateOrder")).toInt(int(s.formats.dateOrder));
    if (order >= 0 && order <= int(TImportFormats::DateOrder::YearMonthDay))
        s.formats.dateOrder = TImportFormats::DateOrder(order);
    auto& f = s.formats;
    f.dateSeparator = textChar(o.value(QStringLiteral("dateSeparator")), f.dateSeparator);
    f.timeSeparator = textChar(o.value(QStringLiteral("timeSeparator")), f.timeSeparator);
    f.decimalSeparator = textChar(o.value(QStringLiteral("decimalSeparator")), f.decimalSeparator);
    f.thousandSeparator =
        textChar(o.value(QStringLiteral("thousandSeparator")), f.thousandSeparator);
    f.trueText = o.value(QStringLiteral("trueText")).toString(f.trueText);
    f.falseText = o.value(QStringLiteral("falseText")).toString(f.falseText);
    const QJsonObject map = o.value(QStringLiteral("columns")).toObject();
    // Keys are table field names and values are file column captions, as the converter's
    // constructor looks them up.
    for (auto it = map.begin(); it != map.end(); ++it)
        s.columnMap.insert(it.key(), it.value().toString());
    return s;
}

QStringList TY3_ImportProfileNames()
{
    // The names are returned as stored, sorted without regard to case.
    QStringList names = ty3::Settings(kProfileKey).valueNames();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TY3_SaveImportProfile(const TImportProfile& AProfile)
{
    // The name is checked after trimming but stored as given.
    if (AProfile.name.trimmed().isEmpty())
        throw ty3::Error(QStringLiteral("Give the import profile a name."));
    ty3::Settings settings(kProfileKey);
    settings.writeString(AProfile.name, QString::fromUtf8(AProfile.toJson()));
    // A failed write to the settings store throws, so the caller never takes an unsaved profile as
    // saved.
    if (!settings.sync())
        throw ty3::Error(
            QStringLiteral("The import profile %1 could not be saved.").arg(q(AProfile.name)));
}

TImportProfile TY3_LoadImportProfile(const QString& AName)
{
    const ty3::Settings settings(kProfileKey);
    if (!settings.valueExists(AName))
        throw ty3::Error(QStringLiteral("There is no import profile %1.").arg(q(AName)));
    // The name the profile is stored under replaces any name inside its JSON.
    TImportProfile profile = TImportProfile::fromJson(settings.readString(AName).toUtf8());
    profile.name = AName;
    return profile;
}

void TY3_DeleteImportProfile(const QString& AName)
{
    ty3::Settings settings(kProfileKey);
    settings.deleteValue(AName);
    settings.sync();
}

TImportConverter::TImportConverter(const QList<TImportField>& AFields,
                                   const TImportProfile& AProfile, const QStringList& AFileColumns)
    : m_fields(AFields), m_formats(AProfile.formats), m_fileColumns(int(AFileColumns.size())),
      m_layout(AFields)
{
    // For each field, m_empty gets a string-typed QSqlField and m_source gets the file column
    // index, or -1 when the field is unmapped. Both lists are in field order.
    for (const TImportField& f : m_fields) {
        QSqlField field(f.name, QMetaType(QMetaType::QString));
        m_empty.append(field);
        const QString caption = AProfile.columnMap.value(f.name);
        int index = -1;
        if (!caption.isEmpty()) {
            // An exact caption match wins; otherwise the first case-insensitive match is taken.
            // With a caption "Amount" and file columns "AMOUNT" and "amount", index 0 is taken.
            index = int(AFileColumns.indexOf(caption));
            for (int i = 0; index < 0 && i < AFileColumns.size(); ++i) {
                if (AFileColumns.at(i).compare(caption, Qt::CaseInsensitive) == 0)
                    index = i;
            }
            // A caption the file lacks throws at once, before any row is read.
            if (index < 0)
                throw ty3::Error(QStringLiteral("The file has no column %1, which the import "
                                                "profile puts into %2.")
                                     .arg(q(caption), q(f.name)));
        }
        m_source << index;
    }
}

void TImportConverter::convert(const ty3::fileio::ReadRow& ARow, TImportRow& AOut) const
{
    // The checks run in this order: reader error, cell count, unreadable cells, then timed cells.
    // Only after all of them is any cell parsed.
    if (!ARow.error.isEmpty())
        throw TImportRowError(ARow.error.at(0).toUpper() + ARow.error.mid(1) + QLatin1Char('.'));
    if (ARow.cells.size() != m_fileColumns)
        throw TImportRowError(QStringLiteral("The row has %1 fields where the file has %2 columns.")
                                  .arg(ARow.cells.size())
                                  .arg(m_fileColumns));
    // A cell the file holds but that cannot be read fails the row only where it is imported.
    for (const ty3::fileio::ReadRow::Unreadable& u : ARow.unreadable) {
        // u.column is a file column, and indexOf finds the first field fed from it; an unreadable
        // cell in a column that is not imported is ignored.
        const int field = int(m_source.indexOf(u.column));
        if (field >= 0)
            throw TImportRowError(QStringLiteral("%1 cannot be read from the file: %2.")
                                      .arg(q(m_fields.at(field).name), u.reason));
    }
    // A spreadsheet's time of day or duration where a date or a number is wanted: said as what
    // it is (a text column takes it as the sheet shows it).
    for (const ty3::fileio::ReadRow::Timed& t : ARow.timed) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const TImportField& f = m_fields.at(i);
            // Text and memo fields take such a cell as it stands. A column past the row's cells is
            // skipped, so that at() stays within range.
            if (m_source.at(i) != t.column || f.type == ty3::schema::Type::Text ||
                f.type == ty3::schema::Type::Memo || t.column >= ARow.cells.size())
                continue;
            throw TImportRowError(QStringLiteral("%1 holds %2, %3, which is not %4.")
                                      .arg(q(f.name), q(ARow.cells.at(t.column).trimmed()),
                                           t.duration ? QStringLiteral("a duration")
                                                      : QStringLiteral("a time of day without "
                                                                       "a date"),
                                           expected(f, m_formats)));
        }
    }
    // A TImportRow reused across rows keeps its list; it is reset only when it belongs to another
    // converter or has another size.
    if (AOut.layout != &m_layout || AOut.values.size() != m_fields.size()) {
        AOut.layout = &m_layout;
        AOut.values = QList<QVariant>(m_fields.size());
    }
    // The unmapped columns stay empty from row to row.
    for (int i = 0; i < m_fields.size(); ++i) {
        const int source = m_source.at(i);
        if (source >= 0)
            AOut.values[i] =
                parse(ARow.cells.at(source), m_fields.at(i), m_formats, &m_dates, true);
    }
}

QSqlRecord TImportConverter::convert(const ty3::fileio::ReadRow& ARow) const
{
    TImportRow row;
    convert(ARow, row);
    // The record starts as a copy of m_empty, so an unmapped field keeps that copy's null value.
    QSqlRecord record = m_empty;
    for (int i = 0; i < m_fields.size(); ++i) {
        QVariant v = row.values.at(i);
        // QSqlRecord gets amounts as text, since convert returned Money values.
        if (v.metaType() == QMetaType::fromType<ty3::Money>())
            v = v.value<ty3::Money>().toString();
        if (m_source.at(i) >= 0)
            record.setValue(i, v);
    }
    return record;
}

QVariant TImportConverter::parseValue(const QString& AText, const TImportField& AField,
                                      const TImportFormats& AFormats)
{
    // The same reading as convert's, but with no date cache and with amounts as text.
    return parse(AText, AField, AFormats, nullptr, false);
}

std::uint8_t TY3_DateOrdersOf(const QString& AText, const TImportFormats& AFormats)
{
    std::uint8_t orders = 0;
    const QString text = AText.trimmed();
    // An empty or all-space text fits no order and gives 0.
    if (text.isEmpty())
        return 0;
    for (const auto order :
         {TImportFormats::DateOrder::DayMonthYear, TImportFormats::DateOrder::MonthDayYear,
          TImportFormats::DateOrder::YearMonthDay}) {
        TImportFormats f = AFormats;
        f.dateOrder = order;
        // Each fitting order sets bit 1 << int(order). "3/2/2004" fits day/month/year and
        // month/day/year but not year/month/day, whose year part "3" is neither two nor four
        // digits. An ISO text such as "2004-03-02" is read first in every order, so it sets all
        // three bits.
        if (parseDateParts(text, f))
            orders |= std::uint8_t(1u << int(order));
    }
    return orders;
}

QString TY3_DateOrderName(TImportFormats::DateOrder AOrder)
{
    return QLatin1String(orderName(AOrder));
}

std::uint8_t TY3_DecimalMarksOf(QStringView AText)
{
    const QStringView text = AText.trimmed();
    if (text.isEmpty())
        return 0;
    std::uint8_t marks = 0;
    // A plain integer such as "12" fits both ways and sets both bits. "1,234" also fits both: 1234
    // with a point, 1.234 with a comma.
    if (numberIn(text, QLatin1Char('.'), QLatin1Char(',')))
        marks |= kDecimalPoint;
    if (numberIn(text, QLatin1Char(','), QLatin1Char('.')))
        marks |= kDecimalComma;
    return marks;
}

bool TY3_ReadsTwoWays(QStringView AText)
{
    const QStringView text = AText.trimmed();
    const std::optional<QString> point = numberIn(text, QLatin1Char('.'), QLatin1Char(','));
    const std::optional<QString> comma = numberIn(text, QLatin1Char(','), QLatin1Char('.'));
    // True only when both readings exist and differ: "1,234" gives 1234 and 1.234, while "12"
    // gives the same value both ways and is false.
    return point && comma && QLocale::c().toDouble(*point) != QLocale::c().toDouble(*comma);
}

QString TY3_NumberConventionName(QChar ADecimal)
{
    // Any mark other than ',' names the decimal point convention.
    return ADecimal == QLatin1Char(',') ? numberExample(QLatin1Char(','), QLatin1Char('.'))
                                        : numberExample(QLatin1Char('.'), QLatin1Char(','));
}

TDecimalMarkCheck::TDecimalMarkCheck(const TImportConverter& AConverter,
                                     const QStringList& AFileColumns, bool ANumbersAsWritten)
    : m_captions(AFileColumns)
{
    const TImportFormats& f = AConverter.formats();
    // The check is active only when numbers are read as written and the formats match one of the
    // two conventions; otherwise m_columns stays empty and add and refusal do nothing.
    const bool point = f.decimalSeparator == QLatin1Char('.') &&
                       (f.thousandSeparator == QLatin1Char(',') || f.thousandSeparator.isNull());
    const bool comma = f.decimalSeparator == QLatin1Char(',') &&
                       (f.thousandSeparator == QLatin1Char('.') || f.thousandSeparator.isNull());
    if (!ANumbersAsWritten || (!point && !comma))
        return;
    m_chosen = point ? kDecimalPoint : kDecimalComma;
    using ty3::schema::Type;
    for (int i = 0; i < AConverter.fields().size(); ++i) {
        const Type type = AConverter.fields().at(i).type;
        const int source = AConverter.sourceOf(i);
        // Each file column that feeds a numeric field is watched once, even when several fields
        // read it. m_seen runs in step with m_columns.
        if (source < 0 || m_columns.contains(source) ||
            (type != Type::Integer && type != Type::SmallInteger && type != Type::Double &&
             type != Type::Currency && type != Type::AutoNumber))
            continue;
        m_columns << source;
        m_seen.push_back(Column{});
    }
}

void TDecimalMarkCheck::add(int AIndex, qint64 ALine, QStringView AText)
{
    Column& c = m_seen[std::size_t(AIndex)];
    const std::uint8_t marks = TY3_DecimalMarksOf(AText);
    // A text fitting both ways with the same value, such as "12", tells nothing and is dropped. Of
    // those with differing values, all are counted but only the first is kept with its line.
    if (marks == (kDecimalPoint | kDecimalComma)) {
        if (!TY3_ReadsTwoWays(AText))
            return;
        if (c.twoWays++ == 0) {
            c.twoWaysText = AText.trimmed().toString();
            c.twoWaysLine = ALine;
        }
    } else if (marks != 0 && marks != m_chosen && c.otherText.isEmpty()) {
        c.otherText = AText.trimmed().toString();
        c.otherLine = ALine;
    }
}

void TDecimalMarkCheck::add(const ty3::fileio::ReadRow& ARow)
{
    // Rows the reader failed on are skipped, and cells past the end of a short row are ignored.
    if (!ARow.error.isEmpty())
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i) < ARow.cells.size())
            add(i, ARow.line, ARow.cells.at(m_columns.at(i)));
    }
}

bool TDecimalMarkCheck::mattersIn(const ty3::fileio::RawRow& ARow) const
{
    // A row needs decoding only when some watched cell might matter, as judged on its raw bytes.
    for (const int column : m_columns) {
        const ty3::fileio::RawCell& c = ARow.cells.at(column);
        if (mayMatter(c.data, c.size))
            return true;
    }
    return false;
}

void TDecimalMarkCheck::addBytes(const ty3::fileio::RawRow& ARow)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const ty3::fileio::RawCell& c = ARow.cells.at(m_columns.at(i));
        if (mayMatter(c.data, c.size))
            add(i, ARow.line, QString::fromUtf8(c.data, c.size));
    }
}

// False only when the cell surely neither reads two ways nor fits just the other convention; true
// sends it on to be decoded and judged by add.
bool TDecimalMarkCheck::mayMatter(const char* AText, qsizetype ASize) const
{
    const char mark = m_chosen == kDecimalPoint ? '.' : ',';
    const char other = m_chosen == kDecimalPoint ? ',' : '.';
    qsizetype marks = 0;
    qsizetype at = -1;
    for (qsizetype i = 0; i < ASize; ++i) {
        const auto c = static_cast<unsigned char>(AText[i]);
        // Control characters and letters of other scripts: left to the reading as a text,
        // which trims all kinds of spaces.
        if (c == static_cast<unsigned char>(other) || c < 0x20 || c >= 0x80)
            return true;
        if (c == static_cast<unsigned char>(mark)) {
            ++marks;
            at = i;
        }
    }
    if (marks == 0)
        return false; // neither way has a decimal mark in it
    // Two or more of the chosen mark may be the other convention's grouping, as in "1.234.567"
    // with a point chosen.
    if (marks > 1)
        return true;
    // One decimal mark of the way chosen: read two ways only with one to three digits before it
    // and three after it, as a thousands separator of the other way.
    qsizetype from = 0;
    // Only ASCII spaces are trimmed here; other whitespace has already returned true above.
    while (from < at && AText[from] == ' ')
        ++from;
    if (from < at && (AText[from] == '-' || AText[from] == '+'))
        ++from;
    qsizetype to = ASize;
    while (to > at + 1 && AText[to - 1] == ' ')
        --to;
    const auto digits = [AText](qsizetype a, qsizetype b) {
        for (qsizetype i = a; i < b; ++i) {
            if (AText[i] < '0' || AText[i] > '9')
                return false;
        }
        return true;
    };
    const qsizetype before = at - from;
    const qsizetype after = to - at - 1;
    // With a point chosen: "12.345" is true, "12.34" and "1234.567" are false.
    return before >= 1 && before <= 3 && after == 3 && digits(from, at) && digits(at + 1, to);
}

void TDecimalMarkCheck::merge(const TDecimalMarkCheck& ALater)
{
    // Columns are matched by position, so both checks must watch the same columns. This object's
    // first examples are kept when it has them, and the counts add.
    for (std::size_t i = 0; i < m_seen.size() && i < ALater.m_seen.size(); ++i) {
        Column& c = m_seen[i];
        const Column& later = ALater.m_seen[i];
        if (c.twoWays == 0 && later.twoWays > 0) {
            c.twoWaysText = later.twoWaysText;
            c.twoWaysLine = later.twoWaysLine;
        }
        c.twoWays += later.twoWays;
        if (c.otherText.isEmpty() && !later.otherText.isEmpty()) {
            c.otherText = later.otherText;
            c.otherLine = later.otherLine;
        }
    }
}

QString TDecimalMarkCheck::refusal() const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_seen[std::size_t(i)];
        // Only a column with both a two-way value and a value written the other way is refused;
        // the first such column gives the message.
        if (c.twoWays == 0 || c.otherText.isEmpty())
            continue;
        const QChar chosen = m_chosen == kDecimalPoint ? QLatin1Char('.') : QLatin1Char(',');
        const QChar other = m_chosen == kDecimalPoint ? QLatin1Char(',') : QLatin1Char('.');
        // The file's caption is used when the list has one, else the reader's default column name.
        const QString caption = m_columns.at(i) < m_captions.size()
                                    ? m_captions.at(m_columns.at(i))
                                    : ty3::fileio::TableReader::defaultColumnName(m_columns.at(i));
        // twoWaysText reads both ways, as add checked, so both dereferences hold. Example with a
        // point chosen: "1,234" gives "1234" as chosen and "1.234" as meant.
        const QString asChosen = *numberIn(c.twoWaysText, chosen, other);
        const QString asMeant = *numberIn(c.twoWaysText, other, chosen);
        QString text =
            QStringLiteral("The file cannot be imported as it stands. Its column %1 writes "
                           "numbers as %2 does (%3 on line %4), while %5 is chosen under "
                           "Numbers: %6 on line %7 would be stored as %8 instead of %9")
                .arg(q(caption), TY3_NumberConventionName(other), q(c.otherText))
                .arg(c.otherLine)
                .arg(TY3_NumberConventionName(chosen), q(c.twoWaysText))
                .arg(c.twoWaysLine)
                .arg(asChosen, asMeant);
        if (c.twoWays > 1)
            text += QStringLiteral(", and %1 more %2 of the column with it")
                        .arg(c.twoWays - 1)
                        .arg(c.twoWays == 2 ? QStringLiteral("value") : QStringLiteral("values"));
        return text + QStringLiteral(". Choose %1 under Numbers; nothing has been imported.")
                          .arg(TY3_NumberConventionName(other));
    }
    return QString();
}

QDateTime TImportConverter::DateCache::localDateTime(QDate ADate, QTime ATime)
{
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    // A day count times the milliseconds in a day, plus the milliseconds of the time, gives each
    // date and time its own key.
    const qint64 key = ADate.toJulianDay() * kDayMs + ATime.msecsSinceStartOfDay();
    if (const auto it = m_made.constFind(key); it != m_made.constEnd())
        return it.value();
    // Made exactly as without the cache, so a time in a summer-time change is treated alike.
    const QDateTime made(ADate, ATime);
    // Room for every day of several decades, each with a few times of day.
    if (m_made.size() >= 65536)
        m_made.clear();
    m_made.insert(key, made);
    return made;
}

QVariant TImportConverter::parse(const QString& AText, const TImportField& AField,
                                 const TImportFormats& AFormats, DateCache* ADates,
                                 bool AMoneyAsValue)
{
    using ty3::schema::Type;
    // Most cells have no spaces around them: spare making a trimmed copy of those.
    const bool padded = !AText.isEmpty() && (AText.front().isSpace() || AText.back().isSpace());
    const QString trimmed = padded ? AText.trimmed() : AText;
    if (trimmed.isEmpty())
        return {};
    auto refuse = [&](const QString& what) {
        return TImportRowError(
            QStringLiteral("%1 holds %2, which is not %3.").arg(q(AField.name), q(trimmed), what));
    };
    switch (AField.type) {
    case Type::Text:
        // Characters as the engines count them, not UTF-16 units.
        if (AField.width > 0 && AText.size() > AField.width && ty3::charCount(AText) > AField.width)
            throw TImportRowError(QStringLiteral("%1 is %2 characters long; it takes at most %3.")
                                      .arg(q(AField.name))
                                      .arg(ty3::charCount(AText))
                                      .arg(AField.width));
        return AText;
    case Type::Memo:
        return AText;
    case Type::Integer:
    case Type::AutoNumber:
    case Type::SmallInteger:
    case Type::Double:
    case Type::Currency: {
        const QChar decimal = AFormats.decimalSeparator;
        const QChar thousands = AFormats.thousandSeparator;
        if (const auto v = readNumber(trimmed, AField.type, decimal, thousands, AMoneyAsValue))
            return *v;
        const QString what = AField.type == Type::Currency ? QStringLiteral("an amount")
                             : AField.type == Type::Double ? QStringLiteral("a number")
                             : AField.type == Type::SmallInteger
                                 ? QStringLiteral("a whole number from -32768 to 32767")
                                 : QStringLiteral("a whole number");
        // Written the other way round, the likely cause is named: never read that way.
        if (!decimal.isNull() && !thousands.isNull() && decimal != thousands &&
            readNumber(trimmed, AField.type, thousands, decimal, false))
            throw TImportRowError(
                QStringLiteral("%1 holds %2, which is not %3 with %4 as the decimal mark; it "
                               "looks like one with %5 as the decimal mark (choose %6 under "
                               "Numbers).")
                    .arg(q(AField.name), q(trimmed), what, q(decimal), q(thousands),
                         numberExample(thousands, decimal)));
        throw refuse(what);
    }
    case Type::DateTime: {
        const std::optional<DateParts> parts = parseDateParts(trimmed, AFormats);
        if (!parts) {
            // No order or separator makes a time alone a date.
            if (isTimeOfDay(trimmed, AFormats.timeSeparator))
                throw refuse(QStringLiteral("a date: it is a time of day without a date"));
            // The message names the profile's order, then any other order or separator that would
            // read the text.
            throw refuse(QStringLiteral("a date in the order %1")
                             .arg(QLatin1String(orderName(AFormats.dateOrder))) +
                         otherDateForm(trimmed, AFormats));
        }
        const QDateTime v = ADates ? ADates->localDateTime(parts->date, parts->time)
                                   : QDateTime(parts->date, parts->time);
        // A local date and time that QDateTime holds invalid is refused as no date.
        if (!v.isValid())
            throw refuse(QStringLiteral("a date"));
        return v;
    }
    case Type::Boolean:
        // The profile's texts match regardless of case, as do "1" and "0". The true text is
        // checked first, so when both texts are the same the value is true.
        if (trimmed.compare(AFormats.trueText, Qt::CaseInsensitive) == 0 ||
            trimmed == QLatin1String("1"))
            return true;
        if (trimmed.compare(AFormats.falseText, Qt::CaseInsensitive) == 0 ||
            trimmed == QLatin1String("0"))
            return false;
        throw refuse(q(AFormats.trueText) + QStringLiteral(" or ") + q(AFormats.falseText));
    // Blob, and any type the switch does not list, ends in the refusal below.
    case Type::Blob:
        break;
    }
    throw TImportRowError(QStringLiteral("%1 cannot be imported from a file.").arg(q(AField.name)));
}
