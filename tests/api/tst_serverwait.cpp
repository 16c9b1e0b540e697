// A statement that waits long for the server leaves the windows alive: a box comes up over them
// after a short wait, and its Cancel stops the statement, which then fails and keeps nothing. A
// statement the server answers at once shows no box.
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/TY3_Constants.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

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

// A second client on the test's database.
QSqlDatabase openOther(ty3::Engine engine)
{
    if (engine == ty3::Engine::Sqlite)
        return ty3::openSqlite(kOther, ty3test::lastDatabaseLocation());
    const ty3test::PgServer s = ty3test::pgServer();
    return ty3::openPostgres(
        kOther, {s.serverText(), ty3test::lastDatabaseLocation(), s.user, s.password, false});
}

QString descriptionOf(const QSqlDatabase& db, int id)
{
    return ty3::sql::scalar(db, S("SELECT Description FROM Networks WHERE ID = ?"), {id})
        .toString();
}

// Looks out for the wait box while a statement runs, as a user would: once it is up, runs
// `whileUp` and, when told to, presses its Cancel.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(bool pressCancel, std::function<void()> whileUp = {})
        : m_pressCancel(pressCancel), m_whileUp(std::move(whileUp))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    int boxesSeen = 0;
    QString message;

private:
    void look()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != S("frmDlgServerWait") || box == m_handled)
            return;
        m_handled = box;
        ++boxesSeen;
        if (auto* label = box->findChild<QLabel*>(S("labMessage")))
            message = label->text();
        if (m_whileUp)
            m_whileUp();
        if (m_pressCancel) {
            auto* cancel = box->findChild<QPushButton*>(S("btnCancel"));
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    }

    bool m_pressCancel;
    std::function<void()> m_whileUp;
    QWidget* m_handled = nullptr;
    QTimer m_timer;
};

} // namespace

