#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace ty3 {
class ServerWait;
}

/// "Waiting for the Server": shown over every window while a statement waits long for the
/// database server, so that the windows keep painting; Cancel asks the server to stop the
/// statement, which then fails and keeps nothing. A COMMIT is not stopped: Cancel then says that
/// its outcome comes with the server's answer. Closes by itself once the server has answered.
class TfrmDlgServerWait : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgServerWait(ty3::ServerWait& wait, QWidget* parent = nullptr);

    QLabel* labMessage;
    QLabel* labStatus;
    QPushButton* btnCancel;
    QTimer tmPoll;

protected:
    void reject() override;

private:
    void poll();

    ty3::ServerWait& m_wait;
    int m_shownSeconds = -1;
    bool m_outcomeTold = false; // Cancel pressed on a save that runs to its end
};

/// The indicator the programs install for their connection: the dialog, modal, until the
/// statement has its answer.
void TY3_ServerWaitPrompt(ty3::ServerWait& wait);
/// The same dialog for a report's own query (on either engine), which says so.
void TY3_ReportQueryWaitPrompt(ty3::ServerWait& wait);
