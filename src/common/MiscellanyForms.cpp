/*
 * Registers the miscellany editor, its two details pages and four stock dialogs keyed by the
 * action's caption. Each stock dialog is registered as a callable built by stockDialog, which
 * creates a new dialog of the given type on every call and runs DoAction with the item ID and the
 * uses ID.
 */
#include "common/MiscellanyForms.h"

#include "common/DlgMenu_Miscellany.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Miscellany.h"
#include "common/details/Details_Miscellany_Uses.h"
#include "common/dialogs/DlgMiscAction.h"

namespace {

// Each dialog is a window of its own for one action; it frees itself when closed.
template <typename T> ty3::StockDialog stockDialog()
{
    // The dialog is created on every call and its pointer is not kept here.
    return [](int AMiscID, const QVariant& AUsesID) { (new T)->DoAction(AMiscID, AUsesID); };
}

} // namespace

void TY3_RegisterMiscellanyForms()
{
    ty3::registerEditor<TfrmDlgMenu_Miscellany>(QStringLiteral("MISCELLANY"));
    ty3::registerPage<TfrmDetails_Miscellany>(QStringLiteral("TfrmDetails_Miscellany"));
    ty3::registerPage<TfrmDetails_Miscellany_Uses>(QStringLiteral("TfrmDetails_Miscellany_Uses"));
    ty3::registerStockDialog(QStringLiteral("Restock"), stockDialog<TfrmDlgMiscAction_Restock>());
    ty3::registerStockDialog(QStringLiteral("Loan"), stockDialog<TfrmDlgMiscActionLoan>());
    ty3::registerStockDialog(QStringLiteral("Return"), stockDialog<TfrmDlgMiscActionReturn>());
    ty3::registerStockDialog(QStringLiteral("Write Off"), stockDialog<TfrmDlgMiscActionWriteOff>());
}
