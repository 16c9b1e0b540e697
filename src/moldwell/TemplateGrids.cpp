/*
 * Builds the template editor's three list forms on one shared base: each passes its grid key, the
 * data module's source, its New and Edit actions, an archive routine and its visible then hidden
 * columns to TfrmTemplateGrid. The base turns those columns into grid columns, binds the pop-up
 * items and enables Delete only while the bound data set is open and has a current row, checking
 * again on each reset, open, close, insert, removal or row change. Delete passes the current row's
 * ID to the archive routine. Machines and Parts add pictures to their Type column from their type
 * table's seed rows, and Packages hides the group panel.
 */
#include "moldwell/TemplateGrids.h"

#include "api/Schema.h"

#include "api/TY3_API_Archive.h"
#include "common/TypeImages.h"
#include "moldwell/Data_Main.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace moldwell {

namespace {

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmTemplateGrid::TfrmTemplateGrid(const QString& AGridKey, ty3::DataSource* ASource, QAction* ANew,
                                   QAction* AEdit, ArchiveRoutine AArchive,
                                   const QList<ListGridColumn>& AVisible,
                                   const QList<ListGridColumn>& AHidden, QWidget* parent)
    : TfrmGrid(parent), FArchive(AArchive)
{
    // The object name carries the key: "Machines" gives "frmGrid_Machines".
    setObjectName(QStringLiteral("frmGrid_") + AGridKey);
    setGridKey(AGridKey);
    QList<ty3::GridColumn> columns;
    // Visible columns are appended first and hidden ones after them, so the grid's column order is
    // AVisible followed by AHidden.
    const auto add = [&](const ListGridColumn& c, bool visible) {
        ty3::GridColumn column;
        column.field = c.field;
        column.caption = c.caption;
        column.visible = visible;
        columns.append(column);
    };
    for (const ListGridColumn& c : AVisible)
        add(c, true);
    for (const ListGridColumn& c : AHidden)
        add(c, false);
    dxDBGrid->setColumns(columns);
    SetDataSource(ASource);

    BindItem(mnuNew, ANew);
    BindItem(mnuEdit, AEdit);
    connect(mnuDelete, &QAction::triggered, this, ty3::handler([this] { mnuDeleteClick(); }));
    const auto changed = [this] { updateItems(); };
    // Each of these six signals reruns updateItems, so Delete follows the list. They sit in two
    // braced lists because each such list must hold member pointers of a single type.
    for (auto signal :
         {&ty3::DataSource::reset, &ty3::DataSource::opened, &ty3::DataSource::closed})
        connect(srcGrid, signal, this, changed);
    for (auto signal : {&ty3::DataSource::rowInserted, &ty3::DataSource::rowRemoved,
                        &ty3::DataSource::currentRowChanged})
        connect(srcGrid, signal, this, changed);
    // Sets Delete's state once for the source as it is now, before any signal arrives.
    updateItems();
}

void TfrmTemplateGrid::updateItems()
{
    const ty3::DataSet* ds = srcGrid->boundDataSet();
    mnuDelete->setEnabled(ds && ds->isOpen() && ds->currentRow() >= 0);
}

void TfrmTemplateGrid::mnuDeleteClick()
{
    const ty3::DataSet* ds = srcGrid->boundDataSet();
    // A missing or closed data set, no current row or a null ID returns without a call, so the
    // archive routine only receives an ID read from a real row.
    if (!ds || !ds->isOpen() || ds->currentRow() < 0 || ds->isNull(QStringLiteral("ID")))
        return;
    // Passing true makes the routine ask the user first.
    FArchive(ds->value(QStringLiteral("ID")).toInt(), true);
}

namespace {

/// The type column shows each of the fixed types of `typeTable` (the rows a new database starts
/// with) with its picture beside its text; a type outside the list shows no picture.
void typePictures(ty3::GridView* grid, const QString& typeTable)
{
    // Maps each seed row's Description to its ImageIndex. A table the schema lacks leaves the map
    // empty, and between duplicate descriptions the later seed row wins because insert overwrites.
    QHash<QString, int> types;
    if (const ty3::schema::Table* t = ty3::schema::findTable(typeTable)) {
        const int description = int(t->seed.columns.indexOf(QStringLiteral("Description")));
        const int image = int(t->seed.columns.indexOf(QStringLiteral("ImageIndex")));
        for (const QVariantList& row : t->seed.rows)
            types.insert(row.value(description).toString(), row.value(image).toInt());
    }
    // The columns are changed in a copy and then written back with setColumns; changing the copy
    // alone would show nothing.
    QList<ty3::GridColumn> columns = grid->model()->columns();
    for (ty3::GridColumn& c : columns) {
        if (c.field != QLatin1String("Type"))
            continue;
        // The map is captured by value, so it lives on in the column after this function returns.
        // A value that is not in the map yields an empty QVariant, which shows no picture.
        c.picture = [types](const QVariant& value) -> QVariant {
            const auto it = types.constFind(value.toString());
            return it == types.cend() ? QVariant() : TypeImage(*it);
        };
    }
    grid->setColumns(columns);
}

} // namespace

// Six visible columns and thirteen hidden ones; Delete archives through TY3_API_Machines_Delete.
TfrmGrid_Machines::TfrmGrid_Machines(TdmMain* AModule, QWidget* parent)
    : TfrmTemplateGrid(S("Machines"), AModule->srcMachines, AModule->actNewMachine,
                       AModule->actEditMachine, &TY3_API_Machines_Delete,
                       {{S("ID"), {}},
                        {S("Description"), {}},
                        {S("Type"), {}},
                        {S("User"), {}},
                        {S("Vendor"), {}},
                        {S("Location"), {}}},
                       {{S("Make"), {}},
                        {S("Model"), {}},
                        {S("ModelNumber"), S("Model Number")},
                        {S("Name"), {}},
                        {S("SerialNumber"), S("Serial Number")},
                        {S("DateAcquired"), S("Date Acquired")},
                        {S("PurchasePrice"), S("Purchase Price")},
                        {S("DateSold"), S("Date Sold")},
                        {S("SalePrice"), S("Sale Price")},
                        {S("DepreciationMethod"), S("Depreciation Method")},
                        {S("DepreciationRate"), S("Depreciation Rate")},
                        {S("WarrantyExpires"), S("Warranty Expires")},
                        {S("WarrantyDetails"), S("Warranty Details")}},
                       parent)
{
    // Runs after the base constructor has set the columns, because typePictures rewrites the
    // grid's existing Type column.
    typePictures(dxDBGrid, S("MachineTypes"));
}

// Four visible columns and nine hidden ones, with pictures from the part types.
TfrmGrid_Parts::TfrmGrid_Parts(TdmMain* AModule, QWidget* parent)
    : TfrmTemplateGrid(S("Parts"), AModule->srcParts, AModule->actNewPart, AModule->actEditPart,
                       &TY3_API_Parts_Delete,
                       {{S("ID"), {}}, {S("Type"), {}}, {S("Description"), {}}, {S("Vendor"), {}}},
                       {{S("Make"), {}},
                        {S("Model"), {}},
                        {S("ModelNumber"), S("Model Number")},
                        {S("SerialNumber"), S("Serial Number")},
                        {S("Location"), {}},
                        {S("DateAcquired"), S("Date Acquired")},
                        {S("PurchasePrice"), S("Purchase Price")},
                        {S("WarrantyExpires"), S("Warranty Expires")},
                        {S("WarrantyDetails"), S("Warranty Details")}},
                       parent)
{
    typePictures(dxDBGrid, S("PartTypes"));
}

TfrmGrid_Packages::TfrmGrid_Packages(TdmMain* AModule, QWidget* parent)
    : TfrmTemplateGrid(S("Packages"), AModule->srcPackages, AModule->actNewPackage,
                       AModule->actEditPackage, &TY3_API_Packages_Delete, {{S("Description"), {}}},
                       {}, parent)
{
    // The grid's group panel is hidden, so this list is never grouped.
    dxDBGrid->groupPanel()->hide();
}

} // namespace moldwell
