#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

class QSqlDatabase;
struct pg_conn;
struct sqlite3;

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
/// Put one around every statement and everything read from it; nothing happens on a closed
/// connection or while no limit is set (the default: a transfer's long statements are not cut
/// short).
///
/// A connection with bounds of its own (setStatementBounds(), the connection of the reports' own
/// queries) is watched with its own time limit, on SQLite too: there the watchdog interrupts the
/// statement (sqlite3_interrupt), which then fails as the engine's "interrupted".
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

    /// The limit of the last watch that stopped its statement, and forgets it (zero when none
    /// did since the last watch began): a failure is told with the limit that cut it short.
    static std::chrono::milliseconds takeFiredLimit();

private:
    std::shared_ptr<Internal::Watch> m_watch;
};

/// The cancel of one statement on request (the user's Cancel while the program waits for the
/// server), whatever the limit: the watchdog sends it as for a statement past its limit, and
/// gives the connection up when the server does not answer it within the grace period.
class StatementCancel {
public:
    /// Made on the connection's own thread before the statement is sent; nothing on a closed
    /// connection.
    explicit StatementCancel(pg_conn* conn);
    /// SQLite: the request interrupts the connection's statement at once.
    explicit StatementCancel(sqlite3* handle);
    ~StatementCancel();
    StatementCancel(const StatementCancel&) = delete;
    StatementCancel& operator=(const StatementCancel&) = delete;

    /// Asks the server to cancel the statement now (the first call only), on the thread that
    /// made it while the statement runs on another.
    void request();
    bool requested() const { return m_requested.load(); }

private:
    std::shared_ptr<Internal::Watch> m_watch;
    sqlite3* m_sqlite = nullptr;
    std::atomic<bool> m_requested{false};
};

/// What the statements of one named connection may take: the reports' own queries, which
/// someone typed and everyone runs, are bounded in time on both engines and in the rows and the
/// memory their results may hold. Zero: no bound of that kind (for the time, the process's
/// limit of StatementWatch applies).
struct StatementBounds {
    std::chrono::milliseconds time{0};
    qint64 rows = 0;
    qint64 bytes = 0;
};

/// Sets (or, with all bounds zero, removes) the bounds of a named connection. GUI thread.
void setStatementBounds(const QString& connectionName, const StatementBounds& bounds);
/// The bounds of a connection (all zero when it has none).
StatementBounds statementBounds(const QSqlDatabase& db);
/// A length of time as a user reads it: "30 seconds", "1 second", "500 milliseconds".
QString describeDuration(std::chrono::milliseconds duration);

} // namespace ty3
