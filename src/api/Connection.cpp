#include "api/Connection.h"

#include "platform/core/Errors.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <memory>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace ty3 {

namespace {

QString g_mainConnectionName = QStringLiteral("adoMain");

// Nesting depth of open transactions per connection name, for savepoints.
QHash<QString, int>& transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// One transaction level less; none below zero (a connection opened again meanwhile starts
// over at zero). The levels left.
int leaveLevel(const QString& connectionName)
{
    int& depth = transactionDepth()[connectionName];
    if (depth > 0)
        --depth;
    return depth;
}

// Work waiting for the outermost commit, per connection name.
QHash<QString, QList<std::function<void()>>>& commitQueue()
{
    static QHash<QString, QList<std::function<void()>>> queue;
    return queue;
}

// A statement kept prepared on a connection, with the driver it was prepared on.
struct KeptStatement {
    QPointer<QSqlDriver> driver;
    std::unique_ptr<QSqlQuery> query;
};

// Per connection name, per statement text.
QHash<QString, QHash<QString, std::shared_ptr<KeptStatement>>>& keptStatements()
{
    static QHash<QString, QHash<QString, std::shared_ptr<KeptStatement>>> kept;
    return kept;
}

// A connection keeps few statements; one that asks for many more (texts built from changing
// values) is not served from here for ever.
constexpr qsizetype kMaxKeptPerConnection = 32;

[[noreturn]] void failOpen(const QString& connectionName, const QString& message)
{
    closeConnection(connectionName);
    throw DatabaseError(message);
}

// SQLite reads a double-quoted name that matches no column as a string literal; with that
// fallback on, a misspelt column silently compares with a constant.
void disableQuotedStringFallback(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return;
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

void setSessionTimeZone(const QSqlDatabase& db)
{
    // QPSQL hands times over as UTC; with the session in the client's zone a timestamp column
    // keeps the wall-clock time the user entered.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    try {
        if (!zone.isEmpty()) {
            sql::scalar(db, QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {zone});
            return;
        }
    } catch (const DatabaseError&) {
        // An id the server does not know: fall back to the current offset below.
    }
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const int mins = qAbs(offset) / 60;
    const QString interval = QStringLiteral("%1%2:%3")
                                 .arg(sign)
                                 .arg(mins / 60, 2, 10, QLatin1Char('0'))
                                 .arg(mins % 60, 2, 10, QLatin1Char('0'));
    sql::exec(db, QStringLiteral("SET TIME ZONE INTERVAL '%1' HOUR TO MINUTE").arg(interval));
}

// How a server connection notices a server or network that went away without a word: TCP
// keepalives on an idle connection, and a bound on how long sent data may stay unanswered
// (libpq's names; a socket folder ignores them).
const QString kServerOptions =
    QStringLiteral("connect_timeout=10;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                   "keepalives_count=3;tcp_user_timeout=60000");

// The settings every server session has.
void setUpSession(const QSqlDatabase& db)
{
    sql::exec(db, QStringLiteral("SET client_min_messages TO warning"));
    // A save behind another client's lock gives up after the time SQLite waits, not never.
    sql::exec(db, QStringLiteral("SET lock_timeout = %1").arg(kLockWaitMs));
    // Quoted literals are inlined with doubled quotes only: a backslash must stay a plain
    // character whatever the server's default.
    sql::exec(db, QStringLiteral("SET standard_conforming_strings = on"));
    setSessionTimeZone(db);
}

// A second server connection to the database of `source`: its login, or `user` with no
// password sent.
QSqlDatabase openServerCopy(const QString& connectionName, const QSqlDatabase& source,
                            const QString* user)
{
    closeConnection(connectionName);
    QString failure;
    {
        // The copy keeps host, port, database, options, user and password as the driver holds
        // them.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(source, connectionName);
        if (user) {
            db.setUserName(*user);
            db.setPassword(QString());
        }
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            failure = QStringLiteral("Tessaly could not connect to the database \"%1\" a second "
                                     "time: %2")
                          .arg(source.databaseName(), sql::errorText(db.lastError()));
        } else {
            try {
                setUpSession(db);
            } catch (const DatabaseError& e) {
                failure = e.message();
            }
        }
    }
    if (!failure.isEmpty())
        failOpen(connectionName, failure);
    return QSqlDatabase::database(connectionName, false);
}

// The COMMIT that ends the outermost transaction. No statement limit: a COMMIT cut short is
// not undone, only unknown (the server goes on with it), so the windows wait for the answer.
void sendCommit(const QSqlDatabase& db)
{
    if (!db.isOpen())
        throw sql::notOpen(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = false;
    ServerWait::runToEnd(db, [&] { ok = q.exec(QStringLiteral("COMMIT")); });
    if (!ok) {
        DatabaseError failure = sql::error(q.lastError());
        q.finish();
        throw failure;
    }
    q.finish();
}

// How long commitOutcome() waits for a COMMIT the server is still finishing, and how often it
// looks meanwhile.
constexpr qint64 kOutcomeWaitMs = 20000;
constexpr qint64 kOutcomeLookMs = 200;

} // namespace

CommitUnknown::CommitUnknown(CommitTicket ticket, const DatabaseError& cause)
    : DatabaseError(QStringLiteral("The connection to the database server was lost while the "
                                   "server was saving the work, so it is not known yet whether "
                                   "the work was kept."),
                    cause),
      m_ticket(std::move(ticket))
{}

CommitOutcome commitOutcome(const QSqlDatabase& db, const CommitTicket& ticket)
{
    if (Dialect::forDatabase(db).engine() != Engine::Postgres || ticket.transactionId <= 0)
        return CommitOutcome::Unknown;
    // The server's own record of the transaction: committed, aborted, in progress (the session
    // that sent the COMMIT still finishing it), or Null once it no longer keeps it. Looked at
    // again on the server every fifth of a second while in progress, within the statement limit.
    qint64 waitMs = kOutcomeWaitMs;
    if (const qint64 limit = StatementWatch::limit().count(); limit > 0)
        waitMs = std::min(waitMs, limit * 2 / 3);
    const qint64 looks = waitMs / kOutcomeLookMs;
    QVariant status;
    try {
        status = sql::scalar(
            db,
            QStringLiteral(
                "WITH RECURSIVE w(n, s) AS (SELECT 0, txid_status(?) UNION ALL SELECT n + 1, "
                "(SELECT txid_status(?) FROM pg_sleep(%1 + 0 * n)) FROM w "
                "WHERE s = 'in progress' AND n < ?) SELECT s FROM w ORDER BY n DESC LIMIT 1")
                .arg(double(kOutcomeLookMs) / 1000.0),
            {ticket.transactionId, ticket.transactionId, looks});
    } catch (const DatabaseError& e) {
        switch (e.failure()) {
        case DbFailure::Other:
            // A number this server never gave (a server put back from a copy meanwhile).
            return CommitOutcome::Unknown;
        case DbFailure::TimedOut:
        case DbFailure::Cancelled:
            return CommitOutcome::StillRunning;
        default:
            throw;
        }
    }
    const QString s = status.toString();
    if (s == QLatin1String("committed"))
        return CommitOutcome::Kept;
    if (s == QLatin1String("aborted"))
        return CommitOutcome::Undone;
    if (s == QLatin1String("in progress"))
        return CommitOutcome::StillRunning;
    return CommitOutcome::Unknown;
}

bool driverAvailable(Engine engine)
{
    return QSqlDatabase::isDriverAvailable(Dialect::forEngine(engine).driverName());
}

QString missingDriverMessage(Engine engine)
{
    return engine == Engine::Postgres
               ? QStringLiteral("The PostgreSQL database driver (QPSQL) is not installed. Install "
                                "the package libqt6sql6-psql.")
               : QStringLiteral("The SQLite database driver (QSQLITE) is not installed. Install "
                                "the package libqt6sql6-sqlite.");
}

QSqlDatabase openSqlite(const QString& connectionName, const QString& file, bool readOnly,
                        bool mustExist)
{
    if (!driverAvailable(Engine::Sqlite))
        throw DatabaseError(missingDriverMessage(Engine::Sqlite));
    const QFileInfo info(file);
    if (mustExist && !info.exists())
        throw DatabaseError(QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    if (info.exists() && info.isDir())
        throw DatabaseError(QStringLiteral("\"%1\" is a folder, not a database file.").arg(file));

    closeConnection(connectionName);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs);
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            failure = QStringLiteral("The database file \"%1\" could not be opened: %2")
                          .arg(file, sql::errorText(db.lastError()));
        } else {
            disableQuotedStringFallback(db);
            try {
                // A file that is not an SQLite database opens without complaint and fails here.
                // Only read: whether the file is ours is for the caller to check before anything
                // is written to it.
                sql::scalar(db, QStringLiteral("PRAGMA schema_version"));
            } catch (const DatabaseError& e) {
                failure = e.failure() == DbFailure::NotADatabase
                              ? QStringLiteral("\"%1\" is not a usable database file: it is not "
                                               "a database at all.")
                                    .arg(file)
                              : QStringLiteral("\"%1\" is not a usable database file. %2")
                                    .arg(file, e.message());
            }
        }
    }
    if (!failure.isEmpty())
        failOpen(connectionName, failure);
    return QSqlDatabase::database(connectionName, false);
}

