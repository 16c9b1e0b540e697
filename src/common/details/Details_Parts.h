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

/// The page of a part's main columns, on the part lists, the part editor, a machine's components
/// and the template chooser. A part installed in a machine shows no location.
///
/// While its row is posted it copies the chosen vendor's text into a "Vendor" text field (where
/// the data set has one of its own) and decides on the journal entries the Options flags ask
/// for: "New part" for a new row, a location change against the row as it was when editing
/// began (its location included, so an edit that leaves the location alone writes none). The
/// entries are written once the row is, in the same transaction when the post runs inside one.
class TfrmDetails_Parts : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Parts(QWidget* parent = nullptr);
    ~TfrmDetails_Parts() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    /// The Location item is shown only while the part is installed in no machine.
    void srcItemDataChange();
    void btnTypeManagerClick();

    QLabel* lblID;
    QLineEdit* edtDescription;
    QComboBox* cboType;
    QToolButton* btnTypeManager;
    ty3::LookupCombo* cboLocation;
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
