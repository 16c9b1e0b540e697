#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TTask;

/// The editor of one task: "Details", "Links", "Custom".
class TfrmDlgMenu_Tasks : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Tasks();
    ~TfrmDlgMenu_Tasks() override;

    /// The template object the editor holds (nullptr when it holds none).
    TTask* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Tasks;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
