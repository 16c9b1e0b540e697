/*
 * Specialises the shared item editor for software products and adds qrySoftMedia, the product's
 * non-archived media, shown under a Media tab. That tab stays hidden when its page class is not
 * registered. The media list follows the product's source, is refreshed through the media speaker
 * while the editor lives, and is returned from SubLists. A new row in it opens the medium editor
 * on a medium already tied to this product. The window caption is recomputed whenever the item's
 * source changes or resets, and falls back to the product name.
 */
#include "common/DlgMenu_Software.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Software.h"
#include "platform/data/DataSource.h"

#include <QSignalBlocker>
#include <QTabBar>

namespace {

// Column name used to read the product's key when building a new medium.
const QString kID = QStringLiteral("ID");

} // namespace

TfrmDlgMenu_Software::TfrmDlgMenu_Software()
    : TfrmDlgMenu(QStringLiteral("Software"), QStringLiteral("SOFTWARE")),
      qrySoftMedia(new ty3::DataSet(QStringLiteral("qrySoftMedia"), this)),
      srcSoftMedia(new ty3::DataSource(QStringLiteral("srcSoftMedia"), qrySoftMedia, this))
{
    setObjectName(QStringLiteral("frmDlgMenu_Software"));
    setToolbarKey(QStringLiteral("Software"));
    setPlacementSection(QStringLiteral("Edit Software"));
    // Wide enough for the Media tab's list beside the medium's page.
    resize(680, 540);
    {
        // Blocks tab-bar signals so the insert fires no tab change during construction.
        const QSignalBlocker block(tabMenu);
        tabMenu->insertTab(1, QStringLiteral("Media"));
        // Without the media page (not registered) there is nothing to show on its tab.
        tabMenu->setTabVisible(1, ty3::hasPage(QStringLiteral("TfrmDetails_Software_Media")));
    }

    qrySoftMedia->setSql(
        QStringLiteral("Select * From Media Where Archive=:SQLFALSE and SoftwareID=:ID"));
    // The item's source is the master, so the list tracks the product currently in qryItem.
    qrySoftMedia->setMasterSource(srcItem);
    qrySoftMedia->hooks().onNewRecord = [this](ty3::DataSet& ds) { qrySoftMediaNewRecord(ds); };

    FormCreate();
    // Must stay paired with RemoveListener in the destructor, since the dataset is deleted with
    // the editor.
    if (dmRefresh)
        dmRefresh->FrsSoftwareMedia.AddListener(qrySoftMedia);
    // After the base's caption: an empty description leaves the product's name.
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { captionFromProduct(); });
    // Both signals end in captionFromProduct, which does nothing until a row is current.
    connect(srcItem, &ty3::DataSource::reset, this, [this] { captionFromProduct(); });
}

TfrmDlgMenu_Software::~TfrmDlgMenu_Software()
{
    if (dmRefresh)
        dmRefresh->FrsSoftwareMedia.RemoveListener(qrySoftMedia);
    // The pages before the list they show.
    for (const auto& page : {frmDetails_Software_Media, frmDetails_Software})
        delete page.data();
}

TSoftware* TfrmDlgMenu_Software::GetTemplate() const
{
    return dynamic_cast<TSoftware*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Software::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsSoftware : nullptr;
}

QString TfrmDlgMenu_Software::ReportName() const
{
    return QStringLiteral("SoftwareDetails");
}

int TfrmDlgMenu_Software::HelpContext() const
{
    return ty3::help::kSoftwareEditor;
}

QString TfrmDlgMenu_Software::NewItemCaption() const
{
    return QStringLiteral("New Software Product");
}

TfrmDetails* TfrmDlgMenu_Software::CreatePane(const QString& caption)
{
    if (caption == QLatin1String("Details")) {
        frmDetails_Software = new TfrmDetails_Software;
        frmDetails_Software->SetDataSource(qryItem);
        return frmDetails_Software;
    }
    if (caption == QLatin1String("Media")) {
        frmDetails_Software_Media = ty3::createPage(QStringLiteral("TfrmDetails_Software_Media"));
        // createPage gives nullptr for an unregistered page, and nullptr is then returned.
        if (frmDetails_Software_Media)
            frmDetails_Software_Media->SetDataSource(qrySoftMedia);
        return frmDetails_Software_Media;
    }
    return nullptr;
}

void TfrmDlgMenu_Software::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TSoftware*>(&ATemplate);
    if (!t)
        return;
    // Neither the product's name nor its contract date come from a template.
    ds.setValue(QStringLiteral("Platform"), ty3::toVariant(t->FPlatform));
    ds.setValue(QStringLiteral("PublisherID"), ty3::toVariant(t->FPublisherID));
    ds.setValue(QStringLiteral("Version"), ty3::toVariant(t->FVersion));
}

QList<ty3::DataSet*> TfrmDlgMenu_Software::SubLists() const
{
    // A medium changed in place in the list is saved with the product.
    return {qrySoftMedia};
}

bool TfrmDlgMenu_Software::DeleteItem(int AID)
{
    return TY3_API_Software_Delete(AID, true);
}

void TfrmDlgMenu_Software::qrySoftMediaNewRecord(ty3::DataSet& ds)
{
    auto medium = std::make_unique<TMedium>();
    // The medium's SoftwareID is the product's key, e.g. product 7 gives FSoftwareID 7. The moved
    // pointer hands ownership to openSubEditor.
    ty3::fromDb(qryItem->value(kID), medium->FSoftwareID);
    openSubEditor(ds, QStringLiteral("MEDIUM"), std::move(medium));
}

void TfrmDlgMenu_Software::captionFromProduct()
{
    // A closed dataset or no current row (row -1) leaves nothing to read.
    if (!qryItem->isOpen() || qryItem->currentRow() < 0)
        return;
    // A non-empty description keeps the caption already set.
    if (!qryItem->value(QStringLiteral("Description")).toString().isEmpty())
        return;
    const QString product = qryItem->value(QStringLiteral("Product")).toString();
    // Example: an empty Description and Product "Editor" set the title to Editor. If Product is
    // empty too, the title is left alone.
    if (!product.isEmpty())
        setWindowTitle(product);
}
