// The cost-of-ownership figures: depreciation by sale, fixed rate and diminishing value, part
// years, zero and missing rates, acquisitions in the future, the cap at the purchase price and
// the rounding to whole amounts, with the worked figures of the report's own examples.
#include "platform/settings/Settings.h"
#include "reports/CostOfOwnership.h"
#include "support/TestMain.h"

#include <QTest>

using ty3::Money;
using ty3::Settings;
using namespace ty3::reports;

namespace {

// A fixed moment that every ownership span is measured to, so the expected figures do not depend
// on the day the tests run.
const QDateTime kNow(QDate(2024, 7, 1), QTime(12, 0));

// A moment `days` calendar days before now (fractions are hours of the day).
QDateTime daysBefore(double days)
{
    // Works in Settings day numbers, where one day is 1.0. Since kNow is noon, daysBefore(912.5)
    // lands at midnight, and a negative count such as -365 gives a moment after kNow.
    return Settings::fromDateNumber(Settings::toDateNumber(kNow) - days);
}

// No date, no rate.
constexpr double kNone = -1e9;

// Dereferences what Money::parse returns, so it is only given literals that parse. The
// depreciation rows pass parse's result to the asset as it is instead.
Money money(const char* amount)
{
    return *Money::parse(QString::fromLatin1(amount));
}

} // namespace

Q_DECLARE_METATYPE(ty3::Money)

class TestCostOfOwnership : public QObject {
    Q_OBJECT

private slots:
    // The expected totals are text, so the four-decimal formatting is compared as well as the
    // value. The test below prices every row at 1000 with a rate of 0.2.
    void diminishingValue_data()
    {
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("expected");
        // Each started year's amount is the previous year's times the rate: 200 + 40 + 8.
        QTest::newRow("three years") << "3"
                                     << "248.0000";
        // Two whole years give 200 + 40, and half of the third year adds half of its 8, so 244.
        QTest::newRow("two and a half years") << "2.5"
                                              << "244.0000";
        QTest::newRow("one year") << "1"
                                  << "200.0000";
        // Half of the first year's 200.
        QTest::newRow("half a year") << "0.5"
                                     << "100.0000";
        QTest::newRow("no time") << "0"
                                 << "0.0000";
        // A negative span is not clamped: one year before acquisition mirrors the first year's 200
        // as -200.
        QTest::newRow("a year in the future") << "-1"
                                              << "-200.0000";
    }
    void diminishingValue()
    {
        QFETCH(QString, years);
        QFETCH(QString, expected);
        // The rate is a fraction here, 0.2 for 20 percent, unlike the percent stored on an asset
        // in the depreciation rows.
        QCOMPARE(DiminishingDepreciation(money("1000"), 0.2f, years.toFloat()).toString(),
                 expected);
    }

    // A year counts as 365 days. 912.5 days give 2.5 years, and 1 January 2020 to 31 December 2021
    // is 366 + 364 = 730 days, so exactly 2 despite the leap year.
    void yearsOfOwnership_data()
    {
        QTest::addColumn<QDateTime>("acquired");
        QTest::addColumn<QDateTime>("sold");
        QTest::addColumn<float>("years");
        QTest::newRow("owned 2.5 years") << daysBefore(912.5) << QDateTime() << 2.5f;
        // A sale date ends the span in place of now.
        QTest::newRow("sold after two years")
            << QDateTime(QDate(2020, 1, 1), QTime(0, 0))
            << QDateTime(QDate(2021, 12, 31), QTime(0, 0)) << 2.0f;
        // Null dates give zero years.
        QTest::newRow("not acquired") << QDateTime() << QDateTime() << 0.0f;
        // An acquisition 365 days after now gives a negative span, -1, not zero.
        QTest::newRow("acquired next year") << daysBefore(-365) << QDateTime() << -1.0f;
    }
    void yearsOfOwnership()
    {
        QFETCH(QDateTime, acquired);
        QFETCH(QDateTime, sold);
        QFETCH(float, years);
        // Only the two dates are set, so the span comes from them and kNow alone.
        AssetFinancials asset;
        asset.dateAcquired = acquired;
        asset.dateSold = sold;
        QCOMPARE(ty3::reports::yearsOfOwnership(asset, kNow), years);
    }

