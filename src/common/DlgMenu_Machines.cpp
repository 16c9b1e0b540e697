/*
 * Edits one machine record, live or template, on top of the shared TfrmDlgMenu base. The
 * constructor adds the extra tabs and sets up four list datasets that follow qryItem through
 * srcItem, sends their new-row hooks to sub-editors and subscribes them to refresh speakers.
 * CreatePane builds each page the first time its caption is asked for and binds it to qryItem or
 * to one of the lists. For a new machine made from a template, CopyFromTemplate fills the columns
 * and keeps the bar code, NewRecordID stamps it once the ID exists, and SaveSubLists writes the
 * template's lists under that ID and raises m_subItemsWritten so the saved handler re-reads the
 * four lists.
 */
#include "common/DlgMenu_Machines.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Machines.h"
#include "platform/data/DataSource.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Column names read from qryItem, and from the new row, in more than one method.
const QString kID = QStringLiteral("ID");
const QString kBarcode = QStringLiteral("BarcodeNumber");

/// The tabs of the editor in order; those between "Financials" and "Links" come from the page
/// registry.
const char* const kOwnTabs[] = {"Financials", "Components", "Software", "Peripherals", "Networks"};
// Tabs whose pages come from the page registry, keyed by the page's class name (the same key the
// main window's tabbed pane uses); a tab stays hidden until its page is registered.
const struct {
    // Must match an entry of kOwnTabs exactly, because the constructor finds the tab with tabIndex
    // on this text.
    const char* caption;
    // Class name given to ty3::hasPage to decide the tab's visibility, and written out again in
    // CreatePane for ty3::createPage, so the two must stay equal.
    const char* page;
} kRegisteredTabs[] = {{"Components", "TfrmDetails_Machines_Parts"},
                       {"Software", "TfrmDetails_Container_Software"},
                       {"Peripherals", "TfrmDetails_Machines_Peripherals"},
                       {"Networks", "TfrmDetails_Machines_Networks"}};

} // namespace

