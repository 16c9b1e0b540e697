#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TNetwork;

/// The editor of one network: "Details", "Links", "Custom".
class TfrmDlgMenu_Networks : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Networks();
    ~TfrmDlgMenu_Networks() override;

    /// The template object the editor holds (nullptr when it holds none).
    TNetwork* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Networks;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
