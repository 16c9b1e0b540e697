// The "Software Service History" report: every software product with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"

namespace {

class TfrmReport_SoftwareHistory final : public TfrmHistoryReport {
public:
    TfrmReport_SoftwareHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_SoftwareHistory"),
               QStringLiteral("Software Service History"),
               QStringLiteral("Select * From SoftwareDetails") + ty3::reports::kRecordOrder,
               QStringLiteral("SoftwareID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {
        "SoftwareHistory", [] { return createReportWindow<TfrmReport_SoftwareHistory>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(SoftwareHistory, plugin())