// The datasets and data sources are children of this form, so Qt deletes them after the destructor
// body has run.
TfrmDlgMenu_Machines::TfrmDlgMenu_Machines()
    : TfrmDlgMenu(QStringLiteral("Machines"), QStringLiteral("MACHINE")),
      qryMacParts(new ty3::DataSet(QStringLiteral("qryMacParts"), this)),
      qryMacSoftware(new ty3::DataSet(QStringLiteral("qryMacSoftware"), this)),
      qryMacPeripherals(new ty3::DataSet(QStringLiteral("qryMacPeripherals"), this)),
      qryMacNetworks(new ty3::DataSet(QStringLiteral("qryMacNetworks"), this)),
      srcMacParts(new ty3::DataSource(QStringLiteral("srcMacParts"), qryMacParts, this)),
      srcMacSoftware(new ty3::DataSource(QStringLiteral("srcMacSoftware"), qryMacSoftware, this)),
      srcMacPeripherals(
          new ty3::DataSource(QStringLiteral("srcMacPeripherals"), qryMacPeripherals, this)),
      srcMacNetworks(new ty3::DataSource(QStringLiteral("srcMacNetworks"), qryMacNetworks, this))
{
    setObjectName(QStringLiteral("frmDlgMenu_Machines"));
    setToolbarKey(QStringLiteral("Machines"));
    setPlacementSection(QStringLiteral("Edit Machine"));
    resize(560, 640);
    {
        // Blocks tabMenu's signals while tabs are inserted and hidden, so no tab-change signal
        // fires for a tab list that is only half built.
        const QSignalBlocker block(tabMenu);
        // Inserting from index 1 keeps the existing first tab in front. The five captions land at
        // indices 1 to 5, and every tab that was already at index 1 or later moves right by five.
        int at = 1;
        for (const char* caption : kOwnTabs)
            tabMenu->insertTab(at++, QString::fromLatin1(caption));
        // Only the four registry tabs get a visibility check; Financials is not in
        // kRegisteredTabs, so it always stays visible.
        for (const auto& tab : kRegisteredTabs)
            tabMenu->setTabVisible(tabIndex(QString::fromLatin1(tab.caption)),
                                   ty3::hasPage(QString::fromLatin1(tab.page)));
    }

    // The machine's own lists; a template's lists are templates too, so only archived rows are
    // left out.
    qryMacParts->setSql(
        QStringLiteral("Select * From Parts Where Archive=:SQLFALSE and AttachmentID = :ID"));
    // Software rows belong to the machine through ContainerID, while parts and peripherals use
    // AttachmentID and network rows use MachineID. The same columns are filled by the new-row
    // handlers and by SaveSubLists.
    qryMacSoftware->setSql(QStringLiteral(
        "Select * From SoftwareInstalls Where Archive=:SQLFALSE and ContainerID = :ID"));
    qryMacPeripherals->setSql(
        QStringLiteral("Select * From Machines Where Archive=:SQLFALSE and AttachmentID=:ID"));
    qryMacNetworks->setSql(QStringLiteral(
        "Select * From NetworkInstalls Where Archive=:SQLFALSE and MachineID = :ID"));
    // With srcItem as master, each list is tied to the record that qryItem shows, through its :ID
    // parameter.
    for (ty3::DataSet* ds : {qryMacParts, qryMacSoftware, qryMacPeripherals, qryMacNetworks})
        ds->setMasterSource(srcItem);
    // Each lambda captures this, so the hooks stay valid only while the form exists. The datasets
    // are its children, so they do not outlive it.
    qryMacParts->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryMacPartsNewRecord(ds); };
    qryMacSoftware->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryMacSoftwareNewRecord(ds); };
    qryMacPeripherals->hooks().onNewRecord = [this](ty3::DataSet& ds) {
        qryMacPeripheralsNewRecord(ds);
    };
    qryMacNetworks->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryMacNetworksNewRecord(ds); };

    // Runs only after the tabs, the SQL and the hooks are in place.
    FormCreate();
    // dmRefresh may be null; then the lists are never re-read from outside. Each speaker re-reads
    // its list when it broadcasts a change of that table.
    if (dmRefresh) {
        dmRefresh->FrsParts.AddListener(qryMacParts);
        dmRefresh->FrsSoftwareInstalls.AddListener(qryMacSoftware);
        dmRefresh->FrsMachines.AddListener(qryMacPeripherals);
        dmRefresh->FrsNetworkInstalls.AddListener(qryMacNetworks);
    }
    // The copies of a template's lists are in the database once the machine is: show them.
    connect(this, &TfrmDlgMenu::saved, this, [this] {
        // std::exchange reads the flag and clears it in one step. Only the first save after a
        // SaveSubLists that wrote rows refreshes the lists. For example, a template with two parts
        // sets the flag: the first save refreshes the lists, and a second save finds false and
        // returns.
        if (!std::exchange(m_subItemsWritten, false))
            return;
        for (ty3::DataSet* ds : {qryMacParts, qryMacSoftware, qryMacPeripherals, qryMacNetworks})
            TY3_API_DataRefresh_Refresh(ds);
    });
}

// Removes the listeners in the reverse of the order they were added. QPointer::data() is null for
// a page Qt has already destroyed, and delete on null does nothing.
TfrmDlgMenu_Machines::~TfrmDlgMenu_Machines()
{
    if (dmRefresh) {
        dmRefresh->FrsNetworkInstalls.RemoveListener(qryMacNetworks);
        dmRefresh->FrsMachines.RemoveListener(qryMacPeripherals);
        dmRefresh->FrsSoftwareInstalls.RemoveListener(qryMacSoftware);
        dmRefresh->FrsParts.RemoveListener(qryMacParts);
    }
    // The pages before the lists they show.
    for (const auto& page : {frmDetails_Machines_Parts, frmDetails_Container_Software,
                             frmDetails_Machines_Peripherals, frmDetails_Machines_Networks})
        delete page.data();
}

// Null both when the base holds no template and when the template it holds is not a TMachine.
TMachine* TfrmDlgMenu_Machines::GetTemplate() const
{
    return dynamic_cast<TMachine*>(TfrmDlgMenu::GetTemplate());
}

// Null when no refresh data module exists, the same condition the constructor checks before
// subscribing the lists.
TRefreshSpeaker* TfrmDlgMenu_Machines::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsMachines : nullptr;
}

QString TfrmDlgMenu_Machines::ReportName() const
{
    return QStringLiteral("MachineDetails");
}

