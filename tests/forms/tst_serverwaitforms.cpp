// An editor whose save waits for records another user holds: the wait box comes up, the user
// cancels, and the editor stays open with the typed text, unsaved, with the failure told.
#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TfrmDlgServerWait.h"
#include "common/DlgMenu_Networks.h"
#include "common/FormRegistry.h"
#include "common/NetworkForms.h"
#include "common/details/Details_Networks.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace std::chrono_literals;
using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

// Test fixture for a save that has to wait on a row lock; the prompter it checks, m_prompter, and
// the window helpers come from the WindowTest base.
class TestServerWaitForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // The refresh and lookup data modules live for one test only. They are made after the fresh
    // database exists, and cleanup destroys the lookup before the refresh.
    std::unique_ptr<TdmLookup> m_lookup;

private slots:
    void initTestCase()
    {
        // A fixed locale keeps any text that the forms format the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Registers the network editors, so that editItem on the NETWORK kind has an editor to
        // open.
        TY3_RegisterNetworkForms();
    }

    // Undoes the test in order. Windows are finished and deferred deletes run first, then the wait
    // prompt and the statement limit are switched off, then the data modules go. The "other"
    // connection is closed last, so a test that failed early does not leave its transaction
    // holding the row.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        ty3::ServerWait::setIndicator({}, nullptr);
        ty3::StatementWatch::setLimit(0ms);
        m_lookup.reset();
        m_refresh.reset();
        ty3::closeConnection(S("other"));
    }

    // A save blocked by a lock held on another connection, cancelled from its wait box. The editor
    // must stay open and unsaved, and the second save, made after the lock is gone, must go
    // through.
    void cancelledSaveStaysUnsaved()
    {
        // Needs Postgres, because it depends on row locks held by a second, independent
        // connection.
        TY3_REQUIRE_ENGINE(S("postgres"));
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Postgres);
        // One network record, created before the editor opens so that it can be edited and then
        // locked.
        const int id = fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Office LAN"));
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        // Waits on this connection now show the server-wait dialog, which the timer below watches
        // for.
        ty3::ServerWait::setIndicator(db.connectionName(), &TY3_ServerWaitPrompt);
        // A cancel that went nowhere still ends the test, as a failure of another kind.
        ty3::StatementWatch::setLimit(20s, 5s);

        // editItem opens a new editor, which is then the last entry in openEditors.
        QVERIFY(ty3::editItem(S("NETWORK"), id));
        auto* editor = qobject_cast<TfrmDlgMenu_Networks*>(TfrmDlgMenu::openEditors().last());
        QVERIFY(editor);
        auto* page = editor->findChild<TfrmDetails_Networks*>();
        // Typing puts the record into edit, so Save and Close has a change to write.
        type(page->edtDescription, S("Head Office LAN"));

        // Another user holds the record until after the save.
        const ty3test::PgServer s = ty3test::pgServer();
        // A second connection to the same database file or location as the fresh one, under the
        // name that cleanup closes.
        const QSqlDatabase other =
            ty3::openPostgres(S("other"), {s.serverText(), ty3test::lastDatabaseLocation(), s.user,
                                           s.password, false});
        // The open transaction plus the update take the row lock, and it stays taken until the
        // ROLLBACK below. The editor's update of the same row then has to wait.
        ty3::sql::exec(other, S("BEGIN"));
        ty3::sql::exec(other, S("UPDATE Networks SET Notes = 'held' WHERE ID = ?"), {id});

        // Counts the cancel clicks, so the check below can tell whether the box appeared exactly
        // once.
        int boxes = 0;
        // Polls every 10 ms, because trigger() does not return while the save waits. The timer
        // fires inside the nested event loop that the wait box runs.
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // Any other modal widget, or no modal widget at all, is left alone.
            if (!box || box->objectName() != S("frmDlgServerWait"))
                return;
            auto* cancel = box->findChild<QPushButton*>(S("btnCancel"));
            // Clicking before the cancel button is enabled would do nothing, so the timer keeps
            // polling until it is.
            if (!cancel || !cancel->isEnabled())
                return;
            ++boxes;
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        look.start();
        // Returns only once the save has ended, here because the wait was cancelled.
        editor->actSaveAndClose->trigger();
        look.stop();
        // Runs deferred deletes, so the wait box and anything it scheduled are gone before the
        // checks.
        processDeletes();
        // Releases the lock, so the second save further down is not blocked.
        ty3::sql::exec(other, S("ROLLBACK"));

        // Exactly one wait box: the save waited once, and the single cancel ended it.
        QCOMPARE(boxes, 1);
        // Not saved and not closed: the typed text is there to save again, and the user was told.
        QVERIFY(TfrmDlgMenu::openEditors().contains(editor));
        // The editor is still shown, not merely kept in the list.
        QVERIFY(editor->isVisible());
        // The dataset is still in edit, which is what lets the same change be saved again.
        QVERIFY(editor->qryItem->isEditing());
        QCOMPARE(page->edtDescription->text(), S("Head Office LAN"));
        // The stored description is still the fixture's, so nothing of the cancelled save reached
        // the row.
        QCOMPARE(fixtures::columnOf(db, S("Networks"), id, S("Description")).toString(),
                 S("Office LAN"));
        // A single message, and nothing else, reports the cancellation.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().kind, ty3::ScriptedPrompter::Kind::Message);
        // Each fragment must appear in that message; if one is missing, the prompter's full
        // transcript is printed.
        for (const char* words : {"cancelled", "nothing of it was kept"})
            QVERIFY2(m_prompter->asks().first().text.contains(S(words)),
                     qPrintable(m_prompter->describe()));

        // Saved once the other user is done.
        editor->actSaveAndClose->trigger();
        // Lets the editor's deferred deletion run after Save and Close.
        processDeletes();
        // This time the editor closed, which means the save went through.
        QVERIFY(!TfrmDlgMenu::openEditors().contains(editor));
        // The row now holds the typed description.
        QCOMPARE(fixtures::columnOf(db, S("Networks"), id, S("Description")).toString(),
                 S("Head Office LAN"));
    }
};

// Builds the test executable's main around this fixture.
TY3_TEST_MAIN(TestServerWaitForms)
#include "tst_serverwaitforms.moc"
