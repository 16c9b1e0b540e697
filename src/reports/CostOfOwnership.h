#pragma once

#include "platform/core/Money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ty3::reports {

/// What the cost of an asset is worked out from: the financial columns of a machine, part or
/// medium. Null dates are invalid, Null amounts empty.
struct AssetFinancials {
    QDateTime dateAcquired;
    QDateTime dateSold;
    std::optional<Money> purchasePrice;
    std::optional<Money> salePrice;
    QString depreciationMethod;             // "Fixed Rate" or "Diminishing Value", compared exactly
    std::optional<double> depreciationRate; // percent per year
};

/// Years between acquiring and selling (or `now` while not sold), in days / 365; 0 when the
/// acquisition date is unknown. Negative for an acquisition in the future.
float yearsOfOwnership(const AssetFinancials& asset, const QDateTime& now);

/// Diminishing-value depreciation as the report has always computed it: each started year's
/// amount is the previous year's amount times the rate (1,000 at 20 % over 3 years gives
/// 200 + 40 + 8 = 248), the last part year its share of a year.
Money DiminishingDepreciation(Money value, float rate, float years);

/// The depreciation so far: of a sold asset the purchase price less the sale price; of a
/// fixed-rate asset the rate times the price times the years; of a diminishing-value asset as
/// above; each no more than the purchase price; 0 for any other method or missing amounts.
Money totalDepreciation(const AssetFinancials& asset, float years);

/// An amount per year of ownership; 0 when the years are not positive.
Money perYear(Money total, float years);

/// To the nearest whole amount, halves to even.
Money roundToWhole(Money amount);

} // namespace ty3::reports
