// The network-details report: each network field by field.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Network Details");
    d.title = QStringLiteral("Network Details");
    d.pipeline = QStringLiteral("pipNetworks");
    // Three rows only and no lists, so no detail tables are added.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Type"), QStringLiteral("Type"))};
    return d;
}

class TfrmReport_NetworkDetails final : public TfrmDetailReport {
public:
    // Reads the NetworkDetails view; NetworkSummary reads the Networks table instead.
    TfrmReport_NetworkDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_NetworkDetails"),
                           {QStringLiteral("Select * From NetworkDetails")}, design())
    {}
};

ReportPlugin plugin()
{
    // Registered under "NetworkDetails" with DetailRule; the factory builds a new window on each
    // call.
    return {"NetworkDetails",
            [] { return createReportWindow<TfrmReport_NetworkDetails>(); },
            DetailRule,
            {}};
}

} // namespace

// The macro's first argument matches the plugin name.
TY3_REPORT_PLUGIN(NetworkDetails, plugin())
