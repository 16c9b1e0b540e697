#include "platform/data/Sql.h"

#include "platform/core/Errors.h"
#include "platform/data/ServerWait.h"
#include "platform/data/StatementWatch.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcDatabase, "ty3.database")

namespace ty3::sql {

namespace {

// The common failures of both engines, each with the one sentence the user reads. SQLite is
// matched by its primary result code, PostgreSQL by its SQLSTATE (a whole code, or a class of
// two characters); a failure on the client's side of a server connection carries no SQLSTATE and
// is known by the words of the client library.
struct FailureEntry {
    DbFailure failure;
    std::initializer_list<int> sqliteCodes;
    std::initializer_list<const char*> sqlStates;
    std::initializer_list<const char*> clientWords;
    const char* summary; // what happened, in a few words that fit into a longer message
    const char* sentence;
};

const FailureEntry kFailures[] = {
    {DbFailure::Busy,
     {5 /* SQLITE_BUSY */},
     {"40P01" /* deadlock */, "40001" /* serialization failure */},
     {},
     "the database stayed busy",
     "The database is busy: another user or program is writing to it and did not finish in "
     "time. Try again in a moment."},
    {DbFailure::Locked,
     {6 /* SQLITE_LOCKED */},
     {"55P03" /* lock not available: lock_timeout */},
     {},
     "the records stayed locked by another user",
     "The records are in use by another user or program and were not released in time. Try "
     "again in a moment."},
    {DbFailure::DiskFull,
     {13 /* SQLITE_FULL */},
     {"53100" /* disk full */},
     {"No space left on device"},
     "the disk is full",
     "The disk is full: the database could not store the changes. Free some space on the disk "
     "and try again."},
    {DbFailure::ReadOnly,
     {8 /* SQLITE_READONLY */},
     {"25006" /* read-only transaction */},
     {},
     "the database can only be read",
     "The database can only be read: its file or folder is read-only, or the server takes no "
     "changes. Nothing could be saved."},
    {DbFailure::ConnectionLost,
     {},
     {"08" /* connection exception */, "57P01" /* admin shutdown */, "57P02" /* crash shutdown */,
      "57P03" /* cannot connect now */},
     {"server closed the connection", "no connection to the server", "terminating connection",
      "could not receive data from server", "could not send data to server",
      "connection to server was lost", "SSL SYSCALL error", "connection not open"},
     "the connection to the database server was lost",
     "The connection to the database server was lost: the server stopped or the network failed. "
     "Close the program and start it again once the server can be reached."},
    {DbFailure::IoError,
     {10 /* SQLITE_IOERR */, 14 /* SQLITE_CANTOPEN */},
     {"58030" /* I/O error */},
     {},
     "the database file could not be read or written",
     "The database file could not be read or written: its folder may be missing or read-only, "
     "or the disk or the network share that holds it may be gone."},
    {DbFailure::Corrupt,
     {11 /* SQLITE_CORRUPT */},
     {"XX001" /* data corrupted */, "XX002" /* index corrupted */},
     {},
     "the database file is damaged",
     "The database file is damaged. Restore it from a backup."},
    {DbFailure::NotADatabase,
     {26 /* SQLITE_NOTADB */},
     {},
     {},
     "the file is not a database",
     "This is not a database file, or its header is damaged."},
    {DbFailure::NoPermission,
     {},
     {"42501" /* insufficient privilege */},
     {},
     "the login has no right to the work",
     "The database refused the work: this login has no right to it. Ask the database's owner to "
     "give the login the rights Tessaly's users need."},
    {DbFailure::TimedOut,
     {},
     {"57014" /* query canceled */},
     {},
     "the query ran longer than its time limit",
     "The query ran longer than its time limit and was stopped."},
    {DbFailure::Cancelled,
     {},
     {},
     {},
     "the work was cancelled",
     "The work was cancelled while the database server was still on it, and nothing of it was "
     "kept."},
    {DbFailure::WorkUndone,
     {},
     {},
     {},
     "the database undid the work under way",
     "The database undid the work under way on its own after a failure; nothing of it was "
     "kept."},
};

const FailureEntry* entryOf(DbFailure failure)
{
    for (const FailureEntry& e : kFailures) {
        if (e.failure == failure)
            return &e;
    }
    return nullptr;
}

const FailureEntry* sqliteEntry(int code)
{
    const int primary = code & 0xff;
    for (const FailureEntry& e : kFailures) {
        for (int c : e.sqliteCodes) {
            if (c == primary)
                return &e;
        }
    }
    return nullptr;
}

const FailureEntry* postgresEntry(const QString& sqlState, const QString& text)
{
    if (!sqlState.isEmpty()) {
        // The whole code first; a class of two characters covers the rest of its codes.
        for (const bool whole : {true, false}) {
            for (const FailureEntry& e : kFailures) {
                for (const char* c : e.sqlStates) {
                    const QLatin1String code(c);
                    if (whole ? sqlState == code : code.size() == 2 && sqlState.startsWith(code))
                        return &e;
                }
            }
        }
    }
    for (const FailureEntry& e : kFailures) {
        for (const char* w : e.clientWords) {
            if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
                return &e;
        }
    }
    return nullptr;
}

QString oneLine(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.replace(space, QStringLiteral(" ")).trimmed();
}

FailureObserver g_observer = nullptr;

DatabaseError translated(const FailureEntry* entry, const QString& engineText, const QString& code,
                         const QString& sentence = {})
{
    const QString text = oneLine(engineText);
    if (!entry)
        return DatabaseError(text.isEmpty() ? QStringLiteral("Unknown database error") : text);
    if (g_observer)
        g_observer(entry->failure);
    // The user reads the sentence; the engine's words stay for whoever looks into it.
    qCWarning(lcDatabase).noquote() << QStringLiteral("%1 [%2]").arg(text, code);
    return DatabaseError(sentence.isEmpty() ? QString::fromUtf8(entry->sentence) : sentence,
                         entry->failure, text);
}

// A statement stopped on the way (SQLite: interrupted; PostgreSQL: cancelled): by the user's
// Cancel, by the time limit of its connection, or by the server's own limit.
DatabaseError stopped(bool sqlite, const QString& engineText, const QString& code)
{
    const std::chrono::milliseconds limit = StatementWatch::takeFiredLimit();
    if (ServerWait::takeCancelledByUser()) {
        return translated(entryOf(DbFailure::Cancelled), engineText, code,
                          sqlite ? QStringLiteral("The query was cancelled before it finished.")
                                 : QString());
    }
    QString sentence;
    if (limit.count() > 0)
        sentence = QStringLiteral("The query ran longer than %1 and was stopped.")
                       .arg(describeDuration(limit));
    else if (engineText.contains(QLatin1String("statement timeout")))
        sentence = QStringLiteral("The query ran longer than the database server allows and was "
                                  "stopped.");
    else
        sentence = QStringLiteral("The query was stopped before it finished.");
    return translated(entryOf(DbFailure::TimedOut), engineText, code, sentence);
}

// The engine's message of a Qt driver's error, in one line.
QString engineText(const QSqlError& error)
{
    QString db = error.databaseText().trimmed();
    QString drv = error.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("Unknown database error") : drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    if (!db.isOpen())
        throw notOpen(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = false;
    ServerWait::run(db, [&] {
        if (binds.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                for (const QVariant& v : binds)
                    q.addBindValue(v);
                ok = q.exec();
            }
        }
    });
    if (!ok) {
        DatabaseError failure = error(q.lastError());
        q.finish();
        throw failure;
    }
    return q;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

qsizetype skipQuoted(QStringView sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // To the closing quote: a doubled quote reads as two literals in a row, which comes to
        // the same.
        qsizetype j = i + 1;
        while (j < n && sql[j] != c)
            ++j;
        return qMin(j + 1, n);
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
        return j < 0 ? n : j;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

QString replaceWords(const QString& sql, const QList<QPair<QString, QString>>& words)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuoted(sql, i);
        if (skipped > i) {
            out += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        bool replaced = false;
        for (const auto& [word, text] : words) {
            const qsizetype len = word.size();
            if (len == 0 || i + len > n || c.toCaseFolded() != word.front().toCaseFolded() ||
                QStringView(sql).mid(i, len).compare(word, Qt::CaseInsensitive) != 0)
                continue;
            // A whole word: ":SQLTRUEX" is another name.
            if (i + len < n && isWordChar(sql[i + len]) && isWordChar(word.back()))
                continue;
            out += text;
            i += len;
            replaced = true;
            break;
        }
        if (!replaced) {
            out += c;
            ++i;
        }
    }
    return out;
}

DatabaseError notOpen(const QSqlDatabase& db)
{
    if (db.isValid() && db.driverName() == QLatin1String("QPSQL") && db.driver() &&
        !db.driver()->isOpenError()) {
        // Opened once and broken since (the driver reports it closed once libpq has seen the
        // connection fail).
        return postgresError(QString(), QStringLiteral("no connection to the server"));
    }
    return DatabaseError(QStringLiteral("The database connection is not open."));
}

void setFailureObserver(FailureObserver observer)
{
    g_observer = observer;
}

QString errorText(const QSqlError& error)
{
    return sql::error(error).message();
}

DatabaseError error(const QSqlError& error)
{
    // The SQLite driver runs only the first statement of a text and says so under the engine's
    // "not an error".
    if (error.driverText().contains(QLatin1String("Unable to execute multiple statements")))
        return DatabaseError(QStringLiteral("Only one statement runs at a time, and this text "
                                            "holds more than one."));
    const QString text = engineText(error);
    const QString code = error.nativeErrorCode().trimmed();
    // A PostgreSQL SQLSTATE has five characters; SQLite's result codes have at most four digits.
    if (code.size() == 5)
        return postgresError(code, text);
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    if (isNumber && number > 0)
        return sqliteError(number, text);
    return postgresError(QString(), text);
}

DatabaseError sqliteError(int code, const QString& engineText)
{
    if ((code & 0xff) == 9 /* SQLITE_INTERRUPT */)
        return stopped(true, engineText, QString::number(code));
    return translated(sqliteEntry(code), engineText, QString::number(code));
}

DatabaseError postgresError(const QString& sqlState, const QString& engineText)
{
    // A statement the user cancelled while waiting is told as such, one the time limit stopped
    // as that, not as a server too slow.
    if (sqlState == QLatin1String("57014"))
        return stopped(false, engineText, sqlState);
    return translated(postgresEntry(sqlState, engineText), engineText, sqlState);
}

void throwIfReadFailed(QSqlQuery& q)
{
    if (!q.lastError().isValid())
        return;
    DatabaseError failure = error(q.lastError());
    q.finish();
    throw failure;
}

QString failureSentence(DbFailure failure)
{
    const FailureEntry* e = entryOf(failure);
    return e ? QString::fromUtf8(e->sentence) : QString();
}

QString failureSummary(DbFailure failure)
{
    const FailureEntry* e = entryOf(failure);
    return e ? QString::fromUtf8(e->summary) : QString();
}

void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    const StatementWatch watch(db);
    QSqlQuery q = run(db, sql, binds);
    q.finish();
}

int execCount(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    const StatementWatch watch(db);
    QSqlQuery q = run(db, sql, binds);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    const StatementWatch watch(db);
    QSqlQuery q = run(db, sql, binds);
    QVariant v;
    if (q.next())
        v = q.value(0);
    while (q.next()) {
    }
    throwIfReadFailed(q);
    q.finish();
    return v;
}

QList<QSqlRecord> rows(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    const StatementWatch watch(db);
    QSqlQuery q = run(db, sql, binds);
    QList<QSqlRecord> out;
    while (q.next())
        out.append(q.record());
    throwIfReadFailed(q);
    q.finish();
    return out;
}

} // namespace ty3::sql
