#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace ty3 {
class DataSet;
class FieldBinder;
class FormStorage;
class CalcBox;
} // namespace ty3

/// "Program Options": the behaviour flags of the one `Options` row (journal entries, automatic
/// service logs, confirmations, alarms, bar codes, refresh, login), the user's own settings
/// (alarm sound, start area, integrated security) and the choice of database.
///
/// The flags are bound to the main data module's `qryOptions`, so ticking one puts the row in
/// edit; OK posts it (only what was changed is written) and Cancel, or closing the window,
/// cancels it. The settings are written at OK only. A change of database takes effect at the
/// next start: OK then writes the four database values, forgets the current user and says so
/// once. Modal; the dialog frees itself when closed.
class TfrmDlgOptions : public QDialog {
    Q_OBJECT
public:
    /// Page 0 shown, the database choice taken from the connection globals.
    explicit TfrmDlgOptions(QWidget* parent = nullptr);
    ~TfrmDlgOptions() override;

    /// Shows the database page and runs the dialog modally.
    int ShowDB();

    /// Whether the database boxes name another database than the one open now (text compared
    /// exactly, case counting).
    bool DatabaseChanged() const;

    void areaListClick(int AIndex);
    /// Enables the location box for the file engine, server and database for the server.
    void chkDatabaseTypeClick();
    void btnOKClick();
    void btnHelpClick();
    /// Cancel, Escape and the window's close box: the flags go back to what they were.
    void reject() override;

    /// The check box bound to an `Options` column, nullptr for none.
    QCheckBox* flagBox(const QString& AColumn) const;
    /// Every flag box, in page order.
    const QList<QCheckBox*>& flagBoxes() const { return FFlagBoxes; }

    QListWidget* areaList;
    QStackedWidget* pgArea;
    QWidget* tabOptions; // the database page
    QLineEdit* ebAlarmSound;
    QRadioButton* chkAccess;
    QRadioButton* chkMSDE;
    QLabel* labDBLocation;
    QLineEdit* ebDBLocation;
    QLabel* labDBServer;
    QLineEdit* ebDBServer;
    QLabel* labDBName;
    QLineEdit* ebDBName;
    QCheckBox* chkIntegrated;
    QComboBox* cboStartArea;
    ty3::CalcBox* ebRefreshInterval;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    ty3::FormStorage* FormStorage1;

private:
    QWidget* makeFlagPage(int APage);
    QWidget* makeDatabasePage();
    ty3::DataSet* options() const;

    ty3::FieldBinder* FBinder;
    QList<QCheckBox*> FFlagBoxes;
};
