#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

namespace ty3 {

/// One key of the per-user settings, addressed the way the registry addressed it.
///
/// The root is the user's `QSettings("Corvane", "Tessaly 3")` in its native form
/// (`$XDG_CONFIG_HOME/Corvane/Tessaly 3.conf`). A key path such as "\Grids\Machines" is relative
/// to that root and becomes the group "Grids/Machines"; '\' and '/' both separate, empty segments
/// are dropped, and a path spelled from "\Software\Corvane\Tessaly 3" is taken from the root too.
/// Nothing is read from system-wide or organisation-wide files: the registry's current-user hive
/// had no such fallback.
///
/// Value names are kept exactly as given, spaces and dots included, and are never split into
/// groups: '%', '/' and '\' in a name are stored escaped (see escapeKeyPart), so "a/b" is one value
/// named "a/b" (the QSettings key "a%2Fb"), and the empty name (the key's default value) is the
/// key "%". Code that reads the file through QSettings directly must escape such names the same
/// way. Names are compared with regard to case, unlike the registry: spell them as everyone else
/// does.
///
/// Readers never throw: a missing value, or one that cannot be read as the asked type, gives the
/// default. Writes reach the file on sync() or when the object goes away.
class Settings {
public:
    /// Opens the key; nothing is created until a value is written.
    explicit Settings(const QString& keyPath = {});
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// The QSettings group of a registry-style key path ("" for the root).
    static QString groupFor(const QString& keyPath);
    /// The group this key maps to.
    QString group() const;
    /// The native file behind every key.
    QString fileName() const;

    bool valueExists(const QString& name) const;

    /// Lists of strings, as QSettings reads an unquoted "a, b", come back joined with ", ".
    QString readString(const QString& name, const QString& defaultValue = {}) const;
    /// Accepts integers, text holding a whole number ("12") and true/false (1/0).
    int readInteger(const QString& name, int defaultValue = 0) const;
    /// Accepts true/false in any case and numbers (non-zero is true).
    bool readBool(const QString& name, bool defaultValue = false) const;
    /// Accepts numbers and text with a '.' decimal mark.
    double readFloat(const QString& name, double defaultValue = 0.0) const;
    /// The value as stored; after a restart every plain value comes back as text.
    QVariant readVariant(const QString& name, const QVariant& defaultValue = {}) const;
    /// A date stored as a date number (see toDateNumber).
    QDateTime readDateTime(const QString& name, const QDateTime& defaultValue = {}) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeFloat(const QString& name, double value);
    void writeVariant(const QString& name, const QVariant& value);
    void writeDateTime(const QString& name, const QDateTime& value);

    /// True when the value was there.
    bool deleteValue(const QString& name);
    /// The values directly in this key (not those of sub-keys), names unescaped.
    QStringList valueNames() const;
    /// The sub-keys directly below this key, as stored (parts made with escapeKeyPart stay
    /// escaped).
    QStringList subKeys() const;
    /// Removes a sub-key (a path relative to this key) with everything below it. An empty path
    /// removes nothing. True when the sub-key existed.
    bool deleteKey(const QString& subKeyPath);
    /// Whether the key holds any value, directly or below it: QSettings keeps no empty groups.
    static bool keyExists(const QString& keyPath);

    /// Writes pending changes to the file; false when the file could not be written.
    bool sync();

    /// Turns any text (a folder, a file name) into one key-path segment: '%', '/' and '\' are
    /// written as %25, %2F and %5C, and the empty text as "%". Deterministic and reversible.
    static QString escapeKeyPart(const QString& text);
    static QString unescapeKeyPart(const QString& part);

    /// Days since 1899-12-30 00:00 local time, the fraction being the time of day (2000-01-01
    /// 12:00 is 36526.5). Before that day the fraction still counts forward from midnight
    /// (-1.25 is 1899-12-29 06:00). An invalid date gives 0.
    static double toDateNumber(const QDateTime& dateTime);
    /// Local time, to the millisecond; invalid for NaN, infinities and absurd magnitudes.
    static QDateTime fromDateNumber(double number);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace ty3
