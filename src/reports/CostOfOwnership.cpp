/*
 * Works out the cost figures of an asset for the reports: yearsOfOwnership() gives the years,
 * totalDepreciation() turns them and the financial columns into depreciation so far, and perYear()
 * spreads a total over those years. The money helpers convert to double, compute, then round back
 * to ten-thousandths or to whole amounts, so each result is rounded once at its own step.
 */
#include "reports/CostOfOwnership.h"

#include "platform/settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace ty3::reports {

namespace {

// The nearest value in ten-thousandths, halves to even, as currency arithmetic rounds.
Money toMoney(double amount)
{
    return Money::fromUnits(std::int64_t(std::nearbyint(amount * double(Money::Scale))));
}

// The nearest whole amount, halves to even.
Money wholeAmount(double amount)
{
    return Money::fromUnits(std::int64_t(std::nearbyint(amount)) * Money::Scale);
}

} // namespace

float yearsOfOwnership(const AssetFinancials& asset, const QDateTime& now)
{
    if (!asset.dateAcquired.isValid())
        return 0;
    // Days as the calendar counts them (local dates and times), not as elapsed seconds.
    const QDateTime until = asset.dateSold.isValid() ? asset.dateSold : now;
    // Date numbers count days, so 730 days between acquisition and sale give 2.0 years.
    const double days = Settings::toDateNumber(until) - Settings::toDateNumber(asset.dateAcquired);
    return float(days / 365);
}

Money DiminishingDepreciation(Money value, float rate, float years)
{
    // Each whole year takes the rate of the previous year's amount and recurses on the rest: 1,000
    // at 0.2 over 2.5 years gives 200, then 40, then 40 × 0.2 × 0.5 = 4, 244 in all. Exactly one
    // year left falls through to the full share below.
    if (years > 1) {
        const Money amount = toMoney(value.toDouble() * double(rate));
        return amount + DiminishingDepreciation(amount, rate, float(years - 1));
    }
    return toMoney(double(years) * value.toDouble() * double(rate));
}

Money roundToWhole(Money amount)
{
    return wholeAmount(amount.toDouble());
}

Money totalDepreciation(const AssetFinancials& asset, float years)
{
    if (asset.dateSold.isValid()) {
        // A sold asset needs both prices; either one missing gives 0.
        if (!asset.purchasePrice || !asset.salePrice)
            return {};
        return std::min(roundToWhole(*asset.purchasePrice),
                        roundToWhole(*asset.purchasePrice - *asset.salePrice));
    }
    if (!asset.purchasePrice || !asset.depreciationRate)
        return {};
    const Money price = *asset.purchasePrice;
    if (asset.depreciationMethod == QLatin1String("Fixed Rate")) {
        // The rate is a percent: 10 % of 1,000 over 2.5 years gives 250, capped at the rounded
        // price.
        const double amount = *asset.depreciationRate / 100 * price.toDouble() * double(years);
        return std::min(roundToWhole(price), wholeAmount(amount));
    }
    if (asset.depreciationMethod == QLatin1String("Diminishing Value")) {
        // The percent becomes a fraction here, and the cap is the unrounded price.
        return std::min(DiminishingDepreciation(price, float(*asset.depreciationRate / 100), years),
                        price);
    }
    return {};
}

Money perYear(Money total, float years)
{
    // Written negated so that NaN years also give 0.
    if (!(years > 0))
        return {};
    return toMoney(total.toDouble() / double(years));
}

} // namespace ty3::reports
