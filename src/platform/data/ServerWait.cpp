#include "platform/data/ServerWait.h"

#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/StatementWatch.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <sqlite3.h>

namespace ty3 {

using Clock = std::chrono::steady_clock;

namespace Internal {

struct WaitJob {
    const std::function<void()>* call = nullptr;
    std::exception_ptr failure;
    bool done = false;                       // under the statement thread's lock
    std::unique_ptr<StatementCancel> cancel; // none for a statement that runs to its end
    Clock::time_point started;
};

} // namespace Internal

namespace {

using Internal::WaitJob;

// The GUI thread's state; touched by no other thread.
QHash<QString, ServerWait::Indicator> g_indicators; // by connection name
std::chrono::milliseconds g_showAfter(500);
bool g_underWay = false;
// Read where failures are translated, which may be another thread.
std::atomic<bool> g_cancelledByUser{false};
quint64 g_userCancels = 0;

/// The one helper thread on which a call waits for the server while the GUI thread waits for
/// the call. It runs one call at a time and nothing else.
class StatementThread {
public:
    static StatementThread& instance()
    {
        static StatementThread thread;
        return thread;
    }

    ~StatementThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void start(WaitJob& job)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_thread.joinable())
                m_thread = std::thread([this] { loop(); });
            m_job = &job;
        }
        m_wake.notify_all();
    }

    /// Whether the job is done by `until`.
    bool waitUntil(const WaitJob& job, Clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        return m_finished.wait_until(lock, until, [&] { return job.done; });
    }

    void wait(const WaitJob& job)
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return job.done; });
    }

    bool done(const WaitJob& job)
    {
        const std::lock_guard lock(m_mutex);
        return job.done;
    }

private:
    StatementThread() = default;

    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            if (!m_job)
                return;
            WaitJob* job = m_job;
            m_job = nullptr;
            lock.unlock();
            try {
                (*job->call)();
            } catch (...) {
                job->failure = std::current_exception();
            }
            lock.lock();
            job->done = true;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    WaitJob* m_job = nullptr;
    std::thread m_thread;
    bool m_stop = false;
};

// SQLite: the engine asks now and then while a statement runs whether to go on; a Cancel made
// before the statement began is not lost, as an interrupt would be.
int stopWhenCancelled(void* cancel)
{
    return static_cast<const StatementCancel*>(cancel)->requested() ? 1 : 0;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void ServerWait::setIndicator(const QString& connectionName, Indicator indicator)
{
    if (!indicator) {
        if (connectionName.isEmpty())
            g_indicators.clear();
        else
            g_indicators.remove(connectionName);
    } else if (!connectionName.isEmpty()) {
        g_indicators.insert(connectionName, std::move(indicator));
    }
}

std::chrono::milliseconds ServerWait::showAfter()
{
    return g_showAfter;
}

void ServerWait::setShowAfter(std::chrono::milliseconds delay)
{
    g_showAfter = delay;
}

void ServerWait::run(const QSqlDatabase& db, const std::function<void()>& call)
{
    wait(db, call, true);
}

void ServerWait::runToEnd(const QSqlDatabase& db, const std::function<void()>& call)
{
    wait(db, call, false);
}

void ServerWait::wait(const QSqlDatabase& db, const std::function<void()>& call, bool cancellable)
{
    const auto found =
        g_indicators.isEmpty() ? g_indicators.cend() : g_indicators.constFind(db.connectionName());
    if (found == g_indicators.cend() || !onGuiThread()) {
        call();
        return;
    }
    const Indicator indicator = *found;
    pg_conn* conn = postgresHandle(db);
    sqlite3* lite = conn ? nullptr : sqliteHandle(db);
    if (!conn && !lite) {
        call();
        return;
    }
    if (g_underWay) {
        // Asked from the event loop of the wait itself: the connection is in use by the
        // statement thread and must not be touched.
        throw DatabaseError(
            QStringLiteral("The program is still waiting for the database server on earlier "
                           "work. Try again once it has finished."),
            DbFailure::Busy, QStringLiteral("a statement is still waiting on the connection"));
    }
    g_cancelledByUser = false;
    WaitJob job;
    job.call = &call;
    if (cancellable)
        job.cancel = conn ? std::make_unique<StatementCancel>(conn)
                          : std::make_unique<StatementCancel>(lite);
    job.started = Clock::now();
    if (lite && job.cancel)
        sqlite3_progress_handler(lite, 1000, &stopWhenCancelled, job.cancel.get());
    g_underWay = true;
    StatementThread& thread = StatementThread::instance();
    thread.start(job);
    if (!thread.waitUntil(job, job.started + g_showAfter)) {
        ServerWait wait(job);
        try {
            indicator(wait);
        } catch (...) {
            // The box is only a view of the wait: the statement's outcome is what counts.
        }
        // The call uses the caller's frame: never left before it is done.
        thread.wait(job);
    }
    g_underWay = false;
    if (lite && job.cancel)
        sqlite3_progress_handler(lite, 0, nullptr, nullptr);
    g_cancelledByUser = job.cancel && job.cancel->requested();
    if (g_cancelledByUser)
        ++g_userCancels;
    job.cancel.reset();
    if (job.failure)
        std::rethrow_exception(job.failure);
}

bool ServerWait::underWay()
{
    return g_underWay;
}

bool ServerWait::cancelledByUser()
{
    return g_cancelledByUser;
}

bool ServerWait::takeCancelledByUser()
{
    return g_cancelledByUser.exchange(false);
}

quint64 ServerWait::userCancels()
{
    return g_userCancels;
}

bool ServerWait::finished() const
{
    return StatementThread::instance().done(m_job);
}

bool ServerWait::cancellable() const
{
    return m_job.cancel != nullptr;
}

void ServerWait::cancel()
{
    if (m_job.cancel)
        m_job.cancel->request();
}

bool ServerWait::cancelRequested() const
{
    return m_job.cancel && m_job.cancel->requested();
}

std::chrono::milliseconds ServerWait::waited() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_job.started);
}

} // namespace ty3
