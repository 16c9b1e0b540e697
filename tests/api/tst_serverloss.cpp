// Several users on one server: connections that notice a server gone away, a statement that waits
// too long, connecting again after a restart, the rights of an ordinary role and what a user is
// told without them, and a record another client archived.
#include "api/Check_DB.h"
#include "api/Connection.h"
#include "api/ConnectionWatch.h"
#include "api/DataSetSchemaSupport.h"
#include "api/ModalDriver.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "api/TfrmDlgDBLogin.h"
#include "api/TfrmDlgReconnect.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Handler.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/OwnPgServer.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using ty3test::addNetwork;
using ty3test::failureOf;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kMain = S("adoMain");
const QString kOther = S("other");
const QString kAdmin = S("admin");

// The value of a libpq connection option as the connection holds it.
QString connectionOption(const QSqlDatabase& db, const char* keyword)
{
    QString value;
    PQconninfoOption* options = PQconninfo(ty3::postgresHandle(db));
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    return value;
}

struct ToolRun {
    int exitCode = -1;
    QString errorOutput;
};

ToolRun runInitTool(const QStringList& args)
{
    QProcess p;
    // The password as the tool takes it: from the environment, never the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(S("PGPASSWORD"), ty3test::pgServer().password);
    p.setProcessEnvironment(env);
    p.start(S(TY3_BIN_DIR "/ty3initdb"), args);
    ToolRun run;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.errorOutput = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// The process that takes a server's connections: its postmaster.
pid_t postmasterOf(const ty3test::OwnPgServer& own)
{
    QFile pidFile(own.base() + S("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readLine().trimmed().toLongLong());
}

// A port that takes connections and never says a word, as a server that hangs does.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Watches the program's windows while it waits for a server: how long the event loop ever
// stood still, and how many boxes about the server were shown, and at once.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_clock.start();
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

    qint64 longestStill() const { return m_longest; }
    qint64 now() const { return m_clock.elapsed(); }
    int waitBoxes = 0;
    int reconnectBoxes = 0;
    int mostAtOnce = 0;
    std::function<void(QWidget*)> onNewBox;

private:
    void tick()
    {
        const qint64 t = m_clock.elapsed();
        m_longest = std::max(m_longest, t - m_last);
        m_last = t;
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const bool wait = w->objectName() == S("frmDlgServerWait");
            const bool reconnect = w->objectName() == S("frmDlgReconnect");
            if (!w->isVisible() || (!wait && !reconnect))
                continue;
            ++shown;
            if (w->property("ty3test.seen").toBool())
                continue;
            w->setProperty("ty3test.seen", true);
            ++(wait ? waitBoxes : reconnectBoxes);
            if (onNewBox)
                onNewBox(w);
        }
        mostAtOnce = std::max(mostAtOnce, shown);
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The statement wait of the programs, shortened for a test and put back afterwards.
struct ShortWait {
    ShortWait(std::chrono::milliseconds limit, std::chrono::milliseconds grace)
    {
        ty3::StatementWatch::setLimit(limit, grace);
    }
    ~ShortWait() { ty3::StatementWatch::setLimit(0ms); }
};

} // namespace

class TestServerLoss : public QObject {
    Q_OBJECT

    std::unique_ptr<ty3test::OwnPgServer> m_own;
    QString m_ownFailure; // why the test's own server did not start
    int m_databases = 0;

    // The test's own server (started once, on first use): it is stopped and started here.
    ty3test::OwnPgServer* ownServer()
    {
        if (m_own)
            return m_own.get();
        QString why;
        auto own = std::make_unique<ty3test::OwnPgServer>();
        if (!own->start(&why)) {
            m_ownFailure = S("no server of the test's own could be started: ") + why;
            return nullptr;
        }
        m_own = std::move(own);
        return m_own.get();
    }

    QString nextDatabaseName() { return S("loss_%1").arg(++m_databases); }

private slots:
    void initTestCase() { ty3::installDataSetSupport(); }

    void cleanup()
    {
        TConnectionWatch::instance().unwatch();
        ty3::StatementWatch::setLimit(0ms);
        for (const QString& c : {kOther, kAdmin, kMain, S("role"), S("owner")})
            ty3::closeConnection(c);
        TY3_ClearConnectionGlobals();
        qunsetenv("PGUSER");
        qunsetenv("PGPASSWORD");
    }

    void cleanupTestCase() { m_own.reset(); }

    // A server connection notices a server or network gone quiet: keepalives on an idle
    // connection and a bound on unanswered data.
    void keepalivesAndUserTimeout()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres, kMain);
        QCOMPARE(connectionOption(db, "keepalives"), S("1"));
        QVERIFY(connectionOption(db, "keepalives_idle").toInt() > 0);
        QVERIFY(connectionOption(db, "keepalives_interval").toInt() > 0);
        QVERIFY(connectionOption(db, "keepalives_count").toInt() > 0);
        QVERIFY(connectionOption(db, "tcp_user_timeout").toInt() > 0);
    }

    // The server as a socket folder with the port after a colon: the programs and the
    // installation tool both reach the server through it.
    void socketFolderWithPort()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QString socket = qEnvironmentVariable("TY3_TEST_PGSOCKET");
        QVERIFY2(!socket.isEmpty(), "TY3_TEST_PGSOCKET is not set (scripts/pg-start.sh sets it)");
        const ty3test::PgServer s = ty3test::pgServer();
        const QString server = socket + QLatin1Char(':') + QString::number(s.port);
        const QSqlDatabase db =
            ty3::openPostgres(kOther, {server, S("postgres"), s.user, s.password, false});
        QCOMPARE(ty3::sql::scalar(db, S("SELECT inet_server_port()")).isNull(), true);
        QCOMPARE(ty3::sql::scalar(db, S("SHOW port")).toInt(), s.port);
        ty3::closeConnection(kOther);

        // The tool makes a database there.
        ty3test::emptyDatabase(ty3::Engine::Postgres, kOther);
        const QString name = ty3test::lastDatabaseLocation();
        ty3::closeConnection(kOther);
        const ToolRun run = runInitTool(
            {S("postgres"), S("--server"), server, S("--database"), name, S("--user"), s.user});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        const QSqlDatabase made =
            ty3::openPostgres(kOther, {s.serverText(), name, s.user, s.password, false});
        QCOMPARE(ty3::sql::scalar(made, S("SELECT COUNT(*) FROM Networks")).toInt(), 0);

        // A port that is no number is refused, not taken for a part of the folder.
        QVERIFY(failureOf([&] {
                    ty3::openPostgres(S("bad"), {socket + S(":x1"), name, s.user, {}, false});
                })
                    .message()
                    .contains(S("not a valid server address")));
    }

    // A statement that waits too long gives the window back: cancelled when the server still
    // answers (the connection stays usable), the connection given up when even the cancel gets
    // no answer (a paused server), and then opened again.
    void blockedStatementReturnsControl_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("slow statement") << false;
        QTest::newRow("paused server process") << true;
    }
    void blockedStatementReturnsControl()
    {
        QFETCH(bool, paused);
        TY3_REQUIRE_ENGINE(S("postgres"));
        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres, kMain);
        const int id = addNetwork(db, S("Alpha"));
        const qint64 backend = ty3::sql::scalar(db, S("SELECT pg_backend_pid()")).toLongLong();
        const ShortWait wait(500ms, 1500ms);

        ty3::DatabaseError failure(S("<none>"));
        if (paused) {
            // The server process of this session stops dead, as a paused server does: neither
            // the statement nor its cancel is ever answered.
            QCOMPARE(::kill(pid_t(backend), SIGSTOP), 0);
            failure = failureOf([&] { ty3::sql::scalar(db, S("SELECT COUNT(*) FROM Networks")); });
            ::kill(pid_t(backend), SIGCONT);
            QCOMPARE(failure.failure(), ty3::DbFailure::ConnectionLost);
            QVERIFY(ty3::connectionBroken(db));
            // Opened again, the connection works and sees the data.
            ty3::StatementWatch::setLimit(0ms);
            ty3::reopenConnection(kMain);
            db = QSqlDatabase::database(kMain, false);
        } else {
            failure = failureOf([&] { ty3::sql::exec(db, S("SELECT pg_sleep(60)")); });
            QCOMPARE(failure.failure(), ty3::DbFailure::TimedOut);
            // The server answered: the statement was too long, not the server too slow.
            QCOMPARE(failure.message(),
                     S("The query ran longer than 500 milliseconds and was stopped."));
            QVERIFY(!ty3::connectionBroken(db));
        }
        QCOMPARE(ty3::sql::scalar(db, S("SELECT Description FROM Networks WHERE ID = ?"), {id})
                     .toString(),
                 S("Alpha"));

        // A list read and a post are watched as well.
        if (!paused) {
            ty3::DataSet list;
            list.setSql(S("SELECT ID, pg_sleep(60) AS Pause FROM Networks"));
            list.setFieldType(S("Pause"), ty3::FieldType::Text);
            QCOMPARE(failureOf([&] { list.open(); }).failure(), ty3::DbFailure::TimedOut);
        }
    }

    // The server stopped and started again: the first statement that meets the broken
    // connection is noticed once, the windows are told, the dialog tries again (visibly, with
    // Cancel) and, once connected, the lists show what the database holds now, also what
    // another client wrote meanwhile.
    void reconnectAfterRestartShowsCurrentData()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::OwnPgServer* own = ownServer();
        QVERIFY2(own, qPrintable(m_ownFailure));
        const QString name = nextDatabaseName();
        const QSqlDatabase db = own->freshDatabase(kMain, name);
        const int id = addNetwork(db, S("Alpha"));

        TdmRefresh refresh;
        QStatusBar status;
        refresh.SetStatusBar(&status);
        ty3::DataSet list(S("qryNetworks"), nullptr);
        list.setSql(S("SELECT * FROM Networks ORDER BY ID"));
        list.open();
        refresh.FrsNetworks.AddListener(&list);
        QCOMPARE(list.value(S("Description")).toString(), S("Alpha"));

        int lostSignals = 0;
        int restoredSignals = 0;
        TConnectionWatch& watch = TConnectionWatch::instance();
        watch.watch(kMain, &TY3_ReconnectPrompt);
        const auto c1 = connect(&watch, &TConnectionWatch::lost, this, [&] { ++lostSignals; });
        const auto c2 =
            connect(&watch, &TConnectionWatch::restored, this, [&] { ++restoredSignals; });

        QVERIFY(own->stop());

        QString statusWhileLost;
        QString attemptText;
        bool cancelShown = false;
        ty3test::ModalDriver driver(60000);
        driver.expect(S("frmDlgReconnect"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgReconnect*>(w);
            // The first attempt fails while the server is down, and says so.
            QTRY_VERIFY_WITH_TIMEOUT(dlg->attempts() >= 1 && dlg->tmRetry.isActive(), 20000);
            attemptText = dlg->labStatus->text();
            cancelShown = dlg->btnCancel->isVisible();
            statusWhileLost = status.currentMessage();
            if (!own->startAgain())
                return;
            // Another client writes while this one is away.
            {
                const QSqlDatabase other = ty3::openPostgres(
                    kOther, {own->serverText(), name, own->user(), own->password(), false});
                ty3::sql::exec(other, S("UPDATE Networks SET Description = 'Beta' WHERE ID = ?"),
                               {id});
            }
            ty3::closeConnection(kOther);
            dlg->btnRetry->click();
        });

        // A refresh meets the broken connection; nobody reports it but the watch.
        ty3::prompter();
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        refresh.tmRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(driver.handled() == 1 && !watch.isLost(), 60000);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        disconnect(c1);
        disconnect(c2);

        QCOMPARE(lostSignals, 1);
        QCOMPARE(restoredSignals, 1);
        QVERIFY2(attemptText.contains(S("Attempt 1 failed")), qPrintable(attemptText));
        QVERIFY(cancelShown);
        QVERIFY2(statusWhileLost.contains(S("Not connected")), qPrintable(statusWhileLost));
        QVERIFY(status.currentMessage().isEmpty());
        // Read again after connecting: the other client's change shows.
        QCOMPARE(list.value(S("Description")).toString(), S("Beta"));
        // No error box besides the dialog.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        refresh.FrsNetworks.RemoveListener(&list);
    }

    // An attempt to connect again waits for the server without holding up the windows: against
    // a server that is gone, one that takes the connection and never answers and one that is
    // paused, the event loop turns all along (a timer ticks), Cancel closes the dialog at once,
    // and the program stays disconnected.
    void reconnectKeepsTheWindowsAlive_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("statusAtCancel");
        QTest::newRow("stopped server") << S("stopped") << S("Attempt 1 failed");
        QTest::newRow("socket that never answers") << S("silent") << S("Connecting (attempt 1)");
        QTest::newRow("paused server") << S("paused") << S("Connecting (attempt 1)");
    }
    void reconnectKeepsTheWindowsAlive()
    {
        QFETCH(QString, server);
        QFETCH(QString, statusAtCancel);
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::OwnPgServer* own = ownServer();
        QVERIFY2(own, qPrintable(m_ownFailure));
        QSqlDatabase db = own->freshDatabase(kMain, nextDatabaseName());
        db.close();
        SilentServer silent;
        pid_t paused = 0;
        const auto back = qScopeGuard([&] {
            if (paused > 0)
                ::kill(paused, SIGCONT);
            if (server == S("stopped"))
                own->startAgain();
        });
        if (server == S("stopped")) {
            QVERIFY(own->stop());
        } else if (server == S("silent")) {
            QVERIFY(silent.port > 0);
            db.setPort(silent.port);
        } else {
            paused = postmasterOf(*own);
            QVERIFY(paused > 0);
            QCOMPARE(::kill(paused, SIGSTOP), 0);
        }

        TConnectionWatch& watch = TConnectionWatch::instance();
        watch.watch(kMain, &TY3_ReconnectPrompt);
        LoopWatch loop;
        QPointer<TfrmDlgReconnect> dialog;
        qint64 closedAt = -1;
        loop.onNewBox = [&](QWidget* w) {
            dialog = qobject_cast<TfrmDlgReconnect*>(w);
            if (dialog)
                connect(dialog, &QDialog::finished, this, [&] { closedAt = loop.now(); });
        };
        // The user presses Cancel half a second in, while the first attempt is under way (or,
        // with the server gone, has failed already).
        constexpr qint64 cancelAt = 500;
        QString status;
        QTimer pressCancel;
        pressCancel.setSingleShot(true);
        connect(&pressCancel, &QTimer::timeout, this, [&] {
            if (!dialog)
                return;
            status = dialog->labStatus->text();
            dialog->btnCancel->click();
        });
        pressCancel.start(int(cancelAt));
        // Never held here, whatever happens.
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [&] {
            if (dialog)
                dialog->reject();
        });
        deadline.start(30000);
        watch.checkNow();

        QCOMPARE(loop.reconnectBoxes, 1);
        QVERIFY2(status.contains(statusAtCancel), qPrintable(status));
        // Bounds far below the connect timeout, with room for a machine under load.
        QVERIFY2(closedAt >= 0 && closedAt - cancelAt < 1000,
                 qPrintable(S("closed %1 ms after Cancel").arg(closedAt - cancelAt)));
        QVERIFY2(loop.longestStill() < 1500,
                 qPrintable(S("the event loop stood still for %1 ms").arg(loop.longestStill())));
        QVERIFY(watch.isLost());
    }

    // The lists are read again while the server keeps them waiting (records another user
    // holds, a paused server): the waiting box comes up, its Cancel stops the whole refresh (no
    // second waiting box follows for the next list), and where the connection was given up the
    // dialog that connects again comes up after it, never over it; the windows paint all along.
    void refreshWaitShowsOneBoxAtATime_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("reconnectBoxes");
        QTest::newRow("records held by another user") << false << 0;
        QTest::newRow("paused server") << true << 1;
    }
    void refreshWaitShowsOneBoxAtATime()
    {
        QFETCH(bool, paused);
        QFETCH(int, reconnectBoxes);
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::OwnPgServer* own = ownServer();
        QVERIFY2(own, qPrintable(m_ownFailure));
        const QString name = nextDatabaseName();
        const QSqlDatabase db = own->freshDatabase(kMain, name);
        addNetwork(db, S("Alpha"));
        TdmRefresh refresh;
        std::vector<std::unique_ptr<ty3::DataSet>> lists;
        const QList<TRefreshSpeaker*> speakers{&refresh.FrsNetworks, &refresh.FrsMachines,
                                               &refresh.FrsParts, &refresh.FrsTasks};
        for (TRefreshSpeaker* speaker : speakers) {
            auto list = std::make_unique<ty3::DataSet>();
            list->setSql(S("SELECT * FROM Networks"));
            list->open();
            speaker->AddListener(list.get());
            lists.push_back(std::move(list));
        }
        const auto unlisten = qScopeGuard([&] {
            for (qsizetype i = 0; i < speakers.size(); ++i)
                speakers.at(i)->RemoveListener(lists.at(std::size_t(i)).get());
        });
        const pid_t backend =
            pid_t(ty3::sql::scalar(db, S("SELECT pg_backend_pid()")).toLongLong());
        const pid_t postmaster = postmasterOf(*own);
        QVERIFY(postmaster > 0);

        ty3::ServerWait::setIndicator(kMain, &TY3_ServerWaitPrompt);
        const auto noBox = qScopeGuard([] { ty3::ServerWait::setIndicator({}, nullptr); });
        const ShortWait wait(3000ms, 1000ms);
        TConnectionWatch& watch = TConnectionWatch::instance();
        watch.watch(kMain, &TY3_ReconnectPrompt);

        LoopWatch loop;
        loop.onNewBox = [&](QWidget* w) {
            // The user gives up at once on each, as one does when nothing moves.
            QTimer::singleShot(100, w, [w] {
                if (auto* cancel = w->findChild<QPushButton*>(S("btnCancel")))
                    cancel->click();
            });
        };
        if (paused) {
            QCOMPARE(::kill(postmaster, SIGSTOP), 0);
            QCOMPARE(::kill(backend, SIGSTOP), 0);
        } else {
            const QSqlDatabase other = ty3::openPostgres(
                kOther, {own->serverText(), name, own->user(), own->password(), false});
            ty3::sql::exec(other, S("BEGIN"));
            ty3::sql::exec(other, S("LOCK TABLE Networks IN ACCESS EXCLUSIVE MODE"));
        }
        const auto resume = qScopeGuard([&] {
            ::kill(backend, SIGCONT);
            ::kill(postmaster, SIGCONT);
            ty3::closeConnection(kOther);
        });
        // Never held here, whatever happens.
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        deadline.start(60000);
        refresh.tmRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(
            loop.reconnectBoxes == reconnectBoxes && !QApplication::activeModalWidget(), 30000);
        QTest::qWait(300);

        QCOMPARE(loop.waitBoxes, 1);
        QCOMPARE(loop.reconnectBoxes, reconnectBoxes);
        QCOMPARE(loop.mostAtOnce, 1);
        // At most the short wait before the waiting box shows, with room for a machine under
        // load; far below the connect timeout.
        QVERIFY2(loop.longestStill() < ty3::ServerWait::showAfter().count() + 1500,
                 qPrintable(S("the event loop stood still for %1 ms").arg(loop.longestStill())));
        QCOMPARE(watch.isLost(), paused);
    }

    // Cancel leaves the program disconnected, says so, and neither the automatic refresh nor
    // any error box brings the question back by itself; the next thing that needs the server
    // does.
    void cancelledReconnectWaitsForTheUser()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::OwnPgServer* own = ownServer();
        QVERIFY2(own, qPrintable(m_ownFailure));
        const QSqlDatabase db = own->freshDatabase(kMain, nextDatabaseName());
        TdmRefresh refresh;
        QStatusBar status;
        refresh.SetStatusBar(&status);
        ty3::DataSet list(S("qryNetworks"), nullptr);
        list.setSql(S("SELECT * FROM Networks"));
        list.open();
        refresh.FrsNetworks.AddListener(&list);

        int asked = 0;
        TConnectionWatch& watch = TConnectionWatch::instance();
        watch.watch(kMain, [&asked](TConnectionWatch&) {
            ++asked;
            return false; // the user gives up
        });
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        QVERIFY(own->stop());
        const ty3::DatabaseError e = failureOf([&] { list.refresh(); });
        QCOMPARE(e.failure(), ty3::DbFailure::ConnectionLost);
        // Shown by the watch, not in a box of its own.
        ty3::showError(e);
        QTRY_COMPARE(asked, 1);
        QVERIFY(watch.isLost());
        QVERIFY(status.currentMessage().contains(S("Not connected")));
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));

        refresh.tmRefreshTimer();
        QTest::qWait(100);
        QCOMPARE(asked, 1);
        QVERIFY(failureOf([&] { list.refresh(); }).failure() == ty3::DbFailure::ConnectionLost);
        QTRY_COMPARE(asked, 2);

        // Another failure is still shown.
        ty3::showError(ty3::DatabaseError(S("Something else")));
        QCOMPARE(prompter.asks().size(), 1);
        QVERIFY(own->startAgain());
        QVERIFY(watch.reconnect());
        QVERIFY(!watch.isLost());
        refresh.FrsNetworks.RemoveListener(&list);
    }

    // An ordinary role with the rights ty3initdb grant gives (to it or to a group it belongs
    // to) logs in and works, also with the tables a later format adds once the owner has
    // upgraded the database; without them the log-in says it is a permission error and names
    // the role, and does not ask for the password again.
    void rightsOfAnOrdinaryRole_data()
    {
        QTest::addColumn<QString>("grantTo");
        QTest::newRow("no grant") << QString();
        QTest::newRow("granted to the role") << S("self");
        QTest::newRow("granted to its group") << S("group");
    }
    void rightsOfAnOrdinaryRole()
    {
        QFETCH(QString, grantTo);
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::OwnPgServer* own = ownServer();
        QVERIFY2(own, qPrintable(m_ownFailure));
        const QString name = nextDatabaseName();
        const QString role = S("clerk_%1").arg(m_databases);
        const QString group = S("tessaly_users_%1").arg(m_databases);
        const QString password = S("pw-%1").arg(m_databases);
        {
            // A database of an older format, made by its owner, and a clerk in a group.
            const QSqlDatabase su = own->superuser(kAdmin, S("postgres"));
            ty3::sql::exec(su, S("CREATE DATABASE %1 OWNER %2").arg(name, own->user()));
            ty3::sql::exec(su, S("CREATE ROLE %1 NOLOGIN").arg(group));
            ty3::sql::exec(
                su, S("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3").arg(role, password, group));
        }
        ty3::closeConnection(kAdmin);
        {
            const QSqlDatabase o = ty3::openPostgres(
                S("owner"), {own->serverText(), name, own->user(), own->password(), false});
            ty3::schema::createDatabase(o, ty3::schema::Step::V30i);
        }
        ty3::closeConnection(S("owner"));
        if (!grantTo.isEmpty()) {
            const ToolRun run = runInitTool(
                {S("grant"), S("--server"), own->socketText(), S("--database"), name, S("--user"),
                 own->user(), S("--role"), grantTo == QLatin1String("self") ? role : group});
            QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
            // The owner opens the upgraded database first: the new tables are made by it.
            const QSqlDatabase o = ty3::openPostgres(
                S("owner"), {own->serverText(), name, own->user(), own->password(), false});
            for (const ty3::schema::Step step : TY3_MissingFormatSteps(o)) {
                if (step == ty3::schema::Step::Monitor)
                    QVERIFY(AlterDB_Monitor(o));
                else if (step == ty3::schema::Step::Types)
                    QVERIFY(AlterDB_Types(o));
                else if (step == ty3::schema::Step::Loanees)
                    QVERIFY(AlterDB_Loanees(o));
            }
            QVERIFY(TY3_MissingFormatSteps(o).isEmpty());
            ty3::closeConnection(S("owner"));
        }

        // The clerk's Tessaly: the system login, the name and password from the environment.
        {
            ty3::Settings s;
            s.writeString(S("Database Type"), S("SQL"));
            s.writeString(S("Database Server"), own->serverText());
            s.writeString(S("Database Name"), name);
            s.writeBool(S("Integrated Seurity"), true);
            QVERIFY(s.sync());
        }
        qputenv("PGUSER", role.toUtf8());
        qputenv("PGPASSWORD", password.toUtf8());
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        ty3test::ModalDriver driver(20000); // a login dialog would be a failure
        auto api = std::make_unique<TdmAPI>(kMain);
        QVERIFY2(driver.handled() == 0, "the login dialog was shown again");

        if (grantTo.isEmpty()) {
            QVERIFY(!api->Connected());
            // Told once, and truly: not that no valid database was given as well.
            QCOMPARE(prompter.asks().size(), 1);
            const QString told = prompter.asks().first().text;
            QVERIFY2(told.contains(S("permission")), qPrintable(told));
            QVERIFY2(told.contains(role), qPrintable(told));
            QVERIFY2(told.contains(S("ty3initdb grant")), qPrintable(told));
            return;
        }
        QVERIFY2(api->Connected(), qPrintable(prompter.describe()));
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        const QSqlDatabase db = api->adoMain();
        QCOMPARE(ty3::sql::scalar(db, S("SELECT current_user")).toString(), role);
        // Reads and writes the tables, the old and the new, and takes keys.
        const int id = addNetwork(db, S("Clerk's network"));
        ty3::sql::exec(db, S("UPDATE Networks SET Notes = 'n' WHERE ID = ?"), {id});
        ty3::sql::exec(db, S("INSERT INTO MachineTypes (Description) VALUES ('Clerk type')"));
        QCOMPARE(ty3::sql::scalar(db, S("SELECT COUNT(*) FROM MonitorItems")).toInt(), 0);
        ty3::sql::exec(db, S("DELETE FROM MachineTypes WHERE Description = 'Clerk type'"));
        // But creates and drops nothing.
        QCOMPARE(failureOf([&] { ty3::sql::exec(db, S("DROP TABLE Networks")); }).failure(),
                 ty3::DbFailure::NoPermission);
        api.reset();
    }

    // The tool refuses a role the server does not know, and says how to make one.
    void grantNeedsAnExistingRole()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        ty3test::freshDatabase(ty3::Engine::Postgres, kMain);
        const ty3test::PgServer s = ty3test::pgServer();
        const ToolRun run = runInitTool({S("grant"), S("--server"), s.serverText(), S("--database"),
                                         ty3test::lastDatabaseLocation(), S("--user"), s.user,
                                         S("--role"), S("nobody_here\"; DROP TABLE Networks; --")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errorOutput.contains(S("There is no role")), qPrintable(run.errorOutput));
        QCOMPARE(ty3::sql::scalar(QSqlDatabase::database(kMain, false),
                                  S("SELECT COUNT(*) FROM Networks"))
                     .toInt(),
                 0);
    }

    // A record another client archived is gone to everyone else: a save into it is refused
    // with the message of a deleted record, on both engines; one read as archived may still be
    // written.
    void archivedRecordIsRefused_data() { ty3test::addEngineRows(); }
    void archivedRecordIsRefused()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e, kMain);
        const int live = addNetwork(db, S("Live"));
        const int old = addNetwork(db, S("Old"));
        ty3::sql::exec(db,
                       S("UPDATE Networks SET Archive = %1 WHERE ID = ?")
                           .arg(e == ty3::Engine::Sqlite ? S("1") : S("TRUE")),
                       {old});

        ty3::DataSet ds;
        ds.setSql(S("SELECT * FROM Networks WHERE ID = :ID"));
        ds.setParam(S("ID"), live);
        ds.open();
        ds.setValue(S("Notes"), S("my notes"));

        // Another client archives the record meanwhile.
        {
            const QSqlDatabase other =
                e == ty3::Engine::Sqlite
                    ? ty3::openSqlite(kOther, ty3test::lastDatabaseLocation())
                    : ty3::openPostgres(kOther,
                                        {ty3test::pgServer().serverText(),
                                         ty3test::lastDatabaseLocation(), ty3test::pgServer().user,
                                         ty3test::pgServer().password, false});
            ty3::sql::exec(other,
                           S("UPDATE Networks SET Archive = %1 WHERE ID = ?")
                               .arg(e == ty3::Engine::Sqlite ? S("1") : S("TRUE")),
                           {live});
        }
        ty3::closeConnection(kOther);

        const ty3::DatabaseError refused = failureOf([&] { ds.post(); });
        QVERIFY2(refused.message().startsWith(S("Another user deleted this record")),
                 qPrintable(refused.message()));
        QCOMPARE(ds.state(), ty3::DataSet::State::Edit);
        QCOMPARE(ds.value(S("Notes")).toString(), S("my notes"));
        QVERIFY(
            ty3::sql::scalar(db, S("SELECT Notes FROM Networks WHERE ID = ?"), {live}).isNull());

        // A record read as archived is written.
        ty3::DataSet archived;
        archived.setSql(S("SELECT * FROM Networks WHERE ID = :ID"));
        archived.setParam(S("ID"), old);
        archived.open();
        archived.setValue(S("Notes"), S("kept on file"));
        archived.post();
        QCOMPARE(
            ty3::sql::scalar(db, S("SELECT Notes FROM Networks WHERE ID = ?"), {old}).toString(),
            S("kept on file"));
    }

    // The options kept in the database reach a running client at its next automatic refresh:
    // another client's new refresh interval, or its switching the refresh off.
    void optionsAreReadAtEachRefresh_data() { ty3test::addEngineRows(); }
    void optionsAreReadAtEachRefresh()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e, kMain);
        const QString yes = e == ty3::Engine::Sqlite ? S("1") : S("TRUE");
        const QString no = e == ty3::Engine::Sqlite ? S("0") : S("FALSE");
        ty3::sql::exec(
            db, S("UPDATE Options SET Refresh_Enabled = %1, Refresh_Interval = 60").arg(yes));

        TdmRefresh refresh;
        ty3::DataSet options(S("qryOptions"), nullptr);
        options.setSql(S("Select * From Options"));
        options.hooks().afterOpen = [](ty3::DataSet& d) { TY3_API_DataRefresh_ApplyOptions(d); };
        options.open();
        refresh.SetOptions(&options);
        QCOMPARE(refresh.tmRefresh()->interval(), 60000);
        QVERIFY(refresh.tmRefresh()->isActive());

        const auto otherClient = [&](const QString& set) {
            const QSqlDatabase other =
                e == ty3::Engine::Sqlite
                    ? ty3::openSqlite(kOther, ty3test::lastDatabaseLocation())
                    : ty3::openPostgres(kOther,
                                        {ty3test::pgServer().serverText(),
                                         ty3test::lastDatabaseLocation(), ty3test::pgServer().user,
                                         ty3test::pgServer().password, false});
            ty3::sql::exec(other, S("UPDATE Options SET ") + set);
            ty3::closeConnection(kOther);
        };
        otherClient(S("Refresh_Interval = 5"));
        refresh.tmRefreshTimer();
        QCOMPARE(refresh.tmRefresh()->interval(), 5000);
        QVERIFY(refresh.tmRefresh()->isActive());

        otherClient(S("Refresh_Enabled = ") + no);
        refresh.tmRefreshTimer();
        QVERIFY(!refresh.tmRefresh()->isActive());
    }

    // Another client's change of the row being edited: the message says what to do without
    // naming a Cancel button that an editor does not have.
    void changedRecordMessage()
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite, kMain);
        const int id = addNetwork(db, S("Live"));
        ty3::DataSet ds;
        ds.setSql(S("SELECT * FROM Networks WHERE ID = :ID"));
        ds.setParam(S("ID"), id);
        ds.open();
        ds.setValue(S("Description"), S("Mine"));
        {
            const QSqlDatabase other = ty3::openSqlite(kOther, ty3test::lastDatabaseLocation());
            ty3::sql::exec(other, S("UPDATE Networks SET Description = 'Theirs' WHERE ID = ?"),
                           {id});
        }
        ty3::closeConnection(kOther);
        const QString message = failureOf([&] { ds.post(); }).message();
        QVERIFY2(message.startsWith(S("Another user changed this record")), qPrintable(message));
        QVERIFY2(!message.contains(S("Cancel")), qPrintable(message));
    }

    // The log-in dialog starts in Name, where the user types first.
    void loginFocusStartsInName()
    {
        QString server = S("dbhost:5432");
        QString database = S("tessaly");
        QString user;
        QString password;
        bool integrated = false;
        QString focused;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgDBLogin"), [&](QWidget* w) {
            if (w->focusWidget())
                focused = w->focusWidget()->objectName();
            static_cast<TfrmDlgDBLogin*>(w)->btnCancel->click();
        });
        QVERIFY(!DlgDBLogin_GetLogon(server, database, user, integrated, password));
        QCOMPARE(focused, S("ebUserID"));
    }
};

TY3_TEST_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