void useWriteAheadLog(const QSqlDatabase& db)
{
    if (Dialect::forDatabase(db).engine() != Engine::Sqlite ||
        db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY")))
        return;
    if (sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString().toLower() !=
        QLatin1String("wal"))
        sql::scalar(db, QStringLiteral("PRAGMA journal_mode=WAL"));
}

QSqlDatabase openPostgres(const QString& connectionName, const ServerLogin& login)
{
    if (!driverAvailable(Engine::Postgres))
        throw DatabaseError(missingDriverMessage(Engine::Postgres));

    QString host = login.server.trimmed();
    int port = -1;
    if (host.startsWith(QLatin1Char('/'))) {
        // A socket folder, with the server's port after a colon where it is not the default:
        // the port names the socket file in that folder.
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && host.indexOf(QLatin1Char('/'), colon) < 0) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                throw DatabaseError(
                    QStringLiteral("\"%1\" is not a valid server address.").arg(login.server));
            port = p;
            host = host.left(colon);
        }
    } else {
        // "host:port", "[::1]:port" or a bare host.
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        const bool bracketed = host.startsWith(QLatin1Char('['));
        if (colon > 0 && (bracketed ? host.at(colon - 1) == QLatin1Char(']')
                                    : host.count(QLatin1Char(':')) == 1)) {
            bool ok = false;
            const int p = host.mid(colon + 1).toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                throw DatabaseError(
                    QStringLiteral("\"%1\" is not a valid server address.").arg(login.server));
            port = p;
            host = host.left(colon);
        }
        if (bracketed && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    }

    closeConnection(connectionName);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        if (!host.isEmpty())
            db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(login.database);
        if (!login.user.isEmpty())
            db.setUserName(login.user);
        if (!login.integratedSecurity && !login.password.isEmpty())
            db.setPassword(login.password);
        db.setConnectOptions(kServerOptions);
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            failure =
                QStringLiteral("Tessaly could not connect to the database \"%1\" on the server "
                               "\"%2\": %3")
                    .arg(login.database,
                         login.server.isEmpty() ? QStringLiteral("localhost") : login.server,
                         sql::errorText(db.lastError()));
        } else {
            try {
                setUpSession(db);
            } catch (const DatabaseError& e) {
                failure = e.message();
            }
        }
    }
    if (!failure.isEmpty())
        failOpen(connectionName, failure);
    return QSqlDatabase::database(connectionName, false);
}

