/*
 * Specialises the shared item editor for parts, live or template, and adds a Financials tab whose
 * page shares the item dataset with Details. When a part is made from a template, CopyFromTemplate
 * copies the template's fields and remembers the bar code the record then holds. Once the new
 * record receives its ID, NewRecordID passes that ID and the remembered bar code to stampBarcode.
 */
#include "common/DlgMenu_Parts.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Parts.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Column read back after the template copy to remember the bar code.
const QString kBarcode = QStringLiteral("BarcodeNumber");

} // namespace

TfrmDlgMenu_Parts::TfrmDlgMenu_Parts()
    : TfrmDlgMenu(QStringLiteral("Parts"), QStringLiteral("PART"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Parts"));
    setToolbarKey(QStringLiteral("Parts"));
    setPlacementSection(QStringLiteral("Edit Part"));
    resize(520, 600);
    {
        const QSignalBlocker block(tabMenu);
        // Index 1 makes Financials the second tab. Unlike the list tabs of the package and
        // software editors, it is always visible.
        tabMenu->insertTab(1, QStringLiteral("Financials"));
    }
    FormCreate();
}

TfrmDlgMenu_Parts::~TfrmDlgMenu_Parts() = default;

TPart* TfrmDlgMenu_Parts::GetTemplate() const
{
    return dynamic_cast<TPart*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Parts::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsParts : nullptr;
}

QString TfrmDlgMenu_Parts::ReportName() const
{
    return QStringLiteral("PartDetails");
}

int TfrmDlgMenu_Parts::HelpContext() const
{
    return ty3::help::kPartEditor;
}

QString TfrmDlgMenu_Parts::NewItemCaption() const
{
    // The template editor program names new records as templates; any other profile says New Part.
    return ty3::programProfile().kind == ty3::ProgramProfile::Kind::TemplateEditor
               ? QStringLiteral("New Part Template")
               : QStringLiteral("New Part");
}

TfrmDetails* TfrmDlgMenu_Parts::CreatePane(const QString& caption)
{
    TfrmDetails* page = nullptr;
    if (caption == QLatin1String("Details"))
        page = frmDetails_Parts = new TfrmDetails_Parts;
    else if (caption == QLatin1String("Financials"))
        page = frmDetails_Financials = new TfrmDetails_Financials;
    // Both pages bind to qryItem. Any other caption leaves page null, and nullptr is returned.
    if (page)
        page->SetDataSource(qryItem);
    return page;
}

void TfrmDlgMenu_Parts::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TPart*>(&ATemplate);
    if (!t)
        return;
    // Converts each Latin-1 field name to a QString before writing.
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    set("AttachmentID", ty3::toVariant(t->FAttachmentID));
    set("BarcodeNumber", ty3::toVariant(t->FBarcodeNumber));
    set("DateAcquired", ty3::toVariant(t->FDateAcquired));
    set("DateSold", ty3::toVariant(t->FDateSold));
    set("DepreciationRate", ty3::toVariant(t->FDepreciationRate));
    set("DepreciationMethod", ty3::toVariant(t->FDepreciationMethod));
    set("Make", ty3::toVariant(t->FMake));
    set("Model", ty3::toVariant(t->FModel));
    set("ModelNumber", ty3::toVariant(t->FModelNumber));
    set("Type", ty3::toVariant(t->FPartType));
    set("LocationID", ty3::toVariant(t->FLocationID));
    set("PurchasePrice", ty3::toVariant(t->FPurchasePrice));
    set("SalePrice", ty3::toVariant(t->FSalePrice));
    set("SerialNumber", ty3::toVariant(t->FSerialNumber));
    set("VendorID", ty3::toVariant(t->FVendorID));
    set("WarrantyDetails", ty3::toVariant(t->FWarrantyDetails));
    set("WarrantyExpires", ty3::toVariant(t->FWarrantyExpires));
    // Read after all the writes, so it holds the bar code the template copy left. An early return
    // above leaves the previous value in place.
    m_stampedBarcode = ds.value(kBarcode);
}

void TfrmDlgMenu_Parts::NewRecordID(int AID)
{
    // Relies on CopyFromTemplate having run first; without it the value is a null QVariant.
    stampBarcode(AID, m_stampedBarcode);
}

bool TfrmDlgMenu_Parts::DeleteItem(int AID)
{
    return TY3_API_Parts_Delete(AID, true);
}
