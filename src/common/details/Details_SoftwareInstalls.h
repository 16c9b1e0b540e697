#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class TServiceLog;

namespace ty3 {
class DataSet;
class DateBox;
class LookupCombo;
} // namespace ty3

/// The page of one software installation (a product on a machine or in a software package), on
/// a machine's Software tab, in the installation editor and in the package preview. The row's
/// description is always the product's. A new installation writes "Installed software" with its
/// row and opens a pre-filled service log once the row is saved, as the Options ask.
class TfrmDetails_SoftwareInstalls : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_SoftwareInstalls(QWidget* parent = nullptr);
    ~TfrmDetails_SoftwareInstalls() override;

    /// The empty-list hints of the two boxes, as this program gives them.
    static QString SoftwareHint();
    static QString InstalledByHint();

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* lblID;
    ty3::LookupCombo* cboSoftware;
    ty3::LookupCombo* cboInstalledBy;
    ty3::DateBox* dteDateInstalled;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
    std::unique_ptr<TServiceLog> m_serviceLog;
};
