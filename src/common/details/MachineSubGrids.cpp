/*
 * Holds what the machine tab lists share: a grid of child rows bound to srcItem, whose data set
 * has a master row. master, masterValue, hasChild and childValue read the master and current child
 * rows, falling back to nullptr or Null. setOwnActions and setOfferedWhen register commands whose
 * enabled and visible states updateOwnActions recomputes on each row change; dropLiveCommands
 * removes commands for good. changeChild writes a child row and related entries in one
 * transaction. setGrid and newMenu set up the columns and the New drop-down.
 */
#include "common/details/MachineSubGrids.h"

#include "api/Connection.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/EditGrid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TfrmMachineSubGrid::TfrmMachineSubGrid(QWidget* parent) : TfrmSubDetails(parent)
{
    // The rows' own fields are edited in place (typing or F2); a double-click still opens the
    // row's editor.
    dxDBGrid->setEditable(true);
    // After the base's own step, which was connected first.
    ty3::details::followRows(this, srcItem, [this] { updateOwnActions(); });
}

ty3::DataSet* TfrmMachineSubGrid::master() const
{
    ty3::DataSet* ds = srcItem->boundDataSet();
    // The master is the data set bound to the master source of srcItem's data set. A missing link
    // at either step gives nullptr.
    return ds && ds->masterSource() ? ds->masterSource()->boundDataSet() : nullptr;
}

QVariant TfrmMachineSubGrid::masterValue(const QString& field) const
{
    ty3::DataSet* m = master();
    // A missing, closed or empty master, or a field it lacks, all give Null, which callers test
    // with isNull.
    if (!m || !m->isOpen() || m->isEmpty() || !m->hasField(field))
        return QVariant();
    return m->value(field);
}

void TfrmMachineSubGrid::takeMasterFlags(TInventoryItem& AItem) const
{
    // A Null value turns into false, so without a master row both flags start off.
    AItem.FSystem = masterValue(QStringLiteral("System")).toBool();
    AItem.FTemplate = masterValue(QStringLiteral("Template")).toBool();
}

bool TfrmMachineSubGrid::hasChild() const
{
    ty3::DataSet* ds = srcItem->boundDataSet();
    // currentRow() >= 0 excludes a data set that is open and non-empty but has no current row.
    return ds && ds->isOpen() && !ds->isEmpty() && ds->currentRow() >= 0;
}

QVariant TfrmMachineSubGrid::childValue(const QString& field) const
{
    if (!hasChild() || !srcItem->boundDataSet()->hasField(field))
        return QVariant();
    return srcItem->boundDataSet()->value(field);
}

void TfrmMachineSubGrid::setOwnActions(QList<QAction*> enabledWithRows, QList<QAction*> liveOnly)
{
    m_withRows = std::move(enabledWithRows);
    m_liveOnly = std::move(liveOnly);
    updateOwnActions();
}

void TfrmMachineSubGrid::setOfferedWhen(QAction* action, std::function<bool()> offered)
{
    m_offeredWhen.insert(action, std::move(offered));
    updateOwnActions();
}

void TfrmMachineSubGrid::updateOwnActions()
{
    // A row-bound command is enabled only with a child row and, if it has an offered test, only
    // while that test returns true. The test is called again on each update.
    const bool rows = srcItem->dataSet() && hasChild();
    for (QAction* a : std::as_const(m_withRows))
        a->setEnabled(rows && (!m_offeredWhen.contains(a) || m_offeredWhen.value(a)()));
    // A template's rows (the tabs of a machine template) are never moved or serviced.
    const bool live = rows && !childValue(QStringLiteral("Template")).toBool();
    for (QAction* a : std::as_const(m_liveOnly))
        a->setVisible(live);
}

void TfrmMachineSubGrid::changeChild(std::initializer_list<std::pair<QString, QVariant>> values,
                                     const std::function<void()>& alsoWrite)
{
    ty3::DataSet* ds = srcItem->boundDataSet();
    if (!ds)
        return;
    // A pending edit is posted first, outside the transaction, so the values below go onto a fresh
    // edit. If this post throws, nothing else runs.
    if (ds->isEditing())
        ds->post();
    // edit, setValue, post and alsoWrite all run inside tx. Any exception skips commit, restores
    // the row and is rethrown: a failure before the post cancels the edit, and one after it
    // refreshes the row.
    try {
        ty3::Transaction tx(ds->database());
        ds->edit();
        for (const auto& [field, value] : values)
            ds->setValue(field, value);
        ds->post();
        if (alsoWrite)
            alsoWrite();
        tx.commit();
    } catch (...) {
        // Rolled back: the grid shows the row as the database has it again.
        if (ds->isEditing())
            ds->cancel();
        else
            TY3_API_DataRefresh_Refresh(ds);
        throw;
    }
}

void TfrmMachineSubGrid::setGrid(const QString& key, const QStringList& hidden,
                                 const QStringList& readOnly)
{
    // A non-empty key is joined to the profile's grids key with a backslash; an empty key gives an
    // empty settings key.
    dxDBGrid->setSettingsKey(
        key.isEmpty() ? QString() : ty3::programProfile().gridsKey() + QLatin1Char('\\') + key);
    ty3::GridColumn description;
    description.field = QStringLiteral("Description");
    description.readOnly = readOnly.contains(description.field);
    // Description is the first and only visible column. Each hidden field follows in the given
    // order, read-only where listed.
    QList<ty3::GridColumn> columns{description};
    for (const QString& field : hidden) {
        ty3::GridColumn c;
        c.field = field;
        c.visible = false;
        c.readOnly = readOnly.contains(field);
        columns.append(c);
    }
    dxDBGrid->setColumns(columns);
}

QMenu* TfrmMachineSubGrid::newMenu(QAction* fromTemplate, const QString& newCaption)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuNew"));
    menu->addAction(fromTemplate);
    QAction* plain = menu->addAction(newCaption);
    plain->setObjectName(QStringLiteral("mnuNewPlain"));
    // The plain entry triggers actNew, so the button's body and New in the menu run the same
    // command.
    connect(plain, &QAction::triggered, actNew, &QAction::trigger);
    // The menu is attached only when actNew's bar widget is a QToolButton. MenuButtonPopup then
    // keeps the body clickable and opens the menu from the arrow.
    if (auto* button = qobject_cast<QToolButton*>(dxBarMan_Main->widgetForAction(actNew))) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return menu;
}

void TfrmMachineSubGrid::dropLiveCommands(const QList<QAction*>& actions)
{
    // With liveCommands set, nothing is removed.
    if (ty3::programProfile().liveCommands)
        return;
    for (QAction* a : actions) {
        if (QWidget* button = dxBarMan_Main->widgetForAction(a))
            button->hide();
        // Each action is also dropped from both own lists, so no later updateOwnActions can enable
        // or show it again.
        dxBarMan_Main->removeAction(a);
        mnuSubItem->removeAction(a);
        a->setVisible(false);
        m_withRows.removeAll(a);
        m_liveOnly.removeAll(a);
    }
}
