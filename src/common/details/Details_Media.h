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

/// The page of a software medium (a licence or an installation medium of one product), on a
/// product's Media tab and in the medium editor. While its row is posted it decides on the
/// journal entries the Options ask for: "New software media" for a new row, and a location
/// change against the row as it was when editing began (a new medium with a location counts as
/// moved there). They are written once the row is, in the same transaction when the post runs
/// inside one.
class TfrmDetails_Media : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Media(QWidget* parent = nullptr);
    ~TfrmDetails_Media() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* lblID;
    QLineEdit* edtDescription;
    ty3::LookupCombo* cboVendor;
    ty3::LookupCombo* cboLocation;
    ty3::CalcBox* calLicenses;
    QLineEdit* edtSerialNumber;
    QLineEdit* edtBarcodeNumber;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
