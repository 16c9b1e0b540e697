// An editor whose save meets a server that went away: the user's entries stay unsaved in the
// editor, never taken for saved, and are saved once the program is connected again.
#include "api/ConnectionWatch.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DetailsTemplate.h"
#include "common/DlgMenuTemplate.h"
#include "platform/data/Sql.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/FieldBinder.h"
#include "support/FormInput.h"
#include "support/OwnPgServer.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include "api/Connection.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/ServerWait.h"
#include "platform/data/StatementWatch.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

const QString kMain = S("adoMain");
const QString kCheck = S("check");

class SamplePage : public TfrmDetails {
public:
    SamplePage()
    {
        setObjectName(S("frmDetails_Sample"));
        auto* description = new QLineEdit;
        description->setObjectName(S("edtDescription"));
        addItem(S("Description"), description);
        binder->text(description, S("Description"));
    }
};

/// A network editor that declares only what differs from the base.
class TfrmDlgMenu_Sample : public TfrmDlgMenu {
public:
    TfrmDlgMenu_Sample() : TfrmDlgMenu(S("Networks"), S("NETWORK"))
    {
        setObjectName(S("frmDlgMenu_Sample"));
        setToolbarKey(S("Sample"));
        setPlacementSection(S("Edit Sample"));
        FormCreate();
    }

protected:
    TRefreshSpeaker* Speaker() const override { return dmRefresh->Networks(); }
    TfrmDetails* CreatePane(const QString& caption) override
    {
        if (caption != QLatin1String("Details"))
            return nullptr;
        auto* page = new SamplePage;
        page->SetDataSource(qryItem);
        return page;
    }
    bool DeleteItem(int AID) override { return TY3_API_Networks_Delete(AID, true); }
};

QLineEdit* descriptionBox(QWidget* form)
{
    for (QLineEdit* e : form->findChildren<QLineEdit*>(S("edtDescription"))) {
        if (e->isVisibleTo(form))
            return e;
    }
    return nullptr;
}

// What happens while the server is on the COMMIT of a save.
enum class DuringCommit {
    Nothing,       // the server takes its time
    CancelPressed, // the user presses Cancel in the waiting box
    SessionEnded,  // the session is ended on the server (by an administrator)
    ConnectionCut, // the connection breaks and the server goes on with the COMMIT
    ServerStopped, // the server is shut down
};

// The statement wait of the programs, short, with the waiting box; put back afterwards.
struct ShortWaitWithBox {
    ShortWaitWithBox()
    {
        ty3::StatementWatch::setLimit(500ms, 1000ms);
        ty3::ServerWait::setIndicator(kMain, &TY3_ServerWaitPrompt);
    }
    ~ShortWaitWithBox()
    {
        ty3::ServerWait::setIndicator({}, nullptr);
        ty3::StatementWatch::setLimit(0ms);
    }
};

} // namespace

Q_DECLARE_METATYPE(DuringCommit)

class TestSaveLost : public QObject {
    Q_OBJECT

