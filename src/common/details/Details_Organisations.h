#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DataSet;
} // namespace ty3

/// The page of an organisation, on the Organizations pane and in the organisation editor. A new
/// row writes "New Organisation created" with it when the Options ask for it.
class TfrmDetails_Organisations : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Organisations(QWidget* parent = nullptr);
    ~TfrmDetails_Organisations() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* lblID;
    QLineEdit* edtDescription;
    QCheckBox* chkServiceVendor;
    QLineEdit* edtPhone;
    QCheckBox* chkSalesVendor;
    QLineEdit* edtFax;
    QPlainTextEdit* rchPhysicalAddress;
    QPlainTextEdit* rchPostalAddress;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
