#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QSqlDatabase;

namespace ty3 {

namespace Internal {
struct ProbeState;
}

/// Finds out, without holding up the windows, whether the PostgreSQL server of a connection
/// takes a log-in again: a helper thread logs in with the connection's own settings (each
/// handed to libpq on its own) and ends that session at once. Qt's connections belong to the
/// thread that opened them and wait for the server without giving the thread back, so the
/// program reopens its connection only once the server is known to answer, and quickly then.
///
/// The helper gives up at the connection's connect_timeout (else after ten seconds). Dropping
/// the probe abandons it at once; its helper thread ends by itself shortly after.
class ServerProbe {
public:
    /// Reads the login on the calling thread (the connection's) and starts the helper.
    explicit ServerProbe(const QSqlDatabase& db);
    ~ServerProbe();
    ServerProbe(const ServerProbe&) = delete;
    ServerProbe& operator=(const ServerProbe&) = delete;

    /// Whether the helper has its answer.
    bool finished() const;
    /// Once finished: whether the server took the log-in.
    bool succeeded() const;
    /// Once finished without success: why, in one line (the client library's words).
    QString failure() const;

private:
    std::shared_ptr<Internal::ProbeState> m_state;
};

} // namespace ty3
