#pragma once

#include <chrono>
#include <functional>

#include <QString>
#include <QtGlobal>

class QSqlDatabase;

namespace ty3 {

namespace Internal {
struct WaitJob;
}

/// Keeps the windows alive while a statement waits for a PostgreSQL server. The programs run
/// their statements on the GUI thread, and the server's driver waits for an answer without
/// giving the thread back: a statement held by another user's lock or a busy server would
/// freeze every window. On the watched connection, the call that waits for the server runs on a
/// helper thread while the GUI thread waits; once the wait has lasted showAfter(), the
/// installed indicator (a small modal box) keeps the windows painting until the answer comes
/// and may cancel the statement (through the statement watchdog). A cancelled statement fails
/// as any other: its failure is told as DbFailure::Cancelled.
///
/// The GUI thread does nothing else with the connection meanwhile: another statement on it
/// from the GUI thread during the wait fails at once (DbFailure::Busy). Periodic work asks
/// underWay() and waits for its next turn.
class ServerWait {
public:
    /// Shows the wait and returns once finished() (the indicator runs its own event loop and
    /// polls finished()); calls cancel() when the user asks.
    using Indicator = std::function<void(ServerWait& wait)>;

    /// The indicator for statements on the named connection; an empty indicator: none for it
    /// (its statements wait on the calling thread, as before). Each connection has its own; an
    /// empty name with an empty indicator removes every one. On an SQLite connection with an
    /// indicator (the reports' own queries) the whole call runs on the helper thread, and
    /// cancel() interrupts its statement.
    static void setIndicator(const QString& connectionName, Indicator indicator);
    /// How long a statement waits before the indicator is shown.
    static std::chrono::milliseconds showAfter();
    static void setShowAfter(std::chrono::milliseconds delay);

    /// Runs `call`, which talks to the server over `db` and waits for its answer (prepare and
    /// execute a query, read its first row). Exceptions of `call` reach the caller.
    static void run(const QSqlDatabase& db, const std::function<void()>& call);
    /// As run(), for a statement that nothing may cut short once it is sent: the COMMIT of a
    /// transaction, which the server finishes whatever the client does. The indicator's Cancel
    /// stops nothing (see cancellable()); only the server's answer tells how it ended.
    static void runToEnd(const QSqlDatabase& db, const std::function<void()>& call);

    /// Whether the GUI thread is waiting for the server now.
    static bool underWay();
    /// Whether the user cancelled the last statement that waited (reset when the next starts).
    static bool cancelledByUser();
    /// As cancelledByUser(), and forgets it: a failure is told as cancelled once.
    static bool takeCancelledByUser();
    /// How many waits the user has cancelled so far: work of many statements (reading every
    /// list again) stops once it grows, rather than wait again at its next statement.
    static quint64 userCancels();

    // For the indicator.
    /// Whether the statement has had its answer (or failed).
    bool finished() const;
    /// Whether cancel() can stop the statement: false for runToEnd().
    bool cancellable() const;
    /// Asks the server to cancel the statement; the wait goes on until it has done so. Nothing
    /// for a statement that is not cancellable.
    void cancel();
    bool cancelRequested() const;
    /// How long the statement has waited so far.
    std::chrono::milliseconds waited() const;

private:
    explicit ServerWait(Internal::WaitJob& job) : m_job(job) {}
    static void wait(const QSqlDatabase& db, const std::function<void()>& call, bool cancellable);
    Internal::WaitJob& m_job;
};

} // namespace ty3
