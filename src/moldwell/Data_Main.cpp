/*
 * Builds the main data module for lists of template records from tables. kQueries creates each
 * query with its data source, links sub-lists to their master's source, and reroutes inserts to
 * editors; kActions creates the New and Edit actions. dbMainCreate must run after construction: it
 * adds lookup columns, rewrites every query's SQL, opens all queries, registers ten of them with
 * the refresh bus when dmRefresh exists, and publishes qryLinks and qryCustom as record-detail
 * data. DataModuleDestroy, which the destructor also runs, undoes the publishing and registrations
 * and closes the queries.
 */
#include "moldwell/Data_Main.h"

#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "api/Value.h"
#include "common/FormRegistry.h"
#include "common/TypeImages.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QKeySequence>

namespace moldwell {

// Set by the first TdmMain constructed; later instances leave it alone, and it is cleared only
// when that first instance is destroyed.
TdmMain* dmMain = nullptr;

using ty3::DataSet;
using ty3::DataSource;

namespace {

using Query = DataSet* TdmMain::*;
using Source = DataSource* TdmMain::*;
using Action = QAction* TdmMain::*;
using Speaker = TRefreshSpeaker TdmRefresh::*;
using Lookup = DataSet* TdmLookup::*;

const QString kID = QStringLiteral("ID");

// One row per data set. Only main lists (Machines, Parts, Packages) have newAction, only sub-lists
// have master, and qryOptions has neither.
struct QueryText {
    Query query;
    Source source;
    const char* name;
    const char* sourceName;
    const char* sql;
    Source master;    // sub-lists: the master's data source
    Action newAction; // main lists: what an insert runs instead
};

// Every data set of the module in component order; the options row last.
const QueryText kQueries[] = {
    {&TdmMain::qryMachines, &TdmMain::srcMachines, "qryMachines", "srcMachines",
     "Select * From Machines Where Machines.Archive=:SQLFALSE AND Machines.System=:SQLFALSE AND "
     "Machines.Template=:SQLTRUE AND Machines.AttachmentID Is Null",
     nullptr, &TdmMain::actNewMachine},
    {&TdmMain::qryMacParts, &TdmMain::srcMacParts, "qryMacParts", "srcMacParts",
     "Select * From Parts Where Archive=:SQLFALSE AND Template=:SQLTRUE and AttachmentID = :ID "
     "Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacSoftware, &TdmMain::srcMacSoftware, "qryMacSoftware", "srcMacSoftware",
     "Select * From SoftwareInstalls Where Archive=:SQLFALSE AND Template=:SQLTRUE and "
     "ContainerID = :ID Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacPeripherals, &TdmMain::srcMacPeripherals, "qryMacPeripherals",
     "srcMacPeripherals",
     "Select * From Machines Where Archive=:SQLFALSE AND Template=:SQLTRUE and AttachmentID=:ID "
     "Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacNetworks, &TdmMain::srcMacNetworks, "qryMacNetworks", "srcMacNetworks",
     "Select * From NetworkInstalls Where Archive=:SQLFALSE AND Template=:SQLTRUE and MachineID = "
     ":ID Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryParts, &TdmMain::srcParts, "qryParts", "srcParts",
     "Select * From Parts Where Parts.Archive=:SQLFALSE AND Parts.System=:SQLFALSE AND "
     "Parts.Template=:SQLTRUE AND (AttachmentID Is Null)",
     nullptr, &TdmMain::actNewPart},
    {&TdmMain::qryPackages, &TdmMain::srcPackages, "qryPackages", "srcPackages",
     "Select * From SoftwarePackages Where Archive=:SQLFALSE", nullptr, &TdmMain::actNewPackage},
    // A package's software, whatever the installations' own template flag.
    {&TdmMain::qryPacSoftware, &TdmMain::srcPacSoftware, "qryPacSoftware", "srcPacSoftware",
     "Select * From SoftwareInstalls Where Archive=:SQLFALSE and ContainerID = :ID",
     &TdmMain::srcPackages, nullptr},
    // The current template's custom fields and links follow the list the main window shows.
    {&TdmMain::qryCustom, &TdmMain::srcCustom, "qryCustom", "srcCustom",
     "Select * From CustomFields Where ItemID=:ID Order By Description", &TdmMain::srcMachines,
     nullptr},
    {&TdmMain::qryLinks, &TdmMain::srcLinks, "qryLinks", "srcLinks",
     "Select * From Hyperlinks Where ItemID=:ID Order By Description", &TdmMain::srcMachines,
     nullptr},
    {&TdmMain::qryOptions, &TdmMain::srcOptions, "qryOptions", "srcOptions",
     "Select * From Options", nullptr, nullptr},
};

// qryMacPeripherals selects from Machines, and it registers with FrsMachines just as qryMachines
// does.
struct Registration {
    Query query;
    Speaker speaker;
};

// The ten registrations with the refresh bus, in order.
const Registration kRegistrations[] = {
    {&TdmMain::qryMachines, &TdmRefresh::FrsMachines},
    {&TdmMain::qryMacPeripherals, &TdmRefresh::FrsMachines},
    {&TdmMain::qryMacParts, &TdmRefresh::FrsParts},
    {&TdmMain::qryMacSoftware, &TdmRefresh::FrsSoftwareInstalls},
    {&TdmMain::qryMacNetworks, &TdmRefresh::FrsNetworkInstalls},
    {&TdmMain::qryParts, &TdmRefresh::FrsParts},
    {&TdmMain::qryPackages, &TdmRefresh::FrsSoftwarePackages},
    {&TdmMain::qryPacSoftware, &TdmRefresh::FrsSoftwareInstalls},
    {&TdmMain::qryCustom, &TdmRefresh::FrsCustom},
    {&TdmMain::qryLinks, &TdmRefresh::FrsLinks},
};

// Each row asks `query` to add a column named `field`, looked up from its `keyField` value in the
// named query of dmLookup.
struct LookupField {
    Query query;
    const char* field;
    const char* keyField;
    Lookup lookup;
};

// The display columns the lists and the shared pages show.
const LookupField kLookupFields[] = {
    {&TdmMain::qryMachines, "User", "UserID", &TdmLookup::qryUsers},
    {&TdmMain::qryMachines, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryMachines, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qryParts, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryParts, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qryParts, "Attachment", "AttachmentID", &TdmLookup::qryItems},
    {&TdmMain::qryMacSoftware, "InstalledBy", "InstalledByID", &TdmLookup::qryIndividuals},
    {&TdmMain::qryMacSoftware, "Software", "SoftwareID", &TdmLookup::qrySoftware},
    {&TdmMain::qryMacPeripherals, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryMacNetworks, "InstalledBy", "InstalledByID", &TdmLookup::qryIndividuals},
    {&TdmMain::qryMacNetworks, "Network", "NetworkID", &TdmLookup::qryNetworks},
    {&TdmMain::qryPacSoftware, "InstalledBy", "InstalledByID", &TdmLookup::qryIndividuals},
    {&TdmMain::qryPacSoftware, "Software", "SoftwareID", &TdmLookup::qrySoftware},
};

// `word` is the item-type word handed to newItem or editItem; `list` is set only on the Edit rows;
// an empty shortcut means none.
struct ActionEntry {
    Action action;
    const char* name;
    const char* category;
    const char* caption;
    const char* shortcut;
    const char* word;
    Query list; // Edit: the list whose current row opens
};

const ActionEntry kActions[] = {
    {&TdmMain::actNewMachine, "actNewMachine", "New", "New Machine", "Ctrl+Alt+M", "MACHINE",
     nullptr},
    {&TdmMain::actNewPart, "actNewPart", "New", "New Part", "Ctrl+Alt+P", "PART", nullptr},
    {&TdmMain::actNewPackage, "actNewPackage", "New", "New Package", "Ctrl+Alt+G",
     "SOFTWARE_PACKAGE", nullptr},
    {&TdmMain::actEditMachine, "actEditMachine", "Edit", "Edit", "", "MACHINE",
     &TdmMain::qryMachines},
    {&TdmMain::actEditPart, "actEditPart", "Edit", "Edit", "", "PART", &TdmMain::qryParts},
    {&TdmMain::actEditPackage, "actEditPackage", "Edit", "Edit", "", "SOFTWARE_PACKAGE",
     &TdmMain::qryPackages},
};

// Copies the master row's System and Template flags, so a child created under a template is itself
// a template.
template <typename T> std::unique_ptr<T> childOf(const DataSet& master)
{
    auto item = std::make_unique<T>();
    item->FSystem = master.value(QStringLiteral("System")).toBool();
    item->FTemplate = master.value(QStringLiteral("Template")).toBool();
    return item;
}

using ChildTemplate = std::unique_ptr<TInventoryItem> (*)(const DataSet& master);

// The new part's AttachmentID is the machine's ID, the value qryMacParts filters on, and it takes
// the machine's location.
std::unique_ptr<TInventoryItem> partFor(const DataSet& machine)
{
    auto part = childOf<TPart>(machine);
    ty3::fromDb(machine.value(kID), part->FAttachmentID);
    ty3::fromDb(machine.value(QStringLiteral("LocationID")), part->FLocationID);
    return part;
}

// Serves both machines and packages: ContainerID is the value both qryMacSoftware and
// qryPacSoftware filter on.
std::unique_ptr<TInventoryItem> installFor(const DataSet& container)
{
    auto install = childOf<TSoftwareInstallation>(container);
    ty3::fromDb(container.value(kID), install->FContainerID);
    return install;
}

// A peripheral is a Machines row attached to the machine by AttachmentID, sharing the machine's
// location and user.
std::unique_ptr<TInventoryItem> peripheralFor(const DataSet& machine)
{
    auto peripheral = childOf<TMachine>(machine);
    ty3::fromDb(machine.value(kID), peripheral->FAttachmentID);
    ty3::fromDb(machine.value(QStringLiteral("LocationID")), peripheral->FLocationID);
    ty3::fromDb(machine.value(QStringLiteral("UserID")), peripheral->FUserID);
    return peripheral;
}

// MachineID is the column qryMacNetworks filters on.
std::unique_ptr<TInventoryItem> networkInstallFor(const DataSet& machine)
{
    auto install = childOf<TNetworkInstallation>(machine);
    ty3::fromDb(machine.value(kID), install->FMachineID);
    return install;
}

// One row per child list whose inserts become newChildItem calls. `master` is the list whose
// current row is the parent, `make` fills the new child from that row, and `emptyMessage` is
// passed along with it.
struct ChildNew {
    Query query;
    Query master;
    const char* word;
    ChildTemplate make;
    const char* emptyMessage;
};

const ChildNew kChildNew[] = {
    {&TdmMain::qryMacParts, &TdmMain::qryMachines, "PART", partFor,
     "This area of Moldwell is where you define the parts for each machine template in your "
     "inventory. To create a machine template, either click on the \"New Machine\" button, or "
     "press Ctrl+Alt+M. Once you have created a machine template, you can use this area to define "
     "the parts for that template."},
    {&TdmMain::qryMacSoftware, &TdmMain::qryMachines, "SOFTWARE_INSTALL", installFor,
     "This area of Moldwell is where you define the software that is installed on each machine "
     "template in your inventory. To create a machine template, either click on the \"New "
     "Machine\" button, or press Ctrl+Alt+M. Once you have created a machine template, you can use "
     "this area to define the software installations for that template."},
    {&TdmMain::qryMacPeripherals, &TdmMain::qryMachines, "MACHINE", peripheralFor,
     "This area of Moldwell is where you define the peripherals that are attached to each machine "
     "template in your inventory. To create a machine template, either click on the \"New "
     "Machine\" button, or press Ctrl+Alt+M. Once you have created a machine template, you can use "
     "this area to define the peripherals for that template."},
    {&TdmMain::qryMacNetworks, &TdmMain::qryMachines, "NETWORK_INSTALL", networkInstallFor,
     "This area of Moldwell is where you define the networks that the machines templates in your "
     "inventory are installed on. To create a machine template, either click on the \"New "
     "Machine\" button, or press Ctrl+Alt+M. Once you have created a machine template, you can use "
     "this area to define the network installations for that template."},
    {&TdmMain::qryPacSoftware, &TdmMain::qryPackages, "SOFTWARE_INSTALL", installFor,
     "This area of Moldwell is where you define the software that is included in each of the "
     "software packages in your inventory. To create a software package, either click on the "
     "\"New Software Package\" button, or press Ctrl+Alt+G. Once you have created a software "
     "package, you can use this area to define the products that are included in that package."},
};

// Returns a null QVariant when the data set is closed or has no current row (-1), so editCurrent
// returns without opening anything.
QVariant currentValue(const DataSet* ds, const QString& field)
{
    return ds->isOpen() && ds->currentRow() >= 0 ? ds->value(field) : QVariant();
}

} // namespace

TdmMain::TdmMain(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmMain"));
    // The insert hooks read their action only when they fire, so the actions can be created after
    // the queries.
    createQueries();
    createActions();
    if (!dmMain)
        dmMain = this;
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::createQueries()
{
    for (const QueryText& q : kQueries) {
        // Two passes: the first creates every query and source, so the second can link any query
        // to any master whatever the table order.
        auto* ds = new DataSet(QString::fromLatin1(q.name), this);
        ds->setSql(QString::fromLatin1(q.sql));
        this->*q.query = ds;
        this->*q.source = new DataSource(QString::fromLatin1(q.sourceName), ds, this);
    }
    for (const QueryText& q : kQueries) {
        DataSet* ds = this->*q.query;
        if (q.master)
            ds->setMasterSource(this->*q.master);
        if (q.newAction) {
            // Rows are never typed into a list: every new template goes through its editor.
            const Action newAction = q.newAction;
            // The insert the grid just started is cancelled, then the list's New action opens an
            // editor instead.
            ds->hooks().onNewRecord = [this, newAction](DataSet& d) {
                d.cancel();
                (this->*newAction)->trigger();
            };
        }
    }
    // None of the child queries has a newAction, so these hooks overwrite no hook set above.
    for (const ChildNew& c : kChildNew)
        (this->*c.query)->hooks().onNewRecord = [this](DataSet& d) { childNewRecord(d); };
    // Options are applied when the row is first loaded and again after every save.
    qryOptions->hooks().afterOpen = [](DataSet& d) { TY3_API_DataRefresh_ApplyOptions(d); };
    qryOptions->hooks().afterPost = [](DataSet& d) { TY3_API_DataRefresh_ApplyOptions(d); };
}

void TdmMain::createActions()
{
    for (const ActionEntry& entry : kActions) {
        auto* action = new QAction(QString::fromLatin1(entry.caption), this);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setProperty("category", QString::fromLatin1(entry.category));
        // The Edit rows have no shortcut and are left without one.
        if (*entry.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        this->*entry.action = action;
        FActions.append(action);
    }
    actNewMachine->setIcon(TY3_ProgramIcon("computer"));
    actNewPart->setIcon(TY3_ProgramIcon("cpu"));
    actNewPackage->setIcon(TY3_ProgramIcon("package-x-generic"));
    connect(actNewMachine, &QAction::triggered, this,
            ty3::handler([this] { actNewMachineExecute(); }));
    connect(actNewPart, &QAction::triggered, this, ty3::handler([this] { actNewPartExecute(); }));
    connect(actNewPackage, &QAction::triggered, this,
            ty3::handler([this] { actNewPackageExecute(); }));
    // Only the Edit rows have a list; the New rows were connected above.
    for (const ActionEntry& entry : kActions) {
        if (!entry.list)
            continue;
        // Points into the static table, so the pointer stays valid for as long as the connection
        // exists.
        const ActionEntry* e = &entry;
        connect(this->*entry.action, &QAction::triggered, this, ty3::handler([this, e] {
                    editCurrent(this->*e->list, QString::fromLatin1(e->word));
                }));
    }
}

namespace {

template <typename T> void newTemplate(const QString& AItemType)
{
    // Every New action creates a non-system template; the BusyCursor lasts until newItem returns.
    auto item = std::make_unique<T>();
    item->FSystem = false;
    item->FTemplate = true;
    ty3::BusyCursor busy;
    ty3::newItem(AItemType, std::move(item));
}

} // namespace

void TdmMain::actNewMachineExecute()
{
    newTemplate<TMachine>(QStringLiteral("MACHINE"));
}

void TdmMain::actNewPartExecute()
{
    newTemplate<TPart>(QStringLiteral("PART"));
}

void TdmMain::actNewPackageExecute()
{
    // A package has no class of its own here, so the base TInventoryItem is used.
    newTemplate<TInventoryItem>(QStringLiteral("SOFTWARE_PACKAGE"));
}

void TdmMain::editCurrent(DataSet* AList, const QString& AItemType)
{
    const QVariant id = currentValue(AList, kID);
    if (id.isNull())
        return;
    ty3::BusyCursor busy;
    ty3::editItem(AItemType, id.toInt());
}

QList<DataSet*> TdmMain::dataSets() const
{
    QList<DataSet*> out;
    // Returned in kQueries order, with qryOptions last; dbMainCreate and DataModuleDestroy walk
    // this list.
    for (const QueryText& q : kQueries)
        out.append(this->*q.query);
    return out;
}

void TdmMain::addLookupFields()
{
    // When dmLookup is missing, the flag stays false so a later call can still add the columns;
    // once they are added, repeat calls do nothing.
    if (FLookupsAdded || !dmLookup)
        return;
    for (const LookupField& f : kLookupFields) {
        (this->*f.query)
            ->addLookupField(QString::fromLatin1(f.field), QString::fromLatin1(f.keyField),
                             dmLookup->*f.lookup);
    }
    FLookupsAdded = true;
}

void TdmMain::dbMainCreate()
{
    addLookupFields();
    for (DataSet* ds : dataSets())
        ds->setSql(TY3_ApplyPlaceholders(ds->sql()));
    // Opened in table order, so qryMachines and qryPackages open before their sub-lists.
    for (DataSet* ds : dataSets())
        ds->open();
    // Without dmRefresh nothing is registered, so DataModuleDestroy finds FRegistrations empty.
    if (dmRefresh) {
        for (const Registration& r : kRegistrations)
            FRegistrations.Add(dmRefresh->*r.speaker, this->*r.query);
    }
    // Publishes getters for this module's qryLinks and qryCustom as the record-detail data.
    ty3::setRecordDetailData({[this] { return qryLinks; }, [this] { return qryCustom; }});
}

void TdmMain::DataModuleDestroy()
{
    // The published data is cleared only when this module registered or its qryLinks is the one
    // published, so a module that never published leaves another's in place.
    if (!FRegistrations.empty() || ty3::recordLinks() == qryLinks)
        ty3::setRecordDetailData({});
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}

void TdmMain::childNewRecord(DataSet& ADataSet)
{
    // The pending insert is cancelled first; an unknown data set is only cancelled.
    ADataSet.cancel();
    for (const ChildNew& c : kChildNew) {
        if (this->*c.query == &ADataSet) {
            // Hands over the master data set itself, so `make` reads the parent's current row.
            ty3::newChildItem(QString::fromLatin1(c.word), *(this->*c.master), c.make,
                              QString::fromLatin1(c.emptyMessage));
            return;
        }
    }
}

} // namespace moldwell
