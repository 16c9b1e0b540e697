// The "Network Service History" report: every network with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"

namespace {

class TfrmReport_NetworkHistory final : public TfrmHistoryReport {
public:
    TfrmReport_NetworkHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_NetworkHistory"),
               QStringLiteral("Network Service History"),
               QStringLiteral("Select * From NetworkDetails") + ty3::reports::kRecordOrder,
               QStringLiteral("NetworkID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {
        "NetworkHistory", [] { return createReportWindow<TfrmReport_NetworkHistory>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(NetworkHistory, plugin())
