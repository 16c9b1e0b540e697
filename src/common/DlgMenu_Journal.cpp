/*
 * Specialises the record editor for the "Journal" table, with the item-type word "JOURNAL". The
 * constructor sets the settings places and adds an "Item" display field, showing the qryItems
 * entry that ItemID names, before FormCreate(). The overrides supply the speaker, the report and
 * its criterion, the help topic, the new-record caption, a single "Details" page bound to qryItem,
 * the columns copied from a TJournalEntry template, and the archive call.
 */
#include "common/DlgMenu_Journal.h"

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_Journal.h"

TfrmDlgMenu_Journal::TfrmDlgMenu_Journal()
    : TfrmDlgMenu(QStringLiteral("Journal"), QStringLiteral("JOURNAL"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Journal"));
    setToolbarKey(QStringLiteral("Journal"));
    setPlacementSection(QStringLiteral("Edit Journal"));
    resize(480, 460);
    // The display field is added before FormCreate() opens the data sets; without the lookup
    // module none is added.
    addLookupDisplays({{"Item", "ItemID", &TdmLookup::qryItems}});
    FormCreate();
}

TfrmDlgMenu_Journal::~TfrmDlgMenu_Journal() = default;

TJournalEntry* TfrmDlgMenu_Journal::GetTemplate() const
{
    return dynamic_cast<TJournalEntry*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Journal::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsJournals : nullptr;
}

QString TfrmDlgMenu_Journal::ReportName() const
{
    return QStringLiteral("JournalDetails");
}

QString TfrmDlgMenu_Journal::ReportCriterion(int AID) const
{
    // The journal report joins the journal with the contacts.
    return QStringLiteral("Journal.ID=") + QString::number(AID);
}

int TfrmDlgMenu_Journal::HelpContext() const
{
    return ty3::help::kJournalEditor;
}

QString TfrmDlgMenu_Journal::NewItemCaption() const
{
    return QStringLiteral("New Journal Entry");
}

TfrmDetails* TfrmDlgMenu_Journal::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_Journal = new TfrmDetails_Journal;
    frmDetails_Journal->SetDataSource(qryItem);
    return frmDetails_Journal;
}

void TfrmDlgMenu_Journal::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    // A template that is not a TJournalEntry leaves the contact, date and item columns as the base
    // filled them.
    const auto* t = dynamic_cast<const TJournalEntry*>(&ATemplate);
    if (!t)
        return;
    // Signed by whoever the template names, else by the current user; the date is the user's.
    ds.setValue(QStringLiteral("ContactID"), t->FContactID.hasValue()
                                                 ? QVariant(t->FContactID.value())
                                                 : ty3::details::currentUserID());
    ds.setValue(QStringLiteral("EventDate"), ty3::toVariant(t->FEventDate));
    ds.setValue(QStringLiteral("ItemID"), ty3::toVariant(t->FItemID));
}

bool TfrmDlgMenu_Journal::DeleteItem(int AID)
{
    // The true argument asks for archiving; the result tells whether the entry was archived.
    return TY3_API_Journal_Delete(AID, true);
}
