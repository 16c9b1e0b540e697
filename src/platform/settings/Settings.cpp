/*
 * Maps registry-style key access onto one per-user QSettings file. Each Settings object owns its
 * own QSettings, opened at the root and moved once into the group that groupFor derives from the
 * key path, so every later call is relative to that group. Each value name passes through
 * escapeKeyPart before it reaches QSettings, and valueNames turns the names back with
 * unescapeKeyPart. Readers convert through toWhole and toNumber, which accept both typed values
 * and text and give nullopt instead of guessing, so that callers fall back to their default. Dates
 * are stored as day numbers through toDateNumber and fromDateNumber.
 */
#include "platform/settings/Settings.h"

#include <QSettings>

#include <cmath>
#include <limits>
#include <optional>

namespace ty3 {

namespace {

// Together with kApplication this picks the native file. The same two names are matched, ignoring
// case, in groupFor to drop a path spelled from the hive.
const QString kOrganization = QStringLiteral("Corvane");
const QString kApplication = QStringLiteral("Tessaly 3");
// Day 0 of date numbers; kMsecsPerDay turns a time of day into the fraction of a day.
const QDate kDateEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

// Each call makes a fresh QSettings, so objects share the file but no group state.
std::unique_ptr<QSettings> openRoot()
{
    // Explicit format and scope: a program that changes QSettings' default format must not move
    // the user's settings elsewhere.
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                         kOrganization, kApplication);
    // Without this, a name missing here could be read from a system-wide or organisation-wide
    // file.
    s->setFallbacksEnabled(false);
    return s;
}

std::unique_ptr<QSettings> openKey(const QString& keyPath)
{
    auto s = openRoot();
    const QString group = Settings::groupFor(keyPath);
    // An empty group is the root itself, so no group is entered.
    if (!group.isEmpty())
        s->beginGroup(group);
    return s;
}

QString storedName(const QString& name)
{
    // Every name given to QSettings goes through here, so "a/b" is the single key "a%2Fb" and not
    // key "b" in group "a".
    return Settings::escapeKeyPart(name);
}

// Typed values are seen within the running session; after a reload, plain values come back as
// text, hence the string branch.
std::optional<qint64> toWhole(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Values above the qint64 range are refused rather than wrapped to negatives.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Only finite, integral doubles up to 9.0e15 in magnitude pass: 3.0 gives 3, while 2.5 and
        // NaN give nullopt.
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = v.toString().trimmed();
        // A bool held as text reads as 1 or 0, in any case and with spaces trimmed.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        bool ok = false;
        // Base 10, so "012" is 12 and "0x10" is refused.
        const qint64 n = text.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> toNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // QString::toDouble reads the C locale, as QSettings writes it.
        bool ok = false;
        // "1.5" gives 1.5, but "1,5" fails here and then also fails in toWhole.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    default:
        break;
    }
    if (const auto whole = toWhole(v))
        return double(*whole);
    return std::nullopt;
}

// Returns 0 to 15 for a hex digit in either case and -1 otherwise.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

Settings::Settings(const QString& keyPath) : m_settings(openKey(keyPath))
{}

Settings::~Settings() = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;

QString Settings::groupFor(const QString& keyPath)
{
    QString normalized = keyPath;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Both separators are accepted and empty parts dropped: "\Grids\\Machines\" gives "Grids" and
    // "Machines".
    QStringList parts = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Code written against the registry may still spell the whole path from the hive.
    const QStringList root{QStringLiteral("Software"), kOrganization, kApplication};
    // The prefix is stripped only when all three root segments lead the path; the three alone give
    // "", the root.
    if (parts.size() >= root.size()) {
        bool fromHive = true;
        for (qsizetype i = 0; i < root.size() && fromHive; ++i)
            fromHive = parts.at(i).compare(root.at(i), Qt::CaseInsensitive) == 0;
        if (fromHive)
            parts.remove(0, root.size());
    }
    return parts.join(QLatin1Char('/'));
}

QString Settings::group() const
{
    return m_settings->group();
}

QString Settings::fileName() const
{
    return m_settings->fileName();
}

bool Settings::valueExists(const QString& name) const
{
    return m_settings->contains(storedName(name));
}

