// The machine-details report: each machine field by field, then its parts, peripherals,
// installed software and network memberships.
#include "platform/data/DataSet.h"
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;
using ty3::DataSet;

namespace {

// Builds one four-column list for items attached to a machine, with the Latin-1 arguments as its
// name, heading and pipeline. The two trailing empty members are the slots MiscellanyDetails fills
// with "Sum" and "UsageCount", so these lists carry no total.
DetailList assetList(const char* name, const char* heading, const char* pipeline)
{
    return {QString::fromLatin1(name),
            QString::fromLatin1(heading),
            QString::fromLatin1(pipeline),
            {{QStringLiteral("Description"), QStringLiteral("Description"), 70},
             {QStringLiteral("Type"), QStringLiteral("Type"), 40},
             {QStringLiteral("Bar Code Number"), QStringLiteral("BarcodeNumber"), 45},
             {QStringLiteral("Serial Number"), QStringLiteral("SerialNumber"), 0}},
            {},
            {}};
}

// Same shape as assetList, but with three columns for installation records naming who installed
// each one and when; again there is no total.
DetailList installList(const char* name, const char* heading, const char* pipeline)
{
    return {QString::fromLatin1(name),
            QString::fromLatin1(heading),
            QString::fromLatin1(pipeline),
            {{QStringLiteral("Description"), QStringLiteral("Description"), 90},
             {QStringLiteral("Installed By"), QStringLiteral("InstalledBy"), 60},
             {QStringLiteral("Date Installed"), QStringLiteral("DateInstalled"), 0}},
            {},
            {}};
}

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Machine Details");
    d.title = QStringLiteral("Machine Details");
    d.pipeline = QStringLiteral("pipMachines");
    // Twenty field rows. "Salvage Value" reads the SalePrice column and "Warranty Expiration"
    // reads WarrantyExpires, so a caption is no guide to the column name.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Name"), QStringLiteral("Name")),
              valueRow(QStringLiteral("Type"), QStringLiteral("Type")),
              valueRow(QStringLiteral("Location"), QStringLiteral("Location")),
              valueRow(QStringLiteral("User"), QStringLiteral("User")),
              valueRow(QStringLiteral("Vendor"), QStringLiteral("Vendor")),
              valueRow(QStringLiteral("Make"), QStringLiteral("Make")),
              valueRow(QStringLiteral("Model"), QStringLiteral("Model")),
              valueRow(QStringLiteral("Model Number"), QStringLiteral("ModelNumber")),
              valueRow(QStringLiteral("Serial Number"), QStringLiteral("SerialNumber")),
              valueRow(QStringLiteral("Bar Code Number"), QStringLiteral("BarcodeNumber")),
              valueRow(QStringLiteral("Warranty Details"), QStringLiteral("WarrantyDetails")),
              valueRow(QStringLiteral("Warranty Expiration"), QStringLiteral("WarrantyExpires")),
              valueRow(QStringLiteral("Date Acquired"), QStringLiteral("DateAcquired")),
              valueRow(QStringLiteral("Purchase Price"), QStringLiteral("PurchasePrice")),
              valueRow(QStringLiteral("Date Sold"), QStringLiteral("DateSold")),
              valueRow(QStringLiteral("Salvage Value"), QStringLiteral("SalePrice")),
              valueRow(QStringLiteral("Depreciation Method"), QStringLiteral("DepreciationMethod")),
              valueRow(QStringLiteral("Depreciation Rate"), QStringLiteral("DepreciationRate"))};
    // Each list's pipeline is the same string the constructor passes to addDetailTable for the
    // matching table: pipParts, pipPeripherals, pipSoftware and pipNetworks.
    d.lists = {assetList("Parts", "Parts", "pipParts"),
               assetList("Peripherals", "Peripherals", "pipPeripherals"),
               installList("Software", "Software", "pipSoftware"),
               installList("Networks", "Networks", "pipNetworks")};
    return d;
}

class TTfrmReport_MachineDetails final : public TfrmDetailReport {
public:
    // Members are initialized in declaration order, after the base constructor. So the
    // addDetailTable calls run for parts, peripherals, software and networks, then addLookupTable
    // runs for contacts. Peripherals come from the MachineDetails view itself, linked through
    // AttachmentID like parts. Software links through ContainerID and networks through MachineID.
    TTfrmReport_MachineDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_MachineDetails"),
                           {QStringLiteral("Select * From MachineDetails")}, design()),
          tblParts(addDetailTable(QStringLiteral("tblParts"), QStringLiteral("PartDetails"),
                                  QStringLiteral("AttachmentID"), QStringLiteral("pipParts"))),
          tblPeripherals(
              addDetailTable(QStringLiteral("tblPeripherals"), QStringLiteral("MachineDetails"),
                             QStringLiteral("AttachmentID"), QStringLiteral("pipPeripherals"))),
          tblSoftware(addDetailTable(QStringLiteral("tblSoftware"),
                                     QStringLiteral("SoftwareInstallDetails"),
                                     QStringLiteral("ContainerID"), QStringLiteral("pipSoftware"))),
          // The network installations' view names who installed them already.
          tblNetworks(addDetailTable(QStringLiteral("tblNetworks"),
                                     QStringLiteral("NetworkInstallDetails"),
                                     QStringLiteral("MachineID"), QStringLiteral("pipNetworks"))),
          tblContacts(addLookupTable(QStringLiteral("tblContacts"), QStringLiteral("Contacts"),
                                     QStringLiteral("ID, Description")))
    {
        // The constructor body runs after every member is set, so tblContacts exists here.
        // InstalledBy is resolved from InstalledByID against the ID and Description columns named
        // for tblContacts.
        tblSoftware->addLookupField(QStringLiteral("InstalledBy"), QStringLiteral("InstalledByID"),
                                    tblContacts);
    }

    // The five table pointers are const and set once in the initializer list; reordering these
    // declarations reorders the addDetailTable calls.
    DataSet* const tblParts;
    DataSet* const tblPeripherals;
    DataSet* const tblSoftware;
    DataSet* const tblNetworks;
    DataSet* const tblContacts;
};

ReportPlugin plugin()
{
    // Registered with DetailRule like the other detail reports; the factory returns a new
    // TTfrmReport_MachineDetails window per call.
    return {"MachineDetails",
            [] { return createReportWindow<TTfrmReport_MachineDetails>(); },
            DetailRule,
            {}};
}

} // namespace

// The macro's first argument matches the name string plugin() returns.
TY3_REPORT_PLUGIN(MachineDetails, plugin())
