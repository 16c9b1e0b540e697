#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class TServiceLog;

namespace ty3 {
class DateBox;
class LookupCombo;
} // namespace ty3

/// The page of one network installation (a machine on a network), on a machine's Networks tab
/// and in the installation editor. The row's description is always the network's name. A new
/// installation writes "New network installation" with its row and opens a service log once the
/// row is saved, as the Options ask.
class TfrmDetails_NetworkInstalls : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_NetworkInstalls(QWidget* parent = nullptr);
    ~TfrmDetails_NetworkInstalls() override;

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* lblID;
    ty3::LookupCombo* cboNetwork;
    ty3::LookupCombo* cboInstalledBy;
    ty3::DateBox* dteDateInstalled;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
    std::unique_ptr<TServiceLog> m_serviceLog;
};
