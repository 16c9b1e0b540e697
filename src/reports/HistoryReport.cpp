/*
 * Sets up a service history window and builds its built-in layout. The constructor adds the
 * servicing table over ServiceDetails, keyed by the design's key column under pipeline
 * pipServicing. It then gives the main query the master SQL and the report the history layout. The
 * layout extends the family layout with a caption band and a master band. For each record, the
 * master band prints the ID and description above a subreport, which reads pipServicing and prints
 * each service log as the caption-and-value grid of logDesign.
 */
#include "reports/HistoryReport.h"

#include "platform/data/DataSet.h"
#include "reports/ReportLayouts.h"

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportLayout;

TfrmHistoryReport::TfrmHistoryReport(const HistoryDesign& design, QObject* parent)
    : TfrmReport(design.objectName, design.title, parent),
      tblServicing(addDetailTable(QStringLiteral("tblServicing"), QStringLiteral("ServiceDetails"),
                                  design.keyColumn, QStringLiteral("pipServicing")))
{
    qryMain->setSql(design.masterSql);
    repMain->setLayout(historyLayout(design.title));
    repMain->data().add(QStringLiteral("pipMain"), qryMain);
}

namespace ty3::reports {

namespace {

// One service log: two columns of captions and values, then its notes.
DetailDesign logDesign()
{
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    const QString date = S("dd-mmm-yy");
    const QString money = S("$#,0.00;-$#,0.00");
    DetailDesign d;
    d.pipeline = S("pipServicing");
    d.customPipeline.clear();
    d.idPrefix = S("log");
    d.rows = {
        sideBySide({{S("ID"), S("ID")}, {S("Service Date"), S("ServiceDate"), false, date}}),
        sideBySide({{S("Description"), S("Description")},
                    {S("Date Promised"), S("DatePromised"), false, date}}),
        sideBySide(
            {{S("Task"), S("Task")}, {S("Date Completed"), S("DateCompleted"), false, date}}),
        sideBySide(
            {{S("Network"), S("Network")}, {S("Date Delivered"), S("DateDelivered"), false, date}}),
        sideBySide({{S("Machine"), S("Machine")}, {S("Labor Hours"), S("LaborHours")}}),
        sideBySide(
            {{S("Part"), S("Part")}, {S("Estimated Cost"), S("EstimatedCost"), false, money}}),
        sideBySide(
            {{S("Software"), S("Software")}, {S("Actual Cost"), S("ActualCost"), false, money}}),
        sideBySide({{S("Vendor"), S("Vendor")}, {S("Closed"), S("Closed"), true}}),
        valueRow(S("Technician"), S("Technician")),
    };
    return d;
}

} // namespace

ReportLayout historyLayout(const QString& title)
{
    ReportLayout l = familyLayout(title, title, HeadingBand::Title, 1, QStringLiteral("pipMain"));

    // The captions sit at x 0 and 22, the same positions as the ID and description fields in the
    // master band, so each caption stands over its value.
    ReportBand captions{BandKind::ColumnHeader, 7, true, {}, {}};
    captions.elements = {
        label(QStringLiteral("lblID"), QRectF(0, 1, 20, 4.5), QStringLiteral("ID"), arial(9, true)),
        label(QStringLiteral("lblDescription"), QRectF(22, 1, 120, 4.5),
              QStringLiteral("Description"), arial(9, true)),
        line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)};

    auto servicing = std::make_shared<ReportLayout>();
    servicing->name = QStringLiteral("Servicing");
    servicing->pipeline = QStringLiteral("pipServicing");
    servicing->bands = {{BandKind::Title,
                         5,
                         true,
                         {},
                         {label(QStringLiteral("lblServicing"), QRectF(6, 0.5, 60, 4),
                                QStringLiteral("Servicing"), arial(8, true))}},
                        detailBand(logDesign())};

    // The master band is 12 high: the ID and description line ends at 5.5, and the 4-high
    // subreport runs from 6.5 to 10.5.
    ReportBand master{BandKind::Detail, 12, true, {}, {}};
    master.elements = {
        field(ElementKind::Field, QStringLiteral("fldID"), QRectF(0, 1, 20, 4.5),
              QStringLiteral("ID"), arial(9, true), false),
        field(ElementKind::Field, QStringLiteral("fldDescription"),
              QRectF(22, 1, kPrintableWidth - 22, 4.5), QStringLiteral("Description"),
              arial(9, true), true),
        subReport(QStringLiteral("subServicing"), QRectF(0, 6.5, kPrintableWidth, 4), servicing)};
    // Names fldDescription as the element the subreport shifts relative to. last() is the
    // subreport only because it is the final element in the list above.
    master.elements.last().shiftRelativeTo = QStringLiteral("fldDescription");

    // The captions become the second band. The master band then goes in ahead of whatever band is
    // last, an index taken after the captions' insertion. With a family layout of two or more
    // bands, this puts it after the captions.
    l.bands.insert(1, captions);
    l.bands.insert(l.bands.size() - 1, master);
    return l;
}

} // namespace ty3::reports
