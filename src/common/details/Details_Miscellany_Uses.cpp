/*
 * Shows the loans of one miscellany category in an editable grid and runs the Restock, Loan,
 * Return and Write Off commands against that category. The constructor builds the grid and its
 * columns, places the same four actions in both the context menu and the toolbar, and wires Post,
 * Cancel and Refresh. srcItemDataChange runs on every row change and sets which commands apply,
 * based on CategoryID (the master's current row) and LoanID (this page's own current row).
 * Restock, Loan and Return go through openDialog, which saves any pending edit first. Write Off
 * calls the API directly and then re-reads both the loans list and the miscellany list.
 */
#include "common/details/Details_Miscellany_Uses.h"

#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/ToolBarLayout.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

using ty3::details::makeAction;

// Returns an invalid QVariant when there is no data set, it is closed or empty, there is no
// current row, there is no ID column, or the ID is null. Callers can therefore test isValid()
// alone. A null ID is turned into a default QVariant because a typed null variant still reports
// isValid() as true.
QVariant idOf(const ty3::DataSet* ds)
{
    if (!ds || !ds->isOpen() || ds->isEmpty() || ds->currentRow() < 0 || !ds->hasField(S("ID")))
        return {};
    const QVariant id = ds->value(S("ID"));
    return id.isNull() ? QVariant() : id;
}

} // namespace

TfrmDetails_Miscellany_Uses::TfrmDetails_Miscellany_Uses(QWidget* parent)
    : TfrmDetails(parent), dxDBGrid(new ty3::EditGrid(srcItem, this)), popMain(new QMenu(this)),
      actRestock(makeAction(this, "actRestock", "Restock")),
      actLoan(makeAction(this, "actLoan", "Loan")),
      actReturn(makeAction(this, "actReturn", "Return")),
      actWriteOff(makeAction(this, "actWriteOff", "Write Off", "Write Off/Consume")),
      dxBarManager1(new QToolBar(this)), dxBarDBNavPost(makeAction(this, "dxBarDBNavPost", "Post")),
      dxBarDBNavCancel(makeAction(this, "dxBarDBNavCancel", "Cancel")),
      dxBarBDBNavRefresh(makeAction(this, "dxBarBDBNavRefresh", "Refresh"))
{
    setObjectName(S("frmDetails_Miscellany_Uses"));
    dxDBGrid->setObjectName(S("dxDBGrid"));
    popMain->setObjectName(S("popMain"));
    dxBarManager1->setObjectName(S("dxBarManager1"));
    ty3::details::showGridInstead(this, dxBarManager1, dxDBGrid);

    // Only Return Date can be edited in place; the user and the count are shown read-only.
    ty3::GridColumn user;
    user.field = S("Description");
    user.caption = S("User");
    user.readOnly = true;
    user.width = 220;
    ty3::GridColumn using_;
    using_.field = S("UsageCount");
    using_.caption = S("Using");
    using_.readOnly = true;
    using_.width = 80;
    ty3::GridColumn returnDate;
    returnDate.field = S("ReturnDate");
    returnDate.caption = S("Return Date");
    dxDBGrid->setColumns({user, using_, returnDate});

    // The menu and the toolbar share the same QAction objects, so the enabling done in
    // srcItemDataChange applies to both at once.
    for (QAction* a : {actRestock, actLoan, actReturn, actWriteOff}) {
        popMain->addAction(a);
        dxBarManager1->addAction(a);
    }
    dxBarManager1->addSeparator();
    for (QAction* a : {dxBarDBNavPost, dxBarDBNavCancel, dxBarBDBNavRefresh})
        dxBarManager1->addAction(a);
    ty3::details::nameBarButtons(dxBarManager1);
    new ty3::ToolBarLayout(dxBarManager1, S(ty3::kProductKey) + S("\\Details\\Usage"), true, this);
    dxDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in the grid's viewport coordinates, so it is mapped from the
    // viewport, not from the grid widget, before the menu pops up.
    connect(dxDBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popMain->popup(dxDBGrid->viewport()->mapToGlobal(p)); });

    connect(actRestock, &QAction::triggered, this, ty3::handler([this] { actRestockExecute(); }));
    connect(actLoan, &QAction::triggered, this, ty3::handler([this] { actLoanExecute(); }));
    connect(actReturn, &QAction::triggered, this, ty3::handler([this] { actReturnExecute(); }));
    connect(actWriteOff, &QAction::triggered, this, ty3::handler([this] { actWriteOffExecute(); }));
    ty3::details::bindPostAndCancel(this, srcItem, dxBarDBNavPost, dxBarDBNavCancel);
    connect(dxBarBDBNavRefresh, &QAction::triggered, this,
            ty3::handler([this] { dxBarBDBNavRefreshClick(); }));

    ty3::details::followRows(this, srcItem, [this] { srcItemDataChange(); });
    // Run once here so the actions start in the correct enabled state before any row event
    // arrives.
    srcItemDataChange();
}

