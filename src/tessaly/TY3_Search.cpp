/*
 * Routes any record ID to its editor or to its place in the main window. Both entry points first
 * find the ID in the lookup module's list of every record, which gives its ItemType and archive
 * flag. Open then calls the kind's _Open function, which checks that an editor is registered
 * before opening it. Locate reads the parent ID where the kind is shown inside another record,
 * then calls the kind's _Locate function. Locating triggers the area's action on the main window,
 * finds the parent in its list, selects the details tab and finds the record. Failures are shown
 * through the shared prompter.
 */
#include "tessaly/TY3_Search.h"

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "common/FormRegistry.h"
#include "common/MenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Prompter.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"

#include <QAction>
#include <QComboBox>
#include <QTabBar>

namespace {

// Turns an ASCII literal into a QString for field names, SQL, item types and messages.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Both an invalid QVariant and a typed Null count as no ID.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

void locateError()
{
    ty3::prompter().message(S("Tessaly was unable to locate the requested item."),
                            S("Locate Error"), ty3::Prompter::Icon::Warning);
}

/// The row of the ID in the lookup module's list of every record, -1 when it is not there. A
/// record added since the list was last read is found after one re-read.
int itemsRow(const QVariant& ID)
{
    // No lookup module or no list counts as not found.
    if (!dmLookup || !dmLookup->qryItems)
        return -1;
    ty3::DataSet* items = dmLookup->qryItems;
    if (!items->isOpen())
        items->open();
    // IDs are compared as int, so a non-numeric QVariant is searched as 0.
    int row = items->find(S("ID"), ID.toInt());
    if (row < 0) {
        // Only one re-read: a record added since the last read is found, and one still missing
        // afterwards is left to the caller to report.
        items->refresh();
        row = items->find(S("ID"), ID.toInt());
    }
    return row;
}

// Only called with a row that itemsRow returned, which means dmLookup and its list exist.
QVariant itemsValue(int row, const char* field)
{
    ty3::DataSet* items = dmLookup->qryItems;
    return items->valueAt(row, items->fieldIndex(S(field)));
}

void openWith(const char* itemType, const QVariant& ID)
{
    if (isNull(ID))
        return;
    // The busy cursor covers the editor check and the opening, and goes when the function returns.
    const ty3::BusyCursor busy;
    // When no editor is registered for the kind, sayNoEditor reports it instead.
    if (!ty3::hasEditor(S(itemType))) {
        ty3::sayNoEditor();
        return;
    }
    ty3::editItem(S(itemType), ID.toInt());
}

/// Runs the area's action; false when there is no main window to show the record in.
bool goArea(QAction* TfrmMain::*AAction)
{
    if (!frmMain || !dmMain)
        return false;
    // Combo index 0 is set before the action runs, so the software area opens on products.
    if (AAction == &TfrmMain::actGoSoftware) // the products, not the installations
        frmMain->dxBarComboSoftware->setCurrentIndex(0);
    (frmMain->*AAction)->trigger();
    return true;
}

// Opens the list when it is closed, then moves it to the ID; gives false without a list or when
// the ID is absent.
bool locateIn(ty3::DataSet* ADataSet, const QVariant& ID)
{
    if (!ADataSet)
        return false;
    if (!ADataSet->isOpen())
        ADataSet->open();
    return ADataSet->locate(S("ID"), ID.toInt());
}

/// One-table kinds: the area, then the record in its list, reported when missing.
void locateSimple(QAction* TfrmMain::*AAction, ty3::DataSet* TdmMain::*AQuery, const QVariant& ID)
{
    // A Null ID or a missing main window stops silently; only a record missing from the area's
    // list is reported.
    if (isNull(ID) || !goArea(AAction))
        return;
    if (!locateIn(dmMain->*AQuery, ID))
        locateError();
}

/// Makes the tab with the caption the selected tab of the details pane, unless it is already.
void selectTab(const char* ACaption)
{
    TfrmMenu* pane = frmMain ? frmMain->hostedDetails() : nullptr;
    if (!pane)
        return;
    const int index = pane->tabIndex(S(ACaption));
    // An unknown caption gives -1 and changes nothing, and a tab that is already current is not
    // selected again.
    if (index >= 0 && pane->tabMenu->currentIndex() != index)
        pane->selectTab(index);
}

/// A record shown inside its parent: the area, the parent, the tab, the record. `AReport` says
/// whether a missing parent or record is reported.
void locateChild(QAction* TfrmMain::*AAction, ty3::DataSet* TdmMain::*AParentQuery,
                 const char* ATab, ty3::DataSet* TdmMain::*AChildQuery, const QVariant& ID,
                 const QVariant& AParentID, bool AReport)
{
    // The child is looked for only after the area is open, the parent row is current and its tab
    // is selected.
    if (!goArea(AAction))
        return;
    if (!locateIn(dmMain->*AParentQuery, AParentID)) {
        if (AReport)
            locateError();
        return;
    }
    selectTab(ATab);
    if (!locateIn(dmMain->*AChildQuery, ID) && AReport)
        locateError();
}

/// The parent ID read from the record's own row; `found` says whether the row exists.
QVariant parentOf(const char* ASql, const QVariant& ID, bool* found)
{
    // The ID is bound as int to the one parameter, and the first column of the first row is the
    // parent.
    const auto rows = ty3::sql::rows(ty3::mainConnection(), S(ASql), {ID.toInt()});
    *found = !rows.isEmpty();
    // No row gives an invalid QVariant with found false; a row whose column is Null gives Null
    // with found true.
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

} // namespace

void TY3_Search_Open(const QVariant& ID)
{
    if (isNull(ID))
        return;
    const int row = itemsRow(ID);
    if (row < 0) {
        locateError();
        return;
    }
    // Archived records are refused before any routing.
    if (itemsValue(row, "Archive").toBool()) {
        ty3::prompter().message(
            S("The requested item has been archived and is unavailable for editing."),
            S("Open Error"), ty3::Prompter::Icon::Warning);
        return;
    }
    const QString type = itemsValue(row, "ItemType").toString();
    // ItemType must match one of these words exactly, case included; a type not listed does
    // nothing.
    const std::pair<const char*, void (*)(const QVariant&)> routes[] = {
        {"CONTACT", TY3_Search_Individual_Open},
        {"JOURNAL", TY3_Search_Journal_Open},
        {"MACHINE", TY3_Search_Machine_Open},
        {"MEDIUM", TY3_Search_SoftwareMedia_Open},
        {"MISCELLANY", TY3_Search_Miscellany_Open},
        {"NETWORK", TY3_Search_Network_Open},
        {"NETWORK_INSTALL", TY3_Search_NetworkInstall_Open},
        {"ORGANISATION", TY3_Search_Organisation_Open},
        {"PART", TY3_Search_Part_Open},
        {"SERVICE", TY3_Search_Service_Open},
        {"SOFTWARE_INSTALL", TY3_Search_SoftwareInstall_Open},
        {"SOFTWARE", TY3_Search_Software_Open},
        {"TASK", TY3_Search_Task_Open},
    };
    for (const auto& [word, open] : routes) {
        if (type == S(word)) {
            open(ID);
            return;
        }
    }
}

void TY3_Search_Locate(const QVariant& ID)
{
    if (isNull(ID))
        return;
    const int row = itemsRow(ID);
    if (row < 0) {
        // An ID still absent after the re-read goes to Open, which looks it up again and reports
        // it.
        TY3_Search_Open(ID);
        return;
    }
    const QString type = itemsValue(row, "ItemType").toString();
    bool found = false;
    if (type == S("MACHINE")) {
        // Machines and parts go ahead even when their row is missing, because an invalid parent
        // sends them to their own list.
        TY3_Search_Machine_Locate(
            ID, parentOf("Select AttachmentID from Machines where ID=?", ID, &found));
    } else if (type == S("PART")) {
        TY3_Search_Part_Locate(ID,
                               parentOf("Select AttachmentID from Parts where ID=?", ID, &found));
    } else if (type == S("MEDIUM")) {
        const QVariant parent = parentOf("Select SoftwareID from Media where ID=?", ID, &found);
        // For media and installs, a missing row stops here with no message.
        if (found)
            TY3_Search_SoftwareMedia_Locate(ID, parent);
    } else if (type == S("NETWORK_INSTALL")) {
        const QVariant parent =
            parentOf("Select MachineID from NetworkInstalls where ID=?", ID, &found);
        if (found)
            TY3_Search_NetworkInstall_Locate(ID, parent);
    } else if (type == S("SOFTWARE_INSTALL")) {
        const QVariant parent =
            parentOf("Select ContainerID from SoftwareInstalls where ID=?", ID, &found);
        if (found)
            TY3_Search_SoftwareInstall_Locate(ID, parent);
    } else if (type == S("CONTACT")) {
        TY3_Search_Individual_Locate(ID);
    } else if (type == S("JOURNAL")) {
        TY3_Search_Journal_Locate(ID);
    } else if (type == S("MISCELLANY")) {
        TY3_Search_Miscellany_Locate(ID);
    } else if (type == S("NETWORK")) {
        TY3_Search_Network_Locate(ID);
    } else if (type == S("ORGANISATION")) {
        TY3_Search_Organisation_Locate(ID);
    } else if (type == S("SERVICE")) {
        TY3_Search_Service_Locate(ID);
    } else if (type == S("SOFTWARE")) {
        TY3_Search_Software_Locate(ID);
    } else if (type == S("TASK")) {
        TY3_Search_Task_Locate(ID);
    }
}

void TY3_Search_Individual_Open(const QVariant& ID)
{
    openWith("CONTACT", ID);
}
void TY3_Search_Journal_Open(const QVariant& ID)
{
    openWith("JOURNAL", ID);
}
void TY3_Search_Machine_Open(const QVariant& ID)
{
    openWith("MACHINE", ID);
}
void TY3_Search_SoftwareMedia_Open(const QVariant& ID)
{
    openWith("MEDIUM", ID);
}
void TY3_Search_Miscellany_Open(const QVariant& ID)
{
    openWith("MISCELLANY", ID);
}
void TY3_Search_Network_Open(const QVariant& ID)
{
    openWith("NETWORK", ID);
}
void TY3_Search_NetworkInstall_Open(const QVariant& ID)
{
    openWith("NETWORK_INSTALL", ID);
}
void TY3_Search_Organisation_Open(const QVariant& ID)
{
    openWith("ORGANISATION", ID);
}
void TY3_Search_Part_Open(const QVariant& ID)
{
    openWith("PART", ID);
}
void TY3_Search_Service_Open(const QVariant& ID)
{
    openWith("SERVICE", ID);
}
void TY3_Search_SoftwareInstall_Open(const QVariant& ID)
{
    openWith("SOFTWARE_INSTALL", ID);
}
void TY3_Search_Software_Open(const QVariant& ID)
{
    openWith("SOFTWARE", ID);
}
void TY3_Search_Task_Open(const QVariant& ID)
{
    openWith("TASK", ID);
}

void TY3_Search_Individual_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoIndividuals, &TdmMain::qryIndividuals, ID);
}
void TY3_Search_Journal_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoJournal, &TdmMain::qryJournal, ID);
}
void TY3_Search_Miscellany_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoMiscellany, &TdmMain::qryMiscellany, ID);
}
void TY3_Search_Network_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoNetworks, &TdmMain::qryNetworks, ID);
}
void TY3_Search_Organisation_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoOrganisations, &TdmMain::qryOrganisations, ID);
}
void TY3_Search_Service_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoServicing, &TdmMain::qryService, ID);
}
void TY3_Search_Software_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoSoftware, &TdmMain::qrySoftware, ID);
}
void TY3_Search_Task_Locate(const QVariant& ID)
{
    locateSimple(&TfrmMain::actGoTasks, &TdmMain::qryTasks, ID);
}

