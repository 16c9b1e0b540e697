#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

/// The editor of one software package: "Details", "Software" (the installations the package
/// holds, over a list of the editor's own), "Links", "Custom". Installations are never typed into
/// the list: a new row there opens the installation editor on a new installation of this
/// package. A new package is saved before its Software tab shows, so what is added to it belongs
/// to its ID. Archiving asks nothing; a package has no report.
class TfrmDlgMenu_Packages : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Packages();
    ~TfrmDlgMenu_Packages() override;

    /// Refuses the row and opens the installation editor on a new installation of the package.
    void qryPacSoftwareNewRecord(ty3::DataSet& ADataSet);

    ty3::DataSet* qryPacSoftware;
    ty3::DataSource* srcPacSoftware;
    QPointer<TfrmDetails> frmDetails_Packages;
    QPointer<TfrmDetails> frmDetails_Container_Software;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    bool DeleteItem(int AID) override;
    int HelpContext() const override;
    QString NewItemCaption() const override;
    QList<ty3::DataSet*> SubLists() const override;
};
