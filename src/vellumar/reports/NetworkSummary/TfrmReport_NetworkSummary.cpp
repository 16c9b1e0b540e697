// The network summary: each network with the machines it connects.
#include "platform/data/DataSet.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using ty3::DataSet;

namespace {

class TfrmReport_NetworkSummary final : public TfrmReport {
public:
    // tblNetInstalls takes NetworkInstallDetails rows linked by NetworkID and feeds
    // pipNetInstalls. summaryLayout is given the same pipeline string, so both must change
    // together.
    TfrmReport_NetworkSummary()
        : TfrmReport(QStringLiteral("frmReport_NetworkSummary"), QStringLiteral("Network Summary")),
          tblNetInstalls(addDetailTable(
              QStringLiteral("tblNetInstalls"), QStringLiteral("NetworkInstallDetails"),
              QStringLiteral("NetworkID"), QStringLiteral("pipNetInstalls")))
    {
        // Reads the Networks table with kRecordOrder appended, not the NetworkDetails view.
        qryMain->setSql(QStringLiteral("Select * From Networks") + kRecordOrder);
        repMain->setLayout(summaryLayout(QStringLiteral("Network Summary"),
                                         QStringLiteral("Networks"), QStringLiteral("Machines"),
                                         QStringLiteral("pipNetInstalls"),
                                         QStringLiteral("Machine")));
        // qryMain is registered as pipMain, as MachineSummary does for its layout.
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const tblNetInstalls;
};

ReportPlugin plugin()
{
    // Passes empty rules where the detail reports pass DetailRule.
    return {
        "NetworkSummary", [] { return createReportWindow<TfrmReport_NetworkSummary>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(NetworkSummary, plugin())
