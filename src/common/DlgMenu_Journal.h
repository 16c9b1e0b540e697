#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TJournalEntry;

/// The editor of one journal entry: "Details", "Links", "Custom".
class TfrmDlgMenu_Journal : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Journal();
    ~TfrmDlgMenu_Journal() override;

    /// The template object the editor holds (nullptr when it holds none).
    TJournalEntry* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Journal;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    QString ReportCriterion(int AID) const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
};
