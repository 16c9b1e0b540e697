/*
 * Builds one list grid of the main window from a ListGridMember. The constructor lays out the
 * columns, binds the grid to the module's data source, and wires New, Edit and any extra items to
 * the module's actions. It keeps Delete enabled only while a record with an ID is current. A click
 * locates that record in the explorer data set, and Delete runs the member's archive routine and
 * then moves to the neighbouring row. Unless the member sorts in memory, a header click rebuilds
 * the statement from SortStatement with a numbered "order by", reopens the data set and returns to
 * the same ID.
 */
#include "tessaly/grids/ListGrid.h"

#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/GridView.h"
#include "tessaly/Data_Explorer.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

#include <algorithm>
#include <memory>

using ty3::DataSet;
using ty3::GridColumn;

namespace {

// Every lookup here goes by this field: the current record, the explorer locate, the archive call
// and the return to a record after a re-query.
const QString kID = QStringLiteral("ID");

// Fields no grid offers, not even as hidden columns: a contact's password hash.
bool neverShown(const QString& field)
{
    // The match ignores case, so "PASSWORD" is skipped too. Only the pass over a list's remaining
    // fields in buildColumns checks this; the visible and hidden columns a member names are not
    // filtered.
    return field.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// Enables the data set's controls again however the sort ends.
class ControlsDisabled {
public:
    // Disabling happens on construction and enabling on destruction, so the controls come back on
    // even if setSql or open throws. The data set must outlive the guard.
    explicit ControlsDisabled(DataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~ControlsDisabled() { m_ds->enableControls(); }
    // A copy would enable the controls a second time when it is destroyed.
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSet* m_ds;
};

} // namespace

// FModule falls back to dmMain but can still be null, so every use below checks it first. Without
// a module the grid gets no data source and no actions.
TfrmListGrid::TfrmListGrid(const ListGridMember& AMember, TdmMain* AModule, QWidget* parent)
    : TfrmGrid(parent), FMember(AMember), FModule(AModule ? AModule : dmMain)
{
    // The object name is the grid key without blanks, e.g. "Software Installs" gives
    // "frmGrid_SoftwareInstalls".
    setObjectName(QStringLiteral("frmGrid_") + QString(FMember.gridKey).remove(QLatin1Char(' ')));
    setGridKey(FMember.gridKey);
    // Columns and counts first, the rows last: a long list is laid out once.
    dxDBGrid->setGroupSummary(FMember.groupSummary);
    buildColumns();
    if (FModule)
        SetDataSource(FModule->*FMember.source);

    // A member with no New action loses the item entirely, while a missing Edit action only greys
    // Edit out.
    if (FModule && FMember.newAction)
        BindItem(mnuNew, FModule->*FMember.newAction);
    else
        mnuNew->setVisible(false);
    if (FModule && FMember.editAction)
        BindItem(mnuEdit, FModule->*FMember.editAction);
    else
        mnuEdit->setEnabled(false);
    connect(mnuDelete, &QAction::triggered, this, ty3::handler([this] { mnuDeleteClick(); }));

    if (FModule && !FMember.extraActions.isEmpty()) {
        // The extra items sit between Delete and the separator before Customize.
        const QList<QAction*> items = mnuItem->actions();
        // The separator is inserted before this action, and then each extra item is inserted
        // before it too. The items therefore follow the new separator in table order and precede
        // the old one.
        QAction* before = items.at(items.indexOf(mnuCustomize) - 1);
        mnuItem->insertSeparator(before);
        for (QAction* TdmMain::*action : FMember.extraActions) {
            QAction* target = FModule->*action;
            auto* item = new QAction(target->text(), this);
            // The name keeps the target's name from its fourth character on, so an action named
            // actServiceNetwork gives mnuServiceNetwork.
            item->setObjectName(QStringLiteral("mnu") + target->objectName().mid(3));
            item->setToolTip(target->toolTip());
            BindItem(item, target);
            mnuItem->insertAction(before, item);
            FExtraItems.append(item);
        }
    }

    connect(dxDBGrid->view(), &QAbstractItemView::clicked, this,
            ty3::handler([this] { dxDBGridClick(); }));
    // Delete (and a descendant's items) work on the current record: none in an empty list.
    const auto changed = [this] { updateItems(); };
    // The lambda calls updateItems virtually, so a descendant's override runs on each row change.
    // The direct call below runs during base construction and reaches only this class's version.
    for (auto signal :
         {&ty3::DataSource::reset, &ty3::DataSource::opened, &ty3::DataSource::closed})
        connect(srcGrid, signal, this, changed);
    connect(srcGrid, &ty3::DataSource::dataSetChanged, this, changed);
    for (auto signal : {&ty3::DataSource::rowInserted, &ty3::DataSource::rowRemoved,
                        &ty3::DataSource::currentRowChanged})
        connect(srcGrid, signal, this, changed);
    updateItems();
    // For InMemory no handler is set, so the grid sorts the rows it already holds.
    if (FMember.sort != ListGridSort::InMemory) {
        dxDBGrid->setSortHandler([this](const GridColumn& column, Qt::SortOrder order) {
            return dxDBGridColumnClick(column, order);
        });
    }
}

TfrmListGrid::~TfrmListGrid() = default;

void TfrmListGrid::buildColumns()
{
    // This is the data set behind the member's source. It may still be unopened and without
    // fields.
    const DataSet* own = FModule ? (FModule->*FMember.source)->boundDataSet() : nullptr;
    QList<GridColumn> columns;
    const auto add = [&](const ListGridColumn& given, bool visible) {
        const QString& field = given.field;
        GridColumn c;
        c.field = field;
        c.caption = given.caption;
        c.text = given.text;
        c.visible = visible;
        if (FModule)
            c.displayFormat = FModule->FieldDisplayFormat(own, field);
        // Footers match fields without regard to case. If two footers name the same field, the
        // last one wins.
        for (const ListGridFooter& f : FMember.footers) {
            if (f.field.compare(field, Qt::CaseInsensitive) == 0) {
                c.footer = f.summary;
                c.footerFormat = f.format;
                c.footerFormatOne = f.formatOne;
            }
        }
        columns.append(c);
    };
    for (const ListGridColumn& c : FMember.visible)
        add(c, true);
    for (const ListGridColumn& c : FMember.hidden)
        add(c, false);
    // Fields the member did not list follow as hidden columns, in the data set's field order. For
    // Networks, any field other than ID, Type and Description is appended hidden.
    if (FMember.otherFieldsHidden && own) {
        for (const QString& field : own->fieldNames()) {
            const bool listed = std::any_of(columns.cbegin(), columns.cend(), [&](const auto& c) {
                return c.field.compare(field, Qt::CaseInsensitive) == 0;
            });
            if (!listed && !neverShown(field))
                add({field, QString()}, false);
        }
    }
    dxDBGrid->setColumns(columns);

    // A list not yet opened names its fields when it first opens.
    if (FMember.otherFieldsHidden && own && own->fieldCount() == 0) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(own, &DataSet::opened, this, [this, once] {
            disconnect(*once);
            buildColumns();
        });
    }
}

bool TfrmListGrid::hasCurrentRecord() const
{
    const DataSet* ds = srcGrid->dataSet();
    // A row whose ID is null counts as no record.
    return ds && ds->isOpen() && ds->currentRow() >= 0 && !ds->value(kID).isNull();
}

void TfrmListGrid::updateItems()
{
    mnuDelete->setEnabled(hasCurrentRecord());
}

void TfrmListGrid::dxDBGridDblClick()
{
    if (mnuEdit->isEnabled()) {
        mnuEdit->trigger();
        return;
    }
    // The record is there but its kind has no editor yet: say so rather than do nothing.
    if (hasCurrentRecord())
        ty3::sayNoEditor();
}

void TfrmListGrid::dxDBGridClick()
{
    // Members with no explorer (Parts, Miscellany, Journal, Software Installs) ignore clicks. The
    // explorer data set is only searched when already open, never opened here.
    if (!FMember.explorer || !dmExplorer)
        return;
    const DataSet* ds = srcGrid->dataSet();
    if (!ds || !ds->isOpen() || ds->recordCount() < 1 || ds->currentRow() < 0)
        return;
    DataSet* explorer = dmExplorer->*FMember.explorer;
    if (explorer->isOpen())
        explorer->locate(kID, ds->value(kID));
}

void TfrmListGrid::mnuDeleteClick()
{
    DataSet* ds = srcGrid->dataSet();
    if (!ds || !ds->isOpen() || ds->currentRow() < 0)
        return;
    const QVariant id = ds->value(kID);
    if (id.isNull())
        return;
    // The neighbour's ID is taken before archiving, since the archived row may vanish from the
    // list afterwards.
    const int neighbour = dxDBGrid->neighbourDataRow();
    const QVariant next = neighbour >= 0 ? ds->valueAt(neighbour, ds->fieldIndex(kID)) : QVariant();
    // The routine is asked to confirm; false (refused or failed) leaves the list as it is.
    if (!FMember.archive(id.toInt(), true))
        return;
    // The routine refreshed the lists of its tables; a list it does not reach is refreshed here.
    if (!ds->isOpen())
        return;
    // A refresh only happens if the archived ID is still listed. The list statements keep Archive
    // false, so a refresh drops the row.
    if (ds->find(kID, id) >= 0)
        ds->refresh();
    // The archived record's neighbour takes its place.
    if (next.isValid() && ds->find(kID, id) < 0)
        ds->locate(kID, next);
}

QString TfrmListGrid::TaskStatement(TActivityViewType AViewType)
{
    const QString f = SQL_FALSE();
    switch (AViewType) {
    // avtIncomplete hides closed tasks. avtActive also hides tasks whose activation date is not
    // before SQL_DATE(). avtAll, or any other value, filters on Archive only.
    case avtIncomplete:
        return QStringLiteral("Select * from Tasks where Archive=") + f +
               QStringLiteral(" AND Closed=") + f;
    case avtActive:
        return QStringLiteral("Select * from Tasks where Archive=") + f +
               QStringLiteral(" AND Closed=") + f +
               QStringLiteral(" and (ActivationDate Is NULL OR ActivationDate<") + SQL_DATE() +
               QStringLiteral(")");
    case avtAll:
        break;
    }
    return QStringLiteral("Select * from Tasks where Archive=") + f;
}

QString TfrmListGrid::ServiceStatement(TActivityViewType AViewType)
{
    const QString f = SQL_FALSE();
    // Only avtIncomplete hides closed entries; avtActive lists the same rows as avtAll.
    if (AViewType == avtIncomplete)
        return QStringLiteral("Select * from Service Where Archive = ") + f +
               QStringLiteral(" and Closed=") + f;
    return QStringLiteral("Select * from Service Where Archive = ") + f;
}

QString TfrmListGrid::SortStatement() const
{
    switch (FMember.sort) {
    case ListGridSort::TaskFilter:
        // The filter kinds read the module's current view type, so a sort keeps the filter the
        // list shows. With no module, every unarchived row is listed.
        return TaskStatement(FModule ? FModule->TaskViewType : avtAll);
    case ListGridSort::ServiceFilter:
        return ServiceStatement(FModule ? FModule->ServiceViewType : avtAll);
    case ListGridSort::Statement:
        return TY3_ApplyPlaceholders(FMember.sortStatement);
    case ListGridSort::InMemory:
        break;
    }
    // InMemory gets an empty statement; no sort handler is installed for it.
    return {};
}

// Returns false when the grid has no data set or the column's field is not found in it.
bool TfrmListGrid::dxDBGridColumnClick(const GridColumn& Column, Qt::SortOrder AOrder)
{
    DataSet* ds = srcGrid->dataSet();
    const int index = ds ? ds->fieldIndex(Column.field) : -1;
    if (index < 0)
        return false;
    const DataSet::Field& field = ds->field(index);
    // Display columns (looked up or worked out per row) have no place in the table's rows, and
    // the engines do not order by long text.
    const bool memo = field.type == ty3::FieldType::Blob ||
                      (field.type == ty3::FieldType::Text && field.width == 0);
    if (field.kind != DataSet::FieldKind::Data || memo) {
        ty3::prompter().message(
            QStringLiteral("Sorry, you cannot sort by the ") + Column.title() +
                QStringLiteral(" Column. Try grouping by this column instead. "),
            QString(), ty3::Prompter::Icon::None);
        return false;
    }
    // The field's place in the result of "Select *": the data fields come in the table's order.
    int number = 0;
    // The field's position counts only data fields, up to and including the index. With fields
    // [ID, a lookup, Description], clicking Description (index 2) gives "order by 2".
    for (int i = 0; i <= index; ++i) {
        if (ds->field(i).kind == DataSet::FieldKind::Data)
            ++number;
    }

    ty3::BusyCursor busy;
    const ControlsDisabled quiet(ds);
    // The current ID is saved before the statement is replaced, so the reopened list can return to
    // it.
    const QVariant key = ds->isOpen() && ds->currentRow() >= 0 ? ds->value(kID) : QVariant();
    // Empty values first going up and last going down, on both engines alike.
    QString sql = SortStatement() + QStringLiteral(" order by ") + QString::number(number);
    if (AOrder == Qt::DescendingOrder)
        sql += QStringLiteral("\ndesc NULLS LAST");
    else
        sql += QStringLiteral(" NULLS FIRST");
    ds->setSql(sql);
    ds->open();
    if (!key.isNull())
        ds->locate(kID, key);
    // True is returned even when the saved ID is no longer in the result and locate finds nothing.
    return true;
}
