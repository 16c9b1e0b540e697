/*
 * Holds the table of list grid members, the small grid classes that each pick one entry, and the
 * registration of a grid factory per main-window area. TY3_ListGridMember indexes the table by a
 * ListGridKind's integer value, so the table's order must follow the enum's. Most grid classes
 * only pass their entry to TfrmListGrid. Parts adds a Choose Template item, and Software Installs
 * adds Show Machine and Show Software items whose enabled state follows the current row.
 * TY3_RegisterListGrids must run with the module the grids will use, since each factory captures
 * that pointer.
 */
#include "tessaly/grids/ListGrids.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Tasks.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/TY3_Search.h"

#include <QAction>
#include <QMenu>

#include <functional>

namespace {

using Summary = ty3::GridColumn::Summary;

// Every literal passed here is plain ASCII, so Latin-1 conversion keeps it unchanged.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// A task's priority as the task editor names it; an unknown code as it is stored.
QString priorityText(const QVariant& value)
{
    // The stored value is trimmed before comparing, so a code padded with blanks still matches. An
    // unknown code is returned trimmed, not as stored.
    const QString code = value.toString().trimmed();
    for (const auto& [stored, words] : TfrmDetails_Tasks::Priorities()) {
        if (stored == code)
            return words;
    }
    return code;
}

// Where the statements of the table say ":SQLFALSE", SQL_FALSE stands; the pieces are joined
// with no further blanks.
const QList<ListGridMember>& members()
{
    // Entries are positional: gridKey, source, explorer, archive, sort, sortStatement,
    // groupSummary, newAction, editAction, extraActions, visible, hidden, otherFieldsHidden,
    // footers. Tasks and Servicing leave sortStatement empty because their sort kind builds the
    // statement from the filter. Machines lists its hidden columns instead of taking the remaining
    // fields, and counts records with a singular wording for one. Software Installs sorts in
    // memory, has no New action and no explorer.
    static const QList<ListGridMember> table{
        // Networks
        {S("Networks"),
         &TdmMain::scrNetworks,
         &TdmExplorer::qryNetworkExplorer,
         &TY3_API_Networks_Delete,
         ListGridSort::Statement,
         S(" Select * From Networks  Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Networks)"),
         &TdmMain::actNewNetwork,
         &TdmMain::actEditNetwork,
         {&TdmMain::actServiceNetwork, &TdmMain::actTaskNetwork},
         {{S("ID"), {}}, {S("Type"), {}}, {S("Description"), {}}},
         {},
         true,
         {}},
        // Machines
        {S("Machines"),
         &TdmMain::srcMachines,
         &TdmExplorer::qryMachineExplorer,
         &TY3_API_Machines_Delete,
         ListGridSort::Statement,
         S(" Select * From Machines  Where  Archive = :SQLFALSE AND  Template = :SQLFALSE AND  "
           "AttachmentID Is Null "),
         S("(##### Machines)"),
         &TdmMain::actNewMachine,
         &TdmMain::actEditMachine,
         {&TdmMain::actMachine_Attach, &TdmMain::actServiceMachine, &TdmMain::actTaskMachine},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Type"), {}},
          {S("User"), {}},
          {S("Vendor"), {}},
          {S("Location"), {}}},
         {{S("Make"), {}},
          {S("Model"), {}},
          {S("ModelNumber"), S("Model Number")},
          {S("Name"), {}},
          {S("SerialNumber"), S("Serial Number")},
          {S("BarcodeNumber"), S("Barcode")},
          {S("DateAcquired"), S("Date Acquired")},
          {S("PurchasePrice"), S("Purchase Price")},
          {S("DateSold"), S("Date Sold")},
          {S("SalePrice"), S("Sale Price")},
          {S("DepreciationMethod"), S("Depreciation Method")},
          {S("DepreciationRate"), S("Depreciation Rate")},
          {S("WarrantyExpires"), S("Warranty Expires")},
          {S("WarrantyDetails"), S("Warranty Details")}},
         false,
         {{S("ID"), Summary::Count, S("'('0' records)'"), S("'('0' record)'")},
          {S("PurchasePrice"), Summary::Average, S("'(Avg: $'0')'"), {}}}},
        // Parts
        {S("Parts"),
         &TdmMain::srcParts,
         nullptr,
         &TY3_API_Parts_Delete,
         ListGridSort::Statement,
         S(" Select * From Parts  Where  Archive = :SQLFALSE AND  Template = :SQLFALSE AND  "
           "AttachmentID Is Null "),
         S("(##### Parts)"),
         &TdmMain::actNewPart,
         &TdmMain::actEditPart,
         {&TdmMain::actPart_Install, &TdmMain::actServicePart, &TdmMain::actTaskPart},
         {{S("ID"), {}}, {S("Type"), {}}, {S("Description"), {}}, {S("Vendor"), {}}},
         {},
         true,
         {}},
        // Software products
        {S("Software"),
         &TdmMain::srcSoftware,
         &TdmExplorer::qrySoftwareExplorer,
         &TY3_API_Software_Delete,
         ListGridSort::Statement,
         S(" Select * From Software   Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Products)"),
         &TdmMain::actNewSoftware,
         &TdmMain::actEditSoftware,
         {&TdmMain::actServiceSoftware, &TdmMain::actTaskSoftware},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Product"), {}},
          {S("Publisher"), {}},
          {S("Version"), {}}},
         {},
         true,
         {}},
        // Miscellany
        {S("Miscellany"),
         &TdmMain::srcMiscellany,
         nullptr,
         &TY3_API_Miscellany_Delete,
         ListGridSort::Statement,
         S(" Select * From Miscellany  Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Items)"),
         &TdmMain::actNewMiscellany,
         &TdmMain::actEditMiscellany,
         {},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Total"), {}},
          {S("InUse"), S("In Use")},
          {S("Available"), {}}},
         {},
         true,
         {}},
        // Organisations
        {S("Organisations"),
         &TdmMain::srcOrganisations,
         &TdmExplorer::qryContactExplorer,
         &TY3_API_Organisations_Delete,
         ListGridSort::Statement,
         S(" Select * From Organisations  Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Organizations)"),
         &TdmMain::actNewOrganisation,
         &TdmMain::actEditOrganisation,
         {},
         {{S("ID"), {}}, {S("Description"), {}}, {S("Phone"), {}}, {S("Fax"), {}}},
         {},
         true,
         {}},
        // Individuals
        {S("Individuals"),
         &TdmMain::srcIndividuals,
         &TdmExplorer::qryContactExplorer,
         &TY3_API_Contacts_Delete,
         ListGridSort::Statement,
         S(" Select * From Contacts   Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Individuals)"),
         &TdmMain::actNewIndividual,
         &TdmMain::actEditIndividual,
         {},
         {{S("ID"), {}},
          {S("Organisation"), S("Organization")},
          {S("LastName"), S("Last Name")},
          {S("WorkPhone"), S("Work Phone")},
          {S("MobilePhone"), S("Mobile Phone")}},
         {},
         true,
         {}},
        // Tasks
        {S("Tasks"),
         &TdmMain::srcTasks,
         &TdmExplorer::qryActivityExplorer,
         &TY3_API_Tasks_Delete,
         ListGridSort::TaskFilter,
         {},
         S("(##### Tasks)"),
         &TdmMain::actNewTask,
         &TdmMain::actEditTask,
         {&TdmMain::actServiceTask},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Priority"), {}, &priorityText},
          {S("ServiceLog"), S("Service Log")},
          {S("AssignedTo"), S("Assigned To")},
          {S("ActivationDate"), S("Activation Date")},
          {S("DateDue"), S("Date Due")}},
         {},
         true,
         {}},
        // Service logs
        {S("Servicing"),
         &TdmMain::srcService,
         &TdmExplorer::qryActivityExplorer,
         &TY3_API_Service_Delete,
         ListGridSort::ServiceFilter,
         {},
         S("(##### Entries)"),
         &TdmMain::actNewServiceLog,
         &TdmMain::actEditServiceLog,
         {&TdmMain::actTaskService},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Task"), {}},
          {S("ServiceDate"), S("Service Date")},
          {S("DatePromised"), S("Date Promised")}},
         {},
         true,
         {}},
        // Journal
        {S("Journal"),
         &TdmMain::srcJournal,
         nullptr,
         &TY3_API_Journal_Delete,
         ListGridSort::Statement,
         S(" Select * From Journal   Where  Archive = :SQLFALSE AND  Template = :SQLFALSE"),
         S("(##### Entries)"),
         &TdmMain::actNewJournalEntry,
         &TdmMain::actEditJournalEntry,
         {},
         {{S("ID"), {}},
          {S("Description"), {}},
          {S("Item"), {}},
          {S("EventDate"), S("Event Date")}},
         {},
         true,
         {}},
        // Software installations
        {S("Software Installs"),
         &TdmMain::srcSoftInstalls,
         nullptr,
         &TY3_API_SoftwareInstalls_Delete,
         ListGridSort::InMemory,
         {},
         S("(##### Installations)"),
         nullptr,
         &TdmMain::actEditSoftwareInstall,
         {},
         {{S("ID"), {}},
          {S("Machine"), {}},
          {S("Software"), {}},
          {S("InstalledBy"), S("Installed By")},
          {S("DateInstalled"), S("Date Installed")}},
         {{S("SoftwareID"), S("Software ID")}, {S("ContainerID"), S("Machine ID")}},
         false,
         {}},
    };
    // Grids keep a reference to their entry rather than a copy. The function-static table is built
    // once on first call and lives until the program ends, so those references stay valid.
    return table;
}

} // namespace

