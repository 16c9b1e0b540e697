// The software summary: each software product with its media.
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

// The software products on the left, its media beside each.
constexpr double kListLeft = 90;

ReportLayout layout()
{
    ReportLayout l =
        familyLayout(QStringLiteral("Software Summary"), QStringLiteral("Software Summary"),
                     HeadingBand::Title, 1, QStringLiteral("pipMain"));
    ReportBand captions{
        BandKind::ColumnHeader,
        7,
        true,
        {},
        {label(QStringLiteral("lblSoftware"), QRectF(0, 1, 80, 4.5), QStringLiteral("Software"),
               arial(9, true)),
         label(QStringLiteral("lblMedia"), QRectF(kListLeft, 1, 80, 4.5),
               QStringLiteral("Media..."), arial(9, true)),
         line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)}};
    ReportBand row{
        BandKind::Detail,
        5,
        true,
        {},
        {field(ElementKind::Field, QStringLiteral("fldDescription"),
               QRectF(0, 0.3, kListLeft - 3, 4), QStringLiteral("Description"), arial(8, true),
               true),
         subReport(QStringLiteral("subMedia"), QRectF(kListLeft, 0, kPrintableWidth - kListLeft, 4),
                   nameList(QStringLiteral("Media"), QString(), QStringLiteral("pipSoftMedia"),
                            QStringLiteral("Description"), 0, kPrintableWidth - kListLeft))}};
    l.bands.insert(1, captions);
    l.bands.insert(l.bands.size() - 1, row);
    return l;
}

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
        repMain->setLayout(layout());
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
