#include "platform/data/StatementWatch.h"

#include "platform/data/DriverHandles.h"

#include <QHash>
#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ty3 {

using Clock = std::chrono::steady_clock;

namespace Internal {

struct Watch {
    std::shared_ptr<PGcancel> cancel;
    int socket = -1;           // a duplicate of the connection's socket: alive until the watch ends
    sqlite3* sqlite = nullptr; // SQLite: interrupted at cancelAt, nothing to give up after
    Clock::time_point cancelAt;
    Clock::time_point giveUpAt;
    long long limitMs = 0; // the limit that set cancelAt; zero for a user's cancel
    bool cancelSent = false;
    bool gaveUp = false;
};

} // namespace Internal

namespace {

std::atomic<long long> g_limitMs{0};
std::atomic<long long> g_graceMs{10000};
std::atomic<long long> g_firedLimitMs{0};

// The bounds of the connections that have their own.
std::mutex g_boundsMutex;
QHash<QString, StatementBounds> g_bounds;
std::atomic<int> g_boundedConnections{0};

/// The thread that keeps the watches: it sleeps until the earliest deadline of a live watch.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog dog;
        return dog;
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void arm(const std::shared_ptr<Internal::Watch>& watch)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
            m_watches.push_back(watch);
        }
        m_wake.notify_all();
    }

    /// Ends a watch; true when the watchdog had acted on it.
    bool disarm(const std::shared_ptr<Internal::Watch>& watch)
    {
        const std::lock_guard lock(m_mutex);
        m_watches.remove(watch);
        return watch->cancelSent || watch->gaveUp;
    }

    bool fired(const std::shared_ptr<Internal::Watch>& watch)
    {
        const std::lock_guard lock(m_mutex);
        return watch->cancelSent || watch->gaveUp;
    }

private:
    Watchdog() = default;

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (const auto& w : m_watches) {
                if (!w->cancelSent && now >= w->cancelAt && w->sqlite) {
                    // Interrupting returns at once; the engine stops at its next step.
                    w->cancelSent = true;
                    w->gaveUp = true;
                    if (w->limitMs > 0)
                        g_firedLimitMs = w->limitMs;
                    sqlite3_interrupt(w->sqlite);
                    continue;
                }
                if (!w->cancelSent && now >= w->cancelAt) {
                    w->cancelSent = true;
                    if (w->limitMs > 0)
                        g_firedLimitMs = w->limitMs;
                    // The request opens a connection of its own to the server, which may not
                    // answer at all: sent from a thread of its own, so that giving up below is
                    // never held up by it.
                    std::thread([cancel = w->cancel] {
                        char why[256];
                        PQcancel(cancel.get(), why, int(sizeof why));
                    }).detach();
                }
                if (!w->gaveUp && now >= w->giveUpAt) {
                    w->gaveUp = true;
                    // The driver's wait for an answer ends at once, as for a server that went.
                    ::shutdown(w->socket, SHUT_RDWR);
                }
                if (!w->cancelSent)
                    next = std::min(next, w->cancelAt);
                else if (!w->gaveUp)
                    next = std::min(next, w->giveUpAt);
            }
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<std::shared_ptr<Internal::Watch>> m_watches;
    std::thread m_thread;
    bool m_stop = false;
};

// A watch on the connection's statement with no deadline yet.
std::shared_ptr<Internal::Watch> watchFor(PGconn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return {};
    const int fd = PQsocket(conn);
    if (fd < 0)
        return {};
    // Taken here, on the connection's own thread, as libpq asks.
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return {};
    auto w = std::make_shared<Internal::Watch>();
    w->cancel.reset(cancel, &PQfreeCancel);
    w->socket = ::dup(fd);
    if (w->socket < 0)
        return {};
    return w;
}

std::shared_ptr<Internal::Watch> arm(std::shared_ptr<Internal::Watch> w, long long limit)
{
    if (!w)
        return {};
    g_firedLimitMs = 0;
    const Clock::time_point now = Clock::now();
    w->limitMs = limit;
    w->cancelAt = now + std::chrono::milliseconds(limit);
    w->giveUpAt = w->cancelAt + std::chrono::milliseconds(g_graceMs.load());
    Watchdog::instance().arm(w);
    return w;
}

