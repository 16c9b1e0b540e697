#pragma once

#include "platform/data/DataSet.h"

#include <QDialog>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;

namespace ty3 {
class LookupCombo;
} // namespace ty3

/// Picks an individual for the login box: the chosen `Contacts.ID`, or Null when the user chose
/// nobody. Installed once the contact picker exists; until then the box lists the individuals
/// itself.
using TLoginContactPicker = std::function<QVariant(QWidget* AOwner)>;
void TY3_SetLoginContactPicker(TLoginContactPicker APicker);

/// "Set Current User": who works at this client. The individuals are those of the lookup list
/// (dmLookup->qryIndividuals); "Login" makes the list's current row the current user and stores
/// it at once, "Cancel" changes nothing. The list is back on its row when the dialog goes.
///
/// Shown modally by the start-up (no owner) and by the main window's "Login..." command.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* AOwner = nullptr);
    ~TfrmLogin() override;

    /// The drop-down of the box: the contact picker when there is one, else the box's own list.
    /// Returns whether an individual was chosen.
    bool cboLoginDropDown();
    /// Puts the list on the chosen individual and shows its name.
    void cboLoginChoose(const QVariant& AID);
    void btnLoginClick();
    void btnCancelClick();
    void btnHelpClick();

    QLabel* labLogin;
    ty3::LookupCombo* cboLogin;
    QPushButton* btnLogin;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void FormCreate();
    void FormDestroy() noexcept;

    ty3::DataSet::Bookmark SavePlace;
};
