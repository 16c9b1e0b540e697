// The software-details report: each product with its media.
#include "platform/data/DataSet.h"
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;
using ty3::DataSet;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Software Details");
    d.title = QStringLiteral("Software Details");
    d.pipeline = QStringLiteral("pipSoftware");
    // The "Product" caption reads the Description column.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Product"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Publisher"), QStringLiteral("Publisher")),
              valueRow(QStringLiteral("Version"), QStringLiteral("Version")),
              valueRow(QStringLiteral("Platform"), QStringLiteral("Platform"))};
    // One Media list of four columns. Its trailing members are empty, where MiscellanyDetails puts
    // "Sum" and "UsageCount".
    d.lists = {{QStringLiteral("Media"),
                QStringLiteral("Media"),
                QStringLiteral("pipMedia"),
                {{QStringLiteral("Description"), QStringLiteral("Description"), 80},
                 {QStringLiteral("Location"), QStringLiteral("Location"), 55},
                 {QStringLiteral("Bar Code Number"), QStringLiteral("BarcodeNumber"), 45},
                 {QStringLiteral("Licenses"), QStringLiteral("Licenses"), 0}},
                {},
                {}}};
    return d;
}

class TfrmReport_SoftwareDetails final : public TfrmDetailReport {
public:
    // tblMedia reads MediaDetails rows linked by SoftwareID into pipMedia, the pipeline the Media
    // list names. It is the only detail table, so no lookup is added.
    TfrmReport_SoftwareDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_SoftwareDetails"),
                           {QStringLiteral("Select * From SoftwareDetails")}, design()),
          // The media view names each medium's location already.
          tblMedia(addDetailTable(QStringLiteral("tblMedia"), QStringLiteral("MediaDetails"),
                                  QStringLiteral("SoftwareID"), QStringLiteral("pipMedia")))
    {}

    // Const pointer set once in the initializer list.
    DataSet* const tblMedia;
};

ReportPlugin plugin()
{
    // Registered under "SoftwareDetails" with DetailRule.
    return {"SoftwareDetails",
            [] { return createReportWindow<TfrmReport_SoftwareDetails>(); },
            DetailRule,
            {}};
}

} // namespace

// The macro's first argument matches the plugin name.
TY3_REPORT_PLUGIN(SoftwareDetails, plugin())