std::shared_ptr<Internal::Watch> armFor(PGconn* conn, long long limit)
{
    if (limit <= 0)
        return {};
    return arm(watchFor(conn), limit);
}

std::shared_ptr<Internal::Watch> armFor(const QSqlDatabase& db)
{
    const long long ownLimit =
        g_boundedConnections.load() > 0 ? statementBounds(db).time.count() : 0;
    if (ownLimit <= 0 && g_limitMs.load() <= 0)
        return {};
    if (sqlite3* h = sqliteHandle(db)) {
        // Only a connection with bounds of its own: the programs' own files are not cut short.
        if (ownLimit <= 0)
            return {};
        auto w = std::make_shared<Internal::Watch>();
        w->sqlite = h;
        return arm(std::move(w), ownLimit);
    }
    return armFor(postgresHandle(db), ownLimit > 0 ? ownLimit : g_limitMs.load());
}

} // namespace

StatementWatch::StatementWatch(const QSqlDatabase& db) : m_watch(armFor(db))
{}

StatementWatch::StatementWatch(pg_conn* conn) : m_watch(armFor(conn, g_limitMs.load()))
{}

StatementWatch::~StatementWatch()
{
    if (!m_watch)
        return;
    Watchdog::instance().disarm(m_watch);
    if (m_watch->socket >= 0)
        ::close(m_watch->socket);
}

bool StatementWatch::fired() const
{
    return m_watch && Watchdog::instance().fired(m_watch);
}

void StatementWatch::setLimit(std::chrono::milliseconds limit, std::chrono::milliseconds grace)
{
    g_limitMs = limit.count();
    g_graceMs = grace.count();
}

std::chrono::milliseconds StatementWatch::limit()
{
    return std::chrono::milliseconds(g_limitMs.load());
}

std::chrono::milliseconds StatementWatch::takeFiredLimit()
{
    return std::chrono::milliseconds(g_firedLimitMs.exchange(0));
}

StatementCancel::StatementCancel(pg_conn* conn) : m_watch(watchFor(conn))
{}

StatementCancel::StatementCancel(sqlite3* handle) : m_sqlite(handle)
{}

StatementCancel::~StatementCancel()
{
    if (!m_watch)
        return;
    if (m_requested.load())
        Watchdog::instance().disarm(m_watch);
    ::close(m_watch->socket);
}

void StatementCancel::request()
{
    if (m_requested.exchange(true))
        return;
    if (m_sqlite) {
        sqlite3_interrupt(m_sqlite);
        return;
    }
    if (!m_watch)
        return;
    // Not yet known to the watchdog: its deadlines are set before it is.
    const Clock::time_point now = Clock::now();
    m_watch->cancelAt = now;
    m_watch->giveUpAt = now + std::chrono::milliseconds(g_graceMs.load());
    Watchdog::instance().arm(m_watch);
}

void setStatementBounds(const QString& connectionName, const StatementBounds& bounds)
{
    const std::lock_guard lock(g_boundsMutex);
    if (bounds.time.count() <= 0 && bounds.rows <= 0 && bounds.bytes <= 0)
        g_bounds.remove(connectionName);
    else
        g_bounds.insert(connectionName, bounds);
    g_boundedConnections = int(g_bounds.size());
}

StatementBounds statementBounds(const QSqlDatabase& db)
{
    if (g_boundedConnections.load() == 0)
        return {};
    const QString name = db.connectionName();
    const std::lock_guard lock(g_boundsMutex);
    return g_bounds.value(name);
}

QString describeDuration(std::chrono::milliseconds duration)
{
    const long long ms = duration.count();
    if (ms % 1000 != 0)
        return ms == 1 ? QStringLiteral("1 millisecond")
                       : QStringLiteral("%1 milliseconds").arg(ms);
    const long long seconds = ms / 1000;
    if (seconds % 60 == 0 && seconds >= 120)
        return QStringLiteral("%1 minutes").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace ty3
