/*
 * Specialises the shared item editor for software installations, with a single Details page on the
 * item dataset. Print and Preview are hidden, and no report name is supplied. Its refresh speaker
 * is the one the package editor's Software list listens on. A template copy fills the install
 * date, installer, container and software.
 */
#include "common/DlgMenu_SoftwareInstalls.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/Details_SoftwareInstalls.h"

#include <QAction>

TfrmDlgMenu_SoftwareInstalls::TfrmDlgMenu_SoftwareInstalls()
    : TfrmDlgMenu(QStringLiteral("SoftwareInstalls"), QStringLiteral("SOFTWARE_INSTALL"))
{
    setObjectName(QStringLiteral("frmDlgMenu_SoftwareInstalls"));
    setToolbarKey(QStringLiteral("Software Installs"));
    setPlacementSection(QStringLiteral("Edit Software Installation"));
    resize(460, 420);
    actPrint->setVisible(false);
    actPreview->setVisible(false);
    FormCreate();
}

TfrmDlgMenu_SoftwareInstalls::~TfrmDlgMenu_SoftwareInstalls() = default;

TSoftwareInstallation* TfrmDlgMenu_SoftwareInstalls::GetTemplate() const
{
    return dynamic_cast<TSoftwareInstallation*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_SoftwareInstalls::Speaker() const
{
    // Null when the refresh module is absent.
    return dmRefresh ? &dmRefresh->FrsSoftwareInstalls : nullptr;
}

int TfrmDlgMenu_SoftwareInstalls::HelpContext() const
{
    return ty3::help::kSoftwareInstallationEditor;
}

QString TfrmDlgMenu_SoftwareInstalls::NewItemCaption() const
{
    return QStringLiteral("New Software Installation");
}

TfrmDetails* TfrmDlgMenu_SoftwareInstalls::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_SoftwareInstalls = new TfrmDetails_SoftwareInstalls;
    frmDetails_SoftwareInstalls->SetDataSource(qryItem);
    return frmDetails_SoftwareInstalls;
}

void TfrmDlgMenu_SoftwareInstalls::CopyFromTemplate(ty3::DataSet& ds,
                                                    const TInventoryItem& ATemplate)
{
    // A template of another type fails the cast, and nothing is copied.
    const auto* t = dynamic_cast<const TSoftwareInstallation*>(&ATemplate);
    if (!t)
        return;
    ds.setValue(QStringLiteral("DateInstalled"), ty3::toVariant(t->FDateInstalled));
    ds.setValue(QStringLiteral("InstalledByID"), ty3::toVariant(t->FInstalledByID));
    // ContainerID and SoftwareID are copied too, so the template decides which container and
    // product the new installation points at.
    ds.setValue(QStringLiteral("ContainerID"), ty3::toVariant(t->FContainerID));
    ds.setValue(QStringLiteral("SoftwareID"), ty3::toVariant(t->FSoftwareID));
}

bool TfrmDlgMenu_SoftwareInstalls::DeleteItem(int AID)
{
    // Returns the API's result unchanged.
    return TY3_API_SoftwareInstalls_Delete(AID, true);
}
