/*
 * Builds the main data module: one data set and data source for each table list, the refresh-bus
 * registrations, the lookup display columns, the display formats, and the actions that open
 * editors, service logs, tasks and stock dialogs. Static tables drive all of it: the constructor
 * walks kQueries to create the queries and their insert hooks, then walks kActions to create the
 * actions, which start disabled, and wire their handlers. dbMainCreate() must run next. It adds
 * the lookup columns, applies the placeholders to each statement, opens every query, registers
 * with the refresh bus, publishes the links and custom-field queries, and installs the module as
 * the program hooks; only after that do the actions follow their lists. DataModuleDestroy(), which
 * the destructor also runs, removes the registrations and closes every data set.
 */
#include "tessaly/Data_Main.h"

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Journal.h"
#include "api/TY3_API_Records.h"
#include "api/TY3_Constants.h"
#include "api/Value.h"
#include "common/ActivityForms.h"
#include "common/FormRegistry.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QDateTime>

// Set by the first TdmMain constructed and cleared only by that same instance's destructor; a
// later instance never takes it over.
TdmMain* dmMain = nullptr;

using ty3::DataSet;
using ty3::DataSource;

namespace {

using Query = DataSet* TdmMain::*;
using Source = DataSource* TdmMain::*;
using Action = QAction* TdmMain::*;
using Speaker = TRefreshSpeaker TdmRefresh::*;
using Lookup = DataSet* TdmLookup::*;
using LogField = ty3::Value<int> TServiceLog::*;

// Every list here is keyed by the ID column, which currentValue(), locate() and the child
// templates read.
const QString kID = QStringLiteral("ID");
const QString kDescription = QStringLiteral("Description");

// One row of kQueries: the TdmMain members that receive the created DataSet and DataSource, their
// object names, and the statement before placeholders are applied.
struct QueryText {
    Query query;
    Source source;
    const char* name;
    const char* sourceName;
    const char* sql;
    Source master;    // child queries: the master's data source
    Action newAction; // list queries: what an insert runs instead
};

// Every data set of the module in component order: the lists, the child lists, the options row.
const QueryText kQueries[] = {
    {&TdmMain::qryNetworks, &TdmMain::scrNetworks, "qryNetworks", "scrNetworks",
     "Select * From Networks Where Archive = :SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewNetwork},
    {&TdmMain::qryMachines, &TdmMain::srcMachines, "qryMachines", "srcMachines",
     "Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND AttachmentID Is "
     "Null",
     nullptr, &TdmMain::actNewMachine},
    {&TdmMain::qryParts, &TdmMain::srcParts, "qryParts", "srcParts",
     "Select * From Parts Where Archive=:SQLFALSE AND Template=:SQLFALSE AND AttachmentID Is Null",
     nullptr, &TdmMain::actNewPart},
    {&TdmMain::qrySoftware, &TdmMain::srcSoftware, "qrySoftware", "srcSoftware",
     "Select * From Software Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewSoftware},
    {&TdmMain::qrySoftInstalls, &TdmMain::srcSoftInstalls, "qrySoftInstalls", "srcSoftInstalls",
     "Select * From SoftwareInstalls Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     nullptr},
    {&TdmMain::qryMiscellany, &TdmMain::srcMiscellany, "qryMiscellany", "srcMiscellany",
     "Select * From Miscellany Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewMiscellany},
    {&TdmMain::qryOrganisations, &TdmMain::srcOrganisations, "qryOrganisations", "srcOrganisations",
     "Select * From Organisations Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewOrganisation},
    {&TdmMain::qryIndividuals, &TdmMain::srcIndividuals, "qryIndividuals", "srcIndividuals",
     "Select * From Contacts Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewIndividual},
    {&TdmMain::qryTasks, &TdmMain::srcTasks, "qryTasks", "srcTasks",
     "Select * From Tasks Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewTask},
    {&TdmMain::qryService, &TdmMain::srcService, "qryService", "srcService",
     "Select * from Service Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewServiceLog},
    {&TdmMain::qryJournal, &TdmMain::srcJournal, "qryJournal", "srcJournal",
     "Select * From Journal Where Archive=:SQLFALSE AND Template=:SQLFALSE", nullptr,
     &TdmMain::actNewJournalEntry},
    {&TdmMain::qryMacParts, &TdmMain::srcMacParts, "qryMacParts", "srcMacParts",
     "Select * From Parts Where Archive=:SQLFALSE AND Template=:SQLFALSE and AttachmentID = :ID "
     "Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacSoftware, &TdmMain::srcMacSoftware, "qryMacSoftware", "srcMacSoftware",
     "Select * From SoftwareInstalls Where Archive=:SQLFALSE AND Template=:SQLFALSE and "
     "ContainerID = :ID Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacPeripherals, &TdmMain::srcMacPeripherals, "qryMacPeripherals",
     "srcMacPeripherals",
     "Select * From Machines Where Archive=:SQLFALSE AND Template=:SQLFALSE and AttachmentID=:ID "
     "Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qryMacNetworks, &TdmMain::srcMacNetworks, "qryMacNetworks", "srcMacNetworks",
     "Select * From NetworkInstalls Where Archive=:SQLFALSE AND Template=:SQLFALSE and MachineID "
     "= :ID Order By Description",
     &TdmMain::srcMachines, nullptr},
    {&TdmMain::qrySoftMedia, &TdmMain::srcSoftMedia, "qrySoftMedia", "srcSoftMedia",
     "Select * From Media Where Archive=:SQLFALSE AND Template=:SQLFALSE AND SoftwareID=:ID Order "
     "By Description",
     &TdmMain::srcSoftware, nullptr},
    {&TdmMain::qryMiscUses, &TdmMain::srcMiscUses, "qryMiscUses", "srcMiscUses",
     "Select * From MiscUses Where MiscID=:ID ORDER BY Description", &TdmMain::srcMiscellany,
     nullptr},
    // The current record's custom fields and links follow whichever list the main window shows.
    {&TdmMain::qryCustom, &TdmMain::srcCustom, "qryCustom", "srcCustom",
     "Select * From CustomFields Where ItemID=:ID Order By Description", &TdmMain::scrNetworks,
     nullptr},
    {&TdmMain::qryLinks, &TdmMain::srcLinks, "qryLinks", "srcLinks",
     "Select * From Hyperlinks Where ItemID=:ID Order By Description", &TdmMain::scrNetworks,
     nullptr},
    {&TdmMain::qryOptions, &TdmMain::srcOptions, "qryOptions", "srcOptions",
     "Select * From Options", nullptr, nullptr},
};

// Pairs a query with the refresh speaker for its table. One query may appear twice (qryMiscellany
// listens to both miscellany and uses), and one speaker may serve two queries (FrsMachines feeds
// both qryMachines and qryMacPeripherals).
struct Registration {
    Query query;
    Speaker speaker;
};

// The twenty registrations with the refresh bus, in order.
const Registration kRegistrations[] = {
    {&TdmMain::qryNetworks, &TdmRefresh::FrsNetworks},
    {&TdmMain::qryMachines, &TdmRefresh::FrsMachines},
    {&TdmMain::qryMacParts, &TdmRefresh::FrsParts},
    {&TdmMain::qryMacSoftware, &TdmRefresh::FrsSoftwareInstalls},
    {&TdmMain::qryMacPeripherals, &TdmRefresh::FrsMachines},
    {&TdmMain::qryMacNetworks, &TdmRefresh::FrsNetworkInstalls},
    {&TdmMain::qryParts, &TdmRefresh::FrsParts},
    {&TdmMain::qryTasks, &TdmRefresh::FrsTasks},
    {&TdmMain::qryService, &TdmRefresh::FrsService},
    {&TdmMain::qryOrganisations, &TdmRefresh::FrsOrganisations},
    {&TdmMain::qryIndividuals, &TdmRefresh::FrsIndividuals},
    {&TdmMain::qrySoftware, &TdmRefresh::FrsSoftware},
    {&TdmMain::qrySoftMedia, &TdmRefresh::FrsSoftwareMedia},
    {&TdmMain::qrySoftInstalls, &TdmRefresh::FrsSoftwareInstalls},
    {&TdmMain::qryMiscellany, &TdmRefresh::FrsMiscellany},
    // A loan or a return changes the availability the miscellany list shows.
    {&TdmMain::qryMiscellany, &TdmRefresh::FrsMiscUses},
    {&TdmMain::qryMiscUses, &TdmRefresh::FrsMiscUses},
    {&TdmMain::qryJournal, &TdmRefresh::FrsJournals},
    {&TdmMain::qryCustom, &TdmRefresh::FrsCustom},
    {&TdmMain::qryLinks, &TdmRefresh::FrsLinks},
};

// A display column `field` added to `query` that shows the description from the lookup module's
// data set for the key held in `keyField`; addLookupFields() adds each of them once.
struct LookupField {
    Query query;
    const char* field;
    const char* keyField;
    Lookup lookup;
};

// The display columns: the description of the record a key names, from the lookup module.
const LookupField kLookupFields[] = {
    {&TdmMain::qryTasks, "ServiceLog", "ServiceID", &TdmLookup::qryItems},
    {&TdmMain::qryTasks, "AssignedBy", "AssignedByID", &TdmLookup::qryIndividuals},
    {&TdmMain::qryTasks, "AssignedTo", "AssignedToID", &TdmLookup::qryIndividuals},
    {&TdmMain::qryTasks, "Item", "ItemID", &TdmLookup::qryItems},
    {&TdmMain::qryService, "Task", "TaskID", &TdmLookup::qryItems},
    {&TdmMain::qryService, "Network", "NetworkID", &TdmLookup::qryItems},
    {&TdmMain::qryService, "Machine", "MachineID", &TdmLookup::qryItems},
    {&TdmMain::qryService, "Part", "PartID", &TdmLookup::qryItems},
    {&TdmMain::qryService, "Software", "SoftwareID", &TdmLookup::qryItems},
    // A service vendor or a technician's employer: any organisation.
    {&TdmMain::qryService, "Vendor", "VendorID", &TdmLookup::qryLocations},
    {&TdmMain::qryService, "Technician", "TechnicianID", &TdmLookup::qryTechnicians},
    {&TdmMain::qryMachines, "User", "UserID", &TdmLookup::qryUsers},
    {&TdmMain::qryMachines, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryMachines, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qryParts, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryParts, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qryParts, "Attachment", "AttachmentID", &TdmLookup::qryItems},
    {&TdmMain::qryMacSoftware, "InstalledBy", "InstalledByID", &TdmLookup::qryTechnicians},
    {&TdmMain::qryMacSoftware, "Software", "SoftwareID", &TdmLookup::qrySoftware},
    {&TdmMain::qryMacPeripherals, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qryMacNetworks, "InstalledBy", "InstalledByID", &TdmLookup::qryTechnicians},
    {&TdmMain::qryMacNetworks, "Network", "NetworkID", &TdmLookup::qryNetworks},
    {&TdmMain::qryIndividuals, "Organisation", "OrganisationID", &TdmLookup::qryLocations},
    {&TdmMain::qrySoftware, "Publisher", "PublisherID", &TdmLookup::qrySalesVendors},
    {&TdmMain::qrySoftInstalls, "Machine", "ContainerID", &TdmLookup::qryItems},
    {&TdmMain::qrySoftInstalls, "Software", "SoftwareID", &TdmLookup::qrySoftware},
    {&TdmMain::qrySoftInstalls, "InstalledBy", "InstalledByID", &TdmLookup::qryTechnicians},
    {&TdmMain::qryMiscellany, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qryJournal, "Item", "ItemID", &TdmLookup::qryItems},
    {&TdmMain::qrySoftMedia, "Location", "LocationID", &TdmLookup::qryLocations},
    {&TdmMain::qrySoftMedia, "Vendor", "VendorID", &TdmLookup::qrySalesVendors},
};

// A format string for one column of one query, handed out by FieldDisplayFormat(), which matches
// the field name without regard to case.
struct DisplayFormat {
    Query query;
    const char* field;
    const char* format;
};

// The prices of machines and parts share one money format. The three miscellany counts share a
// plain integer format; two of those counts are calculated by qryMiscellanyCalcFields().
const DisplayFormat kDisplayFormats[] = {
    {&TdmMain::qryMachines, "PurchasePrice", ",$0.00"},
    {&TdmMain::qryMachines, "SalePrice", ",$0.00"},
    {&TdmMain::qryParts, "PurchasePrice", ",$0.00"},
    {&TdmMain::qryParts, "SalePrice", ",$0.00"},
    {&TdmMain::qryMiscellany, "InUse", "0"},
    {&TdmMain::qryMiscellany, "Available", "0"},
    {&TdmMain::qryMiscellany, "Total", "0"},
};

// What an action does, and what it needs before it can be enabled.
enum class Kind {
    New,             // a new record in the editor of `word`
    Edit,            // the current row of `query` in the editor of `word`
    Service,         // a service log for the current row of `query`
    Task,            // a task for the current row of `query`
    TaskFromService, // a task made from the current service log
    Stock,           // the stock dialog `word` on the current miscellany item
    // Runs actPart_InstallExecute(); enabled whenever qryParts has a current row with an ID.
    Install,
    // Runs actMachine_AttachExecute(); enabled by the same row rule as Install, applied to
    // qryMachines.
    Attach,
    None, // no handler: stays disabled
};

// One row of kActions: the member that receives the QAction, its object name, a category kept as a
// dynamic property, and the caption, shortcut and tooltip (an empty string skips a shortcut or
// tooltip). It also holds what the action does, the editor or dialog word it needs, the list whose
// current row it works on, and for Service the log fields copied from that row.
struct ActionEntry {
    Action action;
    const char* name;
    const char* category;
    const char* caption;
    const char* shortcut;
    const char* hint;
    Kind kind;
    const char* word;
    Query query;
    std::initializer_list<std::pair<LogField, const char*>> fills; // Service: log field <- column
};

// The handlers keep a pointer to their own entry, which lives for the whole program because the
// array is static. actSoftware_Install has kind None, so it is created but UpdateActions() never
// enables it.
const ActionEntry kActions[] = {
    {&TdmMain::actNewNetwork,
     "actNewNetwork",
     "New",
     "New Network",
     "Ctrl+Alt+N",
     "",
     Kind::New,
     "NETWORK",
     nullptr,
     {}},
    {&TdmMain::actNewMachine,
     "actNewMachine",
     "New",
     "New Machine",
     "Ctrl+Alt+M",
     "",
     Kind::New,
     "MACHINE",
     nullptr,
     {}},
    {&TdmMain::actNewPart,
     "actNewPart",
     "New",
     "New Part",
     "Ctrl+Alt+P",
     "",
     Kind::New,
     "PART",
     nullptr,
     {}},
    {&TdmMain::actNewSoftware,
     "actNewSoftware",
     "New",
     "New Software",
     "Ctrl+Alt+S",
     "",
     Kind::New,
     "SOFTWARE",
     nullptr,
     {}},
    {&TdmMain::actNewMiscellany,
     "actNewMiscellany",
     "New",
     "New Miscellany",
     "Ctrl+Alt+Y",
     "",
     Kind::New,
     "MISCELLANY",
     nullptr,
     {}},
    {&TdmMain::actNewOrganisation,
     "actNewOrganisation",
     "New",
     "New Organisation",
     "Ctrl+Alt+O",
     "",
     Kind::New,
     "ORGANISATION",
     nullptr,
     {}},
    {&TdmMain::actNewIndividual,
     "actNewIndividual",
     "New",
     "New Individual",
     "Ctrl+Alt+I",
     "",
     Kind::New,
     "CONTACT",
     nullptr,
     {}},
    {&TdmMain::actNewTask,
     "actNewTask",
     "New",
     "New Task",
     "Ctrl+Alt+K",
     "",
     Kind::New,
     "TASK",
     nullptr,
     {}},
    {&TdmMain::actNewServiceLog,
     "actNewServiceLog",
     "New",
     "New Service Log",
     "Ctrl+Alt+L",
     "",
     Kind::New,
     "SERVICE",
     nullptr,
     {}},
    {&TdmMain::actNewJournalEntry,
     "actNewJournalEntry",
     "New",
     "New Journal Entry",
     "Ctrl+Alt+J",
     "",
     Kind::New,
     "JOURNAL",
     nullptr,
     {}},
    {&TdmMain::actEditNetwork,
     "actEditNetwork",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "NETWORK",
     &TdmMain::qryNetworks,
     {}},
    {&TdmMain::actEditMachine,
     "actEditMachine",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "MACHINE",
     &TdmMain::qryMachines,
     {}},
    {&TdmMain::actEditPart,
     "actEditPart",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "PART",
     &TdmMain::qryParts,
     {}},
    {&TdmMain::actEditSoftware,
     "actEditSoftware",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "SOFTWARE",
     &TdmMain::qrySoftware,
     {}},
    {&TdmMain::actEditSoftwareInstall,
     "actEditSoftwareInstall",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "SOFTWARE_INSTALL",
     &TdmMain::qrySoftInstalls,
     {}},
    {&TdmMain::actEditMiscellany,
     "actEditMiscellany",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "MISCELLANY",
     &TdmMain::qryMiscellany,
     {}},
    {&TdmMain::actEditOrganisation,
     "actEditOrganisation",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "ORGANISATION",
     &TdmMain::qryOrganisations,
     {}},
    {&TdmMain::actEditIndividual,
     "actEditIndividual",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "CONTACT",
     &TdmMain::qryIndividuals,
     {}},
    {&TdmMain::actEditTask,
     "actEditTask",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "TASK",
     &TdmMain::qryTasks,
     {}},
    {&TdmMain::actEditServiceLog,
     "actEditServiceLog",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "SERVICE",
     &TdmMain::qryService,
     {}},
    {&TdmMain::actEditJournalEntry,
     "actEditJournalEntry",
     "Edit",
     "Edit",
     "",
     "",
     Kind::Edit,
     "JOURNAL",
     &TdmMain::qryJournal,
     {}},
    {&TdmMain::actServiceNetwork,
     "actServiceNetwork",
     "Service",
     "Service",
     "",
     "Create service log for this network",
     Kind::Service,
     "SERVICE",
     &TdmMain::qryNetworks,
     {{&TServiceLog::FNetworkID, "ID"}}},
    {&TdmMain::actServiceMachine,
     "actServiceMachine",
     "Service",
     "Service",
     "",
     "Create service log for this machine",
     Kind::Service,
     "SERVICE",
     &TdmMain::qryMachines,
     {{&TServiceLog::FMachineID, "ID"}}},
    {&TdmMain::actServicePart,
     "actServicePart",
     "Service",
     "Service",
     "",
     "Create service log for this part",
     Kind::Service,
     "SERVICE",
     &TdmMain::qryParts,
     {{&TServiceLog::FPartID, "ID"}}},
    {&TdmMain::actServiceSoftware,
     "actServiceSoftware",
     "Service",
     "Service",
     "",
     "Create service log for this software",
     Kind::Service,
     "SERVICE",
     &TdmMain::qrySoftware,
     {{&TServiceLog::FSoftwareID, "ID"}}},
    {&TdmMain::actServiceSoftwareInstall,
     "actServiceSoftwareInstall",
     "Service",
     "Service",
     "",
     "Create service log for this installation",
     Kind::Service,
     "SERVICE",
     &TdmMain::qrySoftInstalls,
     {{&TServiceLog::FSoftwareID, "SoftwareID"}, {&TServiceLog::FMachineID, "ContainerID"}}},
    {&TdmMain::actServiceTask,
     "actServiceTask",
     "Service",
     "Service Log From Task",
     "",
     "Create service log for this task",
     Kind::Service,
     "SERVICE",
     &TdmMain::qryTasks,
     {{&TServiceLog::FTaskID, "ID"}}},
    {&TdmMain::actTaskNetwork,
     "actTaskNetwork",
     "Task",
     "Task",
     "",
     "Set task for this network",
     Kind::Task,
     "TASK",
     &TdmMain::qryNetworks,
     {}},
    {&TdmMain::actTaskMachine,
     "actTaskMachine",
     "Task",
     "Task",
     "",
     "Set task for this machine",
     Kind::Task,
     "TASK",
     &TdmMain::qryMachines,
     {}},
    {&TdmMain::actTaskPart,
     "actTaskPart",
     "Task",
     "Task",
     "",
     "Set task for this part",
     Kind::Task,
     "TASK",
     &TdmMain::qryParts,
     {}},
    {&TdmMain::actTaskSoftware,
     "actTaskSoftware",
     "Task",
     "Task",
     "",
     "Set task for this software",
     Kind::Task,
     "TASK",
     &TdmMain::qrySoftware,
     {}},
    {&TdmMain::actTaskSoftwareInstall,
     "actTaskSoftwareInstall",
     "Task",
     "Task",
     "",
     "Set task for this installation",
     Kind::Task,
     "TASK",
     &TdmMain::qrySoftInstalls,
     {}},
    {&TdmMain::actTaskService,
     "actTaskService",
     "Task",
     "Task From Service Log",
     "",
     "Set task for this service log",
     Kind::TaskFromService,
     "TASK",
     &TdmMain::qryService,
     {}},
    {&TdmMain::actPart_Install,
     "actPart_Install",
     "Parts",
     "Install",
     "",
     "",
     Kind::Install,
     "",
     &TdmMain::qryParts,
     {}},
    {&TdmMain::actMachine_Attach,
     "actMachine_Attach",
     "Machines",
     "Attach",
     "",
     "Attach machine as peripheral",
     Kind::Attach,
     "",
     &TdmMain::qryMachines,
     {}},
    {&TdmMain::actMiscellanyRestock,
     "actMiscellanyRestock",
     "Miscellany",
     "Restock",
     "",
     "Restock this miscellany item",
     Kind::Stock,
     "Restock",
     &TdmMain::qryMiscellany,
     {}},
    {&TdmMain::actMiscellanyLoan,
     "actMiscellanyLoan",
     "Miscellany",
     "Loan",
     "",
     "Loan miscellany to individual",
     Kind::Stock,
     "Loan",
     &TdmMain::qryMiscellany,
     {}},
    {&TdmMain::actMiscellanyWriteOff,
     "actMiscellanyWriteOff",
     "Miscellany",
     "Write Off",
     "",
     "Write off/consume miscellany",
     Kind::Stock,
     "Write Off",
     &TdmMain::qryMiscellany,
     {}},
    {&TdmMain::actSoftware_Install,
     "actSoftware_Install",
     "Software",
     "Install",
     "",
     "",
     Kind::None,
     "",
     nullptr,
     {}},
};

// What a new row in a child list opens instead, with the message shown while its master list is
// empty.
using ChildTemplate = std::unique_ptr<TInventoryItem> (*)(const DataSet& master);

// Gives a Null QVariant when CurrentUser is not set; each caller passes the result on through
// valueOf<int>().
QVariant currentUserID()
{
    return CurrentUser ? CurrentUser->ID() : QVariant();
}

// Converts a database variant into a ty3::Value through ty3::fromDb, starting from a
// default-constructed Value.
template <typename T> ty3::Value<T> valueOf(const QVariant& v)
{
    ty3::Value<T> out;
    ty3::fromDb(v, out);
    return out;
}

// The reverse for integer keys: an empty Value becomes a Null QVariant, so an unset key is written
// as Null and not as 0.
QVariant variantOf(const ty3::Value<int>& v)
{
    return v.hasValue() ? QVariant(v.value()) : QVariant();
}

// Template for a new part under the current machine. It takes the machine's ID as its attachment
// and the machine's location. Unlike the other child templates, it is always non-system and
// non-template instead of copying those flags from the machine.
std::unique_ptr<TInventoryItem> partFor(const DataSet& machine)
{
    auto part = std::make_unique<TPart>();
    part->FSystem = false;
    part->FTemplate = false;
    part->FAttachmentID = valueOf<int>(machine.value(kID));
    part->FLocationID = valueOf<int>(machine.value(QStringLiteral("LocationID")));
    return part;
}

// Template for a new install on the current machine: it copies the machine's System and Template
// flags, uses the machine's ID as its container, and records the current user as installer.
std::unique_ptr<TInventoryItem> softwareInstallFor(const DataSet& machine)
{
    auto install = std::make_unique<TSoftwareInstallation>();
    install->FSystem = machine.value(QStringLiteral("System")).toBool();
    install->FTemplate = machine.value(QStringLiteral("Template")).toBool();
    install->FContainerID = valueOf<int>(machine.value(kID));
    install->FInstalledByID = valueOf<int>(currentUserID());
    return install;
}

// A new peripheral is a machine attached to the current one. It inherits the host's flags,
// location and user, and its AttachmentID is the host's ID, so it belongs in qryMacPeripherals and
// not in qryMachines, which lists only machines whose AttachmentID is Null.
std::unique_ptr<TInventoryItem> peripheralFor(const DataSet& machine)
{
    auto peripheral = std::make_unique<TMachine>();
    peripheral->FSystem = machine.value(QStringLiteral("System")).toBool();
    peripheral->FTemplate = machine.value(QStringLiteral("Template")).toBool();
    peripheral->FLocationID = valueOf<int>(machine.value(QStringLiteral("LocationID")));
    peripheral->FUserID = valueOf<int>(machine.value(QStringLiteral("UserID")));
    peripheral->FAttachmentID = valueOf<int>(machine.value(kID));
    return peripheral;
}

// Template for a new network install on the current machine: it copies the machine's flags, uses
// the machine's ID as MachineID, and records the current user as installer.
std::unique_ptr<TInventoryItem> networkInstallFor(const DataSet& machine)
{
    auto install = std::make_unique<TNetworkInstallation>();
    install->FSystem = machine.value(QStringLiteral("System")).toBool();
    install->FTemplate = machine.value(QStringLiteral("Template")).toBool();
    install->FMachineID = valueOf<int>(machine.value(kID));
    install->FInstalledByID = valueOf<int>(currentUserID());
    return install;
}

// Template for a new medium of the current software product; its master is qrySoftware, not a
// machine.
std::unique_ptr<TInventoryItem> mediumFor(const DataSet& software)
{
    auto medium = std::make_unique<TMedium>();
    medium->FSystem = software.value(QStringLiteral("System")).toBool();
    medium->FTemplate = software.value(QStringLiteral("Template")).toBool();
    medium->FSoftwareID = valueOf<int>(software.value(kID));
    return medium;
}

// Ties a detail list to its master list, the editor word for its record kind, the function that
// builds the pre-filled record from the master's current row, and the message newChildItem
// receives for an empty master.
struct ChildNew {
    Query query;
    Query master;
    const char* word;
    ChildTemplate make;
    const char* emptyMessage;
};

// Five detail lists. qryMiscUses gets its own insert hook in createQueries(), and qryCustom and
// qryLinks get none here.
const ChildNew kChildNew[] = {
    {&TdmMain::qryMacParts, &TdmMain::qryMachines, "PART", partFor,
     "This area of Tessaly is where you define the parts for each machine in your inventory. To "
     "create a machine, either click on the \"New Machine\" button, or press Ctrl+Alt+M. Once "
     "you have created a machine, you can use this area to define the parts for that machine."},
    {&TdmMain::qryMacSoftware, &TdmMain::qryMachines, "SOFTWARE_INSTALL", softwareInstallFor,
     "This area of Tessaly is where you define the software that is installed on each machine in "
     "your inventory. To create a machine, either click on the \"New Machine\" button, or press "
     "Ctrl+Alt+M. Once you have created a machine, you can use this area to define the software "
     "installations for that machine."},
    {&TdmMain::qryMacPeripherals, &TdmMain::qryMachines, "MACHINE", peripheralFor,
     "This area of Tessaly is where you define the peripherals that are attached to each machine "
     "in your inventory. To create a machine, either click on the \"New Machine\" button, or "
     "press Ctrl+Alt+M. Once you have created a machine, you can use this area to define the "
     "peripherals for that machine."},
    {&TdmMain::qryMacNetworks, &TdmMain::qryMachines, "NETWORK_INSTALL", networkInstallFor,
     "This area of Tessaly is where you define the networks that the machines in your inventory "
     "are installed on. To create a machine, either click on the \"New Machine\" button, or "
     "press Ctrl+Alt+M. Once you have created a machine, you can use this area to define the "
     "network installations for that machine."},
    {&TdmMain::qrySoftMedia, &TdmMain::qrySoftware, "MEDIUM", mediumFor,
     "This area of Tessaly is where you define the media that you have for each of the software "
     "products in your inventory. To create a new software product, either click on the \"New "
     "Software Product\" button, or press Ctrl+Alt+S. Once you have created a software product, "
     "you can use this area to define the media for that software."},
};

/// The current row's value, or Null when the list is closed or empty.
QVariant currentValue(const DataSet* ds, const QString& field)
{
    // ds must not be null; every caller passes a query member. Callers read the ID through this
    // function and treat Null as having no row. A row whose field is itself Null reads the same
    // way. Example: an open but empty qryParts has currentRow() -1 and gives Null.
    return ds->isOpen() && ds->currentRow() >= 0 ? ds->value(field) : QVariant();
}

} // namespace

// Queries are created before actions because createActions() reads the query members to connect
// the enabling signals. Nothing is opened here; dbMainCreate() does that.
TdmMain::TdmMain(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmMain"));
    createQueries();
    createActions();
    // Only the first instance becomes the global; later instances leave it alone.
    if (!dmMain)
        dmMain = this;
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    // The hooks are given back only if this module still holds them, so a later replacement by
    // another module is not undone; FPreviousHooks is what dbMainCreate() displaced.
    if (FHooksInstalled && &ty3::programHooks() == this)
        ty3::setProgramHooks(FPreviousHooks);
    // Cleared only by the instance that set it.
    if (dmMain == this)
        dmMain = nullptr;
}

// Two passes, so every data source exists before any master link is made, whatever the order of
// the table rows.
void TdmMain::createQueries()
{
    for (const QueryText& q : kQueries) {
        // Parented to the module, so Qt deletes it along with the module.
        auto* ds = new DataSet(QString::fromLatin1(q.name), this);
        ds->setSql(QString::fromLatin1(q.sql));
        // Written through the member pointer, so the table alone decides which member holds which
        // query.
        this->*q.query = ds;
        this->*q.source = new DataSource(QString::fromLatin1(q.sourceName), ds, this);
    }
    for (const QueryText& q : kQueries) {
        DataSet* ds = this->*q.query;
        // Detail lists are bound to the master source that their statements' :ID parameter refers
        // to.
        if (q.master)
            ds->setMasterSource(this->*q.master);
        // Top-level lists only. qryOptions has no master and no new action, so inserts there get
        // no hook and stay plain inserts.
        if (q.master == nullptr && ds != qryOptions) {
            // A list never types a row: the insert gives way to the area's editor.
            const Action newAction = q.newAction;
            // For qrySoftInstalls, whose new action is null, the insert is only cancelled.
            ds->hooks().onNewRecord = [this, newAction](DataSet& d) {
                // Cancel first, so the list is back in browse state before the editor opens.
                d.cancel();
                if (newAction)
                    (this->*newAction)->trigger();
            };
        }
    }
    // These detail lists open an editor pre-filled from their master's current row; see
    // childNewRecord().
    for (const ChildNew& c : kChildNew)
        (this->*c.query)->hooks().onNewRecord = [this](DataSet& d) { childNewRecord(d); };
    // Loans are never typed into the list either: the loan dialog opens.
    qryMiscUses->hooks().onNewRecord = [this](DataSet& d) {
        // The loan is against the current miscellany item; when there is none, currentValue() is
        // Null and the dialog receives 0 from toInt().
        d.cancel();
        ty3::openStockDialog(QStringLiteral("Loan"), currentValue(qryMiscellany, kID).toInt(),
                             QVariant());
    };
    // A calculated copy of UsageCount, set for each row by the hook below.
    qryMiscUses->addCalculatedField(QStringLiteral("Using"), ty3::FieldType::Integer);
    qryMiscUses->hooks().onCalcFields = [](DataSet& d) {
        d.setValue(QStringLiteral("Using"), d.value(QStringLiteral("UsageCount")));
    };

    // InUse and Available are filled for each row by qryMiscellanyCalcFields(), which runs one
    // scalar query per row.
    qryMiscellany->addCalculatedField(QStringLiteral("InUse"), ty3::FieldType::Integer);
    qryMiscellany->addCalculatedField(QStringLiteral("Available"), ty3::FieldType::Integer);
    qryMiscellany->hooks().onCalcFields = [this](DataSet& d) { qryMiscellanyCalcFields(d); };

    // The options are passed to the refresh layer each time the row is read or saved, so an edited
    // option takes effect without reopening.
    qryOptions->hooks().afterOpen = [](DataSet& d) { TY3_API_DataRefresh_ApplyOptions(d); };
    qryOptions->hooks().afterPost = [](DataSet& d) { TY3_API_DataRefresh_ApplyOptions(d); };
    // When dmRefresh does not exist yet, the options data set is not handed over here.
    if (dmRefresh)
        dmRefresh->SetOptions(qryOptions);
}

// Every action starts disabled, and UpdateActions() enables them once dbMainCreate() has set
// FActionsLive. Each handler is wrapped in ty3::handler and switches on the kind in its table
// entry.
void TdmMain::createActions()
{
    for (const ActionEntry& entry : kActions) {
        auto* action = new QAction(QString::fromLatin1(entry.caption), this);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setProperty("category", QString::fromLatin1(entry.category));
        if (*entry.hint)
            action->setToolTip(QString::fromLatin1(entry.hint));
        if (*entry.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
        action->setEnabled(false);
        this->*entry.action = action;
        FActions.append(action);

        // A pointer into the static table is captured instead of a copy of the entry; the table
        // outlives the module.
        const ActionEntry* s = &entry;
        connect(action, &QAction::triggered, this, ty3::handler([this, s] {
                    const QString word = QString::fromLatin1(s->word);
                    // ds is null only for New and None entries, and neither of them reads it.
                    DataSet* ds = s->query ? this->*s->query : nullptr;
                    switch (s->kind) {
                    case Kind::New: {
                        ty3::BusyCursor busy;
                        // A null template is passed on to the program-wide NewServiceLog; every
                        // other word goes to ty3::newItem.
                        if (word == QLatin1String("SERVICE"))
                            NewServiceLog(nullptr);
                        else
                            ty3::newItem(word, nullptr);
                        break;
                    }
                    case Kind::Edit: {
                        const QVariant id = currentValue(ds, kID);
                        // With no current row there is nothing to edit, so no busy cursor is shown
                        // either.
                        if (id.isNull())
                            return;
                        ty3::BusyCursor busy;
                        ty3::editItem(word, id.toInt());
                        break;
                    }
                    case Kind::Service: {
                        // The log is filled from the row's columns, so a row must exist.
                        if (currentValue(ds, kID).isNull())
                            return;
                        auto log = std::make_unique<TServiceLog>();
                        log->FSystem = false;
                        log->FTemplate = false;
                        log->FServicedByID = valueOf<int>(currentUserID());
                        // Each pair copies one column of the current row into a log field. For a
                        // software install, SoftwareID goes to FSoftwareID and ContainerID goes to
                        // FMachineID, so the log names both the product and the machine.
                        for (const auto& [field, column] : s->fills)
                            (*log).*field = valueOf<int>(ds->value(QString::fromLatin1(column)));
                        NewServiceLog(std::move(log));
                        break;
                    }
                    case Kind::Task: {
                        const QVariant id = currentValue(ds, kID);
                        if (!id.isNull())
                            TaskForItem(id);
                        break;
                    }
                    // Unlike Task, which hands the item ID to TaskForItem(), this case builds the
                    // task itself, with the service log's ID as FServiceID.
                    case Kind::TaskFromService: {
                        const QVariant id = currentValue(ds, kID);
                        if (id.isNull())
                            return;
                        auto task = std::make_unique<TTask>();
                        task->FSystem = false;
                        task->FTemplate = false;
                        task->FServiceID = valueOf<int>(id);
                        ty3::BusyCursor busy;
                        ty3::newItem(QStringLiteral("TASK"), std::move(task));
                        break;
                    }
                    case Kind::Stock: {
                        const QVariant id = currentValue(ds, kID);
                        if (!id.isNull())
                            ty3::openStockDialog(word, id.toInt(), QVariant());
                        break;
                    }
                    // Both of these ask for a target machine before changing anything; see their
                    // Execute methods.
                    case Kind::Install:
                        actPart_InstallExecute();
                        break;
                    case Kind::Attach:
                        actMachine_AttachExecute();
                        break;
                    case Kind::None:
                        break;
                    }
                }));
    }
    // The actions on a list's current row follow the list: none while it is empty.
    QList<DataSet*> lists;
    // Each distinct list is collected once, although several actions share a list such as
    // qryMiscellany, so its signals are connected only once.
    for (const ActionEntry& entry : kActions) {
        if (entry.query && !lists.contains(this->*entry.query))
            lists.append(this->*entry.query);
    }
    for (DataSet* list : std::as_const(lists)) {
        // Before FActionsLive is set, signals from the opening in dbMainCreate() are ignored;
        // dbMainCreate() calls UpdateActions() itself at the end.
        const auto update = [this] {
            if (FActionsLive)
                UpdateActions();
        };
        // Any change to whether a row exists, or to which row is current, may turn actions on or
        // off.
        for (auto signal : {&DataSet::opened, &DataSet::closed, &DataSet::reset})
            connect(list, signal, this, update);
        for (auto signal :
             {&DataSet::rowInserted, &DataSet::rowRemoved, &DataSet::currentRowChanged})
            connect(list, signal, this, update);
    }
}

// Enabling has two parts: the editor or dialog for the entry's word must be available, and an
// action on a row needs its list to have a current row with an ID. Example: actEditPart is enabled
// only when an editor for PART exists and qryParts has a current row.
void TdmMain::UpdateActions()
{
    for (const ActionEntry& entry : kActions) {
        const QString word = QString::fromLatin1(entry.word);
        bool enabled = false;
        switch (entry.kind) {
        case Kind::New:
        case Kind::Edit:
        case Kind::Service:
        case Kind::Task:
        case Kind::TaskFromService:
            // Task and TaskFromService check the TASK editor, Service checks SERVICE, and New and
            // Edit check their own record word.
            enabled = ty3::hasEditor(word);
            break;
        case Kind::Stock:
            enabled = ty3::hasStockDialog(word);
            break;
        case Kind::Install:
        case Kind::Attach:
            // Install and Attach need no editor to start; only the row check below applies to
            // them.
            enabled = true;
            break;
        case Kind::None:
            break;
        }
        // What works on the current row of a list has nothing to work on while the list is
        // empty.
        if (enabled && entry.kind != Kind::New && entry.query)
            enabled = !currentValue(this->*entry.query, kID).isNull();
        (this->*entry.action)->setEnabled(enabled);
    }
}

// The order is kQueries' order, which dbMainCreate() and DataModuleDestroy() use to rewrite, open
// and close the data sets; masters come before their detail lists, and qryOptions comes last.
QList<DataSet*> TdmMain::dataSets() const
{
    QList<DataSet*> out;
    for (const QueryText& q : kQueries)
        out.append(this->*q.query);
    return out;
}

// Linear scan where the first match wins and an empty string means no format. Example: (qryParts,
// "saleprice") matches the SalePrice row and returns its money format.
QString TdmMain::FieldDisplayFormat(const DataSet* ADataSet, const QString& AField) const
{
    for (const DisplayFormat& f : kDisplayFormats) {
        if (this->*f.query == ADataSet &&
            AField.compare(QLatin1String(f.field), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.format);
    }
    return {};
}

// Runs once, and only when the lookup module exists; if dmLookup is missing, the lists get no
// lookup columns until a later call adds them.
void TdmMain::addLookupFields()
{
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
    // Both activity views start out showing everything.
    ServiceViewType = avtAll;
    TaskViewType = avtAll;
    addLookupFields();
    // Each statement's text is rewritten in place before any query opens.
    for (DataSet* ds : dataSets())
        ds->setSql(TY3_ApplyPlaceholders(ds->sql()));
    // Masters open before their detail lists because kQueries lists masters first.
    for (DataSet* ds : dataSets())
        ds->open();
    // Without the refresh module no registrations are made, and DataModuleDestroy() finds none to
    // remove.
    if (dmRefresh) {
        for (const Registration& r : kRegistrations)
            FRegistrations.Add(dmRefresh->*r.speaker, this->*r.query);
    }
    // The record-detail layer reads the links and custom fields through these getters.
    ty3::setRecordDetailData({[this] { return qryLinks; }, [this] { return qryCustom; }});
    // From this point, list changes update the actions.
    FActionsLive = true;
    // Installed once. FFallbackHooks keeps the hooks that were in force before this module, which
    // OptionFlag() falls back to; FPreviousHooks is what the destructor restores.
    if (!FHooksInstalled) {
        FFallbackHooks = &ty3::programHooks();
        FPreviousHooks = ty3::setProgramHooks(this);
        FHooksInstalled = true;
    }
    // One pass is needed now, because the signals from opening arrived before FActionsLive was
    // set.
    UpdateActions();
}

// Also run by the destructor. The record-detail data is cleared only when this module has
// registrations or still provides the links, so data installed by another module is left alone.
void TdmMain::DataModuleDestroy()
{
    if (!FRegistrations.empty() || ty3::recordLinks() == qryLinks)
        ty3::setRecordDetailData({});
    // The registrations are removed before the data sets close.
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}

// For each row, InUse is the sum of UsageCount over the item's uses, read by a separate scalar
// query, and Available is Total minus that sum. Example: Total 10 with uses of 3 and 2 gives InUse
// 5 and Available 5. With no uses the sum is Null, so InUse stays Null and Available equals Total,
// because toLongLong() of Null is 0.
void TdmMain::qryMiscellanyCalcFields(DataSet& DataSet)
{
    try {
        const QVariant inUse = ty3::sql::scalar(
            ty3::mainConnection(),
            QStringLiteral("Select Sum(MiscUses.UsageCount) As InUse from MiscUses where "
                           "MiscUses.MiscID=?"),
            {DataSet.value(kID)});
        const qlonglong total = DataSet.value(QStringLiteral("Total")).toLongLong();
        DataSet.setValue(QStringLiteral("InUse"),
                         inUse.isNull() ? QVariant() : QVariant(inUse.toLongLong()));
        DataSet.setValue(QStringLiteral("Available"), total - inUse.toLongLong());
    } catch (const ty3::Error&) {
        // The figures are only shown; a failure must not stop the list from showing.
        DataSet.setValue(QStringLiteral("InUse"), 0);
        DataSet.setValue(QStringLiteral("Available"), 0);
    }
}

// Reads a flag from the open options row; otherwise it asks the hooks that were current before
// this module installed itself.
bool TdmMain::OptionFlag(const QString& AName)
{
    if (qryOptions->isOpen() && qryOptions->currentRow() >= 0)
        return qryOptions->value(AName).toBool();
    // Before the module is open the data layer's own reading answers.
    ty3::ProgramHooks* fallback = FFallbackHooks ? FFallbackHooks : &ty3::programHooks();
    // When the fallback is this module itself, the call below would come straight back here, so an
    // error is thrown instead.
    if (fallback == this)
        throw ty3::DatabaseError(QStringLiteral("The options are not open."));
    return fallback->OptionFlag(AName);
}

// The qualification picks the program-wide function, not this member, so the template is forwarded
// without recursion.
void TdmMain::NewServiceLog(std::unique_ptr<TServiceLog> ATemplate)
{
    ::NewServiceLog(std::move(ATemplate));
}

// Service logs can open only when an editor is registered for SERVICE.
bool TdmMain::CanOpenServiceLog()
{
    return ty3::hasEditor(QStringLiteral("SERVICE"));
}

// Forwards to the program-wide TaskForItem, which is chosen by the qualification.
void TdmMain::TaskForItem(const QVariant& AItemID)
{
    ::TaskForItem(AItemID);
}

// Cancels the insert, then finds the list's entry in kChildNew and hands newChildItem the master
// data set, the template builder and the empty-master message. A list with no entry is only
// cancelled.
void TdmMain::childNewRecord(DataSet& ADataSet)
{
    ADataSet.cancel();
    for (const ChildNew& c : kChildNew) {
        if (this->*c.query == &ADataSet) {
            ty3::newChildItem(QString::fromLatin1(c.word), *(this->*c.master), c.make,
                              QString::fromLatin1(c.emptyMessage));
            return;
        }
    }
}

// Writes a journal entry directly through the main connection, dated now, credited to the current
// user and about AItemID.
void TdmMain::writeJournal(const QString& ADescription, const QVariant& AItemID)
{
    TJournalEntry entry;
    entry.FDescription = ADescription;
    entry.FSystem = false;
    entry.FTemplate = false;
    entry.FContactID = valueOf<int>(currentUserID());
    entry.FEventDate = QDateTime::currentDateTime();
    entry.FItemID = valueOf<int>(AItemID);
    TY3_API_Journal_New(entry, ty3::mainConnection());
}

// Builds a log of completed work: the service date and completion date are the same moment, and
// the current user is recorded as the one who did the servicing.
std::unique_ptr<TServiceLog> TdmMain::serviceLogFor(const QString& ADescription) const
{
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    log->FServicedByID = valueOf<int>(currentUserID());
    const QDateTime now = QDateTime::currentDateTime();
    log->FServiceDate = now;
    log->FDateCompleted = now;
    log->FDescription = ADescription;
    return log;
}

// Installs the current part in a machine the user picks, then writes the optional journal entry
// and service log.
void TdmMain::actPart_InstallExecute()
{
    const QVariant partID = currentValue(qryParts, kID);
    // The part is remembered by ID, not by row, so it can be found again after the picker closes.
    if (partID.isNull())
        return;
    std::unique_ptr<TMachine> machine = TY3_SelectMachine_Select(
        QStringLiteral("Please select the machine to install the part in."), QString());
    // If the picker is cancelled, nothing changes.
    if (!machine)
        return;
    ty3::BusyCursor busy;
    // A refresh while the picker was open may have moved the list; the part is found again.
    if (!qryParts->locate(kID, partID))
        return;
    // The text is built after the locate, so it names the part as the list now reads it.
    const QString text = QStringLiteral("Installed ") + qryParts->value(kDescription).toString() +
                         QStringLiteral(" in ") + machine->FDescription.valueOr(QString());

    // The part is saved first, so that a failed save leaves no entry or service log behind.
    try {
        // The part takes the machine as its attachment and moves to the machine's location.
        qryParts->setValue(QStringLiteral("AttachmentID"), variantOf(machine->FId));
        qryParts->setValue(QStringLiteral("LocationID"), variantOf(machine->FLocationID));
        qryParts->post();
    } catch (...) {
        // A failed post leaves the row in edit state; cancel returns it to browse before the error
        // propagates.
        qryParts->cancel();
        throw;
    }
    // The journal entry and the service log are each governed by their own option flag, read only
    // after the save succeeded.
    if (OptionFlag(QStringLiteral("Journal_Parts_Install")))
        writeJournal(text, partID);
    if (OptionFlag(QStringLiteral("Service_Parts_Install"))) {
        auto log = serviceLogFor(text);
        // The log names both the machine and the installed part.
        log->FMachineID = machine->FId;
        log->FPartID = valueOf<int>(partID);
        busy.restore();
        NewServiceLog(std::move(log));
    }
}

// Attaches the current machine to another machine the user picks as its host, then writes the
// optional journal entry and service log.
void TdmMain::actMachine_AttachExecute()
{
    const QVariant peripheralID = currentValue(qryMachines, kID);
    if (peripheralID.isNull())
        return;
    // Neither the machine itself, nor anything below it, nor its present host can take it.
    QString exclusions = TY3_API_Machines_PeripheralsOf(peripheralID.toInt());
    // The present host's ID is appended after a comma to what TY3_API_Machines_PeripheralsOf
    // returned; with no host, nothing is appended.
    const QVariant host = qryMachines->value(QStringLiteral("AttachmentID"));
    if (!host.isNull())
        exclusions += QLatin1Char(',') + QString::number(host.toInt());
    std::unique_ptr<TMachine> machine = TY3_SelectMachine_Select(
        QStringLiteral("Which machine should this peripheral be attached to?"), exclusions);
    if (!machine)
        return;
    ty3::BusyCursor busy;
    // The peripheral is found again after the picker; if it is gone, nothing is changed.
    if (!qryMachines->locate(kID, peripheralID))
        return;
    const QString text = QStringLiteral("Attached ") + qryMachines->value(kDescription).toString() +
                         QStringLiteral(" to ") + machine->FDescription.valueOr(QString());

    try {
        // Once posted, the row no longer matches qryMachines' AttachmentID Is Null filter; when
        // the lists are read again, it shows under its host's peripherals.
        qryMachines->setValue(QStringLiteral("AttachmentID"), variantOf(machine->FId));
        qryMachines->setValue(QStringLiteral("LocationID"), variantOf(machine->FLocationID));
        qryMachines->post();
    } catch (...) {
        qryMachines->cancel();
        throw;
    }
    if (OptionFlag(QStringLiteral("Journal_Machines_Attach")))
        writeJournal(text, peripheralID);
    if (OptionFlag(QStringLiteral("Service_Machines_Attach"))) {
        auto log = serviceLogFor(text);
        // The log is about the peripheral, not the host, while the part install names both machine
        // and part.
        log->FMachineID = valueOf<int>(peripheralID);
        busy.restore();
        NewServiceLog(std::move(log));
    }
}