void TY3_Search_Machine_Locate(const QVariant& ID, const QVariant& AttachmentID)
{
    // A machine attached to nothing is looked for in the machine list, with no message when it is
    // absent.
    if (isNull(AttachmentID)) {
        if (goArea(&TfrmMain::actGoMachines))
            locateIn(dmMain->qryMachines, ID);
        return;
    }
    locateChild(&TfrmMain::actGoMachines, &TdmMain::qryMachines, "Peripherals",
                &TdmMain::qryMacPeripherals, ID, AttachmentID, false);
}

void TY3_Search_Part_Locate(const QVariant& ID, const QVariant& AttachmentID)
{
    if (isNull(AttachmentID)) {
        if (goArea(&TfrmMain::actGoParts))
            locateIn(dmMain->qryParts, ID);
        return;
    }
    // An installed part is shown in the machines area, under its machine's Components tab.
    locateChild(&TfrmMain::actGoMachines, &TdmMain::qryMachines, "Components",
                &TdmMain::qryMacParts, ID, AttachmentID, false);
}

void TY3_Search_NetworkInstall_Locate(const QVariant& ID, const QVariant& MachineID)
{
    // Unlike machines and parts, a missing machine or install is reported here.
    locateChild(&TfrmMain::actGoMachines, &TdmMain::qryMachines, "Networks",
                &TdmMain::qryMacNetworks, ID, MachineID, true);
}

void TY3_Search_SoftwareInstall_Locate(const QVariant& ID, const QVariant& ContainerID)
{
    locateChild(&TfrmMain::actGoMachines, &TdmMain::qryMachines, "Software",
                &TdmMain::qryMacSoftware, ID, ContainerID, true);
}

void TY3_Search_SoftwareMedia_Locate(const QVariant& ID, const QVariant& ProductID)
{
    // Media are shown under their product in the software area, on the Media tab.
    locateChild(&TfrmMain::actGoSoftware, &TdmMain::qrySoftware, "Media", &TdmMain::qrySoftMedia,
                ID, ProductID, true);
}
