#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TNetworkInstallation;

/// The editor of one network installation: "Details", "Links", "Custom". It has no report of
/// its own, so Print and Preview are not offered.
class TfrmDlgMenu_NetworkInstallation : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_NetworkInstallation();
    ~TfrmDlgMenu_NetworkInstallation() override;

    /// The template object the editor holds (nullptr when it holds none).
    TNetworkInstallation* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_NetworkInstalls;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
