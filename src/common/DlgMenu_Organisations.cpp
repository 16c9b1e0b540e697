/*
 * Specialises the shared item editor for organisations. The base is built with the table name and
 * item kind. This class supplies the Details page bound to the item dataset, the refresh speaker,
 * report, help topic and new-item caption, and sends deletion to the organisations API. When a new
 * organisation is made from a template, CopyFromTemplate writes the template's phone, fax, address
 * and vendor fields into the item dataset.
 */
#include "common/DlgMenu_Organisations.h"
#include "api/HelpTopics.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/Details_Organisations.h"

TfrmDlgMenu_Organisations::TfrmDlgMenu_Organisations()
    : TfrmDlgMenu(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Organisations"));
    setToolbarKey(QStringLiteral("Organizations"));
    setPlacementSection(QStringLiteral("Edit Organization"));
    resize(480, 560);
    FormCreate();
}

TfrmDlgMenu_Organisations::~TfrmDlgMenu_Organisations() = default;

TOrganisation* TfrmDlgMenu_Organisations::GetTemplate() const
{
    return dynamic_cast<TOrganisation*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Organisations::Speaker() const
{
    // Null when the refresh module does not exist, so callers must allow for having no speaker.
    return dmRefresh ? &dmRefresh->FrsOrganisations : nullptr;
}

QString TfrmDlgMenu_Organisations::ReportName() const
{
    return QStringLiteral("OrganizationDetails");
}

int TfrmDlgMenu_Organisations::HelpContext() const
{
    return ty3::help::kOrganizationEditor;
}

QString TfrmDlgMenu_Organisations::NewItemCaption() const
{
    return QStringLiteral("New Organization");
}

TfrmDetails* TfrmDlgMenu_Organisations::CreatePane(const QString& caption)
{
    // Only the Details tab gets a page here; any other caption returns nullptr.
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_Organisations = new TfrmDetails_Organisations;
    frmDetails_Organisations->SetDataSource(qryItem);
    return frmDetails_Organisations;
}

void TfrmDlgMenu_Organisations::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    // A template of another type fails the cast, and nothing is copied.
    const auto* t = dynamic_cast<const TOrganisation*>(&ATemplate);
    if (!t)
        return;
    ds.setValue(QStringLiteral("Fax"), ty3::toVariant(t->FFax));
    ds.setValue(QStringLiteral("Phone"), ty3::toVariant(t->FPhone));
    // Addresses are held as lines and stored as one text, e.g. {"A","B"} becomes "A\nB". An empty
    // result leaves the field as it was rather than blanking it.
    const QString physical = t->FPhysicalAddress.join(QLatin1Char('\n'));
    if (!physical.isEmpty())
        ds.setValue(QStringLiteral("PhysicalAddress"), physical);
    const QString postal = t->FPostalAddress.join(QLatin1Char('\n'));
    if (!postal.isEmpty())
        ds.setValue(QStringLiteral("PostalAddress"), postal);
    ds.setValue(QStringLiteral("SalesVendor"), t->FSalesVendor);
    ds.setValue(QStringLiteral("ServiceVendor"), t->FServiceVendor);
}

bool TfrmDlgMenu_Organisations::DeleteItem(int AID)
{
    return TY3_API_Organisations_Delete(AID, true);
}
