/*
 * Builds the read-only template lists of the template chooser from one table of three
 * descriptions. Each subclass constructor picks its row by Kind and hands it to the shared
 * constructor. That constructor sets the object name and layout key, builds the grid columns
 * (visible ones first, then hidden ones), binds the grid to the module's data source, and disables
 * New, Edit and Delete. A double click does nothing except run the callable the host installed
 * with setDoubleClickAction.
 */
#include "common/grids/Grid_Templates_List.h"

#include "common/Data_Templates.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QMenu>

namespace {

// Turns the table's Latin-1 literals into the QStrings that TemplatesListMember holds.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

enum class Kind { Machines, Parts, Packages };

// The table is a function-local static that is built on the first call, so the reference each list
// keeps in FMember stays valid for the rest of the program. The order of Kind must match the rows:
// Machines 0, Parts 1, Packages 2.
const TemplatesListMember& templatesList(Kind kind)
{
    static const TemplatesListMember table[] = {
        {S("frmGrid_Machines_Templates_List"),
         S("Machine Templates"),
         &TdmTemplates::srcMachines,
         {{S("Name"), {}}, {S("Type"), {}}},
         {{S("Description"), {}}, {S("Make"), {}}, {S("Model"), {}}, {S("ModelNumber"), {}}},
         true},
        {S("frmGrid_Parts_Templates_List"),
         S("Part Templates"),
         &TdmTemplates::srcParts,
         {{S("Description"), {}}, {S("Type"), {}}},
         {{S("Make"), {}}, {S("Model"), {}}, {S("ModelNumber"), {}}},
         true},
        {S("frmGrid_Packages_Templates_List"),
         S("Packages"),
         &TdmTemplates::srcPackages,
         {{S("Description"), {}}},
         {},
         false},
    };
    return table[int(kind)];
}

} // namespace

TfrmTemplatesListGrid::TfrmTemplatesListGrid(const TemplatesListMember& AMember,
                                             TdmTemplates* AModule, QWidget* parent)
    : TfrmGrid(parent), FMember(AMember)
{
    setObjectName(FMember.objectName);
    setGridKey(FMember.gridKey);
    QList<ty3::GridColumn> columns;
    // Columns are appended in call order, so every hidden column comes after all visible ones in
    // the grid's list.
    const auto add = [&columns](const ListGridColumn& c, bool visible) {
        ty3::GridColumn column;
        column.field = c.field;
        column.caption = c.caption;
        column.visible = visible;
        columns.append(column);
    };
    for (const ListGridColumn& c : FMember.visible)
        add(c, true);
    for (const ListGridColumn& c : FMember.hidden)
        add(c, false);
    dxDBGrid->setColumns(columns);

    // Falls back to the global dmTemplates when no module is given. When both are null, no data
    // source is set and the grid stays unbound. `module->*FMember.source` reads that module's
    // DataSource* field through the stored pointer-to-member.
    if (TdmTemplates* module = AModule ? AModule : dmTemplates)
        SetDataSource(module->*FMember.source);

    // Templates are kept in the template editor; here they are only chosen.
    const QList<QAction*> items = mnuItem->actions();
    // The three items are disabled for every kind; only their visibility follows editItemsHidden.
    // Packages (false) shows them greyed, while Machines and Parts hide them.
    for (QAction* item : {mnuNew, mnuEdit, mnuDelete}) {
        item->setEnabled(false);
        item->setVisible(!FMember.editItemsHidden);
    }
    // Example: with New, Edit, Delete, separator, … Delete is at 2, so index 3 is tested. If
    // mnuDelete is absent, indexOf gives -1 and item 0 is tested. The isSeparator check leaves any
    // non-separator at that index alone.
    const qsizetype separator = items.indexOf(mnuDelete) + 1;
    if (FMember.editItemsHidden && separator < items.size() && items.at(separator)->isSeparator())
        items.at(separator)->setVisible(false);
}

TfrmTemplatesListGrid::~TfrmTemplatesListGrid()
{
    // Drops the host's callable, and anything it captured, before the base class is torn down.
    FDoubleClickAction = nullptr;
}

void TfrmTemplatesListGrid::setDoubleClickAction(std::function<void()> AAction)
{
    FDoubleClickAction = std::move(AAction);
}

void TfrmTemplatesListGrid::dxDBGridDblClick()
{
    // An empty std::function would throw std::bad_function_call if called, so nothing runs when no
    // action was set.
    if (FDoubleClickAction)
        FDoubleClickAction();
}

TfrmGrid_Machines_Templates_List::TfrmGrid_Machines_Templates_List(TdmTemplates* AModule,
                                                                   QWidget* parent)
    : TfrmTemplatesListGrid(templatesList(Kind::Machines), AModule, parent)
{}

TfrmGrid_Parts_Templates_List::TfrmGrid_Parts_Templates_List(TdmTemplates* AModule, QWidget* parent)
    : TfrmTemplatesListGrid(templatesList(Kind::Parts), AModule, parent)
{}

TfrmGrid_Packages_Templates_List::TfrmGrid_Packages_Templates_List(TdmTemplates* AModule,
                                                                   QWidget* parent)
    : TfrmTemplatesListGrid(templatesList(Kind::Packages), AModule, parent)
{}
