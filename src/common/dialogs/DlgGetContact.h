#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QVariant>

#include <memory>

class QPushButton;

namespace ty3 {
class FormStorage;
class ListTreeRows;
class TreeModel;
class TreeView;
} // namespace ty3

/// "Select a contact": asks for an individual, or also an organisation, from a tree in which
/// organisations stand above their individuals. Modal; lives for one question.
///
/// The list is read when the picker is made and holds live records only (neither archived nor
/// templates): every individual and organisation, or for a servicer the technicians and the
/// service vendors.
class TfrmDlgGetContact : public QDialog {
    Q_OBJECT
public:
    enum class TContactList { Contacts, Servicors };

    TfrmDlgGetContact(QWidget* AOwner, TContactList AList, bool AAllowOrgs);
    ~TfrmDlgGetContact() override;

    /// The chosen ID; Null until something is chosen (and after Cancel).
    QVariant SelectedContact;
    /// Whether an organisation may be chosen.
    bool AllowOrgs = false;

    /// Whether the key is an individual of the list (not an organisation).
    bool IsContact(const QVariant& AKey) const;
    /// The number of records listed.
    int RecordCount() const;

    /// OK is usable only on a row, and not on an organisation where none may be chosen.
    void treeContactExplorerClick();
    /// Takes the selected node (OK and double-click); an organisation where none may be chosen
    /// is refused with a message and the picker stays.
    void btnOKClick();
    void btnCancelClick();

    ty3::TreeView* treeContactExplorer;
    QWidget* panConfirm;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    ty3::FormStorage* FormStorage1;

private:
    void FormCreate(TContactList AList);

    std::unique_ptr<ty3::ListTreeRows> m_rows;
    QHash<QString, QString> m_types; // type word by the key's text
    QVariant m_firstKey;
};

/// The rows of the contact trees, read now, with the fields "ID", "OrganisationID",
/// "Description", "Type" ("CONTACT" or "ORGANISATION") and "ImageIndex": the live individuals and
/// organisations (neither archived nor templates), an organisation with Null for its parent; for
/// a servicer only technicians and service vendors.
std::unique_ptr<ty3::ListTreeRows> TY3_ContactTreeRows(TfrmDlgGetContact::TContactList AList);
/// Makes the model show the rows of TY3_ContactTreeRows(): organisations above their
/// individuals, each with its picture.
void TY3_SetUpContactTree(ty3::TreeModel& AModel);

/// Lets the user pick an individual: the chosen `Contacts.ID`, or Null when cancelled.
QVariant TY3_GetContact(QWidget* AOwner);
/// Lets the user pick a servicer, a technician or a service vendor: the chosen `Contacts.ID` or
/// `Organisations.ID`, or Null when cancelled.
QVariant TY3_GetServicor(QWidget* AOwner);
