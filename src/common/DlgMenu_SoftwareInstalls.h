#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TSoftwareInstallation;

/// The editor of one software installation: "Details", "Links", "Custom". It has no report of
/// its own, so Print and Preview are not offered.
class TfrmDlgMenu_SoftwareInstalls : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_SoftwareInstalls();
    ~TfrmDlgMenu_SoftwareInstalls() override;

    /// The template object the editor holds (nullptr when it holds none).
    TSoftwareInstallation* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_SoftwareInstalls;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
