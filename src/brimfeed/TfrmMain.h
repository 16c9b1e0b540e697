#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class TImportWizard;

/// The program's name, which the window system shows after its windows' titles ("Import -
/// Brimfeed"): its own, so that it is not taken for the transfer program ("Tessaly Import").
QString TY3_BrimfeedProgramName();

/// Brimfeed's window: the user picks the table, the wizard says what to read, the rows are added
/// with a progress bar, and the user is told how many were imported and which failed. One import
/// per run: the window closes afterwards, which ends the program.
class TfrmMain : public QDialog {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);

    /// Runs the wizard modally and returns its result; tests put a driver of their own here.
    using WizardRunner = std::function<int(TImportWizard&)>;
    void setWizardRunner(WizardRunner ARunner) { m_runWizard = std::move(ARunner); }

    void btnOKClick();

private:
    void ImportRecords(TImportWizard& AWizard);

    QLabel* labTable;
    QComboBox* cboTable;
    QPushButton* btnOK;
    QPushButton* btnClose;
    QPushButton* btnHelp;
    QStatusBar* statBar;
    WizardRunner m_runWizard;
};
