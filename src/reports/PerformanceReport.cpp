/*
 * Builds the layout of the performance reports and the SQL for their statistics over the service
 * logs. performanceLayout extends the family layout with one detail band per record: a rule, the
 * description, and the ID with its caption. Below these sits a shaded, framed region with two
 * columns of four statistics, each a caption and a right-aligned value. requestStatistics lists
 * the same seven columns, in the same order, that requestStatisticColumns selects.
 * requestStatisticsSql and timelinessSql filter the logs on a key column bound to :Key, and the
 * latter takes its day difference from the database's dialect.
 */
#include "reports/PerformanceReport.h"

#include "api/Dialect.h"

namespace ty3::reports {

using namespace build;
using report::BandKind;
using report::ElementKind;
using report::HAlign;
using report::ReportBand;
using report::ReportElement;
using report::ReportLayout;

namespace {

const QString kHours = QStringLiteral("#,0.00;-#,0.00");
const QString kMoney = QStringLiteral("$#,0.00;-$#,0.00");

} // namespace

ReportLayout performanceLayout(const QString& layoutName, const QString& title, HeadingBand band,
                               int passes, const QString& idCaption,
                               const QString& timelinessFormat)
{
    ReportLayout l = familyLayout(layoutName, title, band, passes, QStringLiteral("pipMain"));
    // Height 29 leaves room for the statistics region, which ends at 8.5 + 19 = 27.5.
    ReportBand record{BandKind::Detail, 29, true, {}, {}};
    auto& els = record.elements;
    els.append(
        line(QStringLiteral("linRecord"), QRectF(0, 0.5, kPrintableWidth, 0), Qt::lightGray));
    els.append(field(ElementKind::Field, QStringLiteral("fldDescription"), QRectF(0, 2, 140, 5),
                     QStringLiteral("Description"), arial(10, true), false));
    els.append(
        label(QStringLiteral("lblID"), QRectF(150, 2.5, 25, 4.5), idCaption, arial(8, true)));
    els.append(field(ElementKind::Field, QStringLiteral("fldID"), QRectF(177, 2.5, 26, 4.5),
                     QStringLiteral("ID"), arial(8), false));

    ReportElement stats =
        region(QStringLiteral("rgnStatistics"), QRectF(0, 8.5, kPrintableWidth, 19));
    stats.frame = true;
    stats.fillColor = QColor(0xf2, 0xf2, 0xf2);
    stats.lineWidth = 0.2;
    els.append(stats);

    struct Stat {
        const char* caption;
        const char* field;
        const QString* format;
    };
    const Stat left[] = {{"Total Requests", "TotalRequests", nullptr},
                         {"Total Labor Hours", "TotalLaborHours", &kHours},
                         {"Avg Labor Hours", "AvgLaborHours", &kHours},
                         {"Timeliness (days)", "Timeliness", &timelinessFormat}};
    const Stat right[] = {{"Total Estimated Cost", "TotalEstimatedCost", &kMoney},
                          {"Total Actual Cost", "TotalActualCost", &kMoney},
                          {"Avg Estimated Cost", "AvgEstimatedCost", &kMoney},
                          {"Avg Actual Cost", "AvgActualCost", &kMoney}};
    // Each statistic is 4 high and the next starts 4.3 lower. The rows begin at 9.7, 14.0, 18.3
    // and 22.6, and the last ends at 26.6, inside the region.
    auto column = [&](const Stat(&stats)[4], double captionLeft, double valueLeft) {
        double y = 9.7;
        for (const Stat& s : stats) {
            const QString name = QString::fromLatin1(s.field);
            els.append(label(QStringLiteral("lbl") + name, QRectF(captionLeft, y, 45, 4),
                             QString::fromLatin1(s.caption), arial(8)));
            ReportElement value =
                field(ElementKind::Field, QStringLiteral("fld") + name, QRectF(valueLeft, y, 35, 4),
                      name, arial(8), false, s.format ? *s.format : QString());
            value.align = HAlign::Right;
            els.append(value);
            y += 4.3;
        }
    };
    // Left captions start at 4 with values at 52 to 87; right captions start at 106 with values at
    // 160 to 195.
    column(left, 4, 52);
    column(right, 106, 160);
    // The record band goes in ahead of the family layout's last band.
    l.bands.insert(l.bands.size() - 1, record);
    return l;
}

std::span<const RequestStatistic> requestStatistics()
{
    static const RequestStatistic statistics[] = {
        {"TotalRequests", FieldType::Integer},  {"TotalLaborHours", FieldType::Double},
        {"AvgLaborHours", FieldType::Double},   {"TotalEstimatedCost", FieldType::Money},
        {"AvgEstimatedCost", FieldType::Money}, {"TotalActualCost", FieldType::Money},
        {"AvgActualCost", FieldType::Money}};
    return statistics;
}

QString requestStatisticColumns()
{
    // Averages over every log, those without hours or costs too; NULLIF keeps a record without
    // logs from dividing by zero.
    return QStringLiteral(
        "Count(ServiceDetails.ID) AS TotalRequests, Sum(ServiceDetails.LaborHours) AS "
        "TotalLaborHours, Sum(ServiceDetails.LaborHours) / NULLIF(Count(ServiceDetails.ID), 0) AS "
        "AvgLaborHours, Sum(ServiceDetails.EstimatedCost) AS TotalEstimatedCost, "
        "Sum(ServiceDetails.EstimatedCost) / NULLIF(Count(ServiceDetails.ID), 0) AS "
        "AvgEstimatedCost, Sum(ServiceDetails.ActualCost) AS TotalActualCost, "
        "Sum(ServiceDetails.ActualCost) / NULLIF(Count(ServiceDetails.ID), 0) AS AvgActualCost");
}

QString requestStatisticsSql(const QString& keyColumn)
{
    return QStringLiteral("SELECT %1 FROM ServiceDetails Where %2 = :Key")
        .arg(requestStatisticColumns(), keyColumn);
}

QString timelinessSql(const QString& keyColumn, const QSqlDatabase& db)
{
    // Only logs with both dates are counted, so this TotalRequests can be smaller than the one
    // from requestStatisticsSql for the same key.
    return QStringLiteral("Select Count(ID) As TotalRequests, AVG(%1) As Timeliness FROM "
                          "ServiceDetails Where %2 = :Key AND DatePromised Is Not Null AND "
                          "DateCompleted Is Not Null")
        .arg(Dialect::forDatabase(db).daysBetween(QStringLiteral("DatePromised"),
                                                  QStringLiteral("DateCompleted")),
             keyColumn);
}

} // namespace ty3::reports