TfrmDetails_Miscellany_Uses::~TfrmDetails_Miscellany_Uses() = default;

// Called from every srcItemDataChange, so the watch is set up again against whatever master the
// data set has at that moment, with srcItemDataChange as its callback.
void TfrmDetails_Miscellany_Uses::watchMaster()
{
    FMaster.follow(
        this, srcItem, [this] { srcItemDataChange(); },
        ty3::details::MasterWatch::States::Followed);
}

QVariant TfrmDetails_Miscellany_Uses::CategoryID() const
{
    // Each link may be missing: no data set or no master source gives a null pointer, which idOf
    // turns into an invalid ID.
    const ty3::DataSet* ds = srcItem->dataSet();
    const ty3::DataSource* master = ds ? ds->masterSource() : nullptr;
    return idOf(master ? master->dataSet() : nullptr);
}

QVariant TfrmDetails_Miscellany_Uses::LoanID() const
{
    return idOf(srcItem->dataSet());
}

void TfrmDetails_Miscellany_Uses::srcItemDataChange()
{
    watchMaster();
    const ty3::DataSet* ds = srcItem->dataSet();
    const bool category = CategoryID().isValid();
    // A loan counts only under a category. For example, if the master row has an ID but the loans
    // grid is empty, Restock and Loan can be on while Return and Write Off stay off.
    const bool loan = category && LoanID().isValid();
    // A command whose dialog this program lacks stays off.
    actRestock->setEnabled(category && ty3::hasStockDialog(S("Restock")));
    actLoan->setEnabled(category && ty3::hasStockDialog(S("Loan")));
    actReturn->setEnabled(loan && ty3::hasStockDialog(S("Return")));
    // Write Off has no dialog check because it calls the API directly rather than opening a stock
    // dialog.
    actWriteOff->setEnabled(loan);
    // Post and Cancel are on only while a row is being edited; Refresh needs an open data set.
    const bool editing = ds && ds->isEditing();
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    dxBarBDBNavRefresh->setEnabled(ds && ds->isOpen());
}

void TfrmDetails_Miscellany_Uses::openDialog(const QString& AWord, const QVariant& AUsesID)
{
    // Without a current category no dialog opens and nothing is reported.
    const QVariant category = CategoryID();
    if (!category.isValid())
        return;
    // A changed return date is kept before the stock changes under it.
    if (ty3::DataSet* ds = srcItem->dataSet())
        ds->checkBrowseMode();
    // The dialog is a window of its own: a tab change that frees this page leaves it open.
    ty3::openStockDialog(AWord, category.toInt(), AUsesID);
}

void TfrmDetails_Miscellany_Uses::actRestockExecute()
{
    // Restock and Loan pass no loan ID; only Return names the loan it acts on.
    openDialog(S("Restock"), QVariant());
}

void TfrmDetails_Miscellany_Uses::actLoanExecute()
{
    openDialog(S("Loan"), QVariant());
}

void TfrmDetails_Miscellany_Uses::actReturnExecute()
{
    const QVariant loan = LoanID();
    if (loan.isValid())
        openDialog(S("Return"), loan);
}

void TfrmDetails_Miscellany_Uses::actWriteOffExecute()
{
    ty3::DataSet* ds = srcItem->dataSet();
    if (!ds)
        return;
    // Saves a pending edit before the loan is read, so the ID used is that of the row as stored.
    ds->checkBrowseMode();
    const QVariant loan = LoanID();
    if (!loan.isValid())
        return;
    // Declined leaves without a refresh. Failed falls through to Done, so in both cases the loans
    // and the miscellany list (whose stock figures change) are read again.
    switch (TY3_API_MiscUses_WriteOff(loan.toInt(), true)) {
    case TY3_DeleteResult::Declined:
        return;
    case TY3_DeleteResult::Failed:
        // Undone and told; the lists show what is there now (the loan may have gone elsewhere).
    case TY3_DeleteResult::Done:
        break;
    }
    // dmRefresh may be null; in that case the write-off still stands, but no list is re-read here.
    if (dmRefresh) {
        dmRefresh->FrsMiscUses.Refresh();
        dmRefresh->FrsMiscellany.Refresh();
    }
}

void TfrmDetails_Miscellany_Uses::dxBarBDBNavRefreshClick()
{
    // Only this page's data set is re-read; with no data set the click does nothing.
    if (ty3::DataSet* ds = srcItem->dataSet())
        TY3_API_DataRefresh_Refresh(ds);
}
