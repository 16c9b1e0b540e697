/*
 * Checks the display helpers: numbers rendered through format strings with grouping, literals,
 * optional digits and sign sections; Money rendered from its integer units; values of several
 * variant types; the locale's date pattern; and text parsed back into Money or numbers.
 * initTestCase fixes the default locale to UK English, so separators and dates in the expected
 * strings do not depend on the machine. dateFormatHasFourDigitYears changes that default only
 * briefly and restores it.
 */
#include "platform/widgets/DisplayFormat.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QTest>

using ty3::Money;
namespace display = ty3::display;

class TestDisplayFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void numbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // "," turns on grouping, "$" and " %" are literal, and "#" digits are optional. So 12.5
        // gives "12.5 %" and 20 gives "20 %".
        const QString money = QStringLiteral(",$0.00");
        const QString rate = QStringLiteral(",0.## %");
        QTest::newRow("money") << money << 1234.5 << "$1,234.50";
        QTest::newRow("money, millions") << money << 1234567.891 << "$1,234,567.89";
        QTest::newRow("money, small") << money << 0.5 << "$0.50";
        QTest::newRow("money, zero") << money << 0.0 << "$0.00";
        QTest::newRow("money, negative") << money << -1234.5 << "-$1,234.50";
        // 2.675 lies slightly below its decimal value in binary, yet "$2.68" is expected, so
        // rounding is half up on the decimal value.
        QTest::newRow("money, rounds half up") << money << 2.675 << "$2.68";
        // -0.004 rounds to zero and is shown without a minus sign.
        QTest::newRow("money, negative rounds to zero") << money << -0.004 << "$0.00";
        QTest::newRow("money, carry") << money << 999.995 << "$1,000.00";
        QTest::newRow("rate") << rate << 12.5 << "12.5 %";
        QTest::newRow("rate, whole") << rate << 20.0 << "20 %";
        QTest::newRow("rate, two places") << rate << 7.125 << "7.13 %";
        QTest::newRow("rate, literal percent") << rate << 0.25 << "0.25 %";
        QTest::newRow("rate, thousands") << rate << 1500.0 << "1,500 %";
        // Single quotes mark literal text. Only the unquoted 0 is a digit, so 1234.56 rounds to a
        // whole 1235.
        QTest::newRow("quoted count") << "'('0' records)'" << 42.0 << "(42 records)";
        QTest::newRow("quoted average") << "'(Avg: $'0')'" << 1234.56 << "(Avg: $1235)";
        QTest::newRow("hash only") << "#,##0" << 0.0 << "0";
        // "#" prints no digit for a zero whole part, so 0.5 gives ".5".
        QTest::newRow("no whole digit") << "#.##" << 0.5 << ".5";
        // Sections are positive;negative;zero. -3.25 uses the second section without its sign and
        // rounds half up to 3.3.
        QTest::newRow("sections") << "0.0;(0.0);'nil'" << -3.25 << "(3.3)";
        QTest::newRow("zero section") << "0.0;(0.0);'nil'" << 0.0 << "nil";
        // 0.1 + 0.2 is not exactly 0.3 in binary, but two optional places trim it to "0.3".
        QTest::newRow("binary noise") << "0.##" << 0.1 + 0.2 << "0.3";
        QTest::newRow("big") << ",0" << 1e15 << "1,000,000,000,000,000";
        QTest::newRow("plain") << "" << 2.5 << "2.5";
    }

    void numbers()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(display::formatNumber(format, value), expected);
    }

    void money_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("expected");
        // A unit is a ten-thousandth, since 10000 units show as "$1.00". 12345 is 1.2345, which
        // rounds down at two places, while 12350 is 1.235, which rounds up.
        QTest::newRow("exact") << Q_INT64_C(12345) << "$1.23"; // 1.2345: half up
        QTest::newRow("below half") << Q_INT64_C(12344) << "$1.23";
        QTest::newRow("half") << Q_INT64_C(12350) << "$1.24";
        QTest::newRow("negative half") << Q_INT64_C(-12350) << "-$1.24";
        // Beyond what a double holds to the cent.
        QTest::newRow("huge") << Q_INT64_C(9223372036854775807) << "$922,337,203,685,477.58";
    }

    void money()
    {
        QFETCH(qint64, units);
        QFETCH(QString, expected);
        QCOMPARE(display::formatMoney(QStringLiteral(",$0.00"), Money::fromUnits(units)), expected);
    }

    void values()
    {
        // An invalid variant gives an empty string, and a Money variant takes the money path.
        QCOMPARE(display::formatValue(QStringLiteral(",$0.00"), QVariant()), QString());
        QCOMPARE(display::formatValue(QStringLiteral(",$0.00"),
                                      QVariant::fromValue(Money::fromUnits(10000))),
                 QStringLiteral("$1.00"));
        // With an empty format a date-time shows as the date alone, in the locale's
        // four-digit-year pattern.
        QCOMPARE(display::formatValue({}, QDateTime(QDate(2024, 2, 9), QTime(13, 5))),
                 QStringLiteral("09/02/2024"));
        QCOMPARE(display::formatValue({}, 42), QStringLiteral("42"));
        QCOMPARE(display::formatValue({}, QStringLiteral("text")), QStringLiteral("text"));
    }

    void dateFormatHasFourDigitYears_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_GB") << "en_GB"
                               << "dd/MM/yyyy";
        QTest::newRow("en_US") << "en_US"
                               << "M/d/yyyy";
        QTest::newRow("de_DE") << "de_DE"
                               << "dd.MM.yyyy";
        QTest::newRow("C") << "C"
                           << "dd/MM/yyyy";
    }

    void dateFormatHasFourDigitYears()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Saves the default locale so that later tests keep UK English. The pattern is read before
        // it is restored.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString f = display::dateFormat();
        QLocale::setDefault(before);
        QCOMPARE(f, expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        // Results are in units: "$1,234.50" becomes 12,345,000. "0.00005" is half a unit and
        // rounds to 1.
        QTest::newRow("formatted") << "$1,234.50" << true << Q_INT64_C(12345000);
        QTest::newRow("plain") << "1234.5" << true << Q_INT64_C(12345000);
        QTest::newRow("five decimals round") << "0.00005" << true << Q_INT64_C(1);
        QTest::newRow("negative") << "-$2.00" << true << Q_INT64_C(-20000);
        QTest::newRow("percent") << "12.5 %" << true << Q_INT64_C(125000);
        QTest::newRow("nothing") << "$" << false << Q_INT64_C(0);
        QTest::newRow("two points") << "1.2.3" << false << Q_INT64_C(0);
        // Nothing typed is read as another number.
        QTest::newRow("a letter after") << "12abc" << false << Q_INT64_C(0);
        QTest::newRow("a letter O for zero") << "1O0" << false << Q_INT64_C(0);
        QTest::newRow("exponent") << "1e5" << false << Q_INT64_C(0);
        // A comma is accepted only as a separator of complete groups of three before the point.
        QTest::newRow("comma not grouping") << "12,5" << false << Q_INT64_C(0);
        QTest::newRow("groups of four") << "1,2345" << false << Q_INT64_C(0);
        QTest::newRow("grouping after the point") << "1.234,5" << false << Q_INT64_C(0);
        QTest::newRow("blank inside") << "12 34" << false << Q_INT64_C(0);
        QTest::newRow("two signs") << "--5" << false << Q_INT64_C(0);
        QTest::newRow("sign after") << "5-" << false << Q_INT64_C(0);
        QTest::newRow("infinity") << "inf" << false << Q_INT64_C(0);
        QTest::newRow("not a number") << "nan" << false << Q_INT64_C(0);
        // Blanks around the number are allowed, unlike a blank inside it.
        QTest::newRow("blanks around") << " 12 " << true << Q_INT64_C(120000);
        QTest::newRow("grouped millions") << "1,234,567" << true << Q_INT64_C(12345670000);
        // A pound sign is skipped just as a dollar sign is.
        QTest::newRow("pound sign") << "\u00a312.50" << true << Q_INT64_C(125000);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        const auto m = display::parseMoney(text);
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->units(), units);
        // parseNumber must accept and reject exactly the texts parseMoney does.
        QCOMPARE(display::parseNumber(text).has_value(), ok);
    }
};

TY3_TEST_MAIN(TestDisplayFormat)

#include "tst_displayformat.moc"
