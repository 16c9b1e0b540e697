#pragma once

#include <functional>

#include "api/Dialect.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace ty3 {

/// How a server connection logs in. Each value goes to the driver on its own, never pasted into
/// a connection string.
struct ServerLogin {
    QString server; // host, "host:port", or a socket folder
    QString database;
    QString user;
    QString password; // held in memory only
    bool integratedSecurity =
        false; // send no password: the driver uses the system user and its password file
};

/// Whether the Qt driver of an engine is installed, and what to install when it is not.
bool driverAvailable(Engine engine);
QString missingDriverMessage(Engine engine);

/// How long a statement waits for another client's lock before it fails: SQLite's busy timeout
/// and PostgreSQL's lock_timeout alike.
inline constexpr int kLockWaitMs = 8000;

/// Opens an SQLite database file under the given connection name, refusing anything that is not
/// an SQLite database. The connection has a busy timeout of kLockWaitMs and no double-quoted
/// string literals; nothing is written to the file. Throws DatabaseError naming the cause.
QSqlDatabase openSqlite(const QString& connectionName, const QString& file, bool readOnly = false,
                        bool mustExist = true);

/// Switches an SQLite database to its write-ahead log, so that several programs on this machine
/// share the file; it stays so. Only for a database known to be a Tessaly database (the switch
/// writes to the file). Nothing on PostgreSQL or a read-only connection. Throws DatabaseError.
void useWriteAheadLog(const QSqlDatabase& db);

/// Opens a PostgreSQL database under the given connection name, with numeric precision kept,
/// the session time zone set to the client's and lock waits bounded by kLockWaitMs. Throws
/// DatabaseError naming the cause.
QSqlDatabase openPostgres(const QString& connectionName, const ServerLogin& login);

/// Opens a second connection to the database of `source` under another name, with the same
/// login and the same session settings, without asking anything. Throws DatabaseError.
QSqlDatabase openCopy(const QString& connectionName, const QSqlDatabase& source);

/// Whether the connection can no longer reach its database: closed, or a server connection
/// that the driver found broken (the server stopped, the network failed).
bool connectionBroken(const QSqlDatabase& db);

/// Opens a named connection again with the same login and session settings, after the server
/// connection broke. What the old session held (kept statements, an open transaction) is
/// dropped. Throws DatabaseError (DbFailure::ConnectionLost) while the database cannot be
/// reached; the connection then stays closed.
void reopenConnection(const QString& connectionName);

/// Whether a Transaction is under way on the connection.
bool transactionUnderWay(const QSqlDatabase& db);

/// Opens a second connection to the server database of `source` under another login, sending
/// no password (libpq takes it from its password file, or the server's own rules admit the
/// login), with the same session settings. Throws DatabaseError.
QSqlDatabase openCopyAs(const QString& connectionName, const QSqlDatabase& source,
                        const QString& user);

/// Closes and forgets a named connection, with the statements kept on it.
void closeConnection(const QString& connectionName);

/// The first row of a read-only statement that runs again and again on the connection (an empty
/// record when it has none), its values bound by position. The statement is prepared once per
/// connection and text and kept until closeConnection; it is read to the end and reset before
/// this returns, so it holds no lock and no snapshot between uses. Throws DatabaseError; a
/// statement that failed is prepared afresh the next time.
QSqlRecord keptStatementRow(const QSqlDatabase& db, const QString& sql,
                            const QVariantList& binds = {});

/// The name of this program's (or plug-in's) main connection, and the connection itself.
QString mainConnectionName();
void setMainConnectionName(const QString& name);
QSqlDatabase mainConnection();

/// Runs `work` once what is being written on the connection is kept: at once when no transaction
/// is open, else when the outermost one commits. Work queued inside a transaction or savepoint
/// that rolls back is dropped. For what must follow a saved change but never a failed one (a
/// window opened about it).
void runAfterCommit(const QSqlDatabase& db, std::function<void()> work);

/// Whether the engine still holds a transaction on the connection. SQLite ends one on its own
/// after some failures (a full disk, an I/O error); PostgreSQL keeps it and refuses every
/// statement until it is rolled back.
bool transactionOpen(const QSqlDatabase& db);

/// Throws DatabaseError (DbFailure::WorkUndone) when a Transaction is under way on the connection
/// and the engine has ended it on its own: what ran now would be written outside it.
void checkTransactionKept(const QSqlDatabase& db);

/// What the program knows of a transaction whose COMMIT was sent to the server but never
/// answered: the server's number of it (asked before the COMMIT), and the work that was to run
/// once it was kept (see runAfterCommit()).
struct CommitTicket {
    QString connectionName;
    qint64 transactionId = 0;
    QList<std::function<void()>> afterCommit;
};

/// The connection broke after the COMMIT of a transaction was sent and before the server
/// answered: the server may have kept the work or undone it. A lost connection
/// (DbFailure::ConnectionLost) that carries the ticket by which commitOutcome() finds out, once
/// connected again. Never taken for undone: the same work written again could be kept twice.
class CommitUnknown : public DatabaseError {
public:
    CommitUnknown(CommitTicket ticket, const DatabaseError& cause);
    const CommitTicket& ticket() const { return m_ticket; }

private:
    CommitTicket m_ticket;
};

/// How the transaction of a CommitTicket ended.
enum class CommitOutcome {
    Kept,         // the server committed it
    Undone,       // the server rolled it back: nothing of it was kept
    StillRunning, // the server is still finishing the COMMIT (or the user stopped the look)
    Unknown,      // the server can no longer tell
};

/// Asks the server, over `db` (a working connection to the same database), how the transaction
/// of `ticket` ended. A COMMIT that the server is still finishing is waited for a while (a few
/// seconds, within the statement limit), with the waiting box. Throws DatabaseError when the
/// server cannot be asked (the connection broke again).
CommitOutcome commitOutcome(const QSqlDatabase& db, const CommitTicket& ticket);

/// One piece of work on a connection: BEGIN IMMEDIATE on SQLite (a deferred transaction would
/// fail at its first write when another client wrote meanwhile), a savepoint when nested. Rolls
/// back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Commits; throws DatabaseError when the engine refused or had already undone the work,
    /// and CommitUnknown when the server connection broke while the server had the COMMIT. The
    /// COMMIT itself is never cut short by the statement limit nor cancelled by the user.
    void commit();
    /// Undoes the work; nothing to do when the engine already did.
    void rollback();
    /// Whether the work is still under way: neither ended here nor undone by the engine.
    bool isOpen() const;

private:
    QSqlDatabase m_db;
    QString m_savepoint;          // empty for the outermost transaction
    qsizetype m_queuedBefore = 0; // work queued after commit when this one began
    bool m_done = false;
};

} // namespace ty3
