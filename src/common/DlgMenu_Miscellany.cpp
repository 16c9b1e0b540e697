/*
 * Edits one miscellany category together with its loans. qryItem gains two calculated integer
 * fields, InUse and Available, which tblItemCalcFields fills through an API call. The Usage tab
 * lists rows from MiscUses; a new row there is cancelled and the Loan dialog opens in its place.
 * Each time that list opens, loansChanged re-reads qryItem so the figures are recomputed, with
 * m_followingLoans guarding against re-entry.
 */
#include "common/DlgMenu_Miscellany.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Stock.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Miscellany.h"
#include "common/details/Details_Miscellany_Uses.h"
#include "platform/data/DataSource.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Column and calculated field names shared by the constructor and the methods below.
const QString kID = QStringLiteral("ID");
const QString kInUse = QStringLiteral("InUse");
const QString kAvailable = QStringLiteral("Available");

} // namespace

TfrmDlgMenu_Miscellany::TfrmDlgMenu_Miscellany()
    : TfrmDlgMenu(QStringLiteral("Miscellany"), QStringLiteral("MISCELLANY")),
      qryMiscUses(new ty3::DataSet(QStringLiteral("qryMiscUses"), this)),
      srcMiscUses(new ty3::DataSource(QStringLiteral("srcMiscUses"), qryMiscUses, this))
{
    setObjectName(QStringLiteral("frmDlgMenu_Miscellany"));
    setToolbarKey(QStringLiteral("Miscellany"));
    setPlacementSection(QStringLiteral("Edit Miscellany"));
    resize(500, 520);
    {
        const QSignalBlocker block(tabMenu);
        tabMenu->insertTab(1, QStringLiteral("Usage"));
    }

    // Both calculated fields are declared before FormCreate opens anything, and tblItemCalcFields
    // fills them.
    qryItem->addCalculatedField(kInUse, ty3::FieldType::Integer);
    qryItem->addCalculatedField(kAvailable, ty3::FieldType::Integer);
    qryItem->hooks().onCalcFields = [this](ty3::DataSet& ds) { tblItemCalcFields(ds); };

    // Unlike the machine lists, this query does not leave out archived rows; srcItem supplies :ID.
    qryMiscUses->setSql(QStringLiteral("Select * From MiscUses where MiscID=:ID"));
    qryMiscUses->setMasterSource(srcItem);
    qryMiscUses->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryMiscUsesNewRecord(ds); };

    FormCreate();
    // Without dmRefresh, loan changes made elsewhere are never re-read.
    if (dmRefresh)
        dmRefresh->FrsMiscUses.AddListener(qryMiscUses);
    // A stock change re-reads the loans: the record's figures follow.
    connect(qryMiscUses, &ty3::DataSet::opened, this, [this] { loansChanged(); });
}

TfrmDlgMenu_Miscellany::~TfrmDlgMenu_Miscellany()
{
    if (dmRefresh)
        dmRefresh->FrsMiscUses.RemoveListener(qryMiscUses);
    // Cuts every connection from qryMiscUses to this form, so an opened signal sent while the
    // child datasets are torn down cannot reach loansChanged.
    qryMiscUses->disconnect(this);
    // The pages before the lists they show.
    for (const auto& page : {frmDetails_Miscellany_Uses, frmDetails_Miscellany})
        delete page.data();
}

TMiscellany* TfrmDlgMenu_Miscellany::GetTemplate() const
{
    return dynamic_cast<TMiscellany*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Miscellany::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsMiscellany : nullptr;
}

QString TfrmDlgMenu_Miscellany::ReportName() const
{
    return QStringLiteral("MiscellanyDetails");
}

int TfrmDlgMenu_Miscellany::HelpContext() const
{
    return ty3::help::kMiscellanyEditor;
}

QString TfrmDlgMenu_Miscellany::NewItemCaption() const
{
    return QStringLiteral("New Miscellany");
}

// Details edits qryItem and Usage shows the loan list; any other caption returns null.
TfrmDetails* TfrmDlgMenu_Miscellany::CreatePane(const QString& caption)
{
    if (caption == QLatin1String("Details")) {
        frmDetails_Miscellany = new TfrmDetails_Miscellany;
        frmDetails_Miscellany->SetDataSource(qryItem);
        return frmDetails_Miscellany;
    }
    if (caption == QLatin1String("Usage")) {
        frmDetails_Miscellany_Uses = new TfrmDetails_Miscellany_Uses;
        frmDetails_Miscellany_Uses->SetDataSource(qryMiscUses);
        return frmDetails_Miscellany_Uses;
    }
    return nullptr;
}

void TfrmDlgMenu_Miscellany::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TMiscellany*>(&ATemplate);
    if (!t)
        return;
    // A category made from nothing starts with no location, a total of 0 and a minimum of 0.
    ds.setValue(QStringLiteral("LocationID"), ty3::toVariant(t->FLocationID));
    // Only location, minimum and total come from a TMiscellany template; any other template is
    // ignored.
    ds.setValue(QStringLiteral("Minimum"), ty3::toVariant(t->FMinimum));
    ds.setValue(QStringLiteral("Total"), ty3::toVariant(t->FTotal));
}

QList<ty3::DataSet*> TfrmDlgMenu_Miscellany::SubLists() const
{
    // A changed return date is saved with the record.
    return {qryMiscUses};
}

bool TfrmDlgMenu_Miscellany::DeleteItem(int AID)
{
    return TY3_API_Miscellany_Delete(AID, true);
}

// A record without an ID gets a null integer for InUse, and Available is Total minus 0, because a
// null value converts to 0. Otherwise, for example, a Total of 10 with 3 in use gives Available 7.
void TfrmDlgMenu_Miscellany::tblItemCalcFields(ty3::DataSet& ds)
{
    try {
        const QVariant inUse = ds.isNull(kID)
                                   ? QVariant(QMetaType(QMetaType::Int))
                                   : TY3_API_Miscellany_InUse(ds.database(), ds.value(kID));
        ds.setValue(kInUse, inUse);
        ds.setValue(kAvailable,
                    ds.value(QStringLiteral("Total")).toLongLong() - inUse.toLongLong());
    } catch (const ty3::Error&) {
        // The figures are only shown: a failure must not keep the record from showing.
        ds.setValue(kInUse, 0);
        ds.setValue(kAvailable, 0);
    }
}

// The row is cancelled before anything else, so the list never stays in insert state. The dialog
// opens only for a saved category that has an ID.
void TfrmDlgMenu_Miscellany::qryMiscUsesNewRecord(ty3::DataSet& ds)
{
    ds.cancel();
    if (IsNewRecord() || qryItem->isNull(kID))
        return; // no category to lend from yet
    ty3::openStockDialog(QStringLiteral("Loan"), qryItem->value(kID).toInt(), QVariant());
}

// Refreshes only a browsed record that is not empty. The flag stops re-entry when re-reading
// qryItem reopens qryMiscUses through the master link, which would emit opened again.
void TfrmDlgMenu_Miscellany::loansChanged()
{
    if (m_followingLoans || qryItem->state() != ty3::DataSet::State::Browse || qryItem->isEmpty())
        return;
    m_followingLoans = true;
    TY3_API_DataRefresh_Refresh(qryItem);
    m_followingLoans = false;
}
