#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DataSet;
class LookupCombo;
} // namespace ty3

/// The page of an individual (a row of `Contacts`), on the Individuals pane and in the
/// individual editor. The password is not on it.
///
/// While its row is posted, the description becomes first name, a blank and last name once
/// either name is filled in; a password that is not a stored hash yet becomes one; and a new row
/// decides on "New contact created" when the Options ask for it, written once the row is (in the
/// same transaction when the post runs inside one).
class TfrmDetails_Individuals : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Individuals(QWidget* parent = nullptr);
    ~TfrmDetails_Individuals() override;

    /// `FirstName` + " " + `LastName` when either is not empty (Null reads as empty), else
    /// nothing: the description is then left as it is.
    static QVariant DescriptionFor(const QVariant& AFirstName, const QVariant& ALastName);

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    /// The grey band above the layout with the description, right-aligned.
    QLabel* labDescription;
    QLabel* lblID;
    ty3::LookupCombo* cboOrganisations;
    QLineEdit* edtTitle;
    QLineEdit* edtFirstName;
    QLineEdit* edtLastName;
    QLineEdit* edtWorkPhone;
    QLineEdit* edtHomePhone;
    QLineEdit* edtMobilePhone;
    QLineEdit* edtFaxNumber;
    QGroupBox* grpCategories;
    QCheckBox* chkManager;
    QCheckBox* chkTechnician;
    QCheckBox* chkUser;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
