// The common failures of the engines told in plain words (the engine's own kept for the log), the
// bounded wait behind another client's lock, and work that the engine undoes on its own.
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlError>
#include <QTest>
#include <QThread>

#include <functional>

// Registers DbFailure with Qt's meta-type system so that QTest::addColumn<DbFailure> and QFETCH
// can carry failure kinds in the data rows below.
Q_DECLARE_METATYPE(ty3::DbFailure)

using ty3::DbFailure;

namespace {

using ty3test::addNetwork;
using ty3test::failureOf;

// Connection names for the second client and the admin session; cleanup closes both by these names
// after every test function, so a lock or session left by one row cannot reach the next.
const QString kSecond = QStringLiteral("second");
const QString kAdmin = QStringLiteral("admin");

// The warnings of the "ty3.database" category while it lives.
class LogCapture {
public:
    // The line list is cleared before the handler is installed, so a capture never shows lines
    // left by an earlier capture; the handler it replaces is kept so the destructor can put it
    // back.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // While a capture lives, messages are not passed on to the handler it replaced, so warnings of
    // every category are silent in the test output until it is destroyed.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Copying is deleted because each copy's destructor would reinstall the saved handler again.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines are joined with newlines so a test can look for the engine's text with a single
    // contains().
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    // Keeps only messages whose category is exactly "ty3.database"; the message type is ignored,
    // so debug and info lines of that category are kept along with warnings.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // A message may have no category, so the pointer is checked before a QByteArray is built
        // from it.
        if (context.category && QByteArray(context.category) == "ty3.database")
            s_lines.append(message);
    }
    // The list is static because a Qt message handler is a plain function with no object to write
    // to; every LogCapture shares this one list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Opens a separate connection to the database that the last freshDatabase call made, so it acts as
// another client whose locks the main connection must wait behind.
QSqlDatabase openSecond(ty3::Engine engine, const QString& name = kSecond)
{
    const QString location = ty3test::lastDatabaseLocation();
    if (engine == ty3::Engine::Sqlite)
        return ty3::openSqlite(name, location);
    // For the server, the connection uses the test server's address and login with the same
    // database location.
    const ty3test::PgServer s = ty3test::pgServer();
    return ty3::openPostgres(name, {s.serverText(), location, s.user, s.password, false});
}

// The words by which the user tells each kind of failure from the others, in its sentence and
// in its summary (which goes into longer messages): what happened and what to do.
struct Words {
    // Every word here must appear in the error's full message for that kind.
    QStringList sentence;
    // Every word here must appear in ty3::sql::failureSummary for that kind.
    QStringList summary;
};

// Every kind not listed falls to the default and gets empty lists, and missingWords finds nothing
// missing in an empty list; translationTable therefore checks that the sentence list is not empty,
// so a kind dropped from this switch fails instead of passing unchecked.
Words wordsOf(DbFailure failure)
{
    // Turns a brace list of Latin-1 literals into a QStringList, keeping each case to one line.
    const auto l = [](std::initializer_list<const char*> words) {
        QStringList out;
        for (const char* w : words)
            out << QString::fromLatin1(w);
        return out;
    };
    // Busy and Locked are told apart: Busy names another writer and asks to try again, Locked
    // names a lock held by another user that was not released.
    switch (failure) {
    case DbFailure::Busy:
        return {l({"busy", "another user or program is writing", "Try again"}), l({"busy"})};
    case DbFailure::Locked:
        return {l({"in use by another user", "not released", "Try again"}), l({"locked"})};
    case DbFailure::DiskFull:
        return {l({"disk is full", "Free some space"}), l({"disk is full"})};
    case DbFailure::ReadOnly:
        return {l({"can only be read", "read-only", "Nothing could be saved"}),
                l({"can only be read"})};
    case DbFailure::ConnectionLost:
        return {l({"connection to the database server was lost", "start it again"}),
                l({"connection", "lost"})};
    case DbFailure::IoError:
        return {l({"could not be read or written", "folder"}), l({"could not be read or written"})};
    case DbFailure::Corrupt:
        return {l({"damaged", "Restore it from a backup"}), l({"damaged"})};
    case DbFailure::NotADatabase:
        return {l({"not a database file"}), l({"not a database"})};
    case DbFailure::NoPermission:
        return {l({"refused", "no right", "Ask the database's owner"}), l({"no right"})};
    default:
        return {};
    }
}

// Whether `text` holds every word (without regard to case); the message says which is missing.
QString missingWords(const QString& text, const QStringList& words)
{
    // Matching ignores case, so "Try again" is found in "try again later". Example: text "The
    // database is busy" with words {"busy", "Try again"} gives "\"The database is busy\" lacks:
    // Try again"; an empty result means every word was found.
    QStringList missing;
    for (const QString& w : words) {
        if (!text.contains(w, Qt::CaseInsensitive))
            missing << w;
    }
    // The two-argument arg() fills %1 and %2 in one pass, so a percent sign inside the quoted text
    // is not substituted again.
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("\"%1\" lacks: %2").arg(text, missing.join(QStringLiteral(", ")));
}

} // namespace

