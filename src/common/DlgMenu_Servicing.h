#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TServiceLog;

/// The editor of one service log: "Details", "Links", "Custom".
class TfrmDlgMenu_Servicing : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Servicing();
    ~TfrmDlgMenu_Servicing() override;

    /// The template object the editor holds (nullptr when it holds none).
    TServiceLog* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Servicing;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
