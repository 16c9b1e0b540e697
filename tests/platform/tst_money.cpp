/*
 * Checks that Money holds amounts as whole units of one ten-thousandth (so "12" is 120000 units),
 * parsed from text and QVariant, printed with four decimals and summed without floating-point
 * drift. Each data slot fills a table of rows, and the test slot of the same name runs once per
 * row, fetching its columns by name. Parsing rounds a fifth decimal half away from zero and
 * refuses any amount outside the signed 64-bit range.
 */
#include "platform/core/Money.h"
#include "support/TestMain.h"

#include <QTest>

using ty3::Money;

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qlonglong>("units");
        QTest::newRow("whole") << "12" << true << 120000LL;
        QTest::newRow("decimals") << "1234.5" << true << 12345000LL;
        QTest::newRow("four places") << "0.0001" << true << 1LL;
        QTest::newRow("negative") << "-7.25" << true << -72500LL;
        QTest::newRow("plus sign") << "+3" << true << 30000LL;
        // 0.00005 is half a unit and rounds up to 1 unit, while 0.00004 (0.4 units) rounds down to
        // 0.
        QTest::newRow("fifth place rounds up") << "0.00005" << true << 1LL;
        QTest::newRow("fifth place rounds down") << "0.00004" << true << 0LL;
        // Rounding is away from zero: -0.5 units becomes -1, not 0.
        QTest::newRow("negative rounds away") << "-0.00005" << true << -1LL;
        QTest::newRow("leading dot") << ".5" << true << 5000LL;
        QTest::newRow("spaces trimmed") << "  2.5 " << true << 25000LL;
        // Nineteen significant digits: 123456789012345.6789 times 10000 is 1234567890123456789,
        // still below the 64-bit maximum of 9223372036854775807.
        QTest::newRow("server numeric") << "123456789012345.6789" << true << 1234567890123456789LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("comma") << "1,5" << false << 0LL;
        QTest::newRow("lone dot") << "." << false << 0LL;
        QTest::newRow("too large") << "99999999999999999999" << false << 0LL;
        // Just past the largest amount: refused, not wrapped to a negative one.
        QTest::newRow("largest") << "922337203685477.5807" << true << 9223372036854775807LL;
        QTest::newRow("one unit past the largest") << "922337203685477.5808" << false << 0LL;
        QTest::newRow("whole past the largest") << "922337203685478" << false << 0LL;
        // The fifth decimal would round .58075 up to .5808, one unit past the largest amount, so
        // the rounding itself must be range-checked.
        QTest::newRow("rounding past the largest") << "922337203685477.58075" << false << 0LL;
        QTest::newRow("negative past the largest") << "-922337203685479" << false << 0LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qlonglong, units);
        const auto m = Money::parse(text);
        // An invalid row only checks that nothing came back; its units column is never read.
        QCOMPARE(m.has_value(), valid);
        if (valid)
            QCOMPARE(qlonglong(m->units()), units);
    }

    void toStringKeepsFourDecimals_data()
    {
        QTest::addColumn<qlonglong>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0.0000";
        QTest::newRow("small") << 1LL << "0.0001";
        QTest::newRow("negative fraction") << -5LL << "-0.0005";
        QTest::newRow("negative") << -123450000LL << "-12345.0000";
        QTest::newRow("smallest") << std::numeric_limits<qlonglong>::min()
                                  << "-922337203685477.5808";
    }
    // Every row must print exactly as given and, except the smallest value, parse back to the same
    // units.
    void toStringKeepsFourDecimals()
    {
        QFETCH(qlonglong, units);
        QFETCH(QString, text);
        QCOMPARE(Money::fromUnits(units).toString(), text);
        if (units != std::numeric_limits<qlonglong>::min())
            QCOMPARE(Money::parse(text)->units(), units);
    }

    void sumsAreExact()
    {
        // The classic floating-point trap: 0.1 + 0.2 must be 0.3 to the last place.
        QCOMPARE(*Money::parse("0.1") + *Money::parse("0.2"), *Money::parse("0.3"));
        Money total;
        // Ten thousand single units add up to 10000 units, which prints as exactly 1.0000.
        for (int i = 0; i < 10000; ++i)
            total += *Money::parse("0.0001");
        QCOMPARE(total.toString(), QStringLiteral("1.0000"));
        // 19.99 is 199900 units; times 3 gives 599700 units, printed as 59.9700.
        QCOMPARE((*Money::parse("19.99") * 3).toString(), QStringLiteral("59.9700"));
        QVERIFY(*Money::parse("-1") < Money());
    }

    void fromVariant_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12.3400")) << true << "12.3400";
        QTest::newRow("real") << QVariant(12.34) << true << "12.3400";
        // The double sum is slightly above 0.3, and rounding to four places still yields 0.3000.
        QTest::newRow("real with noise") << QVariant(0.1 + 0.2) << true << "0.3000";
        QTest::newRow("integer") << QVariant(7) << true << "7.0000";
        QTest::newRow("largest whole")
            << QVariant(qlonglong(922337203685477)) << true << "922337203685477.0000";
        // 922337203685478 whole times 10000 exceeds the 64-bit maximum, so the whole number is
        // refused rather than wrapped.
        QTest::newRow("whole too large") << QVariant(qlonglong(922337203685478)) << false << "";
        QTest::newRow("whole too small") << QVariant(qlonglong(-922337203685478)) << false << "";
        // A QVariant typed as Double but holding no value is refused like an unassigned one.
        QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << false << "";
        QTest::newRow("unassigned") << QVariant() << false << "";
        QTest::newRow("garbage") << QVariant(QStringLiteral("n/a")) << false << "";
    }
    void fromVariant()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const auto m = Money::fromVariant(value);
        QCOMPARE(m.has_value(), valid);
        if (valid)
            QCOMPARE(m->toString(), text);
    }
};

TY3_TEST_MAIN(TestMoney)
#include "tst_money.moc"
