/*
 * Shared page for a record's custom fields or hyperlinks; FCustomType chooses which dialogs open
 * and which bar-layout key is used. The grid, pop-up and bar are built once in the constructor,
 * and the bar's New and Delete only forward to actNew and actDelete. srcItemDataChange recomputes
 * the enabled states of every command whenever the rows, state or data set change. It also
 * re-follows the master, whose current row gives the record the page belongs to.
 */
#include "common/details/Details_CustomList.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/dialogs/DlgDeleteCustom.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/ToolBarLayout.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Turns a Latin-1 literal into a QString.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

using ty3::details::makeAction;

/// A tool-bar button that runs `action` and follows its enabled state.
void bindButton(QAction* button, QAction* action)
{
    // The button takes the action's state now, then follows it through enabledChanged.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QAction::setEnabled);
    QObject::connect(button, &QAction::triggered, action, [action] {
        // The action is checked again at trigger time, so a click is ignored when the action has
        // been disabled in the meantime.
        if (action->isEnabled())
            action->trigger();
    });
}

} // namespace

TfrmDetails_CustomList::TfrmDetails_CustomList(TCustomType ACustomType, const Texts& ATexts)
    : dxDBGrid(new ty3::EditGrid(srcItem, this)), popMain(new QMenu(this)),
      actNew(makeAction(this, "actNew", ATexts.newCaption)),
      actDelete(makeAction(this, "actDelete", ATexts.deleteCaption, ATexts.deleteHint)),
      dxBarManager1(new QToolBar(this)),
      dxBarButtonNew(makeAction(this, "dxBarButtonNew", "New", ATexts.newHint)),
      dxBarDBNavDelete(makeAction(this, "dxBarDBNavDelete", "Delete", ATexts.deleteHint)),
      dxBarDBNavPost(makeAction(this, "dxBarDBNavPost", "Post")),
      dxBarDBNavCancel(makeAction(this, "dxBarDBNavCancel", "Cancel")),
      dxBarBDBNavRefresh(makeAction(this, "dxBarBDBNavRefresh", "Refresh")),
      FCustomType(ACustomType)
{
    setObjectName(S(ATexts.objectName));
    dxDBGrid->setObjectName(S("dxDBGrid"));
    popMain->setObjectName(S("popMain"));
    dxBarManager1->setObjectName(S("dxBarManager1"));
    ty3::details::showGridInstead(this, dxBarManager1, dxDBGrid);

    ty3::GridColumn description;
    description.field = S("Description");
    // Only the description column gets a fixed width of 220; the value column keeps the grid's
    // default.
    description.width = 220;
    ty3::GridColumn value;
    value.field = S(ATexts.valueField);
    dxDBGrid->setColumns({description, value});

    popMain->addAction(actNew);
    popMain->addAction(actDelete);
    dxDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not from
    // the grid, before the pop-up opens.
    connect(dxDBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popMain->popup(dxDBGrid->viewport()->mapToGlobal(p)); });

    for (QAction* a :
         {dxBarButtonNew, dxBarDBNavDelete, dxBarDBNavPost, dxBarDBNavCancel, dxBarBDBNavRefresh})
        dxBarManager1->addAction(a);
    ty3::details::nameBarButtons(dxBarManager1);
    // The bar layout is kept under "\Common\Custom" for custom fields and under "\Common\Links"
    // for every other type. The layout object is owned by this page.
    new ty3::ToolBarLayout(dxBarManager1,
                           S(ty3::kProductKey) + (ACustomType == ctNewField ? S("\\Common\\Custom")
                                                                            : S("\\Common\\Links")),
                           true, this);
    bindButton(dxBarButtonNew, actNew);
    bindButton(dxBarDBNavDelete, actDelete);

    connect(actNew, &QAction::triggered, this, ty3::handler([this] { actNewExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    ty3::details::bindPostAndCancel(this, srcItem, dxBarDBNavPost, dxBarDBNavCancel);
    connect(dxBarBDBNavRefresh, &QAction::triggered, this,
            ty3::handler([this] { dxBarBDBNavRefreshClick(); }));

    ty3::details::followRows(this, srcItem, [this] { srcItemDataChange(); });
    // This first call sets the enabled states before any change signal has arrived.
    srcItemDataChange();
}

TfrmDetails_CustomList::~TfrmDetails_CustomList() = default;

void TfrmDetails_CustomList::watchMaster()
{
    // With Ignored, only the master's rows and data set are followed, not its edit state. Because
    // this runs on every change, the current master is looked up again each time.
    FMaster.follow(
        this, srcItem, [this] { srcItemDataChange(); }, ty3::details::MasterWatch::States::Ignored);
}

QVariant TfrmDetails_CustomList::RecordID() const
{
    const ty3::DataSet* ds = srcItem->dataSet();
    const ty3::DataSource* master = ds ? ds->masterSource() : nullptr;
    const ty3::DataSet* record = master ? master->dataSet() : nullptr;
    // The result is invalid when the chain is broken, when the master is closed or empty, or when
    // it has no ID column; a Null ID also returns invalid. So on an unsaved master, New stays
    // disabled.
    if (!record || !record->isOpen() || record->isEmpty() || !record->hasField(S("ID")))
        return {};
    const QVariant id = record->value(S("ID"));
    return id.isNull() ? QVariant() : id;
}

void TfrmDetails_CustomList::srcItemDataChange()
{
    watchMaster();
    const ty3::DataSet* ds = srcItem->dataSet();
    const bool hasRows = ds && ds->isOpen() && !ds->isEmpty();
    actDelete->setEnabled(hasRows);
    actNew->setEnabled(RecordID().isValid());
    const bool editing = ds && ds->isEditing();
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    dxBarBDBNavRefresh->setEnabled(ds && ds->isOpen());
    // The hook runs last, so a descendant can override any state set above.
    updateActions(hasRows);
}

void TfrmDetails_CustomList::updateActions(bool)
{}

void TfrmDetails_CustomList::actNewExecute()
{
    if (!srcItem->dataSet())
        return;
    const QVariant id = RecordID();
    if (!id.isValid())
        return;
    // A window of its own: it needs nothing of the page, which a tab change may free meanwhile.
    auto* dialog = new TfrmDlgNewCustom;
    if (FCustomType == ctNewField)
        dialog->NewCustomField(id);
    else
        dialog->NewHyperlink(id);
}

void TfrmDetails_CustomList::actDeleteExecute()
{
    ty3::DataSet* ds = srcItem->dataSet();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    // A pending edit of the list is written first, as moving off the row would.
    ds->checkBrowseMode();
    auto* dialog = new TfrmDlgDeleteCustom;
    if (FCustomType == ctNewField)
        dialog->DeleteCustomField(TY3_API_CustomFields_FromRecord(*ds));
    else
        dialog->DeleteHyperlink(TY3_API_Hyperlinks_FromRecord(*ds));
}

void TfrmDetails_CustomList::dxBarBDBNavRefreshClick()
{
    // Nothing happens when the page has no data set.
    if (ty3::DataSet* ds = srcItem->dataSet())
        TY3_API_DataRefresh_Refresh(ds);
}
