#pragma once

#include "common/DlgMenuTemplate.h"

#include <QPointer>

class TMachine;

/// The editor of one machine or peripheral, live or a template. Besides the record it keeps four
/// lists of the machine's own: installed parts, installed software, attached peripherals and
/// network installations, shown on the tabs "Components", "Software", "Peripherals" and
/// "Networks" by the pages registered under those captions (a tab whose page is not registered
/// is not shown).
///
/// A new machine made from a template receives copies of the template's installations, parts
/// and peripherals: they wait in the template object and are written with the machine, in the
/// same transaction, when it is saved; a new machine that is never saved leaves nothing. With
/// the Options flag `BarCodes_Generate` set (live inventory only), a new machine's bar code is
/// its ID, padded, unless the user typed another.
///
/// Starting a new row in one of the four lists opens the editor of that kind instead, on a new
/// record that belongs to this machine.
class TfrmDlgMenu_Machines : public TfrmDlgMenu {
    Q_OBJECT
public:
    TfrmDlgMenu_Machines();
    ~TfrmDlgMenu_Machines() override;

    /// The template object the editor holds (nullptr when it holds none).
    TMachine* GetTemplate() const;

    /// New-row handlers of the four lists: each refuses the row and opens the editor of its
    /// kind on a new record of this machine.
    void qryMacPartsNewRecord(ty3::DataSet& ADataSet);
    void qryMacSoftwareNewRecord(ty3::DataSet& ADataSet);
    void qryMacPeripheralsNewRecord(ty3::DataSet& ADataSet);
    void qryMacNetworksNewRecord(ty3::DataSet& ADataSet);

    ty3::DataSet* qryMacParts;
    ty3::DataSet* qryMacSoftware;
    ty3::DataSet* qryMacPeripherals;
    ty3::DataSet* qryMacNetworks;
    ty3::DataSource* srcMacParts;
    ty3::DataSource* srcMacSoftware;
    ty3::DataSource* srcMacPeripherals;
    ty3::DataSource* srcMacNetworks;

    QPointer<TfrmDetails> frmDetails_Machines;
    QPointer<TfrmDetails> frmDetails_Financials;
    QPointer<TfrmDetails> frmDetails_Machines_Parts;
    QPointer<TfrmDetails> frmDetails_Container_Software;
    QPointer<TfrmDetails> frmDetails_Machines_Peripherals;
    QPointer<TfrmDetails> frmDetails_Machines_Networks;

protected:
    TRefreshSpeaker* Speaker() const override;
    TfrmDetails* CreatePane(const QString& caption) override;
    void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate) override;
    void NewRecordID(int AID) override;
    QList<ty3::DataSet*> SubLists() const override;
    void SaveSubLists(int AID, bool ANewRecord) override;
    bool DeleteItem(int AID) override;
    QString ReportName() const override;
    int HelpContext() const override;
    QString NewItemCaption() const override;

private:
    QVariant m_stampedBarcode;
    bool m_subItemsWritten = false;
};
