#pragma once

#include "Transfer.h"
#include "api/Connection.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;

/// The transfer window: the user names the source database and the method, and Go! copies the
/// source's core tables into the database the settings name. The source is only read; the settings
/// are read once, when the window is made, and never written.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QTabWidget* pgMain;
    QWidget* tabDetails;
    QLabel* Label1;
    QRadioButton* chkMSDE;
    QLabel* Label2;
    QLineEdit* ebDBServer;
    QLabel* Label4;
    QLineEdit* ebDBName;
    QCheckBox* chkIntegratedSecurity;
    QRadioButton* chkAccess;
    QLineEdit* ebDBLocation;
    QToolButton* btnDBLocation; // the browse button of ebDBLocation
    /// The database the copy goes into, as the settings name it.
    QLabel* labTarget;
    QGroupBox* radMethod;
    QButtonGroup* radMethodItems; // ids 0 (Append) and 1 (Replace)
    QLabel* labHint;
    QLabel* imgHint;
    QGroupBox* grpStatus;
    QLabel* Label5;
    QProgressBar* prgTotal;
    QLabel* labCurrent;
    QProgressBar* prgCurrent;
    QToolButton* btnGo;
    QToolButton* btnExit;
    QToolButton* btnHelp;
    QStatusBar* statbar;

    /// Asks for the login to a source server when integrated security is off; false when the
    /// user cancels. Replaceable for tests; by default the database login dialog.
    std::function<bool(ty3::ServerLogin& login)> loginPrompt;
    /// Asks for the login to the target server when the settings do not choose integrated
    /// security (and again after a login that failed); false when the user cancels. Replaceable
    /// for tests; by default the database login dialog.
    std::function<bool(ty3::ServerLogin& login)> targetLoginPrompt;

    /// Whether a run is in progress.
    bool isRunning() const { return FRunning; }

    /// The index of the chosen method in `radMethod` (0 Append, 1 Replace).
    int methodIndex() const;

    void btnGoClick();
    void btnExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ebDBLocationButtonClick();
    void runTransfer();
    void setStatus(const QString& text);
    void pump(bool force);

    // The target, as the settings name it.
    QString FDBType;
    QString FDBLocation;
    QString FDBServer;
    QString FDBName;
    bool FDBIntegratedSecurity = false;
    QString FTargetUser; // the target login's name, kept for the next run; never the password

    bool FRunning = false;
    bool FCancel = false;
    bool FCloseAfterRun = false;
    qint64 FTableRows = 0;
    QElapsedTimer FPump;
};
