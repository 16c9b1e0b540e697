#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

#include <QPointer>
#include <QVariant>

#include <utility>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSqlDatabase;
class TRefreshSpeaker;

namespace ty3 {
class DataSet;
class DataSource;
class DateBox;
class LookupCombo;
class CalcBox;
} // namespace ty3

namespace ty3::details {
class ItemLinkLabel;
class RecordLinks;
} // namespace ty3::details

/// The page of one service log, on the Servicing pane and in the service-log editor: what it
/// relates to ("Relates To", each record with Locate and Open), who did the work, the dates,
/// hours and costs.
///
/// "Serviced By" holds an individual or an organisation; its box never drops a list but opens
/// the servicer picker. Whenever the row is posted, `TechnicianID` and `VendorID` follow from it
/// (an individual: the individual and its organisation; an organisation: no technician and the
/// organisation), and a new row decides on "New service log" when the Options ask for it,
/// written once the row is (in the same transaction when the post runs inside one).
class TfrmDetails_Servicing : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Servicing(QWidget* parent = nullptr);
    ~TfrmDetails_Servicing() override;

    /// `TechnicianID` and `VendorID` for a servicer (Null: both Null), read from the database.
    static std::pair<QVariant, QVariant> ServicerColumns(const QSqlDatabase& db,
                                                         const QVariant& AServicedByID);

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    /// The "Relates To" labels show their records; only those with a record are shown, and the
    /// group only while it shows one.
    void srcItemDataChange();
    /// Instead of a list: the servicer picker, whose choice the row takes.
    void cboServicedByDropDown();
    /// The record of a "Relates To" label: in its editor / in its area of the main window.
    void OpenItem(const ty3::details::ItemLinkLabel* ASender);
    void LocateItem(const ty3::details::ItemLinkLabel* ASender);
    /// The ID the label stands for; Null without a row.
    QVariant ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const;

    QGroupBox* grpRelatesTo;
    ty3::details::ItemLinkLabel* labTask;
    ty3::details::ItemLinkLabel* labNetwork;
    ty3::details::ItemLinkLabel* labMachine;
    ty3::details::ItemLinkLabel* labPart;
    ty3::details::ItemLinkLabel* labSoftware;
    QLabel* lblID;
    QLineEdit* ebDescription;
    ty3::LookupCombo* cboServicedBy;
    ty3::DateBox* dteServiceDate;
    ty3::DateBox* dteDatePromised;
    ty3::DateBox* dteDateDelivered;
    ty3::CalcBox* calLabourHours;
    ty3::CalcBox* calEstimatedCost;
    ty3::CalcBox* calActualCost;
    QCheckBox* chkClosed;
    ty3::DateBox* dteDateCompleted;
    QPlainTextEdit* rchNotes;
    ty3::details::RecordLinks* links;
    /// The list of "Serviced By": the live individuals and organisations.
    ty3::DataSet* qryServicedBy;
    ty3::DataSource* srcServicedBy;

private:
    ty3::details::PendingJournal m_journal;
    QList<TRefreshSpeaker*> m_speakers;
};
