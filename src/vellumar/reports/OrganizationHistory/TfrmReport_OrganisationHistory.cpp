// The "Vendor Service History" report: every service vendor with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"

namespace {

class TfrmReport_OrganisationHistory final : public TfrmHistoryReport {
public:
    TfrmReport_OrganisationHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_OrganisationHistory"),
               QStringLiteral("Vendor Service History"),
               QStringLiteral("Select * From OrganisationDetails Where ServiceVendor=:SQLTrue") +
                   ty3::reports::kRecordOrder,
               QStringLiteral("VendorID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {"OrganizationHistory",
            [] { return createReportWindow<TfrmReport_OrganisationHistory>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(OrganizationHistory, plugin())
