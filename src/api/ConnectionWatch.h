#pragma once

#include <QObject>
#include <QString>

#include <functional>

/// Notices, once for the whole program, that the server connection broke, tells every window and
/// connects again. The data layer reports every lost-connection failure here, whichever statement
/// met it (a save, a list, the automatic refresh); the first one makes the watch look at the
/// watched connection and, when it is broken, say so (lost()) and ask the user through the
/// installed prompt, which tries to connect again until it works or the user gives up. Once the
/// connection works again, restored() tells the windows to read what they show afresh; edits
/// under way stay as they are.
///
/// Nothing is asked while a transaction is under way on the connection or while a message box is
/// open: the question waits for them, so that boxes never stack. A failure of a lost connection
/// is not shown in its own error box while the watch tells of it.
class TConnectionWatch : public QObject {
    Q_OBJECT
public:
    /// The prompt that gets the connection back: calls reconnect() (at once and again as it sees
    /// fit) and returns whether it succeeded; false when the user gave up.
    using Prompt = std::function<bool(TConnectionWatch& watch)>;

    static TConnectionWatch& instance();

    /// Watches the named connection from now on; without a prompt, losses are only noted (and
    /// their failures shown as usual).
    void watch(const QString& connectionName, Prompt prompt);
    /// Stops watching (the connection is being closed).
    void unwatch();
    QString connectionName() const { return m_connectionName; }

    /// Whether the connection is known to be broken (and the user gave up reconnecting).
    bool isLost() const { return m_lost; }

    /// One attempt to open the connection again; true when it works, and restored() has been
    /// emitted. `why` gets the reason of a failure.
    bool reconnect(QString* why = nullptr);

    /// Looks at the connection now rather than later (after a failure, for tests).
    void checkNow();

signals:
    /// The connection broke: windows show that what they show may be old.
    void lost();
    /// The connection works again: windows read what they show afresh.
    void restored();

private:
    TConnectionWatch() = default;
    void failureNoticed();
    void check();
    static void observe(int failure);

    QString m_connectionName;
    Prompt m_prompt;
    bool m_lost = false;
    bool m_checkPending = false;
    bool m_asking = false;
};
