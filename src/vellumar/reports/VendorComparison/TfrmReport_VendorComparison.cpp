// The vendor comparison: a skeleton over every item for users to give content in the
// designer; built in, it prints only its heading and an empty band per item.
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using ty3::report::BandKind;
using ty3::report::ReportLayout;

namespace {

ReportLayout layout()
{
    // No layout name: nothing is saved or loaded under one.
    ReportLayout l = familyLayout(QString(), QStringLiteral("Report Title"), HeadingBand::Header, 1,
                                  QStringLiteral("pipMain"));
    l.bands.insert(l.bands.size() - 1, {BandKind::Detail, 4, true, {}, {}});
    return l;
}

class TfrmReport_VendorComparison final : public TfrmReport {
public:
    TfrmReport_VendorComparison()
        : TfrmReport(QStringLiteral("frmReport_VendorComparison"), QString())
    {
        qryMain->setSql(QStringLiteral("Select * From Items"));
        repMain->setLayout(layout());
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