    std::unique_ptr<ty3test::OwnPgServer> m_own;
    int m_databases = 0;

private slots:
    void initTestCase()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        QString why;
        m_own = std::make_unique<ty3test::OwnPgServer>();
        if (!m_own->start(&why))
            QFAIL(qPrintable(why));
    }

    void cleanup()
    {
        for (TfrmDlgMenu* e : TfrmDlgMenu::openEditors())
            delete e;
        processDeletes();
        TConnectionWatch::instance().unwatch();
        ty3::closeConnection(kCheck);
        ty3::closeConnection(kMain);
    }

    void cleanupTestCase() { m_own.reset(); }

    // A save whose COMMIT the server takes long to finish (a deferred check, a replica or a disk
    // it waits for): the statement limit never cuts the COMMIT short, and the waiting box's
    // Cancel only says that the outcome comes with the server's answer. When the connection is
    // lost during the COMMIT, the editor keeps the entries, finds out once connected again
    // whether the server kept them, says so, and never writes them a second time.
    void slowCommitIsSavedOnce_data()
    {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<DuringCommit>("during");
        QTest::addColumn<QString>("told");
        // What the user types before saving again, if anything.
        QTest::addColumn<QString>("typedMeanwhile");
        QTest::newRow("new record, slow commit")
            << true << DuringCommit::Nothing << QString() << QString();
        QTest::newRow("existing record, slow commit, Cancel pressed")
            << false << DuringCommit::CancelPressed << QString() << QString();
        QTest::newRow("new record, session ended during the commit")
            << true << DuringCommit::SessionEnded << S("were not saved") << QString();
        QTest::newRow("existing record, session ended during the commit")
            << false << DuringCommit::SessionEnded << S("were not saved") << QString();
        QTest::newRow("new record, server stopped during the commit")
            << true << DuringCommit::ServerStopped << S("were not saved") << QString();
        QTest::newRow("new record, connection cut, the server commits")
            << true << DuringCommit::ConnectionCut << S("were saved") << QString();
        QTest::newRow("existing record, connection cut, the server commits")
            << false << DuringCommit::ConnectionCut << S("were saved") << QString();
        QTest::newRow("new record, connection cut, the server commits, typed on meanwhile")
            << true << DuringCommit::ConnectionCut << S("were saved") << S("Newer name");
    }
    void slowCommitIsSavedOnce()
    {
        QFETCH(bool, newRecord);
        QFETCH(DuringCommit, during);
        QFETCH(QString, told);
        QFETCH(QString, typedMeanwhile);
        const QString finalName = typedMeanwhile.isEmpty() ? S("New name") : typedMeanwhile;
        const QString name = S("savelost_%1").arg(++m_databases);
        const QSqlDatabase db = m_own->freshDatabase(kMain, name);
        TdmRefresh refresh;
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        // Another client that looks at what the server keeps (connected anew after a restart).
        const auto look = [&](const QString& sql, const QVariantList& binds = {}) {
            if (ty3::connectionBroken(QSqlDatabase::database(kCheck, false)))
                ty3::openPostgres(
                    kCheck, {m_own->serverText(), name, m_own->user(), m_own->password(), false});
            return ty3::sql::scalar(QSqlDatabase::database(kCheck, false), sql, binds);
        };
        const auto networks = [&] { return look(S("SELECT COUNT(*) FROM Networks")).toInt(); };

        int id = 0;
        if (!newRecord) {
            id = fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Old name"));
            ty3::sql::exec(
                db, S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                {id, S("Speed"), S("10 Mbit")});
        }
        // COMMIT takes seconds, and a cancel request does not end the wait, as with a replica
        // the server waits for.
        {
            const QSqlDatabase su = m_own->superuser(S("su"), name);
            ty3::sql::exec(su, S("CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql "
                                 "AS $$ BEGIN BEGIN PERFORM pg_sleep(3.5); EXCEPTION WHEN "
                                 "query_canceled THEN PERFORM pg_sleep(3.5); END; RETURN NULL; "
                                 "END $$"));
            ty3::sql::exec(su, S("CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT OR UPDATE "
                                 "ON Networks DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
                                 "FUNCTION slow_commit()"));
        }
        const qint64 backend = ty3::sql::scalar(db, S("SELECT pg_backend_pid()")).toLongLong();

        // The server runs again for the next test, whatever happens here.
        const auto running = qScopeGuard([&] {
            if (during == DuringCommit::ServerStopped && !m_own->startAgain())
                qWarning("the test's server did not start again");
        });
        bool cutOnce = false;
        TConnectionWatch::instance().watch(kMain, [&](TConnectionWatch& watch) {
            if (during == DuringCommit::ServerStopped && !m_own->startAgain())
                return false;
            return watch.reconnect();
        });

        auto* editor = new TfrmDlgMenu_Sample;
        if (newRecord) {
            editor->NewItem(nullptr);
        } else {
            QVERIFY(editor->EditItem(id));
            editor->qryCustom->first();
            editor->qryCustom->setValue(S("Value"), S("100 Mbit"));
        }
        type(descriptionBox(editor), S("New name"));
        QPointer<TfrmDlgMenu> alive(editor);

        // Looks out for the waiting box of the COMMIT and does to it what the row says.
        const ShortWaitWithBox shortWait;
        int commitBoxes = 0;
        QString boxMessage;
        QString afterCancel;
        bool stoppedOk = true;
        QTimer watchBox;
        watchBox.setInterval(10);
        connect(&watchBox, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box->objectName() != S("frmDlgServerWait") ||
                box->property("seen").toBool())
                return;
            box->setProperty("seen", true);
            ++commitBoxes;
            boxMessage = box->findChild<QLabel*>(S("labMessage"))->text();
            if (cutOnce)
                return;
            cutOnce = true;
            switch (during) {
            case DuringCommit::Nothing:
                break;
            case DuringCommit::CancelPressed:
                QTest::mouseClick(box->findChild<QPushButton*>(S("btnCancel")), Qt::LeftButton);
                afterCancel = box->findChild<QLabel*>(S("labStatus"))->text();
                break;
            case DuringCommit::SessionEnded: {
                const QSqlDatabase su = QSqlDatabase::database(S("su"), false);
                ty3::sql::exec(su, S("SELECT pg_terminate_backend(?)"), {backend});
                break;
            }
            case DuringCommit::ConnectionCut:
                // As a network that fails: the server notices only when it answers.
                ::shutdown(PQsocket(ty3::postgresHandle(db)), SHUT_RDWR);
                break;
            case DuringCommit::ServerStopped:
                stoppedOk = m_own->stop();
                break;
            }
        });
        watchBox.start();
        editor->actSaveAndClose->trigger();
        QVERIFY(stoppedOk);
        QCOMPARE(commitBoxes, 1);

        if (during == DuringCommit::Nothing || during == DuringCommit::CancelPressed) {
            // Saved at the first go, however long the server took.
            if (during == DuringCommit::CancelPressed)
                QVERIFY2(afterCancel.contains(S("will be known when the server answers")),
                         qPrintable(afterCancel));
            processDeletes();
            QVERIFY2(!alive, qPrintable(prompter.describe()));
            QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        } else {
            // Not known at once: the entries stay in the editor, unsaved, until the server says.
            QVERIFY(alive && editor->isVisible());
            QCOMPARE(descriptionBox(editor)->text(), S("New name"));
            QTRY_VERIFY_WITH_TIMEOUT(!prompter.asks().isEmpty(), 20000);
            if (during == DuringCommit::ConnectionCut) {
                // The server is still on the COMMIT when the editor asks first.
                QVERIFY2(prompter.asks().first().text.contains(S("still saving")),
                         qPrintable(prompter.describe()));
                QVERIFY(editor->qryItem->isEditing());
                // Saving now writes nothing until the server has finished.
                QTRY_VERIFY_WITH_TIMEOUT(
                    look(S("SELECT COUNT(*) FROM Networks WHERE Description = 'New name'"))
                            .toInt() == 1,
                    20000);
                if (!typedMeanwhile.isEmpty())
                    type(descriptionBox(editor), typedMeanwhile);
                prompter.clear();
                editor->actSaveAndClose->trigger();
            }
            QCOMPARE(prompter.asks().size(), 1);
            QVERIFY2(prompter.asks().first().text.contains(told) &&
                         prompter.asks().first().text.contains(S("\"New name\"")),
                     qPrintable(prompter.describe()));
            prompter.clear();
            if (told == S("were not saved")) {
                // Still there to save, and saved once now.
                QVERIFY(editor->qryItem->isEditing());
                QCOMPARE(networks(), newRecord ? 0 : 1);
                editor->actSaveAndClose->trigger();
            }
            // Saved and closed: no conflict with its own change, nothing written twice.
            processDeletes();
            QVERIFY2(!alive, qPrintable(prompter.describe()));
            QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        }

        // Exactly once.
        QCOMPARE(networks(), 1);
        QCOMPARE(look(S("SELECT Description FROM Networks")).toString(), finalName);
        if (newRecord) {
            QCOMPARE(look(S("SELECT COUNT(*) FROM Items")).toInt(), 1);
        } else {
            QCOMPARE(look(S("SELECT Value FROM CustomFields WHERE ItemID = ?"), {id}).toString(),
                     S("100 Mbit"));
        }
        // The box said that the save could not be stopped.
        QVERIFY2(boxMessage.contains(S("can no longer be stopped")), qPrintable(boxMessage));
        ty3::closeConnection(S("su"));
    }

    // The server stops while the editor saves (before the record is written, or when
    // everything but the commit is done): the save fails, the editor keeps every entry as
    // unsaved, and once the server is back and the program connected again, Save writes them.
    void serverStoppedDuringSave_data()
    {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<bool>("beforeCommit");
        QTest::newRow("existing record, stopped before it is written") << false << false;
        QTest::newRow("existing record, stopped before the commit") << false << true;
        QTest::newRow("new record, stopped before the commit") << true << true;
    }
    void serverStoppedDuringSave()
    {
        QFETCH(bool, newRecord);
        QFETCH(bool, beforeCommit);
        const QString name = S("savelost_%1").arg(++m_databases);
        const QSqlDatabase db = m_own->freshDatabase(kMain, name);
        TdmRefresh refresh;
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        int asked = 0;
        // The user is asked to connect again and, for now, cancels.
        TConnectionWatch::instance().watch(kMain, [&asked](TConnectionWatch&) {
            ++asked;
            return false;
        });

        int id = 0;
        auto* editor = new TfrmDlgMenu_Sample;
        if (newRecord) {
            editor->NewItem(nullptr);
        } else {
            id = fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Old name"));
            ty3::sql::exec(
                db, S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                {id, S("Speed"), S("10 Mbit")});
            QVERIFY(editor->EditItem(id));
            editor->qryCustom->first();
            editor->qryCustom->setValue(S("Value"), S("100 Mbit"));
        }
        type(descriptionBox(editor), S("New name"));

        // The server goes away in the middle of the save.
        ty3::DataSet::Handler& hook =
            beforeCommit ? editor->qryItem->hooks().afterPost : editor->qryItem->hooks().beforePost;
        const ty3::DataSet::Handler previous = hook;
        bool stopped = false;
        hook = [&, previous](ty3::DataSet& ds) {
            if (previous)
                previous(ds);
            if (!stopped)
                stopped = m_own->stop();
        };
        QPointer<TfrmDlgMenu> alive(editor);
        editor->actSaveAndClose->trigger();
        QVERIFY(stopped);
        QVERIFY(alive && editor->isVisible());
        QTRY_COMPARE(asked, 1);
        // Told once, by the watch: no error box of its own.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        // Every entry is still there, and still unsaved.
        QVERIFY(editor->HasPendingChanges());
        QVERIFY(editor->qryItem->isEditing());
        QCOMPARE(editor->qryItem->value(S("Description")).toString(), S("New name"));
        QCOMPARE(descriptionBox(editor)->text(), S("New name"));
        if (!newRecord) {
            QVERIFY(editor->qryCustom->isEditing());
            QCOMPARE(editor->qryCustom->value(S("Value")).toString(), S("100 Mbit"));
        }

        // Back: connected again, and the retry of the save writes everything once.
        QVERIFY(m_own->startAgain());
        QVERIFY(TConnectionWatch::instance().reconnect());
        hook = previous;
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY2(!alive, qPrintable(prompter.describe()));

        const QSqlDatabase check = ty3::openPostgres(
            kCheck, {m_own->serverText(), name, m_own->user(), m_own->password(), false});
        QCOMPARE(ty3::sql::scalar(check, S("SELECT COUNT(*) FROM Networks")).toInt(), 1);
        QCOMPARE(ty3::sql::scalar(check, S("SELECT Description FROM Networks")).toString(),
                 S("New name"));
        if (!newRecord) {
            QCOMPARE(
                ty3::sql::scalar(check, S("SELECT Value FROM CustomFields WHERE ItemID = ?"), {id})
                    .toString(),
                S("100 Mbit"));
        } else {
            // One Items row: the one of the save that was undone went with it.
            QCOMPARE(ty3::sql::scalar(check, S("SELECT COUNT(*) FROM Items")).toInt(), 1);
        }
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
    }
};

TY3_TEST_MAIN(TestSaveLost)
#include "tst_savelost.moc"
