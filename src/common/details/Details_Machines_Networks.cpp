/*
 * Lists the network installations of the master machine in a sub-grid, with an added Service
 * action and a TfrmDetails_NetworkInstalls page as its inner details. New, Edit, Delete and
 * Service are connected to handlers. Those handlers take the machine's ID from the master row and
 * the installation's ID or network from the current child row. New and Edit go through the
 * NETWORK_INSTALL editor, Delete calls the installs API, and Service passes a new service log to
 * the program hooks. Print and Preview are removed from the bar because an installation has no
 * report.
 */
#include "common/details/Details_Machines_Networks.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "common/details/Details_NetworkInstalls.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

TfrmDetails_Machines_Networks::TfrmDetails_Machines_Networks(QWidget* parent)
    : TfrmMachineSubGrid(parent), actService(new QAction(QStringLiteral("Service"), this))
{
    setObjectName(QStringLiteral("frmDetails_Machines_Networks"));
    actService->setObjectName(QStringLiteral("actService"));
    storSubMenu->setSection(QStringLiteral("MachineNetworks"));
    // An installation is described by its network's name, which the page writes when it posts.
    setGrid(
        QString::fromLatin1(ty3::programProfile().liveCommands ? "Machines\\NetworkInstalls"
                                                               : "Machines\\Networks"),
        {QStringLiteral("DateInstalled"), QStringLiteral("InstalledBy"), QStringLiteral("Network")},
        {QStringLiteral("Description")});
    // Service appears in the row pop-up just before Customize, followed by a separator, and on the
    // main bar just before Post.
    mnuSubItem->insertAction(Customize1, actService);
    mnuSubItem->insertSeparator(Customize1);
    dxBarMan_Main->insertAction(dxBarDBNavPost, actService);
    // An installation has no report of its own: Print and Preview are offered nowhere.
    for (QAction* a : {actPrint, actPreview}) {
        // Each action's button is hidden, the action is taken off the bar and the action itself is
        // made invisible, so it shows up nowhere.
        if (QWidget* button = dxBarMan_Main->widgetForAction(a))
            button->hide();
        dxBarMan_Main->removeAction(a);
        a->setVisible(false);
    }

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    connect(actEdit, &QAction::triggered, this, ty3::handler([this] { actEditExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(actService, &QAction::triggered, this, ty3::handler([this] { actServiceExecute(); }));
    setOwnActions({actService}, {actService});
    // Service is offered only while the program hooks say a service log can be opened.
    setOfferedWhen(actService, [] { return ty3::programHooks().CanOpenServiceLog(); });
    SetEditorKind(QStringLiteral("NETWORK_INSTALL"));
    // The same bar as the other lists of the machine, so that New is found without the pop-up.
    SetToolBarKey(QStringLiteral("Networks"));
    dropLiveCommands({actService, actPrint, actPreview});

    SetInnerDetails(new TfrmDetails_NetworkInstalls);
}

void TfrmDetails_Machines_Networks::actNewExecute()
{
    auto install = std::make_unique<TNetworkInstallation>();
    takeMasterFlags(*install);
    // A new installation gets the master machine's ID, along with the master's flags from
    // takeMasterFlags.
    ty3::fromDb(masterValue(QStringLiteral("ID")), install->FMachineID);
    // The installer is filled in only when the profile tracks a current user and one is logged on;
    // otherwise it is left unset.
    if (ty3::programProfile().currentUser && CurrentUser)
        ty3::fromDb(CurrentUser->ID(), install->FInstalledByID);
    ty3::newItem(QStringLiteral("NETWORK_INSTALL"), std::move(install));
}

void TfrmDetails_Machines_Networks::actEditExecute()
{
    // Without a child row there is nothing to edit, so Edit does nothing.
    if (hasChild())
        ty3::editItem(QStringLiteral("NETWORK_INSTALL"), childValue(QStringLiteral("ID")).toInt());
}

void TfrmDetails_Machines_Networks::actDeleteExecute()
{
    // Delete acts only on the current child row, identified by its ID.
    if (hasChild())
        TY3_API_NetworkInstalls_Delete(childValue(QStringLiteral("ID")).toInt(), true);
}

void TfrmDetails_Machines_Networks::actServiceExecute()
{
    if (!hasChild())
        return;
    // The log is neither a system nor a template entry, and it is tied to the selected
    // installation's network and to the master machine.
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    ty3::fromDb(childValue(QStringLiteral("NetworkID")), log->FNetworkID);
    ty3::fromDb(masterValue(QStringLiteral("ID")), log->FMachineID);
    ty3::programHooks().NewServiceLog(std::move(log));
}
