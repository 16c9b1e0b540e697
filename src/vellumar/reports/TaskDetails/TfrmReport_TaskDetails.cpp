// The task-details report: each task field by field.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Task Details");
    d.title = QStringLiteral("Task Details");
    d.pipeline = QStringLiteral("pipTasks");
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Service Entry"), QStringLiteral("ServiceLog")),
              valueRow(QStringLiteral("Item ID"), QStringLiteral("ItemID")),
              valueRow(QStringLiteral("Priority"), QStringLiteral("Priority")),
              valueRow(QStringLiteral("Assigned By"), QStringLiteral("AssignedBy")),
              valueRow(QStringLiteral("Assigned To"), QStringLiteral("AssignedTo")),
              valueRow(QStringLiteral("Start Date"), QStringLiteral("ActivationDate")),
              valueRow(QStringLiteral("Due Date"), QStringLiteral("DateDue")),
              valueRow(QStringLiteral("Estimated Hours"), QStringLiteral("EstimatedHours")),
              valueRow(QStringLiteral("Estimated Cost"), QStringLiteral("EstimatedCost")),
              sideBySide({{QStringLiteral("Closed"), QStringLiteral("Closed"), true},
                          {QStringLiteral("Date Closed"), QStringLiteral("DateClosed")}})};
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
    return {
        "TaskDetails", [] { return createReportWindow<TfrmReport_TaskDetails>(); }, DetailRule, {}};
}

} // namespace

TY3_REPORT_PLUGIN(TaskDetails, plugin())