class TestServerWait : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ty3::installDataSetSupport(); }

    void init()
    {
        ty3::ServerWait::setIndicator(kMain, &TY3_ServerWaitPrompt);
        // A statement whose cancel went nowhere still ends, as a failure of another kind,
        // rather than holding the test.
        ty3::StatementWatch::setLimit(20s, 5s);
    }

    void cleanup()
    {
        ty3::ServerWait::setIndicator({}, nullptr);
        ty3::StatementWatch::setLimit(0ms);
        for (const QString& c : {kOther, kMain})
            ty3::closeConnection(c);
        TY3_ClearConnectionGlobals();
    }

    // Another user holds the records; the box comes up, the user presses Cancel: the statement
    // fails as cancelled, nothing of it is kept, and the connection goes on working. A read, a
    // write of the helpers and a data set's save and open are all stopped so.
    void cancelStopsTheStatement_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("update") << S("update");
        QTest::newRow("data set save") << S("post");
        QTest::newRow("data set open") << S("open");
        QTest::newRow("read") << S("read");
    }
    void cancelStopsTheStatement()
    {
        QFETCH(QString, work);
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres, kMain);
        const int id = addNetwork(db, S("Alpha"));

        ty3::DataSet ds;
        ds.setSql(S("SELECT * FROM Networks WHERE ID = :ID"));
        ds.setParam(S("ID"), id);
        if (work == S("post")) {
            ds.open();
            ds.setValue(S("Description"), S("Beta"));
        }

        const QSqlDatabase other = openOther(ty3::Engine::Postgres);
        ty3::sql::exec(other, S("BEGIN"));
        if (work == S("update") || work == S("post"))
            ty3::sql::exec(other, S("UPDATE Networks SET Notes = 'held' WHERE ID = ?"), {id});
        else
            ty3::sql::exec(other, S("LOCK TABLE Networks IN ACCESS EXCLUSIVE MODE"));

        ty3::DatabaseError failure(S("<none>"));
        {
            const BoxWatcher watcher(true);
            failure = failureOf([&] {
                if (work == S("update")) {
                    ty3::sql::exec(db, S("UPDATE Networks SET Description = ? WHERE ID = ?"),
                                   {S("Beta"), id});
                } else if (work == S("post")) {
                    ds.post();
                } else if (work == S("open")) {
                    ds.open();
                } else {
                    ty3::sql::rows(db, S("SELECT Description FROM Networks"));
                }
            });
            QCOMPARE(watcher.boxesSeen, 1);
            QVERIFY(watcher.message.contains(S("Cancel stops the work")));
        }
        QCOMPARE(failure.failure(), ty3::DbFailure::Cancelled);
        for (const char* words : {"cancelled", "nothing of it was kept"})
            QVERIFY2(failure.message().contains(QString::fromLatin1(words)),
                     qPrintable(failure.message()));
        QVERIFY(!ty3::ServerWait::underWay());
        QVERIFY(!QApplication::activeModalWidget());

        // The other user's work ends; what this client cancelled does not come back.
        ty3::sql::exec(other, S("ROLLBACK"));
        QVERIFY(!ty3::connectionBroken(db));
        QVERIFY(!ty3::transactionUnderWay(db));
        QCOMPARE(descriptionOf(db, id), S("Alpha"));
        QCOMPARE(descriptionOf(other, id), S("Alpha"));
        if (work == S("post")) {
            // Not marked saved: the edit is still there to save again.
            QCOMPARE(ds.state(), ty3::DataSet::State::Edit);
            QCOMPARE(ds.value(S("Description")).toString(), S("Beta"));
            ds.post();
            QCOMPARE(descriptionOf(other, id), S("Beta"));
        }
        if (work == S("open"))
            QVERIFY(!ds.isOpen());
    }

    // A statement that waits and then gets its answer: the box keeps the program's events going
    // meanwhile and goes by itself; the statement succeeds. While it waits, the connection takes
    // no other statement from the windows; another connection does.
    void waitThatEndsClosesTheBox()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres, kMain);
        const int id = addNetwork(db, S("Alpha"));
        const QSqlDatabase other = openOther(ty3::Engine::Postgres);
        ty3::sql::exec(other, S("BEGIN"));
        ty3::sql::exec(other, S("UPDATE Networks SET Notes = 'held' WHERE ID = ?"), {id});

        ty3::DatabaseError refused(S("<none>"));
        bool underWay = false;
        const BoxWatcher watcher(false, [&] {
            underWay = ty3::ServerWait::underWay();
            refused = failureOf([&] { ty3::sql::scalar(db, S("SELECT 1")); });
            // The other user finishes: the waiting statement gets its answer.
            ty3::sql::exec(other, S("COMMIT"));
        });
        const int changed = ty3::sql::execCount(
            db, S("UPDATE Networks SET Description = ? WHERE ID = ?"), {S("Beta"), id});
        QCOMPARE(watcher.boxesSeen, 1);
        QVERIFY(underWay);
        QCOMPARE(refused.failure(), ty3::DbFailure::Busy);
        QCOMPARE(changed, 1);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!ty3::ServerWait::underWay());
        QVERIFY(!ty3::ServerWait::cancelledByUser());
        QCOMPARE(descriptionOf(other, id), S("Beta"));
        QCOMPARE(
            ty3::sql::scalar(other, S("SELECT Notes FROM Networks WHERE ID = ?"), {id}).toString(),
            S("held"));
    }

    // Statements the server answers at once show nothing: no box comes up for reads, writes, a
    // data set's open and save. Each step is timed: one that a busy machine made take longer
    // than half a second may show it.
    void quickStatementsShowNoBox_data() { ty3test::addEngineRows(); }
    void quickStatementsShowNoBox()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e, kMain);
        int shown = 0;
        ty3::ServerWait::setIndicator(kMain, [&](ty3::ServerWait& wait) {
            ++shown;
            TY3_ServerWaitPrompt(wait);
        });
        QStringList boxed; // the steps that showed a box though they took less than its wait
        const auto step = [&](const char* name, const std::function<void()>& work) {
            const int before = shown;
            QElapsedTimer took;
            took.start();
            work();
            if (shown != before && took.elapsed() < 500)
                boxed << S("%1 (%2 ms)").arg(S(name)).arg(took.elapsed());
        };
        int id = 0;
        step("insert", [&] { id = addNetwork(db, S("Alpha")); });
        ty3::DataSet ds;
        ds.setSql(S("SELECT * FROM Networks WHERE ID = :ID"));
        ds.setParam(S("ID"), id);
        step("open", [&] { ds.open(); });
        ds.setValue(S("Description"), S("Beta"));
        step("post", [&] { ds.post(); });
        step("read", [&] { QCOMPARE(ty3::sql::rows(db, S("SELECT ID FROM Networks")).size(), 1); });
        QCOMPARE(descriptionOf(db, id), S("Beta"));
        QVERIFY2(boxed.isEmpty(), qPrintable(boxed.join(S(", "))));
    }
};

TY3_TEST_MAIN(TestServerWait)
#include "tst_serverwait.moc"
