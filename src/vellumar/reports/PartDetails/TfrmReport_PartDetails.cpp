// The part-details report: each part field by field; without a criterion, the spare parts only.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

DetailDesign design()
{
    // Unlike MachineDetails, the design sets no lists.
    DetailDesign d;
    d.layoutName = QStringLiteral("Part Details");
    d.title = QStringLiteral("Part Details");
    // passes is 2, as in MiscellanyDetails.
    d.passes = 2;
    d.pipeline = QStringLiteral("pipParts");
    // Eighteen rows: the machine rows without Name and User. "Bar Code" here is "Bar Code Number"
    // in MachineDetails, and "Salvage Value" reads SalePrice.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Type"), QStringLiteral("Type")),
              valueRow(QStringLiteral("Location"), QStringLiteral("Location")),
              valueRow(QStringLiteral("Vendor"), QStringLiteral("Vendor")),
              valueRow(QStringLiteral("Make"), QStringLiteral("Make")),
              valueRow(QStringLiteral("Model"), QStringLiteral("Model")),
              valueRow(QStringLiteral("Model Number"), QStringLiteral("ModelNumber")),
              valueRow(QStringLiteral("Serial Number"), QStringLiteral("SerialNumber")),
              valueRow(QStringLiteral("Bar Code"), QStringLiteral("BarcodeNumber")),
              valueRow(QStringLiteral("Warranty Details"), QStringLiteral("WarrantyDetails")),
              valueRow(QStringLiteral("Warranty Expiration"), QStringLiteral("WarrantyExpires")),
              valueRow(QStringLiteral("Date Acquired"), QStringLiteral("DateAcquired")),
              valueRow(QStringLiteral("Purchase Price"), QStringLiteral("PurchasePrice")),
              valueRow(QStringLiteral("Date Sold"), QStringLiteral("DateSold")),
              valueRow(QStringLiteral("Salvage Value"), QStringLiteral("SalePrice")),
              valueRow(QStringLiteral("Depreciation Method"), QStringLiteral("DepreciationMethod")),
              valueRow(QStringLiteral("Depreciation Rate"), QStringLiteral("DepreciationRate"))};
    return d;
}

class TfrmReport_PartDetails final : public TfrmDetailReport {
public:
    // The SQL is the bare PartDetails view with no WHERE clause, and since there are no lists, no
    // detail tables are added.
    TfrmReport_PartDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_PartDetails"),
                           {QStringLiteral("Select * From PartDetails")}, design())
    {}
};

ReportPlugin plugin()
{
    // PartRule is passed where the other detail reports pass DetailRule; the main SQL itself holds
    // no filter.
    return {
        "PartDetails", [] { return createReportWindow<TfrmReport_PartDetails>(); }, PartRule, {}};
}

} // namespace

// The macro's first argument matches the name plugin() returns.
TY3_REPORT_PLUGIN(PartDetails, plugin())