QSqlDatabase openCopy(const QString& connectionName, const QSqlDatabase& source)
{
    if (!source.isValid())
        throw DatabaseError(QStringLiteral("There is no database connection to copy."));
    if (Dialect::forDatabase(source).engine() == Engine::Sqlite)
        return openSqlite(connectionName, source.databaseName());
    return openServerCopy(connectionName, source, nullptr);
}

QSqlDatabase openCopyAs(const QString& connectionName, const QSqlDatabase& source,
                        const QString& user)
{
    if (!source.isValid() || Dialect::forDatabase(source).engine() != Engine::Postgres)
        throw DatabaseError(QStringLiteral("There is no server connection to copy."));
    return openServerCopy(connectionName, source, &user);
}

bool connectionBroken(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen())
        return true;
    if (Dialect::forDatabase(db).engine() != Engine::Postgres)
        return false;
    pg_conn* conn = postgresHandle(db);
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

void reopenConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        throw DatabaseError(QStringLiteral("There is no database connection to open again."));
    // Nothing of the old session carries over: its prepared statements, its transaction and the
    // work that waited for that transaction's end are gone with it.
    keptStatements().remove(connectionName);
    transactionDepth().remove(connectionName);
    commitQueue().remove(connectionName);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
        if (!db.open()) {
            failure = QStringLiteral("Tessaly could not connect to the database \"%1\" again: %2")
                          .arg(db.databaseName(), sql::errorText(db.lastError()));
        } else if (Dialect::forDatabase(db).engine() == Engine::Postgres) {
            try {
                setUpSession(db);
            } catch (const DatabaseError& e) {
                failure = e.message();
            }
        } else {
            disableQuotedStringFallback(db);
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty())
        throw DatabaseError(failure, DbFailure::ConnectionLost);
}

