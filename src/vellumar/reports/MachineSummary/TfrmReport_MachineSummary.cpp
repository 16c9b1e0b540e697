// The machine summary: what each machine contains, is attached to and runs.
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

// The four lists under each machine: heading, pipeline.
const char* const kLists[][2] = {{"Parts", "pipParts"},
                                 {"Software", "pipSoftware"},
                                 {"Networks", "pipNetworks"},
                                 {"Peripherals", "pipPeripherals"}};

ReportLayout layout()
{
    // familyLayout supplies the outer bands bound to pipMain, the same name the constructor
    // registers qryMain under.
    ReportLayout l =
        familyLayout(QStringLiteral("Machine Summary"), QStringLiteral("Machine Summary"),
                     HeadingBand::Title, 1, QStringLiteral("pipMain"));
    // A column-header band 7 high: the caption spans from 1 to 5.5 and the divider line sits at 6.
    ReportBand captions{
        BandKind::ColumnHeader,
        7,
        true,
        {},
        {label(QStringLiteral("lblMachines"), QRectF(0, 1, 80, 4.5), QStringLiteral("Machines"),
               arial(9, true)),
         line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)}};
    // Starts 8 high; the height is replaced once the subreports are placed.
    ReportBand machine{BandKind::Detail, 8, true, {}, {}};
    machine.elements.append(field(ElementKind::Field, QStringLiteral("fldDescription"),
                                  QRectF(0, 1, kPrintableWidth, 4.5), QStringLiteral("Description"),
                                  arial(9, true), true));
    QString above = QStringLiteral("fldDescription");
    // y is the top of the next subreport. Each is 4 high with a 0.5 gap, so they land at 6, 10.5,
    // 15 and 19.5.
    double y = 6;
    for (const auto& list : kLists) {
        const QString name = QString::fromLatin1(list[0]);
        const QString id = QStringLiteral("sub") + name;
        machine.elements.append(
            subReport(id, QRectF(6, y, kPrintableWidth - 6, 4),
                      nameList(name, name, QString::fromLatin1(list[1]),
                               QStringLiteral("Description"), 30, kPrintableWidth - 6)));
        // Each subreport is tied to the element above it, first fldDescription and then the
        // previous subreport, so the four lists stay stacked in kLists order.
        machine.elements.last().shiftRelativeTo = above;
        above = id;
        y += 4.5;
    }
    // After four steps y is 24, so the band becomes 25.5 high, leaving 1.5 below the last list.
    machine.height = y + 1.5;
    // The captions become the second band, and the machine band goes just before whatever band
    // familyLayout put last. Inserting the captions first shifts the later indexes, so size() is
    // read after that insert.
    l.bands.insert(1, captions);
    l.bands.insert(l.bands.size() - 1, machine);
    return l;
}

class TfrmReport_MachineSummary final : public TfrmReport {
public:
    // Derives from TfrmReport directly, so it sets the main SQL, the layout and pipMain itself
    // rather than passing a DetailDesign.
    TfrmReport_MachineSummary()
        : TfrmReport(QStringLiteral("frmReport_MachineSummary"), QStringLiteral("Machine Summary")),
          tblParts(addDetailTable(QStringLiteral("tblParts"), QStringLiteral("PartDetails"),
                                  QStringLiteral("AttachmentID"), QStringLiteral("pipParts"))),
          tblSoftware(addDetailTable(QStringLiteral("tblSoftware"),
                                     QStringLiteral("SoftwareInstallDetails"),
                                     QStringLiteral("ContainerID"), QStringLiteral("pipSoftware"))),
          tblNetworks(addDetailTable(QStringLiteral("tblNetworks"),
                                     QStringLiteral("NetworkInstallDetails"),
                                     QStringLiteral("MachineID"), QStringLiteral("pipNetworks"))),
          tblPeripherals(
              addDetailTable(QStringLiteral("tblPeripherals"), QStringLiteral("MachineDetails"),
                             QStringLiteral("AttachmentID"), QStringLiteral("pipPeripherals")))
    {
        // kRecordOrder is appended to the machine view query, the same suffix the history reports
        // use.
        qryMain->setSql(QStringLiteral("Select * From MachineDetails") + kRecordOrder);
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const tblParts;
    DataSet* const tblSoftware;
    DataSet* const tblNetworks;
    DataSet* const tblPeripherals;
};

ReportPlugin plugin()
{
    return {
        "MachineSummary", [] { return createReportWindow<TfrmReport_MachineSummary>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(MachineSummary, plugin())
