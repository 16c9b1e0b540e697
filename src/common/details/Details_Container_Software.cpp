/*
 * Lists the software installed on a container and starts commands on the selected installation.
 * The constructor builds the actions, puts them on the pop-up and the bar, and connects each to a
 * handler wrapped by ty3::handler. SetDataSource changes the New button's pop-up mode depending on
 * which query the page shows. Each command reads the container from masterValue("ID") and the
 * selected installation through hasChild() and childValue(), so the master's current row must hold
 * a saved ID before Add Software or Add Package does anything.
 */
#include "common/details/Details_Container_Software.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_API_Records.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_SoftwareInstalls.h"
#include "common/dialogs/DlgSelectInstalls.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/EditGrid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using ty3::details::makeAction;

// actService and actChoosePackage are made in the initializer list, so the body can already place
// them on the pop-up and the bar.
TfrmDetails_Container_Software::TfrmDetails_Container_Software(QWidget* parent)
    : TfrmMachineSubGrid(parent), actService(makeAction(this, "actService", "Service")),
      actChoosePackage(makeAction(this, "actChoosePackage", "Add Package..."))
{
    setObjectName(QStringLiteral("frmDetails_Container_Software"));
    actNew->setText(QStringLiteral("Add Software"));
    actChoosePackage->setToolTip(QStringLiteral("Add Package"));
    storSubMenu->setSection(QStringLiteral("ContainerSoftware"));
    // An installation is described by its product's name, which the page writes when it posts.
    // The layout of this list is not kept.
    setGrid(QString(),
            {QStringLiteral("DateInstalled"), QStringLiteral("InstalledBy"),
             QStringLiteral("Software")},
            {QStringLiteral("Description")});

    // The pop-up: Service besides the list's own.
    mnuSubItem->insertAction(Customize1, actService);
    // Service goes before Customize1 first and the separator after it, so the pop-up reads
    // Service, separator, Customize.
    mnuSubItem->insertSeparator(Customize1);
    // An installation has no report of its own: Print and Preview stay off the bar; in the
    // pop-up they only save a change being typed.
    for (QAction* a : {actPrint, actPreview})
        dxBarMan_Main->removeAction(a);
    // On the bar, Service sits just before Delete.
    dxBarMan_Main->insertAction(actDelete, actService);
    // SetDataSource later takes this menu off the New button again when the page shows a package's
    // software.
    newMenu(actChoosePackage, QStringLiteral("Add Software"));

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    connect(actChoosePackage, &QAction::triggered, this,
            ty3::handler([this] { actChoosePackageExecute(); }));
    connect(actEdit, &QAction::triggered, this, ty3::handler([this] { actEditExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(actService, &QAction::triggered, this, ty3::handler([this] { actServiceExecute(); }));
    // Add Package is enabled exactly when New is; this runs on every change of actNew, not only on
    // changes of its enabled state.
    connect(actNew, &QAction::changed, this,
            [this] { actChoosePackage->setEnabled(actNew->isEnabled()); });
    setOwnActions({actService}, {actService});
    setOfferedWhen(actService, [] { return ty3::programHooks().CanOpenServiceLog(); });
    SetEditorKind(QStringLiteral("SOFTWARE_INSTALL"));
    SetToolBarKey(QStringLiteral("Software"));

    SetInnerDetails(new TfrmDetails_SoftwareInstalls);

    dropLiveCommands({actService, actPrint, actPreview});
    // This block runs only when the program profile has no live commands.
    if (!ty3::programProfile().liveCommands) {
        mnuChoosePackage = makeAction(this, "mnuChoosePackage", "Choose Package...");
        mnuSubItem->insertAction(actEdit, mnuChoosePackage);
        connect(mnuChoosePackage, &QAction::triggered, actChoosePackage, &QAction::trigger);
        // The pop-up entry copies Add Package's enabled state and visibility, so when
        // SetDataSource hides Add Package for a package, this entry is hidden as well.
        connect(actChoosePackage, &QAction::changed, mnuChoosePackage, [this] {
            mnuChoosePackage->setEnabled(actChoosePackage->isEnabled());
            mnuChoosePackage->setVisible(actChoosePackage->isVisible());
        });
        ty3::GridColumn description;
        description.field = QStringLiteral("Description");
        description.readOnly = true;
        ty3::GridColumn installed;
        installed.field = QStringLiteral("DateInstalled");
        installed.caption = QStringLiteral("Date Installed");
        ty3::GridColumn installedBy;
        installedBy.field = QStringLiteral("InstalledBy");
        installedBy.caption = QStringLiteral("Installed By");
        installedBy.readOnly = true;
        // The layout of this grid is kept under the profile's grid key plus "\SoftwareInstalls".
        dxDBGrid->setSettingsKey(ty3::programProfile().gridsKey() +
                                 QStringLiteral("\\SoftwareInstalls"));
        dxDBGrid->setColumns({description, installed, installedBy});
        // Description and InstalledBy are read-only, so DateInstalled is the only column that can
        // be edited in place.
        dxDBGrid->setEditable(true);
    }
}

void TfrmDetails_Container_Software::SetDataSource(ty3::DataSet* ADataset)
{
    TfrmMachineSubGrid::SetDataSource(ADataset);
    // A null data set counts as no package. For example, on the data set "qryPacSoftware" the New
    // button gets DelayedPopup, loses its menu, and Add Package is hidden; on any other data set
    // it gets MenuButtonPopup.
    const bool package = ADataset && ADataset->objectName() == QLatin1String("qryPacSoftware");
    if (auto* button = qobject_cast<QToolButton*>(dxBarMan_Main->widgetForAction(actNew))) {
        button->setPopupMode(package ? QToolButton::DelayedPopup : QToolButton::MenuButtonPopup);
        if (package)
            button->setMenu(nullptr);
    }
    actChoosePackage->setVisible(!package);
}

void TfrmDetails_Container_Software::actNewExecute()
{
    // A Null ID means the container has not been saved yet, so there is nothing to add the
    // software to.
    const QVariant container = masterValue(QStringLiteral("ID"));
    if (container.isNull())
        return; // a container not saved yet holds nothing
    auto install = std::make_unique<TSoftwareInstallation>();
    takeMasterFlags(*install);
    ty3::fromDb(container, install->FContainerID);
    // When the profile has no select-installs dialog, the installation editor takes ownership of
    // the new installation. Otherwise the installer is set to the current user and the dialog
    // takes ownership instead.
    if (!ty3::programProfile().selectInstalls) {
        ty3::newItem(QStringLiteral("SOFTWARE_INSTALL"), std::move(install));
        return;
    }
    ty3::fromDb(ty3::details::currentUserID(), install->FInstalledByID);
    (new TfrmDlgSelectInstalls)->SelectSoftware(std::move(install));
}

void TfrmDetails_Container_Software::actChoosePackageExecute()
{
    const QVariant container = masterValue(QStringLiteral("ID"));
    if (container.isNull())
        return;
    // A null result means the chooser was closed without choosing a package.
    const std::unique_ptr<TInventoryItem> package =
        TY3_SelectTemplate_Select(TTemplateSelction::Packages);
    if (!package)
        return;
    // The busy cursor lasts until the function returns, which covers both the copy and the
    // refresh.
    const ty3::BusyCursor busy;
    // The package's installations as they are, with their installer and date, for this
    // container: all of them or none.
    TSoftwareInstallations installs = TY3_API_SoftwareInstalls_WithContainerID(package->FId);
    ty3::Value<int> containerID;
    ty3::fromDb(container, containerID);
    // Every copied installation takes the container's System and Template flags and the
    // container's ID, in place of the package's.
    installs.SetSystem(masterValue(QStringLiteral("System")).toBool());
    installs.SetTemplates(masterValue(QStringLiteral("Template")).toBool());
    installs.SetContainerIDs(containerID);
    TY3_API_SoftwareInstalls_New(installs);
    // dmRefresh can be null; when it is, the installation list is simply not refreshed.
    if (dmRefresh)
        dmRefresh->FrsSoftwareInstalls.Refresh();
}

void TfrmDetails_Container_Software::actEditExecute()
{
    // Nothing happens when no installation is selected.
    if (hasChild())
        ty3::editItem(QStringLiteral("SOFTWARE_INSTALL"), childValue(QStringLiteral("ID")).toInt());
}

void TfrmDetails_Container_Software::actDeleteExecute()
{
    if (hasChild())
        TY3_API_SoftwareInstalls_Delete(childValue(QStringLiteral("ID")).toInt(), true);
}

void TfrmDetails_Container_Software::actServiceExecute()
{
    // The log names the installation's product and the container; the container's ID is stored as
    // the machine.
    if (!hasChild())
        return;
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    ty3::fromDb(childValue(QStringLiteral("SoftwareID")), log->FSoftwareID);
    ty3::fromDb(masterValue(QStringLiteral("ID")), log->FMachineID);
    ty3::programHooks().NewServiceLog(std::move(log));
}