bool transactionUnderWay(const QSqlDatabase& db)
{
    return transactionDepth().value(db.connectionName()) > 0;
}

void closeConnection(const QString& connectionName)
{
    // Finalized while the driver still has the connection.
    keptStatements().remove(connectionName);
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    transactionDepth().remove(connectionName);
}

QSqlRecord keptStatementRow(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    if (!db.isOpen())
        throw sql::notOpen(db);
    const StatementWatch watch(db);
    auto& kept = keptStatements()[db.connectionName()];
    std::shared_ptr<KeptStatement> s = kept.value(sql);
    if (!s || s->driver != db.driver()) {
        if (kept.size() >= kMaxKeptPerConnection)
            kept.clear();
        s = std::make_shared<KeptStatement>();
        s->driver = db.driver();
        s->query = std::make_unique<QSqlQuery>(db);
        s->query->setForwardOnly(true);
        bool prepared = false;
        ServerWait::run(db, [&] { prepared = s->query->prepare(sql); });
        if (!prepared)
            throw sql::error(s->query->lastError());
        kept.insert(sql, s);
    }
    QSqlQuery& q = *s->query;
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    QSqlRecord row;
    bool ok = false;
    ServerWait::run(db, [&] { ok = q.exec(); });
    if (ok) {
        if (q.next())
            row = q.record();
        while (q.next()) {
        }
        // A step that failed after the first row ends the reading as well.
        ok = !q.lastError().isValid();
    }
    if (!ok) {
        DatabaseError failure = sql::error(q.lastError());
        q.finish();
        kept.remove(sql);
        throw failure;
    }
    // Reset, not finalized: on SQLite a statement left unfinished would keep its read snapshot.
    q.finish();
    return row;
}

QString mainConnectionName()
{
    return g_mainConnectionName;
}

void setMainConnectionName(const QString& name)
{
    g_mainConnectionName = name;
}

QSqlDatabase mainConnection()
{
    return QSqlDatabase::database(g_mainConnectionName, false);
}

void runAfterCommit(const QSqlDatabase& db, std::function<void()> work)
{
    if (!work)
        return;
    if (transactionDepth().value(db.connectionName()) == 0) {
        work();
        return;
    }
    commitQueue()[db.connectionName()].append(std::move(work));
}

bool transactionOpen(const QSqlDatabase& db)
{
    if (sqlite3* h = sqliteHandle(db))
        return sqlite3_get_autocommit(h) == 0;
    return db.isOpen();
}