const ListGridMember& TY3_ListGridMember(ListGridKind AKind)
{
    // The kind's integer value is used directly as the row of the table.
    return members().at(qsizetype(AKind));
}

// With a null module, the base constructor falls back to dmMain.
TfrmGrid_Networks::TfrmGrid_Networks(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Networks), AModule, parent)
{}

TfrmGrid_Machines::TfrmGrid_Machines(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Machines), AModule, parent)
{}

TfrmGrid_Parts::TfrmGrid_Parts(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Parts), AModule, parent),
      mnuChooseTemplate(new QAction(QStringLiteral("Choose Template..."), this))
{
    mnuChooseTemplate->setObjectName(QStringLiteral("mnuChooseTemplate"));
    // Extra items exist only when the grid has a module, so without one Choose Template is made
    // but never placed in the menu. Otherwise it goes just before the first extra item, right
    // after the separator.
    if (!extraItems().isEmpty())
        mnuItem->insertAction(extraItems().first(), mnuChooseTemplate);
    connect(mnuChooseTemplate, &QAction::triggered, this,
            ty3::handler([this] { mnuChooseTemplateClick(); }));
}

void TfrmGrid_Parts::mnuChooseTemplateClick()
{
    // A null result means nothing was chosen.
    std::unique_ptr<TInventoryItem> chosen = TY3_SelectTemplate_Select(TTemplateSelction::Parts);
    if (!chosen)
        return;
    // The chosen template's copy goes on with both flags cleared before it is handed over.
    chosen->FTemplate = false;
    chosen->FSystem = false;
    // Not owned by this list: switching area frees the list, never the user's unsaved part.
    ty3::newItem(S("PART"), std::move(chosen));
}