// Each data-driven test runs once per data row and names its engine; TY3_REQUIRE_ENGINE is called
// before any database work is done for that row.
class TestDbErrors : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test function, so DataSet support is in
    // place for every test, including the DataSet save in aSaveBehindALockGivesUp.
    void initTestCase() { ty3::installDataSetSupport(); }

    // Qt Test calls cleanup after every test function, and after each data row, so each row's
    // freshDatabase starts with no connection left open under these names.
    void cleanup()
    {
        ty3::closeConnection(kSecond);
        ty3::closeConnection(kAdmin);
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // The one table: each engine's codes of the common failures give their kind and sentence;
    // anything else keeps the engine's words. A Qt driver's error is read by its code's shape.
    void translationTable_data()
    {
        // The code is a string for both engines: SQLite's numbers are written as digits and turned
        // into an int only for sqliteError.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<DbFailure>("failure");
        // Adds one row with its tag; the expected kind is the last column.
        const auto row = [](const char* tag, const char* engine, const char* code, const char* text,
                            DbFailure f) {
            QTest::newRow(tag) << QString::fromLatin1(engine) << QString::fromLatin1(code)
                               << QString::fromLatin1(text) << f;
        };
        // SQLite result codes with the engine's usual message text; codes 19 and below that have
        // no listed kind stay Other.
        row("sqlite busy", "sqlite", "5", "database is locked", DbFailure::Busy);
        // 517 is an extended code whose low byte is 5 (517 = 2 × 256 + 5), the Busy code above, so
        // the row expects an extended code to land in the kind of its primary code; 1032 (4 × 256
        // + 8) is checked against the read-only code 8 in the same way.
        row("sqlite busy snapshot", "sqlite", "517", "database is locked", DbFailure::Busy);
        row("sqlite table locked", "sqlite", "6", "database table is locked", DbFailure::Locked);
        row("sqlite full", "sqlite", "13", "database or disk is full", DbFailure::DiskFull);
        row("sqlite read-only", "sqlite", "8", "attempt to write a readonly database",
            DbFailure::ReadOnly);
        row("sqlite read-only folder", "sqlite", "1032", "attempt to write a readonly database",
            DbFailure::ReadOnly);
        row("sqlite I/O", "sqlite", "266", "disk I/O error", DbFailure::IoError);
        row("sqlite damaged", "sqlite", "11", "database disk image is malformed",
            DbFailure::Corrupt);
        row("sqlite not a database", "sqlite", "26", "file is not a database",
            DbFailure::NotADatabase);
        row("sqlite constraint", "sqlite", "19", "UNIQUE constraint failed: Networks.ID",
            DbFailure::Other);
        // Server codes are five-character SQLSTATEs. A deadlock is expected to be Busy, not
        // Locked: both sessions wait and one is chosen to fail, so it is worth trying again.
        row("postgres lock timeout", "postgres", "55P03", "canceling statement due to lock timeout",
            DbFailure::Locked);
        row("postgres deadlock", "postgres", "40P01", "deadlock detected", DbFailure::Busy);
        row("postgres disk full", "postgres", "53100",
            "could not extend file \"base/1/2\": No space left on device", DbFailure::DiskFull);
        row("postgres read-only", "postgres", "25006",
            "cannot execute INSERT in a read-only transaction", DbFailure::ReadOnly);
        row("postgres shut down", "postgres", "57P01",
            "terminating connection due to administrator command", DbFailure::ConnectionLost);
        // 08006 stands for the whole 08 connection class, which the table expects to read as
        // ConnectionLost.
        row("postgres connection class", "postgres", "08006", "connection failure",
            DbFailure::ConnectionLost);
        // The client library reports this with no SQLSTATE and a two-line text, so the kind has to
        // come from the words alone; only its first line is compared below.
        row("postgres client side", "postgres", "",
            "server closed the connection unexpectedly\n\tThis probably means the server "
            "terminated abnormally",
            DbFailure::ConnectionLost);
        row("postgres no right", "postgres", "42501", "permission denied for table networks",
            DbFailure::NoPermission);
        // A broken constraint and a missing table are faults in the statement rather than in its
        // surroundings, so both keep the engine's own words.
        row("postgres unique", "postgres", "23505",
            "duplicate key value violates unique constraint \"networks_pkey\"", DbFailure::Other);
        row("postgres undefined table", "postgres", "42P01", "relation \"x\" does not exist",
            DbFailure::Other);
    }
    // Builds each error twice, from the engine-specific constructor and from a QSqlError as a Qt
    // driver reports it (the database text and the native code in its last argument), and requires
    // both to agree on every check.
    void translationTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(DbFailure, failure);
        const ty3::DatabaseError direct = engine == QLatin1String("sqlite")
                                              ? ty3::sql::sqliteError(code.toInt(), text)
                                              : ty3::sql::postgresError(code, text);
        const ty3::DatabaseError viaDriver = ty3::sql::error(QSqlError(
            QStringLiteral("Unable to execute statement"), text, QSqlError::StatementError, code));
        for (const ty3::DatabaseError& e : {direct, viaDriver}) {
            QCOMPARE(e.failure(), failure);
            // For the multi-line client text only "server closed the connection unexpectedly" is
            // looked for; the later lines may be worded differently elsewhere.
            const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
            // An unknown failure shows the engine's words and is not environmental; a known one
            // replaces them with its own sentence, keeps them only in engineText for the log, is
            // environmental, and has a summary with its summary words.
            if (failure == DbFailure::Other) {
                QVERIFY2(e.message().contains(firstLine), qPrintable(e.message()));
                QVERIFY(!e.environmental());
            } else {
                const Words words = wordsOf(failure);
                QVERIFY(!words.sentence.isEmpty());
                const QString missing = missingWords(e.message(), words.sentence);
                QVERIFY2(missing.isEmpty(), qPrintable(missing));
                QVERIFY2(!e.message().contains(firstLine), qPrintable(e.message()));
                QVERIFY(e.engineText().contains(firstLine));
                QVERIFY(e.environmental());
                // failureSummary takes only the kind, so the summary is checked apart from any
                // error object.
                const QString summary = ty3::sql::failureSummary(failure);
                const QString missingInSummary = missingWords(summary, words.summary);
                QVERIFY2(missingInSummary.isEmpty(), qPrintable(missingInSummary));
            }
        }
    }

    // The SQLite driver's refusal of a text with two statements is told in words, not as the
    // engine's "not an error"; the second statement never runs.
    void twoStatementsInWords()
    {
        // Alpha's ID is kept so that the count below can show that the DELETE in the second
        // statement never ran.
        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        const int id = addNetwork(db, QStringLiteral("Alpha"));
        try {
            ty3::sql::exec(db, QStringLiteral("SELECT 1; DELETE FROM Networks"));
            // Reached only if exec returns normally; the rejection has to come as a DatabaseError.
            QFAIL("two statements ran");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Only one statement runs at a time")),
                     qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("not an error")),
                     qPrintable(e.message()));
        }
        QCOMPARE(
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM Networks WHERE ID = ?"), {id})
                .toInt(),
            1);
    }

    // The failures met on the real engines reach the user as their sentence, with the engine's
    // words in the log. Where an engine cannot be brought into the state here (a full disk on
    // the server), a trigger raises the server's own code for it.
    void enginesFailInPlainWords_data()
    {
        // The engine column comes first; each row's engine name decides whether TY3_REQUIRE_ENGINE
        // lets it run.
        ty3test::addEngineColumn();
        QTest::addColumn<DbFailure>("failure");
        using F = DbFailure;
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite busy") << F::Busy;
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite disk full") << F::DiskFull;
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite read-only") << F::ReadOnly;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres locked") << F::Locked;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres disk full") << F::DiskFull;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres read-only") << F::ReadOnly;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres connection lost")
            << F::ConnectionLost;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres no right") << F::NoPermission;
    }
    void enginesFailInPlainWords()
    {
        QFETCH(QString, engine);
        QFETCH(DbFailure, failure);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = ty3test::freshDatabase(e);
        const int id = addNetwork(db, QStringLiteral("Alpha"));
        const QString insert =
            QStringLiteral("INSERT INTO Networks (ID, Description, Notes) VALUES (?, ?, ?)");
        // The default work inserts a new row with ID id + 1, which no row holds yet, so it fails
        // only because of the state each case sets up; cases that need another statement replace
        // it. db, insert and id are captured by reference, so a later assignment to db changes the
        // connection the work runs on.
        std::function<void()> work = [&] {
            ty3::sql::exec(db, insert, {id + 1, QStringLiteral("Bravo"), QString()});
        };
        // The engine's own phrase that engineText must contain and the user's message must not;
        // left empty where no single phrase is checked, as for the lost connection.
        QString engineWords;
        switch (failure) {
        case DbFailure::Busy: {
            // Another client holds the file's write lock; this one waits a moment only.
            QSqlDatabase other = openSecond(e);
            // BEGIN IMMEDIATE takes the file's write lock at once; the 200 ms busy_timeout bounds
            // how long the main connection waits before it gives up with the busy code.
            ty3::sql::exec(other, QStringLiteral("BEGIN IMMEDIATE"));
            ty3::sql::exec(db, QStringLiteral("PRAGMA busy_timeout = 200"));
            engineWords = QStringLiteral("database is locked");
            break;
        }
        case DbFailure::DiskFull:
            if (e == ty3::Engine::Sqlite) {
                // Capping max_page_count at the current page count stops the file from growing, so
                // a row carrying 200,000 characters of notes cannot find room and the insert fails
                // as a full disk.
                const int pages = ty3::sql::scalar(db, QStringLiteral("PRAGMA page_count")).toInt();
                ty3::sql::scalar(db, QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
                work = [&] {
                    ty3::sql::exec(
                        db, insert,
                        {id + 1, QStringLiteral("Bravo"), QString(200000, QLatin1Char('x'))});
                };
                engineWords = QStringLiteral("database or disk is full");
            } else {
                // The trigger function raises SQLSTATE disk_full with the server's usual wording,
                // and the BEFORE INSERT trigger makes the default insert meet it before any row is
                // written.
                ty3::sql::exec(
                    db, QStringLiteral("CREATE FUNCTION full_disk() RETURNS trigger AS $$ BEGIN "
                                       "RAISE EXCEPTION 'could not extend file \"base/1/2\": No "
                                       "space left on device' USING ERRCODE = 'disk_full'; END "
                                       "$$ LANGUAGE plpgsql"));
                ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON "
                                                  "networks FOR EACH ROW EXECUTE FUNCTION "
                                                  "full_disk()"));
                engineWords = QStringLiteral("No space left on device");
            }
            break;
        case DbFailure::ReadOnly:
            if (e == ty3::Engine::Sqlite) {
                // The file is opened again under the second name with the last argument true, and
                // the result is assigned to db, so the work, which captures db by reference,
                // inserts through this connection.
                db = ty3::openSqlite(kSecond, ty3test::lastDatabaseLocation(), true);
                engineWords = QStringLiteral("readonly database");
            } else {
                // Every later transaction of this session starts read-only, so the default insert
                // fails with the server's read-only code.
                ty3::sql::exec(db, QStringLiteral("SET default_transaction_read_only = on"));
                engineWords = QStringLiteral("read-only transaction");
            }
            break;
        case DbFailure::Locked: {
            // Another client holds the row; this session waits a moment only.
            QSqlDatabase other = openSecond(e);
            ty3::sql::exec(other, QStringLiteral("BEGIN"));
            ty3::sql::exec(other, QStringLiteral("UPDATE networks SET notes = 'mine' WHERE id = ?"),
                           {id});
            ty3::sql::exec(db, QStringLiteral("SET lock_timeout = 200"));
            work = [&] {
                ty3::sql::exec(
                    db, QStringLiteral("UPDATE networks SET notes = 'yours' WHERE id = ?"), {id});
            };
            engineWords = QStringLiteral("lock timeout");
            break;
        }
        case DbFailure::NoPermission:
            // The owner gives up its own right to add rows, as a login never given it has not.
            ty3::sql::exec(db, QStringLiteral("REVOKE INSERT ON networks FROM CURRENT_USER"));
            engineWords = QStringLiteral("permission denied");
            break;
        case DbFailure::ConnectionLost: {
            // The main session's backend is ended from an admin connection to the postgres
            // database; the loop then checks pg_stat_activity every 20 ms, for up to 10 s, until
            // the backend is gone, so the insert meets a dead connection rather than racing the
            // termination.
            const int pid = ty3::sql::scalar(db, QStringLiteral("SELECT pg_backend_pid()")).toInt();
            const ty3test::PgServer s = ty3test::pgServer();
            QSqlDatabase admin = ty3::openPostgres(
                kAdmin, {s.serverText(), QStringLiteral("postgres"), s.user, s.password, false});
            QVERIFY(ty3::sql::scalar(admin, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid})
                        .toBool());
            QDeadlineTimer gone(10000);
            while (!gone.hasExpired() &&
                   ty3::sql::scalar(admin,
                                    QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                                   "pid = ?"),
                                    {pid})
                           .toInt() > 0)
                QTest::qWait(20);
            break;
        }
        default:
            QFAIL("no such case");
        }

        // The capture starts after the setup, so only lines logged by the failing work are
        // searched; its destructor puts the earlier handler back when the function returns.
        LogCapture log;
        const ty3::DatabaseError error = failureOf(work);
        QCOMPARE(error.failure(), failure);
        const QString missing = missingWords(error.message(), wordsOf(failure).sentence);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(!error.engineText().isEmpty());
        // The engine's own text has to reach the "ty3.database" log even though the user's message
        // leaves it out.
        QVERIFY2(log.text().contains(error.engineText()), qPrintable(log.text()));
        if (!engineWords.isEmpty()) {
            QVERIFY2(error.engineText().contains(engineWords), qPrintable(error.engineText()));
            QVERIFY(!error.message().contains(engineWords));
        }
    }

    // Server sessions wait for another client's lock as long as SQLite waits for a busy file,
    // not for ever; a save behind such a lock gives up with the plain sentence.
    void aSaveBehindALockGivesUp_data() { ty3test::addEngineRows(); }
    // First checks the default waits: a server session and a copy made by openCopy both show an 8
    // s lock_timeout, and SQLite's busy_timeout equals ty3::kLockWaitMs.
    void aSaveBehindALockGivesUp()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = ty3test::freshDatabase(e);
        const int id = addNetwork(db, QStringLiteral("Alpha"));
        const bool server = e == ty3::Engine::Postgres;
        if (server) {
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SHOW lock_timeout")).toString(),
                     QStringLiteral("8s"));
            QSqlDatabase copy = ty3::openCopy(kAdmin, db);
            QCOMPARE(ty3::sql::scalar(copy, QStringLiteral("SHOW lock_timeout")).toString(),
                     QStringLiteral("8s"));
        } else {
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("PRAGMA busy_timeout")).toInt(),
                     ty3::kLockWaitMs);
        }

        // The change is made before another client takes the lock, so the save is the first
        // statement that has to wait.
        ty3::DataSet networks;
        networks.setDatabase(db);
        networks.setSql(QStringLiteral("Select * From Networks"));
        networks.open();
        networks.edit();
        networks.setValue(QStringLiteral("Description"), QStringLiteral("Alpha changed"));

        // Another client holds the row (the file) in an open transaction.
        QSqlDatabase other = openSecond(e);
        if (server) {
            ty3::sql::exec(other, QStringLiteral("BEGIN"));
            ty3::sql::exec(other, QStringLiteral("UPDATE networks SET notes = 'mine' WHERE id = ?"),
                           {id});
            // The wait is cut to 300 ms so the test does not sit through the 8 s default; the
            // elapsed-time check below allows up to 5000 ms.
            ty3::sql::exec(db, QStringLiteral("SET lock_timeout = 300")); // the same, sooner
        } else {
            ty3::sql::exec(other, QStringLiteral("BEGIN IMMEDIATE"));
            ty3::sql::exec(db, QStringLiteral("PRAGMA busy_timeout = 300"));
        }
        QElapsedTimer clock;
        clock.start();
        // The expected kind differs by engine: a server session times out on a row lock (Locked),
        // while SQLite meets a busy file (Busy).
        const ty3::DatabaseError error = failureOf([&] { networks.post(); });
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        const DbFailure expected = server ? DbFailure::Locked : DbFailure::Busy;
        QCOMPARE(error.failure(), expected);
        const QString missing = missingWords(error.message(), wordsOf(expected).sentence);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(networks.isEditing()); // the user's change is still there to save again

        // Once the other client is done, the same save goes through.
        ty3::sql::exec(other, QStringLiteral("ROLLBACK"));
        networks.post();
        QCOMPARE(ty3::sql::scalar(db,
                                  QStringLiteral("SELECT Description FROM Networks WHERE "
                                                 "ID = ?"),
                                  {id})
                     .toString(),
                 QStringLiteral("Alpha changed"));
    }

    // SQLite undoes a whole transaction on its own when a single-row write meets a full disk:
    // the transaction says so, nothing is written outside it afterwards, and the rollback that
    // follows is no new failure.
    void workUndoneByTheEngineStaysUndone()
    {
        // The page limit is set to two pages above the current size: enough for Alpha's row but
        // not for the 400,000-byte blob, which needs far more than two pages at any common page
        // size.
        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        // A table without constraints or indexes: its single-row insert has no statement
        // journal, so the engine rolls back everything on a full disk.
        ty3::sql::exec(db, QStringLiteral("CREATE TABLE Filler (x BLOB)"));
        const int pages = ty3::sql::scalar(db, QStringLiteral("PRAGMA page_count")).toInt();
        ty3::sql::scalar(db, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
        const auto networks = [&] {
            return ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt();
        };
        {
            // Alpha is added inside the transaction, so the engine's rollback on the full disk
            // removes it too, and the count after the block is 0.
            ty3::Transaction work(db);
            addNetwork(db, QStringLiteral("Alpha"));
            QVERIFY(work.isOpen());
            const ty3::DatabaseError full = failureOf([&] {
                ty3::sql::exec(db, QStringLiteral("INSERT INTO Filler VALUES (zeroblob(400000))"));
            });
            QCOMPARE(full.failure(), DbFailure::DiskFull);
            QVERIFY(!ty3::transactionOpen(db));
            QVERIFY(!work.isOpen());
            // A savepoint now would begin a transaction of its own: refused.
            const ty3::DatabaseError nested = failureOf([&] { ty3::Transaction inner(db); });
            QCOMPARE(nested.failure(), DbFailure::WorkUndone);
            // Both the check and the commit must report the undone work instead of starting or
            // committing anything new.
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ty3::checkTransactionKept(db));
            const ty3::DatabaseError commit = failureOf([&] { work.commit(); });
            QCOMPARE(commit.failure(), DbFailure::WorkUndone);
        }
        QCOMPARE(networks(), 0);
        // The connection works on afterwards.
        ty3::sql::scalar(db, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 1000));
        ty3::Transaction again(db);
        addNetwork(db, QStringLiteral("Bravo"));
        again.commit();
        QCOMPARE(networks(), 1);
    }

    // A statement stopped on its way (SQLSTATE 57014 on the server, an interrupt on SQLite) is
    // told by what stopped it: the time limit of its connection, with the limit; the user's
    // Cancel; or the server's own limit. The sentences are the user's, as written here.
    void stoppedStatements_data()
    {
        // "how" picks what stops the statement: the connection's time limit, the user's Cancel, or
        // the server's statement_timeout.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("how");
        QTest::addColumn<DbFailure>("failure");
        QTest::addColumn<QString>("sentence");
        const QString limit = QStringLiteral("The query ran longer than 1 second and was stopped.");
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, the limit")
            << QStringLiteral("limit") << DbFailure::TimedOut << limit;
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, Cancel")
            << QStringLiteral("cancel") << DbFailure::Cancelled
            << QStringLiteral("The query was cancelled before it finished.");
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres 57014, the limit")
            << QStringLiteral("limit") << DbFailure::TimedOut << limit;
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres 57014, Cancel")
            << QStringLiteral("cancel") << DbFailure::Cancelled
            << QStringLiteral("The work was cancelled while the database server was still on it, "
                              "and nothing of it was kept.");
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres 57014, the server's limit")
            << QStringLiteral("server") << DbFailure::TimedOut
            << QStringLiteral("The query ran longer than the database server allows and was "
                              "stopped.");
    }
    void stoppedStatements()
    {
        QFETCH(QString, engine);
        QFETCH(QString, how);
        QFETCH(DbFailure, failure);
        QFETCH(QString, sentence);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e);
        const QString name = db.connectionName();
        // The guard clears the bounds and the indicator and sets the show-after delay back to 500
        // ms even when a QCOMPARE returns early, so a failed row cannot leave them set for the
        // next one.
        const auto restore = qScopeGuard([&] {
            ty3::setStatementBounds(name, {});
            ty3::ServerWait::setIndicator(name, nullptr);
            ty3::ServerWait::setShowAfter(std::chrono::milliseconds(500));
        });
        // A recursive CTE with no stopping condition keeps SQLite counting until it is
        // interrupted; the server runs a 60 s sleep.
        const QString endless =
            QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                           "SELECT count(*) AS c FROM r");
        QString sql = e == ty3::Engine::Sqlite ? endless : QStringLiteral("SELECT pg_sleep(60)");
        // A one-second time limit for this connection name; the expected message names that limit
        // as "1 second".
        if (how == QLatin1String("limit")) {
            ty3::StatementBounds bounds;
            bounds.time = std::chrono::seconds(1);
            ty3::setStatementBounds(name, bounds);
        } else if (how == QLatin1String("cancel")) {
            // The user presses Cancel as soon as the wait shows.
            ty3::ServerWait::setShowAfter(std::chrono::milliseconds(100));
            ty3::ServerWait::setIndicator(name, [](ty3::ServerWait& wait) {
                wait.cancel();
                while (!wait.finished())
                    QThread::msleep(5);
            });
        } else {
            // Reached only by the server row: the server itself stops the statement after 300 ms.
            ty3::sql::exec(db, QStringLiteral("SET statement_timeout = '300ms'"));
        }
        QElapsedTimer took;
        took.start();
        const ty3::DatabaseError stopped = failureOf([&] { ty3::sql::scalar(db, sql); });
        // The 20 s bound is far below the 60 s sleep, so a stop that fails to take effect fails
        // this check.
        QVERIFY2(took.elapsed() < 20000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(stopped.failure(), failure);
        QCOMPARE(stopped.message(), sentence);
        // The connection works on.
        ty3::setStatementBounds(name, {});
        ty3::ServerWait::setIndicator(name, nullptr);
        if (how == QLatin1String("server"))
            ty3::sql::exec(db, QStringLiteral("RESET statement_timeout"));
        // The fresh database has no networks, so a count of 0 shows the connection still answers
        // correctly.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM Networks")).toInt(), 0);
    }
};

TY3_TEST_MAIN(TestDbErrors)
#include "tst_dberrors.moc"
