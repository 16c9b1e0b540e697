#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;
class TConnectionWatch;

/// "Connection Lost": says that the server connection broke and tries to connect again, at once
/// and then every few seconds, showing each attempt and why it failed, until it works (the
/// dialog closes by itself) or the user presses Cancel. Over every window of the program.
class TfrmDlgReconnect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgReconnect(TConnectionWatch& watch, QWidget* parent = nullptr);

    QLabel* labMessage;
    QLabel* labStatus;
    QPushButton* btnRetry;
    QPushButton* btnCancel;
    QTimer tmRetry;

    /// Seconds between two attempts.
    static constexpr int kRetrySeconds = 5;
    /// Attempts made so far.
    int attempts() const { return m_attempts; }
    /// One attempt now.
    void attempt();

private:
    void tick();
    void showCountdown();

    TConnectionWatch& m_watch;
    int m_attempts = 0;
    int m_secondsLeft = 0;
    QString m_lastFailure;
};

/// The prompt the programs install on their connection watch: the dialog, modal; true when the
/// connection works again.
bool TY3_ReconnectPrompt(TConnectionWatch& watch);
