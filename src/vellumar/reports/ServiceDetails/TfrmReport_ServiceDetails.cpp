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
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Task"), QStringLiteral("Task")),
              valueRow(QStringLiteral("Network"), QStringLiteral("Network")),
              valueRow(QStringLiteral("Machine"), QStringLiteral("Machine")),
              valueRow(QStringLiteral("Part"), QStringLiteral("Part")),
              valueRow(QStringLiteral("Software"), QStringLiteral("Software")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Vendor"), QStringLiteral("Vendor")),
              valueRow(QStringLiteral("Technician"), QStringLiteral("Technician")),
              valueRow(QStringLiteral("Date Serviced"), QStringLiteral("ServiceDate")),
              valueRow(QStringLiteral("Date Promised"), QStringLiteral("DatePromised")),
              valueRow(QStringLiteral("Date Delivered"), QStringLiteral("DateDelivered")),
              valueRow(QStringLiteral("Labour Hours"), QStringLiteral("LaborHours")),
              valueRow(QStringLiteral("Estimated Cost"), QStringLiteral("EstimatedCost")),
              valueRow(QStringLiteral("Actual Cost"), QStringLiteral("ActualCost")),
              sideBySide({{QStringLiteral("Closed"), QStringLiteral("Closed"), true},
                          {QStringLiteral("Date Completed"), QStringLiteral("DateCompleted")}})};
    return d;
}

class TfrmReport_ServiceDetails final : public TfrmDetailReport {
public:
    TfrmReport_ServiceDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_ServiceDetails"),
                           {QStringLiteral("Select * From ServiceDetails"), QString()}, design())
    {}
};

ReportPlugin plugin()
{
    return {"ServiceDetails",
            [] { return createReportWindow<TfrmReport_ServiceDetails>(); },
            DetailRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(ServiceDetails, plugin())
