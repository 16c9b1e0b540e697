// The software summary: each software product with its media.
#include "platform/data/DataSet.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using ty3::DataSet;

namespace {

// The main query lists the products, and tblSoftMedia gives each product its MediaDetails rows.
// The summary layout prints those rows through pipSoftMedia.
class TfrmReport_SoftwareSummary final : public TfrmReport {
public:
    TfrmReport_SoftwareSummary()
        : TfrmReport(QStringLiteral("frmReport_SoftwareSummary"),
                     QStringLiteral("Software Summary")),
          tblSoftMedia(addDetailTable(QStringLiteral("tblSoftMedia"),
                                      QStringLiteral("MediaDetails"), QStringLiteral("SoftwareID"),
                                      QStringLiteral("pipSoftMedia")))
    {
        qryMain->setSql(QStringLiteral("Select * From SoftwareDetails") + kRecordOrder);
        repMain->setLayout(summaryLayout(
            QStringLiteral("Software Summary"), QStringLiteral("Software"), QStringLiteral("Media"),
            QStringLiteral("pipSoftMedia"), QStringLiteral("Description")));
        // pipMain feeds the product rows that the summary layout prints.
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const tblSoftMedia;
};

ReportPlugin plugin()
{
    return {
        "SoftwareSummary", [] { return createReportWindow<TfrmReport_SoftwareSummary>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(SoftwareSummary, plugin())
