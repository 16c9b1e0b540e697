#include "platform/data/StatementWatch.h"

#include "platform/data/DriverHandles.h"

#include <QSqlDatabase>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ty3 {

using Clock = std::chrono::steady_clock;

namespace Internal {

struct Watch {
    std::shared_ptr<PGcancel> cancel;
    int socket = -1; // a duplicate of the connection's socket: alive until the watch ends
    Clock::time_point cancelAt;
    Clock::time_point giveUpAt;
    bool cancelSent = false;
    bool gaveUp = false;
};

} // namespace Internal

namespace {

std::atomic<long long> g_limitMs{0};
std::atomic<long long> g_graceMs{10000};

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
                if (!w->cancelSent && now >= w->cancelAt) {
                    w->cancelSent = true;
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

std::shared_ptr<Internal::Watch> armFor(PGconn* conn)
{
    const long long limit = g_limitMs.load();
    if (!conn || limit <= 0 || PQstatus(conn) != CONNECTION_OK)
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
    const Clock::time_point now = Clock::now();
    w->cancelAt = now + std::chrono::milliseconds(limit);
    w->giveUpAt = w->cancelAt + std::chrono::milliseconds(g_graceMs.load());
    Watchdog::instance().arm(w);
    return w;
}

} // namespace

StatementWatch::StatementWatch(const QSqlDatabase& db)
    : m_watch(g_limitMs.load() > 0 ? armFor(postgresHandle(db)) : nullptr)
{}

StatementWatch::StatementWatch(pg_conn* conn)
    : m_watch(g_limitMs.load() > 0 ? armFor(conn) : nullptr)
{}

StatementWatch::~StatementWatch()
{
    if (!m_watch)
        return;
    Watchdog::instance().disarm(m_watch);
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

} // namespace ty3
