#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

#include <QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DataSet;
class DateBox;
class LookupCombo;
class CalcBox;
} // namespace ty3

namespace ty3::details {
class ItemLinkLabel;
class RecordLinks;
} // namespace ty3::details

/// The page of one task, on the Tasks pane and in the task editor: the service log it produced
/// and the record it is about (each with Locate and Open), its priority, who it is assigned to,
/// its dates and estimates and whether it is done.
///
/// Whenever the row is posted with another assignee than it had when editing began (a value
/// against none counts, none against none does not), the current user becomes the assigner; a
/// new row decides on "New task" when the Options ask for it, written once the row is (in the
/// same transaction when the post runs inside one).
class TfrmDetails_Tasks : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Tasks(QWidget* parent = nullptr);
    ~TfrmDetails_Tasks() override;

    /// The priority codes stored in `Priority` and the names shown for them.
    static QList<QPair<QString, QString>> Priorities();

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    /// "Relates To" names the task's record.
    void srcItemDataChange();
    void OpenItem(const ty3::details::ItemLinkLabel* ASender);
    void LocateItem(const ty3::details::ItemLinkLabel* ASender);
    /// "Service Entry" stands for `ServiceID`, "Relates To" for `ItemID`; Null without a row.
    QVariant ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const;

    QLabel* lblID;
    ty3::details::ItemLinkLabel* labServiceEntry;
    ty3::details::ItemLinkLabel* labItem;
    QLineEdit* ebDescription;
    QComboBox* cboPriority;
    ty3::LookupCombo* cboAssignedTo;
    ty3::DateBox* dteActivationDate;
    ty3::DateBox* dteDateDue;
    ty3::CalcBox* calEstimatedHours;
    ty3::CalcBox* calEstimatedCost;
    QGroupBox* grpCompletion;
    QCheckBox* chkClosed;
    ty3::DateBox* dteDateClosed;
    QPlainTextEdit* rchNotes;
    ty3::details::RecordLinks* links;

private:
    ty3::details::PendingJournal m_journal;
};