TfrmGrid_Software::TfrmGrid_Software(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Software), AModule, parent)
{}

TfrmGrid_Miscellany::TfrmGrid_Miscellany(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Miscellany), AModule, parent)
{}

TfrmGrid_Organisations::TfrmGrid_Organisations(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Organisations), AModule, parent)
{}

TfrmGrid_Individuals::TfrmGrid_Individuals(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Individuals), AModule, parent)
{}

TfrmGrid_Tasks::TfrmGrid_Tasks(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Tasks), AModule, parent)
{}

TfrmGrid_Servicing::TfrmGrid_Servicing(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Servicing), AModule, parent)
{}

TfrmGrid_Journal::TfrmGrid_Journal(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::Journal), AModule, parent)
{}

TfrmGrid_Software_Installs::TfrmGrid_Software_Installs(TdmMain* AModule, QWidget* parent)
    : TfrmListGrid(TY3_ListGridMember(ListGridKind::SoftwareInstalls), AModule, parent),
      GotoMachine1(new QAction(QStringLiteral("Show Machine"), this)),
      GotoSoftware1(new QAction(QStringLiteral("Show Software"), this))
{
    GotoMachine1->setObjectName(QStringLiteral("GotoMachine1"));
    GotoSoftware1->setObjectName(QStringLiteral("GotoSoftware1"));
    // The menu then reads Show Machine, Show Software, Delete.
    mnuItem->insertAction(mnuDelete, GotoMachine1);
    mnuItem->insertAction(mnuDelete, GotoSoftware1);
    connect(GotoMachine1, &QAction::triggered, this, ty3::handler([this] { GotoMachine1Click(); }));
    connect(GotoSoftware1, &QAction::triggered, this,
            ty3::handler([this] { GotoSoftware1Click(); }));
    // The base constructor's call ran before these items existed and dispatched to the base
    // version, so it is repeated here to set their state.
    updateItems();
}

