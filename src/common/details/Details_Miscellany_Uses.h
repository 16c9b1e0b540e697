#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QAction;
class QMenu;
class QToolBar;

namespace ty3 {
class DataSource;
class EditGrid;
} // namespace ty3

/// The loans of one miscellany category ("Usage"): who has how many and until when (the return
/// date is edited in place), with Restock, Loan, Return and Write Off. Write Off here means the
/// current loan's items are consumed: the loan goes and the category's total drops by its count.
///
/// The page shows the data set it is given; the category is the current row of that data set's
/// master (the main window's miscellany list, or the miscellany editor's record).
class TfrmDetails_Miscellany_Uses : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Miscellany_Uses(QWidget* parent = nullptr);
    ~TfrmDetails_Miscellany_Uses() override;

    /// Restock and Loan while there is a category; Return and Write Off while it has loans.
    void srcItemDataChange();
    void actRestockExecute();
    void actLoanExecute();
    void actReturnExecute();
    /// Asks first (when the Options say so), then writes off the current loan whole.
    void actWriteOffExecute();
    /// Reads the loans again, staying on the same one.
    void dxBarBDBNavRefreshClick();

    /// The category's ID; invalid when there is none.
    QVariant CategoryID() const;
    /// The current loan's ID; invalid when there is none.
    QVariant LoanID() const;

    ty3::EditGrid* dxDBGrid;
    QMenu* popMain;
    QAction* actRestock;
    QAction* actLoan;
    QAction* actReturn;
    QAction* actWriteOff;
    QToolBar* dxBarManager1;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarBDBNavRefresh;

private:
    void watchMaster();
    void openDialog(const QString& AWord, const QVariant& AUsesID);

    ty3::details::MasterWatch FMaster;
};
