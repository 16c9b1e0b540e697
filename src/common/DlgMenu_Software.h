#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TSoftware;

/// The editor of one software product: "Details", "Media" (the product's media, over a list of
/// the editor's own), "Links", "Custom". Media are never typed into the list: a new row there
/// opens the medium editor on a new medium of this product instead. A product without a
/// description shows its product name as the window's caption.
class TfrmDlgMenu_Software : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Software();
    ~TfrmDlgMenu_Software() override;

    /// The template object the editor holds (nullptr when it holds none).
    TSoftware* GetTemplate() const;

    /// Refuses the row and opens the medium editor on a new medium of this product.
    void qrySoftMediaNewRecord(ty3::DataSet& ADataSet);

    ty3::DataSet* qrySoftMedia;
    ty3::DataSource* srcSoftMedia;
    QPointer<TfrmDetails> frmDetails_Software;
    QPointer<TfrmDetails> frmDetails_Software_Media;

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
    void captionFromProduct();
};