namespace {

// The record the current installation names in `field`; Null when there is none.
QVariant referenced(const ty3::DataSet* ds, const char* field)
{
    // Null also when there is no data set, it is closed, it is empty or no row is current.
    // Otherwise the field's value, which may itself be null.
    if (!ds || !ds->isOpen() || ds->recordCount() < 1 || ds->currentRow() < 0)
        return {};
    return ds->value(S(field));
}

} // namespace

void TfrmGrid_Software_Installs::GotoMachine1Click()
{
    // updateItems keeps this item disabled while the value is null, so a click normally carries an
    // ID.
    TY3_Search_Machine_Open(referenced(srcGrid->dataSet(), "ContainerID"));
}

void TfrmGrid_Software_Installs::GotoSoftware1Click()
{
    TY3_Search_Software_Open(referenced(srcGrid->dataSet(), "SoftwareID"));
}

void TfrmGrid_Software_Installs::updateItems()
{
    TfrmListGrid::updateItems();
    const ty3::DataSet* ds = srcGrid->dataSet();
    // Each item needs both a referenced record and a registered editor for that kind.
    GotoMachine1->setEnabled(!referenced(ds, "ContainerID").isNull() &&
                             ty3::hasEditor(S("MACHINE")));
    GotoSoftware1->setEnabled(!referenced(ds, "SoftwareID").isNull() &&
                              ty3::hasEditor(S("SOFTWARE")));
}

namespace {

template <class Grid> std::function<TfrmGrid*()> factory(TdmMain* module)
{
    // The module pointer is captured by value. Each call makes a new grid with no parent, and the
    // pointer must stay valid as long as the registration is used.
    return [module] { return new Grid(module); };
}

} // namespace

void TY3_RegisterListGrids(TdmMain* AModule)
{
    // Area names are not the grid keys, e.g. "Software_Products" for the "Software" grid and
    // "Organizations" for "Organisations".
    const std::pair<const char*, std::function<TfrmGrid*()>> areas[] = {
        {"Networks", factory<TfrmGrid_Networks>(AModule)},
        {"Machines", factory<TfrmGrid_Machines>(AModule)},
        {"Parts", factory<TfrmGrid_Parts>(AModule)},
        {"Software_Products", factory<TfrmGrid_Software>(AModule)},
        {"Software_Installations", factory<TfrmGrid_Software_Installs>(AModule)},
        {"Miscellany", factory<TfrmGrid_Miscellany>(AModule)},
        {"Organizations", factory<TfrmGrid_Organisations>(AModule)},
        {"Individuals", factory<TfrmGrid_Individuals>(AModule)},
        {"Tasks", factory<TfrmGrid_Tasks>(AModule)},
        {"Servicing", factory<TfrmGrid_Servicing>(AModule)},
        {"Journal", factory<TfrmGrid_Journal>(AModule)},
    };
    for (const auto& [area, make] : areas) {
        // The area's existing forms are fetched and only the grid factory is replaced, so forms
        // registered earlier for the area are kept.
        ty3::AreaForms forms = ty3::areaForms(S(area));
        forms.grid = make;
        ty3::registerArea(S(area), std::move(forms));
    }
}