QString Settings::readString(const QString& name, const QString& defaultValue) const
{
    const QVariant v = m_settings->value(storedName(name));
    if (!v.isValid())
        return defaultValue;
    // An unquoted "a, b" in the file reads back as a list and is returned as "a, b".
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

int Settings::readInteger(const QString& name, int defaultValue) const
{
    const auto n = toWhole(m_settings->value(storedName(name)));
    // An out-of-range value such as 3000000000 gives the default rather than a truncated int.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return defaultValue;
    return int(*n);
}

bool Settings::readBool(const QString& name, bool defaultValue) const
{
    const auto n = toWhole(m_settings->value(storedName(name)));
    // "2" is true, while "yes" cannot be read and gives the default.
    return n ? *n != 0 : defaultValue;
}

double Settings::readFloat(const QString& name, double defaultValue) const
{
    const auto d = toNumber(m_settings->value(storedName(name)));
    return d ? *d : defaultValue;
}

QVariant Settings::readVariant(const QString& name, const QVariant& defaultValue) const
{
    return m_settings->value(storedName(name), defaultValue);
}

QDateTime Settings::readDateTime(const QString& name, const QDateTime& defaultValue) const
{
    const QVariant v = m_settings->value(storedName(name));
    // A QDateTime written through writeVariant is taken as it is; anything else must be a day
    // number.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const auto d = toNumber(v);
    if (!d)
        return defaultValue;
    const QDateTime dt = fromDateNumber(*d);
    return dt.isValid() ? dt : defaultValue;
}

void Settings::writeString(const QString& name, const QString& value)
{
    m_settings->setValue(storedName(name), value);
}

void Settings::writeInteger(const QString& name, int value)
{
    m_settings->setValue(storedName(name), value);
}

void Settings::writeBool(const QString& name, bool value)
{
    m_settings->setValue(storedName(name), value);
}

void Settings::writeFloat(const QString& name, double value)
{
    m_settings->setValue(storedName(name), value);
}

void Settings::writeVariant(const QString& name, const QVariant& value)
{
    m_settings->setValue(storedName(name), value);
}

void Settings::writeDateTime(const QString& name, const QDateTime& value)
{
    // Stored as a double, read back either as a double in the same session or as text after a
    // reload; readDateTime's toNumber takes both.
    m_settings->setValue(storedName(name), toDateNumber(value));
}

bool Settings::deleteValue(const QString& name)
{
    const QString key = storedName(name);
    // Checked first so that the result tells whether anything was removed.
    if (!m_settings->contains(key))
        return false;
    m_settings->remove(key);
    return true;
}

QStringList Settings::valueNames() const
{
    QStringList names = m_settings->childKeys();
    for (QString& name : names)
        name = unescapeKeyPart(name);
    return names;
}

QStringList Settings::subKeys() const
{
    return m_settings->childGroups();
}

bool Settings::deleteKey(const QString& subKeyPath)
{
    const QString sub = groupFor(subKeyPath);
    // Without this, remove() with an empty key would clear every key of the current group.
    if (sub.isEmpty())
        return false;
    m_settings->beginGroup(sub);
    // Measured before removal; a group without keys does not exist in QSettings.
    const bool existed = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    // remove() of a group name takes every key below it.
    m_settings->remove(sub);
    return existed;
}

bool Settings::keyExists(const QString& keyPath)
{
    // Uses a QSettings of its own, so the path is taken from the root; allKeys also counts values
    // in sub-groups.
    return !openKey(keyPath)->allKeys().isEmpty();
}

bool Settings::sync()
{
    m_settings->sync();
    // sync() writes and rereads; status() then reports a write or format error.
    return m_settings->status() == QSettings::NoError;
}

QString Settings::escapeKeyPart(const QString& text)
{
    // "%" cannot come from any non-empty text, since a '%' there always becomes "%25".
    if (text.isEmpty())
        return QStringLiteral("%");
    QString out;
    out.reserve(text.size());
    // Only three characters change: "50%/x" becomes "50%25%2Fx", while dots and spaces stay.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '%':
            out += QLatin1String("%25");
            break;
        case '/':
            out += QLatin1String("%2F");
            break;
        case '\\':
            out += QLatin1String("%5C");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Settings::unescapeKeyPart(const QString& part)
{
    if (part == QLatin1String("%"))
        return {};
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        // Both hex digits must follow; a trailing "%2" is copied literally.
        if (c == QLatin1Char('%') && i + 2 < part.size()) {
            const int hi = hexValue(part.at(i + 1));
            const int lo = hexValue(part.at(i + 2));
            const int code = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            // Only what escapeKeyPart writes is decoded; any other '%' was put there by hand.
            if (code == '%' || code == '/' || code == '\\') {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

double Settings::toDateNumber(const QDateTime& dateTime)
{
    // 0.0 reads back as 1899-12-30 00:00, not as an invalid date.
    if (!dateTime.isValid())
        return 0.0;
    // The number counts local wall-clock time, whatever time zone the argument is in.
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(kDateEpoch.daysTo(local.date()));
    const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // The fraction moves away from zero on both sides: 1899-12-29 06:00 has days -1 and fraction
    // 0.25, giving -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime Settings::fromDateNumber(double number)
{
    // About 270 000 years either way; beyond that the number is not a date.
    if (!std::isfinite(number) || std::abs(number) > 1.0e8)
        return {};
    // Truncation is toward zero, so -1.25 gives -1 and 21600000 ms, which is 06:00 on 1899-12-29.
    double whole = std::trunc(number);
    qint64 msecs = std::llround(std::abs(number - whole) * double(kMsecsPerDay));
    // For example, 0.9999999999 rounds to 86400000 ms, which becomes day 1 at 00:00.
    if (msecs >= kMsecsPerDay) {
        // Rounded up to the next midnight, which lies further from day 0 on either side.
        msecs -= kMsecsPerDay;
        whole += number < 0 ? -1.0 : 1.0;
    }
    return QDateTime(kDateEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)),
                     Qt::LocalTime);
}

} // namespace ty3
