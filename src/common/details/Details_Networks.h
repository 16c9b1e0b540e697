#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

/// The page of a network's columns, on the network pane and in the network editor. A new row
/// writes "New network" with it when the Options ask for it.
class TfrmDetails_Networks : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Networks(QWidget* parent = nullptr);
    ~TfrmDetails_Networks() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* lblID;
    QLineEdit* edtDescription;
    /// The usual kinds to pick from; any other text typed is kept as typed.
    QComboBox* cboType;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
