#pragma once

#include "common/DetailsTemplate.h"

class QComboBox;

namespace ty3 {
class DateBox;
class CalcBox;
} // namespace ty3

/// The money side of a machine, a part or a medium: when it was bought and sold, for how much,
/// and how it loses value. Prices show as ",$0.00", the rate as ",0.## %" (a plain number with a
/// percent sign, not scaled).
class TfrmDetails_Financials : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Financials(QWidget* parent = nullptr);
    ~TfrmDetails_Financials() override;

    ty3::DateBox* dteDateAcquired;
    ty3::CalcBox* calPurchasePrice;
    ty3::DateBox* dteDateSold;
    ty3::CalcBox* calSalePrice;
    QComboBox* cboType;
    ty3::CalcBox* calDepreciationRate;
};
