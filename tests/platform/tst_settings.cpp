/*
 * Checks ty3::Settings, which maps registry-style key paths onto QSettings groups in the per-user
 * native file, against what that file really holds. Every test starts from cleared application and
 * organisation files, and runs under a time zone fixed once in initTestCase so that date numbers
 * depend on the local clock. Data-driven tests pair a _data table with a function that fetches
 * each row. The helpers write and read through the typed accessor matching a QVariant's type, and
 * read the written file back as plain text. Covered are path-to-group mapping, round trips of
 * awkward names and values, text read as numbers, date numbers, deleting and listing, and the
 * escaping of key parts.
 */
#include "platform/settings/Settings.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using ty3::Settings;

namespace {

// Where QSettings puts the application's native file under XDG_CONFIG_HOME; valuesLandInNativeFile
// checks that this lies below the harness's temporary root, so the tests write into a scratch
// directory.
QString expectedFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Corvane/Tessaly 3.conf");
}

// The lines of each [section] of the native file, read as text so that nothing is taken from
// QSettings' in-process cache.
QMap<QString, QStringList> iniSections(const QString& path)
{
    QMap<QString, QStringList> sections;
    QFile file(path);
    // A missing or unreadable file gives an empty map, which the comparisons then reject.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    // Starts empty, so any lines before the first [header] are filed under the section named "".
    QString current;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines are dropped so that they never count in checks such as the three lines
        // expected under [Grids].
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else
            sections[current].append(line);
    }
    return sections;
}

// Writes through the typed writer that matches the value, and reads it back the same way.
void writeTyped(Settings& s, const QString& name, const QVariant& value)
{
    // Dispatches on the runtime type: QString, Int, Bool and Double go through their own writers,
    // and anything else, such as bytes or a string list, through writeVariant.
    switch (value.typeId()) {
    case QMetaType::QString:
        s.writeString(name, value.toString());
        break;
    case QMetaType::Int:
        s.writeInteger(name, value.toInt());
        break;
    case QMetaType::Bool:
        s.writeBool(name, value.toBool());
        break;
    case QMetaType::Double:
        s.writeFloat(name, value.toDouble());
        break;
    default:
        s.writeVariant(name, value);
    }
}

