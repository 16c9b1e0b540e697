// The service-details report: each service log field by field.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Service Details");
    d.title = QStringLiteral("Service Details");
    d.pipeline = QStringLiteral("pipServicing");
    // The rows come from serviceRows() instead of being listed here.
    d.rows = serviceRows();
    return d;
}

class TfrmReport_ServiceDetails final : public TfrmDetailReport {
public:
    // The SQL list has an empty second string, the same shape as the empty last string in
    // JournalDetails' mainSql.
    TfrmReport_ServiceDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_ServiceDetails"),
                           {QStringLiteral("Select * From ServiceDetails"), QString()}, design())
    {}
};

ReportPlugin plugin()
{
    // Registered under "ServiceDetails" with DetailRule.
    return {"ServiceDetails",
            [] { return createReportWindow<TfrmReport_ServiceDetails>(); },
            DetailRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(ServiceDetails, plugin())