void checkTransactionKept(const QSqlDatabase& db)
{
    if (transactionDepth().value(db.connectionName()) > 0 && !transactionOpen(db)) {
        throw DatabaseError(sql::failureSentence(DbFailure::WorkUndone), DbFailure::WorkUndone,
                            QStringLiteral("the engine ended the transaction on its own"));
    }
}

Transaction::Transaction(const QSqlDatabase& db)
    : m_db(db), m_queuedBefore(commitQueue().value(db.connectionName()).size())
{
    // A savepoint on a transaction the engine has ended would begin a new one of its own.
    checkTransactionKept(db);
    int& depth = transactionDepth()[db.connectionName()];
    if (depth == 0) {
        const bool sqlite = Dialect::forDatabase(db).engine() == Engine::Sqlite;
        sql::exec(db, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        m_savepoint = QStringLiteral("ty3_sp%1").arg(depth);
        sql::exec(db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
            // Nothing more can be done while unwinding; the engine ends the transaction when
            // the connection closes.
        }
    }
}

bool Transaction::isOpen() const
{
    return !m_done && transactionOpen(m_db);
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (!transactionOpen(m_db)) {
        // Undone by the engine after a failure that someone caught: nothing of it is kept.
        rollback();
        throw DatabaseError(sql::failureSentence(DbFailure::WorkUndone), DbFailure::WorkUndone,
                            QStringLiteral("the engine ended the transaction on its own"));
    }
    const auto undoAndThrow = [this](const DatabaseError& failure) {
        // A commit that fails (a busy file, a deferred constraint) leaves the work open: undo it
        // so the connection is usable, and report the failure, not the undoing's.
        try {
            rollback();
        } catch (const DatabaseError&) {
        }
        throw failure;
    };
    if (!m_savepoint.isEmpty()) {
        try {
            sql::exec(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        } catch (const DatabaseError& e) {
            undoAndThrow(e);
        }
    } else {
        // The server's number of a transaction that wrote something, asked before the COMMIT
        // is sent: should the connection break before the answer, the server can still tell
        // whether it kept the work.
        QVariant xid;
        if (Dialect::forDatabase(m_db).engine() == Engine::Postgres) {
            try {
                xid = sql::scalar(m_db, QStringLiteral("SELECT txid_current_if_assigned()"));
            } catch (const DatabaseError& e) {
                if (e.failure() != DbFailure::Other)
                    undoAndThrow(e);
                // The server refuses everything after a failure inside the transaction, and its
                // COMMIT would only roll back, without a word.
                undoAndThrow(DatabaseError(sql::failureSentence(DbFailure::WorkUndone),
                                           DbFailure::WorkUndone, e.message()));
            }
        }
        try {
            sendCommit(m_db);
        } catch (const DatabaseError& e) {
            if (xid.isNull() ||
                (e.failure() != DbFailure::ConnectionLost && !connectionBroken(m_db))) {
                undoAndThrow(e);
            }
            // Sent and never answered: not undone, only unknown. What waited for the commit
            // goes with the ticket, for the caller who finds out that the work was kept.
            m_done = true;
            leaveLevel(m_db.connectionName());
            CommitTicket ticket{m_db.connectionName(), xid.toLongLong(),
                                commitQueue().take(m_db.connectionName())};
            throw CommitUnknown(std::move(ticket), e);
        }
    }
    m_done = true;
    if (leaveLevel(m_db.connectionName()) > 0)
        return;
    // Kept for good: what waited for it runs now, in the order queued.
    const QList<std::function<void()>> work = commitQueue().take(m_db.connectionName());
    for (const auto& w : work)
        w();
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    leaveLevel(m_db.connectionName());
    {
        auto it = commitQueue().find(m_db.connectionName());
        if (it != commitQueue().end() && it->size() > m_queuedBefore)
            it->resize(m_queuedBefore);
    }
    if (!transactionOpen(m_db)) {
        // The engine has undone it already (and every savepoint in it).
        return;
    }
    if (m_savepoint.isEmpty()) {
        sql::exec(m_db, QStringLiteral("ROLLBACK"));
    } else {
        sql::exec(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        sql::exec(m_db, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

} // namespace ty3
