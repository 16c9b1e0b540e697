// The "Part Service History" report: every spare part with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"

namespace {

class TfrmReport_PartHistory final : public TfrmHistoryReport {
public:
    TfrmReport_PartHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_PartHistory"), QStringLiteral("Part Service History"),
               QStringLiteral("Select * From SpareParts") + ty3::reports::kRecordOrder,
               QStringLiteral("PartID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {"PartHistory", [] { return createReportWindow<TfrmReport_PartHistory>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(PartHistory, plugin())
