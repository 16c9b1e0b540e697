#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TContact;

/// The editor of one individual: "Details", "Links", "Custom".
class TfrmDlgMenu_Individuals : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Individuals();
    ~TfrmDlgMenu_Individuals() override;

    /// The template object the editor holds (nullptr when it holds none).
    TContact* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Individuals;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    /// The template's columns; its password only as a hash.
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
