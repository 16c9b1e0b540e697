// The bar-code labels: a sheet of labels three across, one per machine, part or software medium
// that is not archived and has a bar-code number; the user picks the kinds first.
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

#include <QCheckBox>
#include <QStringList>

#include <memory>

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::FieldType;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportElement;
using ty3::report::ReportLayout;

namespace {

// The label stock: Letter, three columns of labels 66.802 mm wide and 22.754 mm high.
ReportLayout layout()
{
    // The layout is built from nothing rather than from the family layout, so it has no heading or
    // closing bands, only the detail band, repeated in three columns.
    ReportLayout l;
    l.name = QStringLiteral("Barcodes");
    l.pipeline = QStringLiteral("pipBarCodes");
    // The left margin equals the first column's left. The column lefts are 69.85 apart, so each
    // label is followed by a gap of 69.85 - 66.802 = 3.048.
    l.page.margins = QMarginsF(4.826, 12.7, 0, 6.35);
    l.columns.count = 3;
    l.columns.lefts = {4.826, 74.676, 144.526};
    l.columns.width = 66.802;

    // The bar code spans 1.588 to 65.353 across, inside the label's 66.802 width.
    ReportElement code = field(ElementKind::BarCode, QStringLiteral("bcBarcodeNumber"),
                               QRectF(1.588, 8.731, 63.765, 11.906),
                               QStringLiteral("BarcodeNumber"), courier(8), false);
    code.barWidth = 0.254;
    code.humanReadable = true;
    // The band is exactly one label high, so each record fills one label.
    l.bands.append(
        {BandKind::Detail,
         22.754,
         true,
         {},
         {label(QStringLiteral("lblID"), QRectF(1.588, 0.794, 10, 3.4), QStringLiteral("ID:"),
                courier(8)),
          field(ElementKind::Field, QStringLiteral("fldID"), QRectF(11.906, 0.794, 53.4, 3.4),
                QStringLiteral("ID"), arial(8), false),
          label(QStringLiteral("lblDescription"), QRectF(1.588, 4.233, 10, 3.4),
                QStringLiteral("Desc:"), courier(8)),
          field(ElementKind::Field, QStringLiteral("fldDescription"),
                QRectF(11.906, 4.233, 53.4, 3.4), QStringLiteral("Description"), arial(8), false),
          code}});
    return l;
}

/// Which kinds of asset get labels.
struct Kinds {
    // All three flags stay false until the dialog callback fills them in.
    bool machines = false;
    bool parts = false;
    bool software = false;
};

class TfrmReport_Barcodes final : public TfrmReport {
public:
    TfrmReport_Barcodes()
        : TfrmReport(QStringLiteral("frmReport_Barcodes"), QStringLiteral("Barcodes"))
    {
        // This SQL and the field types stand until Prepare replaces the text with the union of the
        // kinds the user chose.
        qryMain->setSql(
            QStringLiteral("Select ID, Description, BarcodeNumber, Archive From Machines"));
        // The union of the kinds takes its types from none of them.
        qryMain->setFieldType(QStringLiteral("ID"), FieldType::Integer);
        qryMain->setFieldType(QStringLiteral("Description"), FieldType::Text);
        qryMain->setFieldType(QStringLiteral("BarcodeNumber"), FieldType::Text);
        qryMain->setFieldType(QStringLiteral("Archive"), FieldType::Boolean);
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipBarCodes"), qryMain);
    }

    /// The query of the labels of the kinds asked for, written anew.
    void Prepare(const Kinds& kinds)
    {
        // The database's literal for true, so Archive<> this value keeps the rows that are not
        // archived. The empty-string test drops assets with no bar-code number.
        const QString yes = SQL_TRUE();
        QStringList lines;
        if (kinds.machines)
            lines.append(QStringLiteral(" SELECT Machines.ID, Machines.Description, "
                                        "Machines.BarcodeNumber,Machines.Archive FROM Machines  "
                                        "Where Archive<>") +
                         yes + QStringLiteral(" AND BarcodeNumber <> '' "));
        if (kinds.parts) {
            // " Union " only goes between two selects. It goes before parts when machines came
            // first, and before media when either machines or parts came first.
            if (kinds.machines)
                lines.append(QStringLiteral(" Union "));
            lines.append(QStringLiteral(" Select Parts.ID,Parts.Description,Parts.BarcodeNumber,"
                                        "Parts.Archive From Parts Where Archive<>") +
                         yes + QStringLiteral(" AND BarcodeNumber <> '' "));
        }
        if (kinds.software) {
            if (kinds.machines || kinds.parts)
                lines.append(QStringLiteral(" Union "));
            lines.append(QStringLiteral(" Select Media.ID, Media.Description, "
                                        "Media.BarcodeNumber,Media.Archive From Media  Where "
                                        "Archive<>") +
                         yes + QStringLiteral(" AND BarcodeNumber <> '' "));
        }
        // The labels in the order the assets were made: a union alone has no order.
        if (!lines.isEmpty())
            lines.append(kRecordOrder);
        // The query is closed before its text changes, so no result of the old SQL stays open.
        qryMain->close();
        // For example, machines and media chosen give the machines select, " Union ", the media
        // select and the order clause, joined by newlines. With no kind chosen, the list is empty
        // and the SQL becomes an empty string.
        qryMain->setSql(lines.join(QLatin1Char('\n')));
    }

protected:
    QList<DataSet*> placeholderQueries() const override { return {qryMain}; }
};

ReportPlugin plugin()
{
    // One Kinds object is shared by both callbacks: the dialog callback writes the choice and the
    // prepare callback reads it. The choice only reaches the query when the dialog has run before
    // the prepare step.
    auto kinds = std::make_shared<Kinds>();
    return {"Barcodes", [] { return createReportWindow<TfrmReport_Barcodes>(); },
            [kinds](TfrmReport& window, const QString&) {
                // The downcast assumes the window was made by this plugin's factory.
                static_cast<TfrmReport_Barcodes&>(window).Prepare(*kinds);
            },
            [kinds] {
                TdlgBarcodes dialog;
                dialog.exec();
                // When the dialog's result is 2, the callback returns false and the kinds keep
                // their last values.
                if (dialog.Result() == 2)
                    return false;
                kinds->machines = dialog.chkMachines->isChecked();
                kinds->parts = dialog.chkParts->isChecked();
                kinds->software = dialog.chkSoftware->isChecked();
                return true;
            }};
}

} // namespace

TY3_REPORT_PLUGIN(Barcodes, plugin())
