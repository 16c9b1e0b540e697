#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DataSet;
class LookupCombo;
class CalcBox;
} // namespace ty3

/// The page of a miscellany category, on the Miscellany pane and in the miscellany editor: its
/// stock figures (Total, Available, In Use; shown only: the stock dialogs change them), its
/// description, location and minimum. A new row writes "New miscellany" with it when the
/// Options ask for it.
class TfrmDetails_Miscellany : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Miscellany(QWidget* parent = nullptr);
    ~TfrmDetails_Miscellany() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    /// The ID and the stock figures of the current row.
    void srcItemDataChange();

    QLabel* lblID;
    QWidget* grpStock;
    QLineEdit* edtTotal;
    QLineEdit* edtAvailable;
    QLineEdit* edtInUse;
    QLineEdit* edtDescription;
    ty3::LookupCombo* cboLocation;
    ty3::CalcBox* edtMinimum;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
