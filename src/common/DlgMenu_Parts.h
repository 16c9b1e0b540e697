#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TPart;

/// The editor of one part, live or a template: "Details", "Financials", "Links", "Custom". With
/// the Options flag `BarCodes_Generate` set (live inventory only), a new part's bar code is its
/// ID, padded, unless the user typed another.
class TfrmDlgMenu_Parts : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Parts();
    ~TfrmDlgMenu_Parts() override;

    /// The template object the editor holds (nullptr when it holds none).
    TPart* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Parts;
    QPointer<TfrmDetails> frmDetails_Financials;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    void NewRecordID(int AID) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;

private:
    QVariant m_stampedBarcode;
};
