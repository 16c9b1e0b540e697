// The task-details report: each task field by field.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

// Prints each task field by field: the rows come from taskRows() and are bound to the pipTasks
// pipeline.
DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Task Details");
    d.title = QStringLiteral("Task Details");
    d.pipeline = QStringLiteral("pipTasks");
    d.rows = taskRows();
    return d;
}

class TfrmReport_TaskDetails final : public TfrmDetailReport {
public:
    TfrmReport_TaskDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_TaskDetails"),
                           {QStringLiteral("Select * From TaskDetails")}, design())
    {}
};

ReportPlugin plugin()
{
    // Unlike the other reports, this one passes DetailRule in the third slot of the plug-in.
    return {
        "TaskDetails", [] { return createReportWindow<TfrmReport_TaskDetails>(); }, DetailRule, {}};
}

} // namespace

TY3_REPORT_PLUGIN(TaskDetails, plugin())
