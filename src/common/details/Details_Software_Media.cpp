/*
 * Shows the media of one software product as an editable grid with the medium page beside it. The
 * constructor names the grid's settings key and hidden columns, takes Print and Preview off the
 * bar, and routes New, Edit and Delete to the three handlers. New reads the product's ID from the
 * master row and starts a new medium for it. Edit and Delete act on the medium in the current grid
 * row, found by its ID.
 */
#include "common/details/Details_Software_Media.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Media.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"

#include <QAction>
#include <QToolBar>

TfrmDetails_Software_Media::TfrmDetails_Software_Media(QWidget* parent) : TfrmMachineSubGrid(parent)
{
    setObjectName(QStringLiteral("frmDetails_Software_Media"));
    storSubMenu->setSection(QStringLiteral("SoftwareMedia"));
    // Only Description shows at first; these fields are hidden until the user shows them. The
    // layout is kept under the profile's grids key followed by this key.
    setGrid(QStringLiteral("Software\\Media"),
            {QStringLiteral("Licenses"), QStringLiteral("SerialNumber"),
             QStringLiteral("BarcodeNumber"), QStringLiteral("DateAcquired"),
             QStringLiteral("PurchasePrice"), QStringLiteral("DateSold"),
             QStringLiteral("SalePrice"), QStringLiteral("DepreciationMethod"),
             QStringLiteral("DepreciationRate"), QStringLiteral("Location"),
             QStringLiteral("Vendor")});
    // A medium has no report of its own: Print and Preview stay off the bar; in the pop-up they
    // only save a change being typed.
    for (QAction* a : {actPrint, actPreview})
        dxBarMan_Main->removeAction(a);

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    connect(actEdit, &QAction::triggered, this, ty3::handler([this] { actEditExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    SetEditorKind(QStringLiteral("MEDIUM"));
    SetToolBarKey(QStringLiteral("Media"));

    SetInnerDetails(new TfrmDetails_Media);
}

void TfrmDetails_Software_Media::actNewExecute()
{
    // masterValue also gives Null when there is no open, non-empty master row or it lacks an ID
    // field, so each of those cases returns here too.
    const QVariant product = masterValue(QStringLiteral("ID"));
    if (product.isNull())
        return; // a product not saved yet has no media
    auto medium = std::make_unique<TMedium>();
    // The new medium inherits the product's System and Template flags and takes the product's ID
    // as FSoftwareID before the medium editor opens on it.
    takeMasterFlags(*medium);
    ty3::fromDb(product, medium->FSoftwareID);
    ty3::newItem(QStringLiteral("MEDIUM"), std::move(medium));
}

void TfrmDetails_Software_Media::actEditExecute()
{
    // Without a current medium row, Edit and Delete do nothing. Otherwise the row's ID goes, as an
    // int, to the editor or to TY3_API_Media_Delete.
    if (hasChild())
        ty3::editItem(QStringLiteral("MEDIUM"), childValue(QStringLiteral("ID")).toInt());
}

void TfrmDetails_Software_Media::actDeleteExecute()
{
    if (hasChild())
        TY3_API_Media_Delete(childValue(QStringLiteral("ID")).toInt(), true);
}
