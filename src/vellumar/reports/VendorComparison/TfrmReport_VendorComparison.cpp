// The vendor comparison: a skeleton over every item for users to give content in the
// designer; built in, it prints only its heading and an empty band per item.
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;

namespace {

class TfrmReport_VendorComparison final : public TfrmReport {
public:
    TfrmReport_VendorComparison()
        : TfrmReport(QStringLiteral("frmReport_VendorComparison"), QString())
    {
        qryMain->setSql(QStringLiteral("Select * From Items"));
        repMain->setLayout(skeletonLayout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }
};

ReportPlugin plugin()
{
    return {"VendorComparison",
            [] { return createReportWindow<TfrmReport_VendorComparison>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(VendorComparison, plugin())
