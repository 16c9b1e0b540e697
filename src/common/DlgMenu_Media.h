#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TMedium;

/// The editor of one software medium: "Details", "Financials", "Links", "Custom". It has no
/// report of its own, so Print and Preview are not offered. With the Options flag
/// `BarCodes_Generate` set (live inventory only), a new medium's bar code is its ID, padded,
/// unless the user typed another.
class TfrmDlgMenu_Media : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Media();
    ~TfrmDlgMenu_Media() override;

    /// The template object the editor holds (nullptr when it holds none).
    TMedium* GetTemplate() const;

    QPointer<TfrmDetails> frmDetails_Media;
    QPointer<TfrmDetails> frmDetails_Financials;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    void NewRecordID(int AID) override;
    bool DeleteItem(int AID) override;
    int HelpContext() const override;
    QString NewItemCaption() const override;

private:
    QVariant m_stampedBarcode;
};
