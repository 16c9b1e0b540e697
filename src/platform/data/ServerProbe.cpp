/*
 * Checks in the background whether a PostgreSQL server accepts a login with the connection details
 * of a QSqlDatabase. The constructor turns host, port, database, user, password and the
 * connection's options into libpq keyword and value pairs, takes connect_timeout as the deadline,
 * and starts a detached thread running run(). Probe and thread share one ProbeState through a
 * shared_ptr, so it lives until both are done. The destructor only sets abandoned, which the
 * thread notices within kLookMs. succeeded and failure are written before finished is set, and the
 * getters read them only once it is.
 */
#include "platform/data/ServerProbe.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>

#include <atomic>
#include <thread>
#include <vector>

#include <libpq-fe.h>
#include <poll.h>

namespace ty3 {

using Clock = std::chrono::steady_clock;

namespace Internal {

// Filled by the constructor before the thread starts; after that only the thread writes it, apart
// from the two atomics.
struct ProbeState {
    // The login, as libpq takes it: keywords and values, each on its own.
    QList<QByteArray> keywords;
    QList<QByteArray> values;
    // Used when the options give no positive connect_timeout.
    std::chrono::milliseconds timeout{10000};

    std::atomic<bool> abandoned{false};
    std::atomic<bool> finished{false};
    bool succeeded = false; // written before `finished` is set
    QString failure;
};

} // namespace Internal

namespace {

using Internal::ProbeState;

// How often the helper looks whether it was abandoned while it waits for the server.
constexpr int kLookMs = 50;

// simplified() folds libpq's multi-line message onto one line; an empty message gets a generic
// text instead.
void fail(ProbeState& state, const QString& why)
{
    state.failure = why.simplified();
    if (state.failure.isEmpty())
        state.failure = QStringLiteral("the server could not be reached");
}

void run(const std::shared_ptr<ProbeState>& state)
{
    // The pointers point into the QByteArrays of state, which the thread keeps alive; the null
    // entries end both arrays as libpq needs.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (qsizetype i = 0; i < state->keywords.size(); ++i) {
        keywords.push_back(state->keywords.at(i).constData());
        values.push_back(state->values.at(i).constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    const Clock::time_point deadline = Clock::now() + state->timeout;
    PGconn* conn = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!conn) {
        fail(*state, QStringLiteral("out of memory"));
    } else if (PQstatus(conn) == CONNECTION_BAD) {
        fail(*state, QString::fromUtf8(PQerrorMessage(conn)));
    } else {
        // As libpq asks: wait for the socket as the last answer says, then poll again.
        PostgresPollingStatusType status = PGRES_POLLING_WRITING;
        for (;;) {
            if (state->abandoned)
                break;
            if (status == PGRES_POLLING_OK) {
                state->succeeded = true;
                break;
            }
            if (status == PGRES_POLLING_FAILED) {
                fail(*state, QString::fromUtf8(PQerrorMessage(conn)));
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                // Whole seconds, so a timeout of 10000 ms reads as 10.
                fail(*state, QStringLiteral("the server did not answer within %1 seconds")
                                 .arg(state->timeout.count() / 1000));
                break;
            }
            pollfd fd{};
            fd.fd = PQsocket(conn);
            // There is no socket to wait on yet, so libpq is polled at once.
            if (fd.fd < 0) {
                status = PQconnectPoll(conn);
                continue;
            }
            fd.events = status == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            // Each wait is at most 50 ms so that abandoned is looked at often; with 3000 ms left
            // it still waits 50. An error from poll (-1) also polls libpq, which then reports the
            // failure.
            const int ready = ::poll(&fd, 1, int(std::min<qint64>(left.count(), kLookMs)));
            if (ready != 0)
                status = PQconnectPoll(conn);
        }
    }
    if (conn)
        PQfinish(conn);
    // Set last, after PQfinish, so a reader sees a complete result.
    state->finished = true;
}

} // namespace

ServerProbe::ServerProbe(const QSqlDatabase& db) : m_state(std::make_shared<ProbeState>())
{
    ProbeState& s = *m_state;
    const auto add = [&s](const char* keyword, const QString& value) {
        if (value.isEmpty())
            return;
        s.keywords.append(QByteArray(keyword));
        s.values.append(value.toUtf8());
    };
    add("host", db.hostName());
    if (db.port() > 0)
        add("port", QString::number(db.port()));
    add("dbname", db.databaseName());
    add("user", db.userName());
    add("password", db.password());
    // The connection's own options ("connect_timeout=10;keepalives=1;...").
    for (const QString& option : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        // Skips options without '=' and options that begin with it.
        if (eq <= 0)
            continue;
        const QString keyword = option.left(eq).trimmed();
        const QString value = option.mid(eq + 1).trimmed();
        add(keyword.toUtf8().constData(), value);
        // A value that is not a positive number, such as "abc" (which reads as 0), leaves the
        // timeout at 10 s.
        if (keyword == QLatin1String("connect_timeout") && value.toInt() > 0)
            s.timeout = std::chrono::seconds(value.toInt());
    }
    // The lambda holds its own copy of the shared_ptr, so the state outlives this probe.
    std::thread([state = m_state] { run(state); }).detach();
}

ServerProbe::~ServerProbe()
{
    m_state->abandoned = true;
}

bool ServerProbe::finished() const
{
    return m_state->finished;
}

bool ServerProbe::succeeded() const
{
    // Checking finished first means a probe still running reads as not succeeded.
    return m_state->finished && m_state->succeeded;
}

QString ServerProbe::failure() const
{
    return m_state->finished ? m_state->failure : QString();
}

} // namespace ty3
