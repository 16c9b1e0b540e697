// The "Machine Service History" report: every machine with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"

namespace {

class TfrmReport_MachineHistory final : public TfrmHistoryReport {
public:
    TfrmReport_MachineHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_MachineHistory"),
               QStringLiteral("Machine Service History"),
               QStringLiteral("Select * From MachineDetails") + ty3::reports::kRecordOrder,
               QStringLiteral("MachineID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {
        "MachineHistory", [] { return createReportWindow<TfrmReport_MachineHistory>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(MachineHistory, plugin())
