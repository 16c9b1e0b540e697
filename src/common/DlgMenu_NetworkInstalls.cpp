/*
 * Edits one network installation on the shared TfrmDlgMenu base, with a single Details page bound
 * to qryItem and Print and Preview hidden. A TNetworkInstallation template fills the four link and
 * date columns of a new record, and deleting goes through the network-install API.
 */
#include "common/DlgMenu_NetworkInstalls.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/Details_NetworkInstalls.h"

#include <QAction>

TfrmDlgMenu_NetworkInstallation::TfrmDlgMenu_NetworkInstallation()
    : TfrmDlgMenu(QStringLiteral("NetworkInstalls"), QStringLiteral("NETWORK_INSTALL"))
{
    setObjectName(QStringLiteral("frmDlgMenu_NetworkInstallation"));
    setToolbarKey(QStringLiteral("Network Installs"));
    setPlacementSection(QStringLiteral("Edit Network Installation"));
    resize(460, 420);
    // The network installation editor offers neither Print nor Preview.
    actPrint->setVisible(false);
    actPreview->setVisible(false);
    FormCreate();
}

TfrmDlgMenu_NetworkInstallation::~TfrmDlgMenu_NetworkInstallation() = default;

// Null unless the held template is a TNetworkInstallation.
TNetworkInstallation* TfrmDlgMenu_NetworkInstallation::GetTemplate() const
{
    return dynamic_cast<TNetworkInstallation*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_NetworkInstallation::Speaker() const
{
    // Null without a refresh data module.
    return dmRefresh ? &dmRefresh->FrsNetworkInstalls : nullptr;
}

int TfrmDlgMenu_NetworkInstallation::HelpContext() const
{
    return ty3::help::kNetworkInstallationEditor;
}

QString TfrmDlgMenu_NetworkInstallation::NewItemCaption() const
{
    return QStringLiteral("New Network Installation");
}

// Only the Details caption gets a page, and it edits qryItem directly.
TfrmDetails* TfrmDlgMenu_NetworkInstallation::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_NetworkInstalls = new TfrmDetails_NetworkInstalls;
    frmDetails_NetworkInstalls->SetDataSource(qryItem);
    return frmDetails_NetworkInstalls;
}

// Any other kind of template leaves the row unchanged; a matching one copies machine, network,
// installer and date.
void TfrmDlgMenu_NetworkInstallation::CopyFromTemplate(ty3::DataSet& ds,
                                                       const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TNetworkInstallation*>(&ATemplate);
    if (!t)
        return;
    ds.setValue(QStringLiteral("MachineID"), ty3::toVariant(t->FMachineID));
    ds.setValue(QStringLiteral("NetworkID"), ty3::toVariant(t->FNetworkID));
    ds.setValue(QStringLiteral("InstalledByID"), ty3::toVariant(t->FInstalledByID));
    ds.setValue(QStringLiteral("DateInstalled"), ty3::toVariant(t->FDateInstalled));
}

// Returns the API's result unchanged.
bool TfrmDlgMenu_NetworkInstallation::DeleteItem(int AID)
{
    return TY3_API_NetworkInstalls_Delete(AID, true);
}
