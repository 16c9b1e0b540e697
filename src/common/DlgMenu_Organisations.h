#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TOrganisation;

/// The editor of one organisation: "Details", "Links", "Custom". Archiving it archives its
/// individuals too.
class TfrmDlgMenu_Organisations : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Organisations();
    ~TfrmDlgMenu_Organisations() override;

    /// The template object the editor holds (nullptr when it holds none).
    TOrganisation* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Organisations;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
