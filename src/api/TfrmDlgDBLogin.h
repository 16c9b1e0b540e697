#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

/// The "Database Login" dialog of the server engine.
class TfrmDlgDBLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgDBLogin(QWidget* parent = nullptr);

    /// Whether the dialog was closed by its Cancel button (any other way of closing is not).
    bool isCancelled() const { return Cancelled; }

    QLabel* labDBTypeLocation;
    QLabel* labServer;
    QLineEdit* ebDBServer;
    QLabel* labDatabase;
    QLineEdit* ebDBName;
    QCheckBox* chkIntegrated;
    QLabel* labName;
    QLineEdit* ebUserID;
    QLabel* labPassword;
    QLineEdit* ebPassword;
    QFrame* panBottom;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    /// Name and password are for a login without integrated security only.
    void chkIntegratedClick();

private:
    void btnOKClick();
    void btnCancelClick();

    bool Cancelled = false;
};

/// Shows the "Database Login" dialog filled from the five values and writes the dialog's values
/// back into all five, also after Cancel. The password box always starts empty. False only when
/// Cancel was pressed.
bool DlgDBLogin_GetLogon(QString& AServerName, QString& ADBName, QString& AUserName,
                         bool& AIntegratedSecurity, QString& APassword);