    // A table of assets with their total and annual depreciation, to the cent and beyond.
    void depreciation_data()
    {
        // Days from acquisition back to kNow. Only kNone leaves the date null; any other negative
        // count puts the acquisition in the future.
        QTest::addColumn<double>("ownedDays");     // < 0: not acquired
        // Days from acquisition to the sale. Only kNone leaves the asset unsold.
        QTest::addColumn<double>("soldAfterDays"); // < 0: not sold
        QTest::addColumn<QString>("purchase");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("rate"); // percent; kNone: none
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("annual");

        // A fixed rate is a share of the price per year: 20% of 1000 is 200, times 2.5 years is
        // 500, and 500 / 2.5 gives the annual 200.
        QTest::newRow("fixed rate, 2.5 years") << 912.5 << kNone << "1000"
                                               << ""
                                               << "Fixed Rate" << 20.0 << "500.0000"
                                               << "200.0000";
        // 50% for 3 years would be 1500, more than the price, so the total stops at 1000 and the
        // annual figure is 1000 / 3.
        QTest::newRow("fixed rate capped at the price") << 1095.0 << kNone << "1000"
                                                        << ""
                                                        << "Fixed Rate" << 50.0 << "1000.0000"
                                                        << "333.3333";
        // 50% of 1001 is 500.5, which rounds to the even whole 500.
        QTest::newRow("fixed rate, half to even down") << 365.0 << kNone << "1001"
                                                       << ""
                                                       << "Fixed Rate" << 50.0 << "500.0000"
                                                       << "500.0000";
        // 50% of 1003 is 501.5, which rounds to the even whole 502.
        QTest::newRow("fixed rate, half to even up") << 365.0 << kNone << "1003"
                                                     << ""
                                                     << "Fixed Rate" << 50.0 << "502.0000"
                                                     << "502.0000";
        // 100% for 2 years would be 2469. The cap of 1234.50 is itself rounded to the even whole
        // 1234, and 1234 / 2 is 617.
        QTest::newRow("fixed rate, price with cents capped whole")
            << 730.0 << kNone << "1234.50"
            << ""
            << "Fixed Rate" << 100.0 << "1234.0000"
            << "617.0000";
        QTest::newRow("fixed rate, zero rate") << 912.5 << kNone << "1000"
                                               << ""
                                               << "Fixed Rate" << 0.0 << "0.0000"
                                               << "0.0000";
        // The rate field is left unset, which depreciates nothing.
        QTest::newRow("fixed rate, no rate") << 912.5 << kNone << "1000"
                                             << ""
                                             << "Fixed Rate" << kNone << "0.0000"
                                             << "0.0000";
        // With no acquisition date there are zero years, so nothing is depreciated whatever the
        // rate.
        QTest::newRow("fixed rate, not acquired") << kNone << kNone << "1000"
                                                  << ""
                                                  << "Fixed Rate" << 20.0 << "0.0000"
                                                  << "0.0000";
        // One year ahead gives -200 in total, yet the annual figure is 0 rather than -200 / -1.
        QTest::newRow("fixed rate, acquired next year") << -365.0 << kNone << "1000"
                                                        << ""
                                                        << "Fixed Rate" << 20.0 << "-200.0000"
                                                        << "0.0000";
        // 248 / 3 is 82.6667 to four places.
        QTest::newRow("diminishing value, 3 years") << 1095.0 << kNone << "1000"
                                                    << ""
                                                    << "Diminishing Value" << 20.0 << "248.0000"
                                                    << "82.6667";
        QTest::newRow("diminishing value, 2.5 years") << 912.5 << kNone << "1000"
                                                      << ""
                                                      << "Diminishing Value" << 20.0 << "244.0000"
                                                      << "97.6000";
        // 182.5 days is half a year. Half of the first year's 200 is 100, and 100 / 0.5 gives an
        // annual 200, higher than the total.
        QTest::newRow("diminishing value, part of a year")
            << 182.5 << kNone << "1000"
            << ""
            << "Diminishing Value" << 20.0 << "100.0000"
            << "200.0000";
        QTest::newRow("diminishing value, zero rate") << 912.5 << kNone << "1000"
                                                      << ""
                                                      << "Diminishing Value" << 0.0 << "0.0000"
                                                      << "0.0000";
        // The first year alone, 150% of 1000, passes the price, so the total is capped at 1000.
        QTest::newRow("diminishing value capped at the price")
            << 1095.0 << kNone << "1000"
            << ""
            << "Diminishing Value" << 150.0 << "1000.0000"
            << "333.3333";
        // Held 730 of the 1000 days, so 2 years. A sale replaces the rate: price minus sale price
        // is 1000 - 300 = 700, not 20% for 2 years, and 700 / 2 is 350.
        QTest::newRow("sold") << 1000.0 << 730.0 << "1000"
                              << "300"
                              << "Fixed Rate" << 20.0 << "700.0000"
                              << "350.0000";
        // With a sale price, neither method nor rate is needed. Selling above the price gives a
        // negative total, -200, which is -100 a year.
        QTest::newRow("sold above the price") << 1000.0 << 730.0 << "1000"
                                              << "1200"
                                              << "" << kNone << "-200.0000"
                                              << "-100.0000";
        // A sale without a sale price gives nothing, and the fixed rate is not used in its place.
        QTest::newRow("sold, no sale price") << 1000.0 << 730.0 << "1000"
                                             << ""
                                             << "Fixed Rate" << 20.0 << "0.0000"
                                             << "0.0000";
        // The method name must match exactly, case included; an unknown name depreciates nothing.
        QTest::newRow("method in other case") << 912.5 << kNone << "1000"
                                              << ""
                                              << "fixed rate" << 20.0 << "0.0000"
                                              << "0.0000";
        QTest::newRow("no method") << 912.5 << kNone << "1000"
                                   << ""
                                   << "" << 20.0 << "0.0000"
                                   << "0.0000";
    }
    void depreciation()
    {
        QFETCH(double, ownedDays);
        QFETCH(double, soldAfterDays);
        QFETCH(QString, purchase);
        QFETCH(QString, sale);
        QFETCH(QString, method);
        QFETCH(double, rate);
        QFETCH(QString, total);
        QFETCH(QString, annual);
        AssetFinancials asset;
        // The sentinel is compared exactly because the rows pass it through unchanged.
        if (ownedDays != kNone)
            asset.dateAcquired = daysBefore(ownedDays);
        // The sale date is counted from the acquisition date just set, in day numbers.
        if (soldAfterDays != kNone)
            asset.dateSold = Settings::fromDateNumber(Settings::toDateNumber(asset.dateAcquired) +
                                                      soldAfterDays);
        asset.purchasePrice = Money::parse(purchase);
        asset.salePrice = Money::parse(sale);
        asset.depreciationMethod = method;
        // An absent rate leaves the field at its default instead of storing the sentinel.
        if (rate != kNone)
            asset.depreciationRate = rate;

        // One span, measured to kNow, feeds both the total and the per-year figure.
        const float years = ty3::reports::yearsOfOwnership(asset, kNow);
        const Money depreciation = totalDepreciation(asset, years);
        QCOMPARE(depreciation.toString(), total);
        QCOMPARE(perYear(depreciation, years).toString(), annual);
    }
};

TY3_TEST_MAIN(TestCostOfOwnership)
#include "tst_costofownership.moc"
