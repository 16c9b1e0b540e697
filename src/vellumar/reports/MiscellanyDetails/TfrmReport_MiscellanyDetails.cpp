// The miscellany-details report: each stock item with its loans and the number in use.
#include "platform/data/DataSet.h"
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;
using ty3::DataSet;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Miscellany Details");
    d.title = QStringLiteral("Miscellany Details");
    // passes is set to 2 here, as in PartDetails; the other detail designs leave it unset.
    d.passes = 2;
    d.pipeline = QStringLiteral("pipMicellany"); // spelled so
    // Total, Location and Minimum are read straight from the MiscellanyDetails columns of the same
    // names.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Total"), QStringLiteral("Total")),
              valueRow(QStringLiteral("Location"), QStringLiteral("Location")),
              valueRow(QStringLiteral("Minimum"), QStringLiteral("Minimum"))};
    // The single Usage list shows each loan's Description under "Loaned To". Its trailing "Sum"
    // over UsageCount is the only total among these lists and gives the number in use.
    d.lists = {{QStringLiteral("Usage"),
                QStringLiteral("Usage"),
                QStringLiteral("pipUsage"),
                {{QStringLiteral("Loaned To"), QStringLiteral("Description"), 100},
                 {QStringLiteral("Using"), QStringLiteral("UsageCount"), 40},
                 {QStringLiteral("Return Date"), QStringLiteral("ReturnDate"), 0}},
                QStringLiteral("Sum"),
                QStringLiteral("UsageCount")}};
    return d;
}

class TfrmReport_MiscellanyDetails final : public TfrmDetailReport {
public:
    // tblUsage reads MiscUses rows linked by MiscID and feeds pipUsage, the pipeline the Usage
    // list names.
    TfrmReport_MiscellanyDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_MiscellanyDetails"),
                           {QStringLiteral("Select * From MiscellanyDetails")}, design()),
          tblUsage(addDetailTable(QStringLiteral("tblUsage"), QStringLiteral("MiscUses"),
                                  QStringLiteral("MiscID"), QStringLiteral("pipUsage")))
    {}

    // Const pointer set once in the initializer list, after the base constructor.
    DataSet* const tblUsage;
};

ReportPlugin plugin()
{
    return {"MiscellanyDetails",
            [] { return createReportWindow<TfrmReport_MiscellanyDetails>(); },
            DetailRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(MiscellanyDetails, plugin())
