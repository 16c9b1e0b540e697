#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;
class TConnectionWatch;

namespace ty3 {
class ServerProbe;
}

/// "Connection Lost": says that the server connection broke and tries to connect again, at once
/// and then every few seconds, showing each attempt and why it failed, until it works (the
/// dialog closes by itself) or the user presses Cancel. Over every window of the program, which
/// keep painting meanwhile: an attempt first reaches the server from a helper thread, and
/// Cancel ends it at once.
class TfrmDlgReconnect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgReconnect(TConnectionWatch& watch, QWidget* parent = nullptr);
    ~TfrmDlgReconnect() override;

    QLabel* labMessage;
    QLabel* labStatus;
    QPushButton* btnRetry;
    QPushButton* btnCancel;
    QTimer tmRetry;
    /// Looks whether the server answered the attempt under way.
    QTimer tmProbe;

    /// Seconds between two attempts.
    static constexpr int kRetrySeconds = 5;
    /// Attempts made so far.
    int attempts() const { return m_attempts; }
    /// One attempt now; it goes on while the event loop turns.
    void attempt();
    /// Whether an attempt is under way.
    bool attempting() const { return m_probe != nullptr; }
    /// Closes at once, dropping an attempt under way.
    void reject() override;

private:
    void tick();
    void showCountdown();
    void probeAnswered();
    void attemptEnded(bool connected, const QString& why);

    TConnectionWatch& m_watch;
    std::unique_ptr<ty3::ServerProbe> m_probe;
    int m_attempts = 0;
    int m_secondsLeft = 0;
    QString m_lastFailure;
};

/// The prompt the programs install on their connection watch: the dialog, modal; true when the
/// connection works again.
bool TY3_ReconnectPrompt(TConnectionWatch& watch);
