#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TMiscellany;

/// The editor of one miscellany category: "Details" (with its stock figures), "Usage" (its
/// loans, and the stock commands), "Links", "Custom". Loans are never typed into the list: a new
/// row there opens the loan dialog instead. The figures follow every stock change while the
/// editor is open.
class TfrmDlgMenu_Miscellany : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Miscellany();
    ~TfrmDlgMenu_Miscellany() override;

    /// The template object the editor holds (nullptr when it holds none).
    TMiscellany* GetTemplate() const;

    /// In Use (Null without loans) and Available of the record; both 0 when they cannot be read.
    void tblItemCalcFields(ty3::DataSet& ADataSet);
    /// Refuses the row and opens the loan dialog for this category.
    void qryMiscUsesNewRecord(ty3::DataSet& ADataSet);

    ty3::DataSet* qryMiscUses;
    ty3::DataSource* srcMiscUses;
    QPointer<TfrmDetails> frmDetails_Miscellany;
    QPointer<TfrmDetails> frmDetails_Miscellany_Uses;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    QList<ty3::DataSet*> SubLists() const override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;

private:
    void loansChanged();
    bool m_followingLoans = false;
};
