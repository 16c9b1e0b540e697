// The "Technician Service History" report: every technician with the service logs that name it.
#include "reports/HistoryReport.h"
#include "reports/ReportEntry.h"
#include "reports/ReportQueries.h"

namespace {

class TfrmReport_TechnicianHistory final : public TfrmHistoryReport {
public:
    TfrmReport_TechnicianHistory()
        : TfrmHistoryReport(
              {QStringLiteral("frmReport_TechnicianHistory"),
               QStringLiteral("Technician Service History"),
               // Every column of the technicians but the password, which no report reads.
               ty3::reports::selectWithoutPassword(QStringLiteral("Technicians"),
                                                   TfrmReport::reportDatabase()) +
                   ty3::reports::kRecordOrder,
               QStringLiteral("TechnicianID")})
    {}
};

ty3::reports::ReportPlugin plugin()
{
    return {"TechnicianHistory",
            [] { return createReportWindow<TfrmReport_TechnicianHistory>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(TechnicianHistory, plugin())