QVariant readTyped(const Settings& s, const QString& name, const QVariant& like)
{
    // Each case reads back with the getter matching the expected value's type, so a value stored
    // under one type but returned as another fails the comparison.
    switch (like.typeId()) {
    case QMetaType::QString:
        return s.readString(name, QStringLiteral("<missing>"));
    case QMetaType::Int:
        return s.readInteger(name, std::numeric_limits<int>::min());
    case QMetaType::Bool:
        // A default opposite to the expected value, so that a miss cannot pass.
        return s.readBool(name, !like.toBool());
    // NaN compares unequal to every double, so a float that is missing cannot match.
    case QMetaType::Double:
        return s.readFloat(name, std::nan(""));
    default:
        return s.readVariant(name);
    }
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Date numbers count by the local clock; a zone away from UTC (with summer time) makes a
        // mix-up with UTC show. A POSIX rule needs no time-zone database.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // tzset makes the C library read TZ again now; the check below confirms that noon in
        // January is one hour ahead of UTC.
        tzset();
        QCOMPARE(QDateTime(QDate(2000, 1, 1), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void init()
    {
        // The organisation-wide file is cleared too, because QSettings reads it as a fallback
        // under the application's own file; no row then sees values left over by an earlier one.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvane", "Tessaly 3").clear();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvane").clear();
    }

    // Either separator may be used, doubled, leading or trailing, and the group comes out with
    // single '/' and none at the ends. A leading Software\<organisation>\<application> prefix, in
    // any case, names the root and is dropped; a prefix naming another application is kept as
    // ordinary segments.
    void groupFor_data()
    {
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("group");
        const auto row = [](const char* tag, const QString& keyPath, const QString& group) {
            QTest::newRow(tag) << keyPath << group;
        };
        row("empty is the root", "", "");
        row("backslash is the root", "\\", "");
        row("slash is the root", "/", "");
        row("registry sub-key", "\\Grids\\Machines", "Grids/Machines");
        row("no leading separator", "Grids\\Machines", "Grids/Machines");
        row("forward slashes", "/Grids/Machines", "Grids/Machines");
        row("mixed and trailing", "\\Grids/Machines\\", "Grids/Machines");
        row("doubled separators", "\\\\Grids\\\\Machines//", "Grids/Machines");
        row("spaces and dots kept", "\\Tessaly Report\\v1.2 \\Dialog_X",
            "Tessaly Report/v1.2 /Dialog_X");
        row("full path from the hive", "\\Software\\Corvane\\Tessaly 3\\Grids\\Machines",
            "Grids/Machines");
        row("hive path in other case", "software/corvane/tessaly 3/Alarms", "Alarms");
        row("hive path alone", "\\Software\\Corvane\\Tessaly 3\\", "");
        row("another program is not the root", "\\Software\\Corvane\\Tessaly 2\\Grids",
            "Software/Corvane/Tessaly 2/Grids");
    }
    void groupFor()
    {
        QFETCH(QString, keyPath);
        QFETCH(QString, group);
        QCOMPARE(Settings::groupFor(keyPath), group);
        // The constructor has to apply the same mapping as the static groupFor, since both are
        // compared with the same expected group.
        QCOMPARE(Settings(keyPath).group(), group);
    }

    // Names carrying '/', '\', '%', spaces, blanks at the ends, non-Latin letters or nothing at
    // all, and values whose text the ini format treats specially: commas, a leading '@', raw bytes
    // and lists.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("keyPath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const char* tag, const QString& keyPath, const QString& name,
                            const QVariant& value) {
            QTest::newRow(tag) << keyPath << name << value;
        };
        row("name with a space", "\\", "Database Type", QVariant("SQL"));
        row("name spelled as given", "\\Database", "Integrated Seurity", QVariant(true));
        row("name with a dot", "\\Programs", "Moldwell.exe", QVariant("/opt/x"));
        row("name with a slash", "\\Grids\\Machines", "Width/Height", QVariant(7));
        row("name with a backslash", "\\Grids", "C:\\Data", QVariant("d"));
        row("name with a percent", "\\Grids", "100%", QVariant(-3));
        row("name that looks escaped", "\\Grids", "a%2Fb", QVariant("lit"));
        row("default value of a key", "\\Grids\\Parts", "", QVariant("def"));
        row("padded name", "\\Grids", " Col ", QVariant(false));
        row("non-latin name", "\\Grids", QString::fromUtf8("Größe €"), QVariant(1));
        // QSettings files root-level keys under [General], so a root value named General must not
        // be confused with that section.
        row("name General at the root", "", "General", QVariant("g"));
        row("text with a comma", "\\Search", "Last", QVariant("a, b"));
        row("text starting with @", "\\Search", "At", QVariant("@Variant(x)"));
        row("empty text", "\\Search", "Blank", QVariant(QString()));
        row("float", "\\Options", "Ratio", QVariant(0.1));
        row("large float", "\\Options", "Big", QVariant(-1.25e300));
        row("negative integer", "\\Options", "Left", QVariant(-2147483647 - 1));
        row("bytes", "\\Forms\\Main", "Geometry", QVariant(QByteArray("\x01\x00\xff=,;", 6)));
        row("list", "\\Forms\\Main", "Columns", QVariant(QStringList{"ID", "Name, first", ""}));
    }
    void roundTrip()
    {
        QFETCH(QString, keyPath);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        {
            // The writer is synced and destroyed before a fresh object reads, so the value has to
            // come back through the file rather than from the object that wrote it.
            Settings s(keyPath);
            // init cleared the file, so the name must be absent before the write.
            QVERIFY(!s.valueExists(name));
            writeTyped(s, name, value);
            QVERIFY(s.valueExists(name));
            QVERIFY(s.sync());
        }
        const Settings s(keyPath);
        QCOMPARE(readTyped(s, name, value), value);
        // One value of that exact name, never a group made of its parts.
        QCOMPARE(s.valueNames(), QStringList{name});
        // A '/' or '\' in the name must not have created a group.
        QCOMPARE(s.subKeys(), QStringList());
    }

    void valuesLandInNativeFile()
    {
        {
            // Three objects write, through the root, a relative path and the full hive path; the
            // last two must end up in the same group.
            Settings root(QStringLiteral("\\"));
            root.writeString(QStringLiteral("Database Type"), QStringLiteral("SQL"));
            Settings grid(QStringLiteral("\\Grids\\Machines"));
            grid.writeInteger(QStringLiteral("Column Width"), 12);
            grid.writeString(QStringLiteral("a/b"), QStringLiteral("one"));
            Settings full(QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Grids\\Machines"));
            full.writeBool(QStringLiteral("Visible"), true);
            QVERIFY(root.sync());
            QVERIFY(grid.sync());
            QVERIFY(full.sync());
            QCOMPARE(root.fileName(), expectedFile());
        }
        QVERIFY2(expectedFile().startsWith(ty3test::tempRoot()), qPrintable(expectedFile()));
        QVERIFY(QFile::exists(expectedFile()));

        const auto sections = iniSections(expectedFile());
        // Root values go to [General], and everything below Grids to one [Grids] section, with no
        // Software section created by the full path.
        QCOMPARE(sections.keys(), (QStringList{"General", "Grids"}));
        QCOMPARE(sections.value("General"), QStringList{"Database%20Type=SQL"});
        // Sub-keys inside the first group are joined with '\' on disk.
        const QStringList grids = sections.value("Grids");
        QVERIFY2(grids.contains("Machines\\Column%20Width=12"), qPrintable(grids.join('\n')));
        QVERIFY2(grids.contains("Machines\\Visible=true"), qPrintable(grids.join('\n')));
        // Settings escapes 'a/b' to 'a%2Fb', and QSettings then writes that '%' as %25 in the key,
        // just as it writes a space as %20.
        QVERIFY2(grids.contains("Machines\\a%252Fb=one"), qPrintable(grids.join('\n')));
        // Exactly three lines: "Visible", written through the full path, is merged into the same
        // Machines group.
        QCOMPARE(grids.size(), 3);
    }

    void ignoresOrganisationWideFile()
    {
        // QSettings would read ~/.config/Corvane.conf under ours; the registry hive had no such
        // layer, so a value there must not show through.
        {
            QSettings shared(QSettings::NativeFormat, QSettings::UserScope, "Corvane");
            shared.setValue("Grids/Machines/Width", 99);
            shared.sync();
            // Confirms that this is the organisation-wide file QSettings would fall back to.
            QCOMPARE(shared.fileName(),
                     qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Corvane.conf"));
        }
        Settings grid(QStringLiteral("\\Grids\\Machines"));
        QVERIFY(!grid.valueExists(QStringLiteral("Width")));
        QCOMPARE(grid.readInteger(QStringLiteral("Width"), -1), -1);
        QVERIFY(grid.valueNames().isEmpty());
        // The only trace of Grids is in the fallback file, so the key must not exist either.
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids")));
    }

    // Each row gives what is stored and what readInteger(-99), readBool and readFloat(-1.5) then
    // return; "default" means readBool returns whichever default it is handed. Text is trimmed
    // before parsing, so " 7 " gives 7. A decimal point parses only as a float and a comma decimal
    // not at all; TRUE or false in any case reads as 1 or 0, and a number is true when it is not
    // zero.
    void readsTextAsNumbers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("boolean");
        QTest::addColumn<double>("number");
        const int noInt = -99;
        const double noFloat = -1.5;
        QTest::newRow("missing") << QVariant() << noInt << "default" << noFloat;
        QTest::newRow("whole number text") << QVariant("12") << 12 << "true" << 12.0;
        QTest::newRow("padded text") << QVariant(" 7 ") << 7 << "true" << 7.0;
        QTest::newRow("negative text") << QVariant("-3") << -3 << "true" << -3.0;
        QTest::newRow("zero text") << QVariant("0") << 0 << "false" << 0.0;
        QTest::newRow("decimal text") << QVariant("3.5") << noInt << "default" << 3.5;
        QTest::newRow("comma decimal") << QVariant("3,5") << noInt << "default" << noFloat;
        QTest::newRow("words") << QVariant("abc") << noInt << "default" << noFloat;
        QTest::newRow("empty text") << QVariant("") << noInt << "default" << noFloat;
        QTest::newRow("true text") << QVariant("TRUE") << 1 << "true" << 1.0;
        QTest::newRow("false text") << QVariant("false") << 0 << "false" << 0.0;
        // 99999999999 is beyond int, so readInteger falls back to its default while readBool and
        // readFloat still parse it.
        QTest::newRow("beyond int") << QVariant("99999999999") << noInt << "true" << 99999999999.0;
        QTest::newRow("bool value") << QVariant(true) << 1 << "true" << 1.0;
        // A float with no fraction still reads as an integer; 4.25 does not.
        QTest::newRow("whole float") << QVariant(4.0) << 4 << "true" << 4.0;
        QTest::newRow("fractional float") << QVariant(4.25) << noInt << "default" << 4.25;
    }
    void readsTextAsNumbers()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, integer);
        QFETCH(QString, boolean);
        QFETCH(double, number);
        Settings s(QStringLiteral("\\Options"));
        const QString name = QStringLiteral("Value");
        // The "missing" row writes nothing, so every reader must return its default.
        if (stored.isValid())
            s.writeVariant(name, stored);
        QCOMPARE(s.readInteger(name, -99), integer);
        QCOMPARE(s.readFloat(name, -1.5), number);
        // Calling readBool with both defaults shows that it really fell back, rather than
        // happening to match one default.
        if (boolean == QLatin1String("default")) {
            QCOMPARE(s.readBool(name, true), true);
            QCOMPARE(s.readBool(name, false), false);
        } else {
            const bool expected = boolean == QLatin1String("true");
            QCOMPARE(s.readBool(name, !expected), expected);
        }
        // Whatever the stored type, readString gives QVariant's own text for it.
        QCOMPARE(s.readString(name, QStringLiteral("dflt")),
                 stored.isValid() ? stored.toString() : QStringLiteral("dflt"));
    }

    // Days counted from local midnight on 1899-12-30, with the time of day as the fraction, so
    // noon on 2000-01-01 is day 36526 plus 0.5. Before day zero the whole part counts back while
    // the fraction still runs forward through that day: 06:00 on 1899-12-29 is day -1 plus a
    // quarter, written -1.25.
    void dateNumber_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("number");
        const auto at = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
        };
        QTest::newRow("noon 2000-01-01") << at(2000, 1, 1, 12, 0) << 36526.5;
        QTest::newRow("day zero") << at(1899, 12, 30, 0, 0) << 0.0;
        QTest::newRow("day one evening") << at(1899, 12, 31, 18, 0) << 1.75;
        QTest::newRow("1900-01-01") << at(1900, 1, 1, 0, 0) << 2.0;
        QTest::newRow("leap day morning") << at(2024, 2, 29, 6, 0) << 45351.25;
        QTest::newRow("before day zero") << at(1899, 12, 29, 6, 0) << -1.25;
        QTest::newRow("day before zero at midnight") << at(1899, 12, 29, 0, 0) << -1.0;
    }
    void dateNumber()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, number);
        QCOMPARE(Settings::toDateNumber(dateTime), number);
        // The conversion back has to give the same local date and time, not the same instant in
        // another zone.
        QCOMPARE(Settings::fromDateNumber(number), dateTime);
        // The same instant given in UTC counts by the local clock.
        QCOMPARE(Settings::toDateNumber(dateTime.toUTC()), number);
    }

    // Samples down to the millisecond, on both sides of day zero and of the epoch, must survive a
    // round trip exactly.
    void dateNumberRoundTrip()
    {
        const QList<QDateTime> samples{
            QDateTime(QDate(2023, 7, 14), QTime(23, 59, 59, 999)),
            QDateTime(QDate(2023, 7, 14), QTime(0, 0, 0, 1)),
            QDateTime(QDate(1970, 1, 1), QTime(13, 14, 15, 161)),
            QDateTime(QDate(2099, 12, 31), QTime(8, 30, 0, 500)),
            QDateTime(QDate(1850, 6, 15), QTime(23, 59, 59, 999)),
            QDateTime(QDate(1899, 12, 29), QTime(12, 0, 0, 1)),
        };
        for (const QDateTime& dt : samples)
            QCOMPARE(Settings::fromDateNumber(Settings::toDateNumber(dt)), dt);

        // A fraction a hair below a whole day is the next midnight, on both sides of day zero.
        QCOMPARE(Settings::fromDateNumber(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        QCOMPARE(Settings::fromDateNumber(-1.9999999999),
                 QDateTime(QDate(1899, 12, 28), QTime(0, 0)));
        // An invalid date-time counts as day zero, while a NaN or infinite number gives an invalid
        // date-time.
        QCOMPARE(Settings::toDateNumber(QDateTime()), 0.0);
        QVERIFY(!Settings::fromDateNumber(std::nan("")).isValid());
        QVERIFY(!Settings::fromDateNumber(std::numeric_limits<double>::infinity()).isValid());
    }

    void dateTimeValue()
    {
        const QDateTime when(QDate(2000, 1, 1), QTime(12, 0));
        const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5));
        Settings s(QStringLiteral("\\Alarms"));
        s.writeDateTime(QStringLiteral("Last Checked Alarms"), when);
        // Stored as the plain number, as the registry held it.
        QCOMPARE(s.readFloat(QStringLiteral("Last Checked Alarms")), 36526.5);
        QCOMPARE(s.readDateTime(QStringLiteral("Last Checked Alarms"), fallback), when);
        // After a restart the value comes back as text.
        s.writeString(QStringLiteral("As Text"), QStringLiteral("36526.5"));
        QCOMPARE(s.readDateTime(QStringLiteral("As Text"), fallback), when);
        // Text that does not parse as a number falls back, just as a missing value does.
        s.writeString(QStringLiteral("Garbage"), QStringLiteral("yesterday"));
        QCOMPARE(s.readDateTime(QStringLiteral("Garbage"), fallback), fallback);
        QCOMPARE(s.readDateTime(QStringLiteral("Missing"), fallback), fallback);
    }

    void deletingAndListing()
    {
        Settings grids(QStringLiteral("\\Grids"));
        grids.writeString(QStringLiteral("Layout"), QStringLiteral("x"));
        grids.writeString(QStringLiteral("Sort"), QStringLiteral("y"));
        // Temporaries write and are destroyed at once, and the reads below through other objects
        // still see what they wrote.
        Settings(QStringLiteral("\\Grids\\Machines")).writeInteger(QStringLiteral("Width"), 1);
        Settings(QStringLiteral("\\Grids\\Machines\\Columns"))
            .writeInteger(QStringLiteral("ID"), 2);
        Settings(QStringLiteral("\\Grids\\Parts")).writeInteger(QStringLiteral("Width"), 3);
        Settings(QStringLiteral("\\Alarms")).writeInteger(QStringLiteral("Count"), 4);

        // Listings hold only direct members: Columns, two levels down, is not a sub-key of Grids.
        QCOMPARE(grids.valueNames(), (QStringList{"Layout", "Sort"}));
        QCOMPARE(grids.subKeys(), (QStringList{"Machines", "Parts"}));
        // Names come back sorted, Alarms before Grids though Grids was written first; the root
        // itself holds no values.
        QCOMPARE(Settings().subKeys(), (QStringList{"Alarms", "Grids"}));
        QCOMPARE(Settings().valueNames(), QStringList());

        QVERIFY(Settings::keyExists(QStringLiteral("\\Grids\\Machines\\Columns")));
        QVERIFY(Settings::keyExists(QStringLiteral("Grids")));
        // An empty path is the root, which always counts as existing.
        QVERIFY(Settings::keyExists(QString()));
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids\\Tools")));
        // A value is not a key.
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids\\Layout")));

        QVERIFY(grids.deleteValue(QStringLiteral("Layout")));
        // deleteValue reports whether anything was removed, so a second delete gives false.
        QVERIFY(!grids.deleteValue(QStringLiteral("Layout")));
        QCOMPARE(grids.valueNames(), QStringList{"Sort"});

        // An empty or root-only path is refused rather than wiping the key itself, and a missing
        // child reports false; in all three cases Sort is left alone.
        QVERIFY(!grids.deleteKey(QString()));
        QVERIFY(!grids.deleteKey(QStringLiteral("\\")));
        QVERIFY(!grids.deleteKey(QStringLiteral("Tools")));
        QCOMPARE(grids.valueNames(), QStringList{"Sort"});

        // The path is relative to this key, may start with a separator, and removes the whole
        // subtree, Columns included.
        QVERIFY(grids.deleteKey(QStringLiteral("\\Machines")));
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids\\Machines")));
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids\\Machines\\Columns")));
        QCOMPARE(grids.subKeys(), QStringList{"Parts"});
        QCOMPARE(Settings(QStringLiteral("\\Grids\\Parts")).readInteger(QStringLiteral("Width")),
                 3);
        QCOMPARE(grids.readString(QStringLiteral("Sort")), QStringLiteral("y"));
        QCOMPARE(Settings(QStringLiteral("\\Alarms")).readInteger(QStringLiteral("Count")), 4);

        // A deeper path is relative to the key it is deleted from.
        QVERIFY(Settings().deleteKey(QStringLiteral("Grids/Parts")));
        // Grids survives the loss of its last sub-key because its value Sort remains.
        QVERIFY(Settings::keyExists(QStringLiteral("\\Grids")));
        QVERIFY(!Settings::keyExists(QStringLiteral("\\Grids\\Parts")));
    }

    // '/', '\' and '%' become %2F, %5C and %25 and every other character is kept. Empty text
    // becomes a lone '%', which no other text can produce, because a real '%' is always followed
    // by 25.
    void escapeKeyPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        const auto row = [](const char* tag, const QString& text, const QString& escaped) {
            QTest::newRow(tag) << text << escaped;
        };
        row("unix folder", "/opt/tessaly/bin/", "%2Fopt%2Ftessaly%2Fbin%2F");
        row("windows folder", "C:\\Program Files\\Tessaly\\", "C:%5CProgram Files%5CTessaly%5C");
        row("percent", "100% sure", "100%25 sure");
        row("looks escaped", "a%2Fb", "a%252Fb");
        row("plain file name", "Tessaly Report.ini", "Tessaly Report.ini");
        row("dots", "../..", "..%2F..");
        row("empty", "", "%");
        row("lone percent", "%", "%25");
    }
    void escapeKeyPart()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(Settings::escapeKeyPart(text), escaped);
        QCOMPARE(Settings::unescapeKeyPart(escaped), text);

        // Used as one segment of a real key, it stays one group and is listed as written.
        const QString path =
            QStringLiteral("\\Tessaly Report\\") + escaped + QStringLiteral("\\Dialog_Machines");
        // The escaped part holds no separator, so the path still splits into exactly three
        // segments.
        QCOMPARE(Settings::groupFor(path).split('/').size(), 3);
        Settings(path).writeInteger(QStringLiteral("Left"), 10);
        const QStringList folders = Settings(QStringLiteral("\\Tessaly Report")).subKeys();
        // subKeys lists the part as it is stored, escaped, and unescapeKeyPart turns it back into
        // the text.
        QCOMPARE(folders, QStringList{escaped});
        QCOMPARE(Settings::unescapeKeyPart(folders.first()), text);
        QCOMPARE(Settings(path).readInteger(QStringLiteral("Left")), 10);
    }

    void escapeKeyPartKeepsTextsApart()
    {
        // Texts an escaping scheme could easily merge.
        const QStringList texts{"",      "%",    "%%", "%25", "a/b", "a\\b", "a%2Fb",
                                "a%5Cb", "a//b", "a/", "/a",  "A/B", "a b",  "a.b"};
        QSet<QString> seen;
        for (const QString& text : texts) {
            const QString escaped = Settings::escapeKeyPart(text);
            // Each escaped form must be non-empty, free of both separators, different from every
            // earlier one, the same when produced again, and reversible.
            QVERIFY2(!escaped.isEmpty(), qPrintable(text));
            QVERIFY2(!escaped.contains('/') && !escaped.contains('\\'), qPrintable(escaped));
            QVERIFY2(!seen.contains(escaped), qPrintable(escaped));
            seen.insert(escaped);
            QCOMPARE(Settings::escapeKeyPart(text), escaped);
            QCOMPARE(Settings::unescapeKeyPart(escaped), text);
        }
        // A '%' written by hand that is not one of ours stays as it is.
        QCOMPARE(Settings::unescapeKeyPart(QStringLiteral("50%")), QStringLiteral("50%"));
        QCOMPARE(Settings::unescapeKeyPart(QStringLiteral("%zz%4")), QStringLiteral("%zz%4"));
        // %41 is a well-formed percent code but not one of the three that escaping produces, so it
        // stays literal.
        QCOMPARE(Settings::unescapeKeyPart(QStringLiteral("%41")), QStringLiteral("%41"));
    }
};

TY3_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
