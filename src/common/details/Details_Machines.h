#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace ty3 {
class DataSet;
class DateBox;
class LookupCombo;
} // namespace ty3

/// The page of a machine's main columns, on whatever machine rows it is given: the machine pane,
/// the machine editor, the peripherals list, the template chooser.
///
/// While its row is posted it copies the chosen location, user and vendor texts into text fields
/// of those names (where the data set has them as columns of its own) and decides on the journal
/// entries the Options flags ask for: "New machine" for a new row, a location or user change
/// against the row as it was when editing began. The entries are written once the row is, in the
/// same transaction when the post runs inside one.
class TfrmDetails_Machines : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Machines(QWidget* parent = nullptr);
    ~TfrmDetails_Machines() override;

    /// Before the row is written: text copies, trimmed type, journal entries decided.
    void srcItemUpdateData(ty3::DataSet& ADataSet);
    /// The row is written: the entries decided on go to the journal.
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    /// The Location item is usable only while the machine is attached to none.
    void srcItemDataChange();
    void btnTypeManagerClick();

    QLabel* lblID;
    QLineEdit* edtName;
    QLineEdit* edtDescription;
    QComboBox* cboType;
    QToolButton* btnTypeManager;
    QWidget* itmLocation;
    ty3::LookupCombo* cboLocation;
    ty3::LookupCombo* cboUser;
    ty3::LookupCombo* cboVendor;
    QLineEdit* edtMake;
    QLineEdit* edtModel;
    QLineEdit* edtModelNumber;
    QLineEdit* edtSerialNumber;
    QLineEdit* edtBarcodeNumber;
    QLineEdit* edtWarrantyDetails;
    ty3::DateBox* dteWarrantyExpires;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