int TfrmDlgMenu_Machines::HelpContext() const
{
    return ty3::help::kMachineEditor;
}

// The template editor profile names new records as templates; every other profile says "New
// Machine".
QString TfrmDlgMenu_Machines::NewItemCaption() const
{
    return ty3::programProfile().kind == ty3::ProgramProfile::Kind::TemplateEditor
               ? QStringLiteral("New Machine Template")
               : QStringLiteral("New Machine");
}

// The record tabs show qryItem, and each list tab shows its own dataset. An unknown caption gives
// null, and the check before SetDataSource also covers a null page from ty3::createPage.
TfrmDetails* TfrmDlgMenu_Machines::CreatePane(const QString& caption)
{
    TfrmDetails* page = nullptr;
    ty3::DataSet* shows = qryItem;
    if (caption == QLatin1String("Details")) {
        page = frmDetails_Machines = new TfrmDetails_Machines;
    } else if (caption == QLatin1String("Financials")) {
        page = frmDetails_Financials = new TfrmDetails_Financials;
    } else if (caption == QLatin1String("Components")) {
        page = frmDetails_Machines_Parts =
            ty3::createPage(QStringLiteral("TfrmDetails_Machines_Parts"));
        shows = qryMacParts;
    } else if (caption == QLatin1String("Software")) {
        page = frmDetails_Container_Software =
            ty3::createPage(QStringLiteral("TfrmDetails_Container_Software"));
        shows = qryMacSoftware;
    } else if (caption == QLatin1String("Peripherals")) {
        page = frmDetails_Machines_Peripherals =
            ty3::createPage(QStringLiteral("TfrmDetails_Machines_Peripherals"));
        shows = qryMacPeripherals;
    } else if (caption == QLatin1String("Networks")) {
        page = frmDetails_Machines_Networks =
            ty3::createPage(QStringLiteral("TfrmDetails_Machines_Networks"));
        shows = qryMacNetworks;
    }
    if (page)
        page->SetDataSource(shows);
    return page;
}

// A template that is not a TMachine leaves the new row untouched.
void TfrmDlgMenu_Machines::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TMachine*>(&ATemplate);
    if (!t)
        return;
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    // The columns in the order a new machine takes them from its template.
    set("AttachmentID", ty3::toVariant(t->FAttachmentID));
    set("BarcodeNumber", ty3::toVariant(t->FBarcodeNumber));
    set("DateAcquired", ty3::toVariant(t->FDateAcquired));
    set("DateSold", ty3::toVariant(t->FDateSold));
    set("DepreciationRate", ty3::toVariant(t->FDepreciationRate));
    set("DepreciationMethod", ty3::toVariant(t->FDepreciationMethod));
    set("LocationID", ty3::toVariant(t->FLocationID));
    set("Type", ty3::toVariant(t->FMachineType));
    set("Make", ty3::toVariant(t->FMake));
    set("Model", ty3::toVariant(t->FModel));
    set("ModelNumber", ty3::toVariant(t->FModelNumber));
    set("Name", ty3::toVariant(t->FName));
    set("PurchasePrice", ty3::toVariant(t->FPurchasePrice));
    set("SalePrice", ty3::toVariant(t->FSalePrice));
    set("SerialNumber", ty3::toVariant(t->FSerialNumber));
    set("UserID", ty3::toVariant(t->FUserID));
    set("VendorID", ty3::toVariant(t->FVendorID));
    set("WarrantyDetails", ty3::toVariant(t->FWarrantyDetails));
    set("WarrantyExpires", ty3::toVariant(t->FWarrantyExpires));
    // Keeps the bar code as it stands in the row after the copy. NewRecordID passes the last value
    // kept here to stampBarcode.
    m_stampedBarcode = ds.value(kBarcode);
}

// Takes the ID just assigned to the new record.
void TfrmDlgMenu_Machines::NewRecordID(int AID)
{
    // The ID is known only now; a bar code the user typed meanwhile is the user's.
    stampBarcode(AID, m_stampedBarcode);
}

// The four list datasets, in the same order the constructor subscribes them.
QList<ty3::DataSet*> TfrmDlgMenu_Machines::SubLists() const
{
    return {qryMacParts, qryMacSoftware, qryMacPeripherals, qryMacNetworks};
}

