// The brand comparison: a skeleton over every item for users to give content in the
// designer; built in, it prints only its heading and an empty band per item.
// Its entry takes the report type alone and runs on the calling program's connection.
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;

namespace {

class TfrmReport_BrandComparison final : public TfrmReport {
public:
    TfrmReport_BrandComparison()
        : TfrmReport(QStringLiteral("frmReport_BrandComparison"), QString())
    {
        qryMain->setSql(QStringLiteral("Select * From Items"));
        repMain->setLayout(skeletonLayout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }
};

ReportPlugin plugin()
{
    return {"BrandComparison",
            [] { return createReportWindow<TfrmReport_BrandComparison>(); },
            {},
            {},
            false};
}

} // namespace

TY3_REPORT_EXPORT int TY3_Report_BrandComparison(unsigned char AReportMethod) noexcept
{
    return ty3::reports::runReportPlugin(plugin(), AReportMethod);
}
