/*
 * Specialises the record editor for the "Contacts" table, with the item-type word "CONTACT". The
 * constructor sets the toolbar key, the placement section and the size, then calls FormCreate()
 * last. The base editor calls back into the overrides here. CreatePane builds only the "Details"
 * page, bound to qryItem. CopyFromTemplate fills a new row from a TContact template. DeleteItem
 * archives the record through the contacts API.
 */
#include "common/DlgMenu_Individuals.h"
#include "api/HelpTopics.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Passwords.h"
#include "common/details/Details_Individuals.h"

TfrmDlgMenu_Individuals::TfrmDlgMenu_Individuals()
    : TfrmDlgMenu(QStringLiteral("Contacts"), QStringLiteral("CONTACT"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Individuals"));
    setToolbarKey(QStringLiteral("Individuals"));
    setPlacementSection(QStringLiteral("Edit Individual"));
    resize(480, 560);
    // FormCreate() must come last, so that the toolbar key and the placement section are already
    // set when it opens the data sets and builds the first tab.
    FormCreate();
}

TfrmDlgMenu_Individuals::~TfrmDlgMenu_Individuals() = default;

TContact* TfrmDlgMenu_Individuals::GetTemplate() const
{
    return dynamic_cast<TContact*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Individuals::Speaker() const
{
    // Without the refresh module there is no speaker, so a save refreshes no other view.
    return dmRefresh ? &dmRefresh->FrsIndividuals : nullptr;
}

QString TfrmDlgMenu_Individuals::ReportName() const
{
    return QStringLiteral("IndividualDetails");
}

int TfrmDlgMenu_Individuals::HelpContext() const
{
    return ty3::help::kIndividualEditor;
}

QString TfrmDlgMenu_Individuals::NewItemCaption() const
{
    return QStringLiteral("New Individual");
}

TfrmDetails* TfrmDlgMenu_Individuals::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_Individuals = new TfrmDetails_Individuals;
    frmDetails_Individuals->SetDataSource(qryItem);
    return frmDetails_Individuals;
}

void TfrmDlgMenu_Individuals::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    // A template that is not a TContact, such as a blank item of another kind, leaves this
    // editor's columns as the base filled them.
    const auto* t = dynamic_cast<const TContact*>(&ATemplate);
    if (!t)
        return;
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    set("FaxNumber", ty3::toVariant(t->FFaxNumber));
    set("FirstName", ty3::toVariant(t->FFirstName));
    set("HomePhone", ty3::toVariant(t->FHomePhone));
    set("LastName", ty3::toVariant(t->FLastName));
    set("Manager", t->FManager);
    set("MobilePhone", ty3::toVariant(t->FMobilePhone));
    set("OrganisationID", ty3::toVariant(t->FOrganisationId));
    set("Technician", t->FTechnician);
    set("Title", ty3::toVariant(t->FTitle));
    set("WorkPhone", ty3::toVariant(t->FWorkPhone));
    set("User", t->FUser);
    // Not even the unsaved row holds a password in the clear.
    set("Password", TY3_StoredPassword(ty3::toVariant(t->FPassword)));
}

bool TfrmDlgMenu_Individuals::DeleteItem(int AID)
{
    // The true argument asks for archiving; the result tells whether the record was archived.
    return TY3_API_Contacts_Delete(AID, true);
}
