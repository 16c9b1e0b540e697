/*
 * Builds the list of peripherals attached to a machine. The constructor binds the grid to the
 * Machines\Peripherals columns, makes New a sub-menu with a "Peripheral" entry and a template
 * entry, adds Attach, Detach and Service, wires the handlers and sets the machine page as inner
 * details. A peripheral is itself a machine row whose AttachmentID names its host, so create,
 * edit, delete and reports all use machine operations on the selected row. Attach and Detach build
 * their texts first, change AttachmentID through changeChild with the journal write in its
 * callback, then refresh the machines data and open a service log when the option asks for one.
 */
#include "common/details/Details_Machines_Peripherals.h"

#include "api/Data_Reports.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_API_Records.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_Machines.h"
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

TfrmDetails_Machines_Peripherals::TfrmDetails_Machines_Peripherals(QWidget* parent)
    : TfrmMachineSubGrid(parent), actAttach(makeAction(this, "actAttach", "Attach")),
      actDetach(makeAction(this, "actDetach", "Detach")),
      actService(makeAction(this, "actService", "Service")),
      actChooseTemplate(makeAction(this, "actChooseTemplate", "Choose Template..."))
{
    setObjectName(QStringLiteral("frmDetails_Machines_Peripherals"));
    storSubMenu->setSection(QStringLiteral("MachinePeripherals"));
    setGrid(QStringLiteral("Machines\\Peripherals"),
            {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Make"),
             QStringLiteral("Model"), QStringLiteral("ModelNumber"), QStringLiteral("SerialNumber"),
             QStringLiteral("BarcodeNumber"), QStringLiteral("DateAcquired"),
             QStringLiteral("DateSold"), QStringLiteral("PurchasePrice"),
             QStringLiteral("SalePrice"), QStringLiteral("DepreciationMethod"),
             QStringLiteral("DepreciationRate"), QStringLiteral("WarrantyDetails"),
             QStringLiteral("WarrantyExpires"), QStringLiteral("Notes"), QStringLiteral("User"),
             QStringLiteral("Vendor"), QStringLiteral("Location")});

    QMenu* sub = new QMenu(QStringLiteral("New"), mnuSubItem);
    sub->setObjectName(QStringLiteral("mnuNewSub"));
    // This entry forwards to actNew. actNew is taken out of the pop-up below, but its handler and
    // enabled state still drive creation.
    QAction* peripheral = sub->addAction(QStringLiteral("Peripheral"));
    connect(peripheral, &QAction::triggered, actNew, &QAction::trigger);
    sub->addAction(actChooseTemplate);
    mnuSubItem->insertMenu(actNew, sub);
    mnuSubItem->removeAction(actNew);
    // Inserting each command before Customize1 keeps them in list order, with the separator after
    // them.
    for (QAction* a : {actAttach, actDetach, actService})
        mnuSubItem->insertAction(Customize1, a);
    mnuSubItem->insertSeparator(Customize1);
    for (QAction* a : {actAttach, actDetach, actService})
        dxBarMan_Main->insertAction(dxBarDBNavPost, a);
    // "New Peripheral" in the drop-down does what New does.
    newMenu(actChooseTemplate, QStringLiteral("New Peripheral"));

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    ownEditorsOf(actChooseTemplate);
    connect(actChooseTemplate, &QAction::triggered, this,
            ty3::handler([this] { actChooseTemplateExecute(); }));
    connect(actEdit, &QAction::triggered, this, ty3::handler([this] { actEditExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(actService, &QAction::triggered, this, ty3::handler([this] { actServiceExecute(); }));
    connect(actAttach, &QAction::triggered, this, ty3::handler([this] { actAttachExecute(); }));
    connect(actDetach, &QAction::triggered, this, ty3::handler([this] { actDetachExecute(); }));
    // Both creation entries follow New's enabled state whenever it changes.
    connect(actNew, &QAction::changed, this, [this, peripheral] {
        actChooseTemplate->setEnabled(actNew->isEnabled());
        peripheral->setEnabled(actNew->isEnabled());
    });
    setOwnActions({actService, actAttach, actDetach}, {actService, actAttach, actDetach});
    setOfferedWhen(actService, [] { return ty3::programHooks().CanOpenServiceLog(); });
    SetEditorKind(QStringLiteral("MACHINE"));
    SetReportName(QStringLiteral("MachineDetails"));
    SetToolBarKey(QStringLiteral("Peripherals"));
    // Templates are neither attached, detached nor serviced, and have no report here.
    dropLiveCommands({actAttach, actDetach, actService, actPrint, actPreview});

    SetInnerDetails(new TfrmDetails_Machines);
}

void TfrmDetails_Machines_Peripherals::actNewExecute()
{
    // The new peripheral is attached to the master machine and starts with that machine's location
    // and user.
    auto machine = std::make_unique<TMachine>();
    takeMasterFlags(*machine);
    ty3::fromDb(masterValue(QStringLiteral("ID")), machine->FAttachmentID);
    ty3::fromDb(masterValue(QStringLiteral("LocationID")), machine->FLocationID);
    ty3::fromDb(masterValue(QStringLiteral("UserID")), machine->FUserID);
    ty3::newItem(QStringLiteral("MACHINE"), std::move(machine));
}

void TfrmDetails_Machines_Peripherals::actChooseTemplateExecute()
{
    std::unique_ptr<TInventoryItem> chosen = TY3_SelectTemplate_Select(TTemplateSelction::Machines);
    auto* machine = dynamic_cast<TMachine*>(chosen.get());
    if (!machine)
        return;
    takeMasterFlags(*machine);
    ty3::fromDb(masterValue(QStringLiteral("ID")), machine->FAttachmentID);
    // The template's own location and user stay; a peripheral gets no name of its own.
    machine->FName = ty3::kNull;
    ty3::newItem(QStringLiteral("MACHINE"), std::move(chosen));
}

void TfrmDetails_Machines_Peripherals::actEditExecute()
{
    if (hasChild())
        ty3::editItem(QStringLiteral("MACHINE"), childValue(QStringLiteral("ID")).toInt());
}

void TfrmDetails_Machines_Peripherals::actDeleteExecute()
{
    // The selected row is a machine, so deletion goes through the machine operation with its ID.
    if (hasChild())
        TY3_API_Machines_Delete(childValue(QStringLiteral("ID")).toInt(), true);
}

void TfrmDetails_Machines_Peripherals::actPrintExecute()
{
    // The inherited command runs first; the report then gets a filter on the selected peripheral,
    // for example "ID=42".
    TfrmSubDetails::actPrintExecute();
    if (hasChild())
        Data_Reports_Report(QStringLiteral("MachineDetails"), rmPrint,
                            QStringLiteral("ID=") + textOf(childValue(QStringLiteral("ID"))));
}

void TfrmDetails_Machines_Peripherals::actPreviewExecute()
{
    TfrmSubDetails::actPreviewExecute();
    if (hasChild())
        Data_Reports_Report(QStringLiteral("MachineDetails"), rmPreview,
                            QStringLiteral("ID=") + textOf(childValue(QStringLiteral("ID"))));
}

void TfrmDetails_Machines_Peripherals::actServiceExecute()
{
    if (!hasChild())
        return;
    // The peripheral's own ID becomes the log's machine; no part is set.
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    ty3::fromDb(childValue(QStringLiteral("ID")), log->FMachineID);
    ty3::programHooks().NewServiceLog(std::move(log));
}

void TfrmDetails_Machines_Peripherals::actAttachExecute()
{
    if (!hasChild())
        return;
    const QVariant id = childValue(QStringLiteral("ID"));
    const QVariant hostId = childValue(QStringLiteral("AttachmentID"));
    // Neither the peripheral, nor anything attached below it, nor its current host: attaching
    // inside its own chain would make a cycle.
    QString exclusions = TY3_API_Machines_PeripheralsOf(id.toInt());
    // The host is appended only when the peripheral is attached. If PeripheralsOf returns "12,15"
    // and the host is 4, the dialog gets "12,15,4"; with no host it gets "12,15".
    if (!hostId.isNull())
        exclusions += QLatin1Char(',') + hostId.toString();
    std::unique_ptr<TMachine> target =
        TY3_SelectMachine_Select(QStringLiteral("Attach peripheral to which machine?"), exclusions);
    if (!target)
        return;
    const ty3::BusyCursor busy;
    // The busy cursor covers the save, the refresh and the service log until the function returns.
    const QSqlDatabase db = srcItem->boundDataSet()->database();
    const int targetId = target->FId.value();
    // The text is built before the change, while Description still belongs to the selected row and
    // the target's description is at hand.
    const QString text = QStringLiteral("Attached ") +
                         textOf(childValue(QStringLiteral("Description"))) +
                         QStringLiteral(" to ") + textOf(ty3::toVariant(target->FDescription));
    // The peripheral keeps its user.
    changeChild({{QStringLiteral("AttachmentID"), targetId},
                 {QStringLiteral("LocationID"), ty3::toVariant(target->FLocationID)}},
                [&] {
                    if (journalWanted(QStringLiteral("Journal_Machines_Attach")))
                        ty3::details::writeJournal(db, id, text);
                });
    if (dmRefresh)
        dmRefresh->FrsMachines.Refresh();
    // The attach log is filed against the new host, not the peripheral.
    if (serviceWanted(QStringLiteral("Service_Machines_Attach"))) {
        auto log = ty3::details::serviceLog(text);
        log->FMachineID = targetId;
        ty3::programHooks().NewServiceLog(std::move(log));
    }
}

void TfrmDetails_Machines_Peripherals::actDetachExecute()
{
    if (!hasChild())
        return;
    const QVariant id = childValue(QStringLiteral("ID"));
    const QVariant hostId = childValue(QStringLiteral("AttachmentID"));
    const QSqlDatabase db = srcItem->boundDataSet()->database();
    // The host's text is looked up while hostId still holds the old attachment.
    const QString text = QStringLiteral("Detached ") +
                         textOf(childValue(QStringLiteral("Description"))) +
                         QStringLiteral(" from ") + ty3::details::machineText(db, hostId);
    // Only AttachmentID is cleared, so the peripheral keeps its location and user.
    changeChild({{QStringLiteral("AttachmentID"), QVariant()}}, [&] {
        if (journalWanted(QStringLiteral("Journal_Machines_Detach")))
            ty3::details::writeJournal(db, id, text);
    });
    if (dmRefresh)
        dmRefresh->FrsMachines.Refresh();
    // The detach log is filed against the machine it left.
    if (serviceWanted(QStringLiteral("Service_Machines_Detach"))) {
        auto log = ty3::details::serviceLog(text);
        ty3::fromDb(hostId, log->FMachineID);
        ty3::programHooks().NewServiceLog(std::move(log));
    }
}
