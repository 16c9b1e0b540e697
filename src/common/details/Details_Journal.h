#pragma once

#include "common/DetailsTemplate.h"

#include <QVariant>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DateBox;
class LookupCombo;
} // namespace ty3

namespace ty3::details {
class ItemLinkLabel;
class RecordLinks;
} // namespace ty3::details

/// The page of one journal entry, on the Journal pane and in the journal editor: who made it,
/// the record it is about (with Locate and Open), when and what. It writes no journal entries of
/// its own.
class TfrmDetails_Journal : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Journal(QWidget* parent = nullptr);
    ~TfrmDetails_Journal() override;

    void srcItemDataChange();
    /// The entry's record (`ItemID`) in its editor / in its area of the main window; nothing
    /// without a row or a record.
    void OpenItem(const ty3::details::ItemLinkLabel* ASender);
    void LocateItem(const ty3::details::ItemLinkLabel* ASender);
    QVariant ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const;

    QLabel* lblID;
    QLineEdit* ebDescription;
    ty3::LookupCombo* cboContact;
    ty3::details::ItemLinkLabel* labItem;
    ty3::DateBox* dteEventDate;
    QPlainTextEdit* rchNotes;
    ty3::details::RecordLinks* links;
};
