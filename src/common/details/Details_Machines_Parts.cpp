/*
 * Builds a machine's parts list: the constructor binds the grid to the Machines\Parts columns,
 * turns New into a sub-menu that also offers a template, adds Move, Uninstall and Service to the
 * pop-up and bar, wires the commands to their handlers and sets the part page as inner details.
 * Each handler reads the selected part through childValue and the owning machine through
 * masterValue, and returns at once when it needs a selected row and there is none. Move and
 * Uninstall build their texts before calling changeChild, do the journal and monitor work in its
 * callback, then refresh the parts data and open a service log when its option is on.
 */
#include "common/details/Details_Machines_Parts.h"

#include "api/Data_Reports.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_API_Records.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_Parts.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using ty3::details::journalWanted;
using ty3::details::makeAction;
using ty3::details::serviceWanted;
using ty3::details::textOf;

TfrmDetails_Machines_Parts::TfrmDetails_Machines_Parts(QWidget* parent)
    : TfrmMachineSubGrid(parent), actMove(makeAction(this, "actMove", "Move")),
      actUninstall(makeAction(this, "actUninstall", "Uninstall")),
      actService(makeAction(this, "actService", "Service Part")),
      actChooseTemplate(makeAction(this, "actChooseTemplate", "Choose Template..."))
{
    setObjectName(QStringLiteral("frmDetails_Machines_Parts"));
    storSubMenu->setSection(QStringLiteral("MachineParts"));
    setGrid(QStringLiteral("Machines\\Parts"),
            {QStringLiteral("Type"), QStringLiteral("Make"), QStringLiteral("Model"),
             QStringLiteral("ModelNumber"), QStringLiteral("SerialNumber"),
             QStringLiteral("BarcodeNumber"), QStringLiteral("DateAcquired"),
             QStringLiteral("DateSold"), QStringLiteral("PurchasePrice"),
             QStringLiteral("SalePrice"), QStringLiteral("DepreciationMethod"),
             QStringLiteral("DepreciationRate"), QStringLiteral("WarrantyDetails"),
             QStringLiteral("WarrantyExpires"), QStringLiteral("Notes")});

    // The pop-up: New becomes a sub-menu with the template choice; then the own commands.
    QMenu* sub = new QMenu(QStringLiteral("New"), mnuSubItem);
    sub->setObjectName(QStringLiteral("mnuNewSub"));
    sub->addAction(actNew);
    sub->addAction(actChooseTemplate);
    // insertMenu needs actNew still in the pop-up as its anchor, so the sub-menu takes New's
    // place. Only then is the plain New entry removed; actNew stays reachable inside the sub-menu.
    mnuSubItem->insertMenu(actNew, sub);
    mnuSubItem->removeAction(actNew);
    QAction* before = Customize1;
    // Each command is inserted before the same anchor, so they keep their list order: Move,
    // Uninstall, Service, then the separator, then Customize1.
    for (QAction* a : {actMove, actUninstall, actService})
        mnuSubItem->insertAction(before, a);
    mnuSubItem->insertSeparator(before);
    for (QAction* a : {actMove, actUninstall, actService})
        dxBarMan_Main->insertAction(dxBarDBNavPost, a);
    newMenu(actChooseTemplate, QStringLiteral("New"));

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    ownEditorsOf(actChooseTemplate);
    connect(actChooseTemplate, &QAction::triggered, this,
            ty3::handler([this] { actChooseTemplateExecute(); }));
    connect(actEdit, &QAction::triggered, this, ty3::handler([this] { actEditExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(actService, &QAction::triggered, this, ty3::handler([this] { actServiceExecute(); }));
    connect(actMove, &QAction::triggered, this, ty3::handler([this] { actMoveExecute(); }));
    connect(actUninstall, &QAction::triggered, this,
            ty3::handler([this] { actUninstallExecute(); }));
    // Creating from a template also makes a new part, so it is enabled exactly when New is, and
    // follows every change to New's state.
    connect(actNew, &QAction::changed, this,
            [this] { actChooseTemplate->setEnabled(actNew->isEnabled()); });
    setOwnActions({actService, actMove, actUninstall}, {actService, actMove, actUninstall});
    // Service is offered only while the program hooks report that a service log can be opened.
    setOfferedWhen(actService, [] { return ty3::programHooks().CanOpenServiceLog(); });
    SetEditorKind(QStringLiteral("PART"));
    SetReportName(QStringLiteral("PartDetails"));
    SetToolBarKey(QStringLiteral("Components"));
    // Templates are neither moved, uninstalled nor serviced, and have no report here.
    dropLiveCommands({actMove, actUninstall, actService, actPrint, actPreview});

    SetInnerDetails(new TfrmDetails_Parts);
}

void TfrmDetails_Machines_Parts::actNewExecute()
{
    // The new part belongs to the master machine (its ID goes into FAttachmentID) and starts at
    // that machine's location.
    auto part = std::make_unique<TPart>();
    takeMasterFlags(*part);
    ty3::fromDb(masterValue(QStringLiteral("ID")), part->FAttachmentID);
    ty3::fromDb(masterValue(QStringLiteral("LocationID")), part->FLocationID);
    ty3::newItem(QStringLiteral("PART"), std::move(part));
}

void TfrmDetails_Machines_Parts::actChooseTemplateExecute()
{
    // A cancelled choice or a template that is not a TPart leaves part null, and nothing is
    // created. part points into chosen, which still owns the object and is what gets moved into
    // newItem.
    std::unique_ptr<TInventoryItem> chosen = TY3_SelectTemplate_Select(TTemplateSelction::Parts);
    auto* part = dynamic_cast<TPart*>(chosen.get());
    if (!part)
        return;
    takeMasterFlags(*part);
    ty3::fromDb(masterValue(QStringLiteral("ID")), part->FAttachmentID);
    // Unlike a peripheral template, a part template's location is replaced by the machine's.
    ty3::fromDb(masterValue(QStringLiteral("LocationID")), part->FLocationID);
    ty3::newItem(QStringLiteral("PART"), std::move(chosen));
}

void TfrmDetails_Machines_Parts::actEditExecute()
{
    if (hasChild())
        ty3::editItem(QStringLiteral("PART"), childValue(QStringLiteral("ID")).toInt());
}

void TfrmDetails_Machines_Parts::actDeleteExecute()
{
    if (hasChild())
        TY3_API_Parts_Delete(childValue(QStringLiteral("ID")).toInt(), true);
}

void TfrmDetails_Machines_Parts::actPrintExecute()
{
    // The inherited command runs first; the report then gets a filter on the selected part, for
    // example "ID=42" when the row's ID is 42.
    TfrmSubDetails::actPrintExecute();
    if (hasChild())
        Data_Reports_Report(QStringLiteral("PartDetails"), rmPrint,
                            QStringLiteral("ID=") + textOf(childValue(QStringLiteral("ID"))));
}

void TfrmDetails_Machines_Parts::actPreviewExecute()
{
    TfrmSubDetails::actPreviewExecute();
    if (hasChild())
        Data_Reports_Report(QStringLiteral("PartDetails"), rmPreview,
                            QStringLiteral("ID=") + textOf(childValue(QStringLiteral("ID"))));
}

void TfrmDetails_Machines_Parts::actServiceExecute()
{
    if (!hasChild())
        return;
    // The log is for this part on the master machine, and is neither a system nor a template
    // entry.
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    ty3::fromDb(childValue(QStringLiteral("ID")), log->FPartID);
    ty3::fromDb(masterValue(QStringLiteral("ID")), log->FMachineID);
    ty3::programHooks().NewServiceLog(std::move(log));
}

void TfrmDetails_Machines_Parts::actMoveExecute()
{
    if (!hasChild())
        return;
    // These values are read before the dialog opens and before the row changes, so the texts name
    // the part and the machine it came from.
    const QVariant partId = childValue(QStringLiteral("ID"));
    const QString part = textOf(childValue(QStringLiteral("Description")));
    const QVariant fromId = childValue(QStringLiteral("AttachmentID"));
    // The part's current machine is passed as the second argument, the same place where the
    // peripherals page passes the machines not to offer.
    std::unique_ptr<TMachine> target = TY3_SelectMachine_Select(
        QStringLiteral("Please select the machine that you wish to move the part to."),
        textOf(fromId));
    if (!target)
        return;
    // The busy cursor stays until the function returns, through the save, the refresh and the
    // service log.
    const ty3::BusyCursor busy;
    const QSqlDatabase db = srcItem->boundDataSet()->database();
    // The source machine's text is looked up now, while fromId is still the old attachment.
    const QString from = ty3::details::machineText(db, fromId);
    const QString to = textOf(ty3::toVariant(target->FDescription));
    const int targetId = target->FId.value();
    // The part moves to the target machine's location along with it. With part "Disk" moving from
    // "PC1" to "PC2", the callback writes "Removed Disk from PC1" and "Installed Disk into PC2",
    // each only if its own option is on.
    changeChild({{QStringLiteral("AttachmentID"), targetId},
                 {QStringLiteral("LocationID"), ty3::toVariant(target->FLocationID)}},
                [&] {
                    if (journalWanted(QStringLiteral("Journal_Parts_Remove")))
                        ty3::details::writeJournal(db, partId,
                                                   QStringLiteral("Removed ") + part +
                                                       QStringLiteral(" from ") + from);
                    if (journalWanted(QStringLiteral("Journal_Parts_Install")))
                        ty3::details::writeJournal(db, partId,
                                                   QStringLiteral("Installed ") + part +
                                                       QStringLiteral(" into ") + to);
                    TY3_API_Data_MoveMonitorItem(partId.toInt(), targetId);
                });
    // The shared parts data is refreshed only when the refresh module exists, so other views see
    // the new attachment.
    if (dmRefresh)
        dmRefresh->FrsParts.Refresh();
    // A move is logged under the install option, on the target machine. The example above gives
    // "Moved Disk from PC1 into PC2".
    if (serviceWanted(QStringLiteral("Service_Parts_Install"))) {
        auto log =
            ty3::details::serviceLog(QStringLiteral("Moved ") + part + QStringLiteral(" from ") +
                                     from + QStringLiteral(" into ") + to);
        log->FMachineID = targetId;
        ty3::fromDb(partId, log->FPartID);
        ty3::programHooks().NewServiceLog(std::move(log));
    }
}

void TfrmDetails_Machines_Parts::actUninstallExecute()
{
    if (!hasChild())
        return;
    // The machine ID and the text are taken before AttachmentID is cleared, since afterwards the
    // row no longer names the machine.
    const QVariant partId = childValue(QStringLiteral("ID"));
    const QVariant machineId = childValue(QStringLiteral("AttachmentID"));
    const QSqlDatabase db = srcItem->boundDataSet()->database();
    const QString text = QStringLiteral("Removed ") +
                         textOf(childValue(QStringLiteral("Description"))) +
                         QStringLiteral(" from ") + ty3::details::machineText(db, machineId);
    // The part keeps its location.
    changeChild({{QStringLiteral("AttachmentID"), QVariant()}}, [&] {
        if (journalWanted(QStringLiteral("Journal_Parts_Remove")))
            ty3::details::writeJournal(db, partId, text);
        TY3_API_Data_DeleteMonitorItem(partId.toInt());
    });
    if (dmRefresh)
        dmRefresh->FrsParts.Refresh();
    // The removal's service log is filed against the machine the part left.
    if (serviceWanted(QStringLiteral("Service_Parts_Remove"))) {
        auto log = ty3::details::serviceLog(text);
        ty3::fromDb(machineId, log->FMachineID);
        ty3::fromDb(partId, log->FPartID);
        ty3::programHooks().NewServiceLog(std::move(log));
    }
}
