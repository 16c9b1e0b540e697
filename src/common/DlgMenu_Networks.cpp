/*
 * Edits one network on the shared TfrmDlgMenu base, with a single Details page bound to qryItem
 * and a NetworkDetails report. Of a template's values only the network type goes into a new
 * record, and deleting goes through the network API.
 */
#include "common/DlgMenu_Networks.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/Details_Networks.h"

TfrmDlgMenu_Networks::TfrmDlgMenu_Networks()
    : TfrmDlgMenu(QStringLiteral("Networks"), QStringLiteral("NETWORK"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Networks"));
    setToolbarKey(QStringLiteral("Networks"));
    setPlacementSection(QStringLiteral("Edit Network"));
    resize(460, 420);
    FormCreate();
}

TfrmDlgMenu_Networks::~TfrmDlgMenu_Networks() = default;

// Null unless the held template is a TNetwork.
TNetwork* TfrmDlgMenu_Networks::GetTemplate() const
{
    return dynamic_cast<TNetwork*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Networks::Speaker() const
{
    // Null when no refresh data module exists.
    return dmRefresh ? &dmRefresh->FrsNetworks : nullptr;
}

QString TfrmDlgMenu_Networks::ReportName() const
{
    return QStringLiteral("NetworkDetails");
}

int TfrmDlgMenu_Networks::HelpContext() const
{
    return ty3::help::kNetworkEditor;
}

QString TfrmDlgMenu_Networks::NewItemCaption() const
{
    return QStringLiteral("New Network");
}

// Every caption other than Details gets no page.
TfrmDetails* TfrmDlgMenu_Networks::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_Networks = new TfrmDetails_Networks;
    frmDetails_Networks->SetDataSource(qryItem);
    return frmDetails_Networks;
}

// Copies only the Type column, and only from a TNetwork template.
void TfrmDlgMenu_Networks::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    if (const auto* t = dynamic_cast<const TNetwork*>(&ATemplate))
        ds.setValue(QStringLiteral("Type"), ty3::toVariant(t->FNetworkType));
}

// Returns the API's result unchanged.
bool TfrmDlgMenu_Networks::DeleteItem(int AID)
{
    return TY3_API_Networks_Delete(AID, true);
}
