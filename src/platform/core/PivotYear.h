#pragma once

namespace ty3 {

/// A year written with two digits, as spreadsheets read it: 00-29 are 2000-2029, 30-99 are
/// 1930-1999. The one rule for every place that reads such a year (the file import, the date
/// boxes).
constexpr int pivotYear(int twoDigits)
{
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

} // namespace ty3
