// The vendor performance report: per service vendor how many requests it handled, at what
// cost and how punctually.
#include "platform/data/DataSet.h"
#include "reports/PerformanceReport.h"
#include "reports/ReportEntry.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using ty3::DataSet;
using ty3::FieldType;

namespace {

// Each vendor row takes its request statistics and its timeliness from per-row queries on
// qryAction, not from the main SQL.
class TfrmReport_VendorPerformance final : public TfrmReport {
public:
    TfrmReport_VendorPerformance()
        : TfrmReport(QStringLiteral("frmReport_VendorPerformance"),
                     QStringLiteral("Vendor Performance")),
          qryAction(addQuery(QStringLiteral("qryAction"), QString()))
    {
        qryMain->setSql(QStringLiteral("Select * From ServiceVendors") + kRecordOrder);
        // Every statistic is a calculated field on qryMain with the same type on qryAction, so the
        // values copied across keep their type.
        for (const RequestStatistic& s : requestStatistics()) {
            qryMain->addCalculatedField(QString::fromLatin1(s.name), s.type);
            qryAction->setFieldType(QString::fromLatin1(s.name), s.type);
        }
        // Timeliness is kept as a Double, unrounded, and printed with the two-decimal format given
        // to the layout.
        qryMain->addCalculatedField(QStringLiteral("Timeliness"), FieldType::Double);
        qryAction->setFieldType(QStringLiteral("Timeliness"), FieldType::Double);
        qryMain->hooks().onCalcFields = [this](DataSet& row) { qryMainCalcFields(row); };
        repMain->setLayout(performanceLayout(
            QStringLiteral("Vendor Performance"), QStringLiteral("Vendor Performance"),
            HeadingBand::Title, 1, QStringLiteral("Vendor ID"), QStringLiteral("#,0.00;-#,0.00")));
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const qryAction;

private:
    // Runs two statements on qryAction for the vendor's ID. The first gives the request
    // statistics, copied field by field. The second uses the same key and gives the Timeliness
    // value.
    void qryMainCalcFields(DataSet& row)
    {
        const QVariant key = row.value(QStringLiteral("ID"));
        // The statement is set again for every row because the timeliness statement replaces it
        // later in the same call.
        qryAction->setSql(requestStatisticsSql(QStringLiteral("VendorID")));
        qryAction->setParam(QStringLiteral("Key"), key);
        qryAction->open();
        for (const RequestStatistic& s : requestStatistics())
            row.setValue(QString::fromLatin1(s.name),
                         qryAction->value(QString::fromLatin1(s.name)));
        qryAction->setSql(timelinessSql(QStringLiteral("VendorID"), qryAction->database()));
        qryAction->setParam(QStringLiteral("Key"), key);
        qryAction->open();
        row.setValue(QStringLiteral("Timeliness"), qryAction->value(QStringLiteral("Timeliness")));
        qryAction->close();
    }
};

ReportPlugin plugin()
{
    return {"VendorPerformance",
            [] { return createReportWindow<TfrmReport_VendorPerformance>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(VendorPerformance, plugin())
