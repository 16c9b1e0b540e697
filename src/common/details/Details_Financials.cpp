/*
 * An editing page for a record's financial fields: the acquisition and sale dates and prices, the
 * depreciation method and the depreciation rate. Each editor is named for its settings, added to
 * the layout with a caption, and bound to its field through the binder. The depreciation method
 * can only take one of two listed texts. Enter moves on between the boxes like Tab, and the page's
 * layout is kept under "LayoutFinancials".
 */
#include "common/details/Details_Financials.h"

#include "common/details/DetailsSupport.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"

#include <QComboBox>
#include <QFormLayout>

using ty3::details::named;

namespace {

// This format is shared by the purchase price and the salvage value; the rate has its own format.
const QString kMoneyFormat = QStringLiteral(",$0.00");
const QString kRateFormat = QStringLiteral(",0.## %");

} // namespace

TfrmDetails_Financials::TfrmDetails_Financials(QWidget* parent)
    : TfrmDetails(parent), dteDateAcquired(named(new ty3::DateBox, "dteDateAcquired")),
      calPurchasePrice(named(new ty3::CalcBox, "calPurchasePrice")),
      dteDateSold(named(new ty3::DateBox, "dteDateSold")),
      calSalePrice(named(new ty3::CalcBox, "calSalePrice")),
      cboType(named(new QComboBox, "cboType")),
      calDepreciationRate(named(new ty3::CalcBox, "calDepreciationRate"))
{
    setObjectName(QStringLiteral("frmDetails_Financials"));
    // The purchase price and the rate keep their format while they are edited; the salvage
    // value shows the plain number then.
    calPurchasePrice->setDisplayFormat(kMoneyFormat);
    calPurchasePrice->setFormatWhileEditing(true);
    calPurchasePrice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    calSalePrice->setDisplayFormat(kMoneyFormat);
    calSalePrice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    calDepreciationRate->setDisplayFormat(kRateFormat);
    calDepreciationRate->setFormatWhileEditing(true);
    calDepreciationRate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    addItem(QStringLiteral("Date Acquired"), dteDateAcquired);
    addItem(QStringLiteral("Purchase Price"), calPurchasePrice);
    addItem(QStringLiteral("Date Sold"), dteDateSold);
    addItem(QStringLiteral("Salvage Value"), calSalePrice);
    addItem(QStringLiteral("Depreciation Method"), cboType);
    addItem(QStringLiteral("Depreciation Rate"), calDepreciationRate);
    // Editors that are not fixed-size stretch to the width of the form.
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->date(dteDateAcquired, QStringLiteral("DateAcquired"));
    binder->number(calPurchasePrice, QStringLiteral("PurchasePrice"));
    binder->date(dteDateSold, QStringLiteral("DateSold"));
    binder->number(calSalePrice, QStringLiteral("SalePrice"));
    // The method box offers only these two entries for the DepreciationMethod field.
    binder->pickList(cboType, QStringLiteral("DepreciationMethod"),
                     {QStringLiteral("Fixed Rate"), QStringLiteral("Diminishing Value")});
    binder->number(calDepreciationRate, QStringLiteral("DepreciationRate"));
    // Installed after every editor exists, so Enter reaches all the single-line boxes of the page.
    ty3::details::installQuickTyper(this);

    // The layout of this page is stored and restored under this key.
    setLayoutKey(QStringLiteral("LayoutFinancials"));
}

TfrmDetails_Financials::~TfrmDetails_Financials() = default;
