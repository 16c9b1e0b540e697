// The network summary: each network with the machines it connects.
#include "platform/data/DataSet.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportLayout;

namespace {

// The networks on the left, the machines it connects beside each.
constexpr double kListLeft = 90;

ReportLayout layout()
{
    ReportLayout l =
        familyLayout(QStringLiteral("Network Summary"), QStringLiteral("Network Summary"),
                     HeadingBand::Title, 1, QStringLiteral("pipMain"));
    ReportBand captions{
        BandKind::ColumnHeader,
        7,
        true,
        {},
        {label(QStringLiteral("lblNetworks"), QRectF(0, 1, 80, 4.5), QStringLiteral("Networks"),
               arial(9, true)),
         label(QStringLiteral("lblMachines"), QRectF(kListLeft, 1, 80, 4.5),
               QStringLiteral("Machines..."), arial(9, true)),
         line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)}};
    ReportBand row{
        BandKind::Detail,
        5,
        true,
        {},
        {field(ElementKind::Field, QStringLiteral("fldDescription"),
               QRectF(0, 0.3, kListLeft - 3, 4), QStringLiteral("Description"), arial(8, true),
               true),
         subReport(QStringLiteral("subMachines"),
                   QRectF(kListLeft, 0, kPrintableWidth - kListLeft, 4),
                   nameList(QStringLiteral("Machines"), QString(), QStringLiteral("pipNetInstalls"),
                            QStringLiteral("Machine"), 0, kPrintableWidth - kListLeft))}};
    l.bands.insert(1, captions);
    l.bands.insert(l.bands.size() - 1, row);
    return l;
}

class TfrmReport_NetworkSummary final : public TfrmReport {
public:
    TfrmReport_NetworkSummary()
        : TfrmReport(QStringLiteral("frmReport_NetworkSummary"), QStringLiteral("Network Summary")),
          tblNetInstalls(addDetailTable(
              QStringLiteral("tblNetInstalls"), QStringLiteral("NetworkInstallDetails"),
              QStringLiteral("NetworkID"), QStringLiteral("pipNetInstalls")))
    {
        qryMain->setSql(QStringLiteral("Select * From Networks") + kRecordOrder);
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const tblNetInstalls;
};

ReportPlugin plugin()
{
    return {
        "NetworkSummary", [] { return createReportWindow<TfrmReport_NetworkSummary>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(NetworkSummary, plugin())
