#pragma once

#include <chrono>
#include <memory>

class QSqlDatabase;
struct pg_conn;

namespace ty3 {

namespace Internal {
struct Watch;
}

/// Bounds how long the program waits for a PostgreSQL server on one statement. The programs
/// run every statement on their one GUI thread, and the server's driver waits without end for
/// an answer: a paused or unreachable server would freeze every window for as long as it
/// lasts. While a watch lives, a small watchdog thread (which touches nothing but libpq's
/// cancel request and the connection's socket, both safe from another thread) asks the server
/// to cancel the statement once the limit has passed; the statement then fails with
/// DbFailure::TimedOut and the connection stays usable. When the server does not answer even
/// that within the grace period, the watchdog closes the connection's socket: the statement
/// fails at once as a lost connection (DbFailure::ConnectionLost) and the program gets control
/// back to connect again.
///
/// Put one around every statement and everything read from it; nothing happens on SQLite, on
/// a closed connection or while no limit is set (the default: a transfer's long statements are
/// not cut short).
class StatementWatch {
public:
    explicit StatementWatch(const QSqlDatabase& db);
    explicit StatementWatch(pg_conn* conn);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;

    /// Whether the watchdog cancelled the statement or gave the connection up.
    bool fired() const;

    /// The wait after which a statement is cancelled (zero: no limit), and the further wait
    /// after which the connection is given up. For the whole process.
    static void setLimit(std::chrono::milliseconds limit,
                         std::chrono::milliseconds grace = std::chrono::seconds(10));
    static std::chrono::milliseconds limit();

private:
    std::shared_ptr<Internal::Watch> m_watch;
};

} // namespace ty3