// Does nothing for an existing record, or for a new one with no TMachine template.
void TfrmDlgMenu_Machines::SaveSubLists(int AID, bool ANewRecord)
{
    TMachine* t = ANewRecord ? GetTemplate() : nullptr;
    if (!t)
        return;
    // The template's lists, for this machine, with the template's own flags. The objects stay
    // with the template, so "Save and New" copies them again.
    t->FInstalledSoftware.SetTemplates(t->FTemplate);
    // Each of the four groups sets the template and system flags and then the owning ID before the
    // write call, so the rows are stored under the new machine AID.
    t->FInstalledSoftware.SetSystem(t->FSystem);
    t->FInstalledSoftware.SetContainerIDs(AID);
    TY3_API_SoftwareInstalls_New(t->FInstalledSoftware);
    t->FNetworkInstallations.SetTemplates(t->FTemplate);
    t->FNetworkInstallations.SetSystem(t->FSystem);
    t->FNetworkInstallations.SetMachineIDs(AID);
    TY3_API_NetworkInstalls_New(t->FNetworkInstallations);
    t->FParts.SetTemplates(t->FTemplate);
    t->FParts.SetSystem(t->FSystem);
    t->FParts.SetAttachmentIDs(AID);
    TY3_API_Parts_New(t->FParts);
    t->FPeripherals.SetTemplates(t->FTemplate);
    t->FPeripherals.SetSystem(t->FSystem);
    t->FPeripherals.SetAttachmentIDs(AID);
    TY3_API_Machines_New(t->FPeripherals);
    // True if any of the four lists held rows; the saved handler then re-reads all four lists, not
    // only the ones that changed.
    m_subItemsWritten = !t->FInstalledSoftware.isEmpty() || !t->FNetworkInstallations.isEmpty() ||
                        !t->FParts.isEmpty() || !t->FPeripherals.isEmpty();
}

// The result is passed straight back to the base class.
bool TfrmDlgMenu_Machines::DeleteItem(int AID)
{
    return TY3_API_Machines_Delete(AID, true);
}

// --- New rows of the machine's lists ---------------------------------------------------------

void TfrmDlgMenu_Machines::qryMacPartsNewRecord(ty3::DataSet& ds)
{
    // The new part takes this machine's ID as its AttachmentID and takes its LocationID, both read
    // from qryItem, before the part editor opens.
    auto part = std::make_unique<TPart>();
    ty3::fromDb(qryItem->value(kID), part->FAttachmentID);
    ty3::fromDb(qryItem->value(QStringLiteral("LocationID")), part->FLocationID);
    openSubEditor(ds, QStringLiteral("PART"), std::move(part));
}

void TfrmDlgMenu_Machines::qryMacSoftwareNewRecord(ty3::DataSet& ds)
{
    // Only the owning ContainerID is filled in; the software editor supplies everything else.
    auto install = std::make_unique<TSoftwareInstallation>();
    ty3::fromDb(qryItem->value(kID), install->FContainerID);
    openSubEditor(ds, QStringLiteral("SOFTWARE_INSTALL"), std::move(install));
}

void TfrmDlgMenu_Machines::qryMacPeripheralsNewRecord(ty3::DataSet& ds)
{
    // A peripheral is itself a machine. It is attached through AttachmentID and takes over this
    // machine's location and user.
    auto peripheral = std::make_unique<TMachine>();
    ty3::fromDb(qryItem->value(kID), peripheral->FAttachmentID);
    ty3::fromDb(qryItem->value(QStringLiteral("LocationID")), peripheral->FLocationID);
    ty3::fromDb(qryItem->value(QStringLiteral("UserID")), peripheral->FUserID);
    openSubEditor(ds, QStringLiteral("MACHINE"), std::move(peripheral));
}

void TfrmDlgMenu_Machines::qryMacNetworksNewRecord(ty3::DataSet& ds)
{
    // Links the network installation to this machine through MachineID; openSubEditor receives
    // ownership of the object.
    auto install = std::make_unique<TNetworkInstallation>();
    ty3::fromDb(qryItem->value(kID), install->FMachineID);
    openSubEditor(ds, QStringLiteral("NETWORK_INSTALL"), std::move(install));
}
