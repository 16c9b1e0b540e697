/*
 * Specialises the shared item editor for software packages and adds a second dataset,
 * qryPacSoftware, that lists the package's non-archived installations under a Software tab. The
 * list follows the package's own source and is refreshed through the installations speaker while
 * the editor lives. SubLists returns it. A new row does not edit in place: the new-record hook
 * builds an installation that belongs to this package and opens the installation editor on it.
 */
#include "common/DlgMenu_Packages.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Packages.h"
#include "platform/data/DataSource.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Column name used to read the package's key from qryItem.
const QString kID = QStringLiteral("ID");

} // namespace

TfrmDlgMenu_Packages::TfrmDlgMenu_Packages()
    : TfrmDlgMenu(QStringLiteral("SoftwarePackages"), QStringLiteral("SOFTWARE_PACKAGE")),
      qryPacSoftware(new ty3::DataSet(QStringLiteral("qryPacSoftware"), this)),
      srcPacSoftware(new ty3::DataSource(QStringLiteral("srcPacSoftware"), qryPacSoftware, this))
{
    setObjectName(QStringLiteral("frmDlgMenu_Packages"));
    setToolbarKey(QStringLiteral("Packages"));
    setPlacementSection(QStringLiteral("Edit Package"));
    // Wide enough for the Software tab's list beside the installation's page.
    resize(680, 540);
    {
        // Blocks the tab bar's signals so inserting the tab at index 1 fires no tab change while
        // the editor is only half built.
        const QSignalBlocker block(tabMenu);
        tabMenu->insertTab(1, QStringLiteral("Software"));
        tabMenu->setTabVisible(1, ty3::hasPage(QStringLiteral("TfrmDetails_Container_Software")));
    }

    // Every installation of the package, whatever its own template flag.
    qryPacSoftware->setSql(QStringLiteral(
        "Select * From SoftwareInstalls Where Archive=:SQLFALSE and ContainerID = :ID"));
    // The item's source is the master, so the list tracks the package currently in qryItem.
    qryPacSoftware->setMasterSource(srcItem);
    qryPacSoftware->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryPacSoftwareNewRecord(ds); };

    FormCreate();
    // Added after FormCreate and removed in the destructor. The two must stay paired because the
    // dataset is deleted with the editor.
    if (dmRefresh)
        dmRefresh->FrsSoftwareInstalls.AddListener(qryPacSoftware);
}

TfrmDlgMenu_Packages::~TfrmDlgMenu_Packages()
{
    if (dmRefresh)
        dmRefresh->FrsSoftwareInstalls.RemoveListener(qryPacSoftware);
    // The pages before the list they show.
    for (const auto& page : {frmDetails_Container_Software, frmDetails_Packages})
        delete page.data();
}

TRefreshSpeaker* TfrmDlgMenu_Packages::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsSoftwarePackages : nullptr;
}

int TfrmDlgMenu_Packages::HelpContext() const
{
    return ty3::help::kPackageEditor;
}

QString TfrmDlgMenu_Packages::NewItemCaption() const
{
    return QStringLiteral("New Package");
}

TfrmDetails* TfrmDlgMenu_Packages::CreatePane(const QString& caption)
{
    if (caption == QLatin1String("Details")) {
        frmDetails_Packages = new TfrmDetails_Packages;
        frmDetails_Packages->SetDataSource(qryItem);
        return frmDetails_Packages;
    }
    if (caption == QLatin1String("Software")) {
        frmDetails_Container_Software =
            ty3::createPage(QStringLiteral("TfrmDetails_Container_Software"));
        // createPage gives nullptr when the page class is not registered; nullptr is then returned
        // for the tab.
        if (frmDetails_Container_Software)
            frmDetails_Container_Software->SetDataSource(qryPacSoftware);
        return frmDetails_Container_Software;
    }
    return nullptr;
}

bool TfrmDlgMenu_Packages::DeleteItem(int AID)
{
    return TY3_API_Packages_Delete(AID, true);
}

void TfrmDlgMenu_Packages::qryPacSoftwareNewRecord(ty3::DataSet& ds)
{
    auto install = std::make_unique<TSoftwareInstallation>();
    // The new installation's container is the package's key, e.g. package 42 gives FContainerID
    // 42. The moved pointer hands ownership to openSubEditor.
    ty3::fromDb(qryItem->value(kID), install->FContainerID);
    openSubEditor(ds, QStringLiteral("SOFTWARE_INSTALL"), std::move(install));
}

QList<ty3::DataSet*> TfrmDlgMenu_Packages::SubLists() const
{
    // An installation changed in place in the list is saved with the package.
    return {qryPacSoftware};
}
