#pragma once

#include <QSqlDatabase>
#include <QString>

namespace ty3test {

/// A PostgreSQL server of one test's own, started by scripts/pg-start.sh beside the run's
/// shared one, so that the test can stop, start and pause it without troubling the tests that
/// run at the same time. Removed with its folder when destroyed.
class OwnPgServer {
public:
    OwnPgServer() = default;
    ~OwnPgServer();
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;

    /// Starts the server; false with the reason when it cannot.
    bool start(QString* why);
    /// Stops it (fast shutdown: sessions are ended), keeping its data.
    bool stop();
    /// Starts it again after stop(), with the settings it first had.
    bool startAgain();

    /// "127.0.0.1:port", as the settings name a server.
    QString serverText() const;
    /// "socket folder:port", the way to log in as the superuser without a password.
    QString socketText() const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString base() const { return m_base; }

    /// A new database with the full schema, owned by the test role and opened under
    /// `connectionName` as the main connection (connection globals set for the server).
    QSqlDatabase freshDatabase(const QString& connectionName, const QString& name);
    /// A connection as the superuser "postgres" to a database of this server.
    QSqlDatabase superuser(const QString& connectionName, const QString& database);

private:
    bool pgCtl(const QStringList& args);

    QString m_base;
    QString m_port;
    QString m_user;
    QString m_password;
    QString m_socket;
    QString m_options; // the server's settings as pg-start.sh gave them
};

} // namespace ty3test
