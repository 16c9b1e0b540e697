/*
 * Edits one software medium on the shared TfrmDlgMenu base. The constructor hides Print and
 * Preview, inserts a Financials tab after the first tab and runs FormCreate. CreatePane binds both
 * pages to qryItem. When a new medium is made from a template, CopyFromTemplate copies its columns
 * and keeps the bar code, and NewRecordID hands that bar code to stampBarcode once the ID is
 * known.
 */
#include "common/DlgMenu_Media.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Media.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Name of the column read back after the template copy.
const QString kBarcode = QStringLiteral("BarcodeNumber");

} // namespace

TfrmDlgMenu_Media::TfrmDlgMenu_Media()
    : TfrmDlgMenu(QStringLiteral("Media"), QStringLiteral("MEDIUM"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Media"));
    setToolbarKey(QStringLiteral("Media"));
    setPlacementSection(QStringLiteral("Edit Media"));
    resize(480, 520);
    // The medium editor offers neither Print nor Preview.
    actPrint->setVisible(false);
    actPreview->setVisible(false);
    {
        // Keeps tabMenu silent while the Financials tab goes in at index 1, just after the
        // existing first tab.
        const QSignalBlocker block(tabMenu);
        tabMenu->insertTab(1, QStringLiteral("Financials"));
    }
    FormCreate();
}

TfrmDlgMenu_Media::~TfrmDlgMenu_Media() = default;

// Null when no template is held, or when the held one is not a TMedium.
TMedium* TfrmDlgMenu_Media::GetTemplate() const
{
    return dynamic_cast<TMedium*>(TfrmDlgMenu::GetTemplate());
}

// Null without a refresh data module.
TRefreshSpeaker* TfrmDlgMenu_Media::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsSoftwareMedia : nullptr;
}

int TfrmDlgMenu_Media::HelpContext() const
{
    return ty3::help::kMediumEditor;
}

QString TfrmDlgMenu_Media::NewItemCaption() const
{
    return QStringLiteral("New Medium");
}

// Both pages edit the single record in qryItem; any other caption returns null.
TfrmDetails* TfrmDlgMenu_Media::CreatePane(const QString& caption)
{
    TfrmDetails* page = nullptr;
    if (caption == QLatin1String("Details"))
        page = frmDetails_Media = new TfrmDetails_Media;
    else if (caption == QLatin1String("Financials"))
        page = frmDetails_Financials = new TfrmDetails_Financials;
    if (page)
        page->SetDataSource(qryItem);
    return page;
}

// Ignores a template that is not a TMedium.
void TfrmDlgMenu_Media::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TMedium*>(&ATemplate);
    if (!t)
        return;
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    // The columns in the order a new medium takes them from its template.
    set("BarcodeNumber", ty3::toVariant(t->FBarcodeNumber));
    set("DateAcquired", ty3::toVariant(t->FDateAcquired));
    set("DateSold", ty3::toVariant(t->FDateSold));
    set("DepreciationRate", ty3::toVariant(t->FDepreciationRate));
    set("DepreciationMethod", ty3::toVariant(t->FDepreciationMethod));
    set("LocationID", ty3::toVariant(t->FLocationID));
    set("Licenses", ty3::toVariant(t->FLicenses));
    set("PurchasePrice", ty3::toVariant(t->FPurchasePrice));
    set("SalePrice", ty3::toVariant(t->FSalePrice));
    set("SerialNumber", ty3::toVariant(t->FSerialNumber));
    set("SoftwareID", ty3::toVariant(t->FSoftwareID));
    set("VendorID", ty3::toVariant(t->FVendorID));
    // The last value kept here is what NewRecordID hands to stampBarcode.
    m_stampedBarcode = ds.value(kBarcode);
}

void TfrmDlgMenu_Media::NewRecordID(int AID)
{
    // The ID is known only now, and each new medium (Save and New too) gets its own; a bar code
    // the user typed meanwhile is the user's.
    stampBarcode(AID, m_stampedBarcode);
}

// Returns the delete call's result unchanged.
bool TfrmDlgMenu_Media::DeleteItem(int AID)
{
    return TY3_API_Media_Delete(AID, true);
}
