// Moldwell's start-up on both engines: a database that does not open ends it at once; on a fresh
// database it opens its window on the machine templates without a question, in the template
// editor's profile, with the pick lists read-only but for the types, its help on F1, and closing
// the window ends it.

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TdmAPI.h"
#include "common/FormRegistry.h"
#include "moldwell/Data_Main.h"
#include "moldwell/Main.h"
#include "moldwell/Moldwell.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using fixtures::S;
using ty3test::ModalDriver;

// Each test gets a fresh temporary program folder with cleared settings and form registries, and
// cleanup shuts Moldwell down, closes every database connection and restores the default
// connection name and program, so tests do not see each other's state.
class TestMoldwellStartUp : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

private slots:
    void init()
    {
        startWindows();
        // The XXXXXX pattern lets QTemporaryDir pick a unique folder under the test root; the
        // folder is deleted when m_folder is reset at the end of cleanup.
        m_folder = std::make_unique<QTemporaryDir>(ty3test::tempRoot() + S("/p-XXXXXX"));
        TY3_SetProgramFolder(m_folder->path());
        ty3test::clearSettings();
        ty3::clearFormRegistries();
    }

    void cleanup()
    {
        finishWindows();
        TY3_Moldwell_ShutDown();
        // connectionNames() returns a copy of the list, so closing connections inside the loop
        // does not disturb the iteration.
        for (const QString& name : QSqlDatabase::connectionNames())
            ty3::closeConnection(name);
        ty3::setMainConnectionName(S("adoMain"));
        TY3_ClearConnectionGlobals();
        TY3_SetProgramFolder({});
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
        ty3::clearFormRegistries();
        m_folder.reset();
    }

    // No database: nothing but the connection module is made and no window opens.
    void noDatabaseEndsAtOnce()
    {
        // The named file is never created in the fresh folder, so start-up cannot open it and has
        // to ask for another file.
        ty3::Settings().writeString(S("Database Location"), m_folder->filePath(S("gone.mdb")));
        m_prompter->answerFile(QString()); // the file question: Cancel
        QVERIFY(!TY3_Moldwell_StartUp());
        // dmAPI must still exist but be disconnected, which shows the failure happened after the
        // connection module was made.
        QVERIFY(dmAPI && !dmAPI->Connected());
        QVERIFY(!dmRefresh && !dmLookup && !moldwell::dmMain && !moldwell::frmMain);
    }

    void runsOnAFreshDatabaseWithoutQuestions_data() { ty3test::addEngineRows(); }
    void runsOnAFreshDatabaseWithoutQuestions()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        // The engine name from the data row decides below whether server settings are written and
        // whether a login dialog is expected.
        const bool server = engine == QLatin1String("postgres");
        {
            // The inner block drops this database handle before the connection is closed, so no
            // handle is still in use when adoMain is removed.
            QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
            // One machine template record is made here, which is why the machine query must later
            // report exactly one record.
            fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Workstation"), true);
        }
        // The location is read before the test's connection is closed and its globals are cleared,
        // so start-up has to open its own connection from the settings written next.
        const QString location = ty3test::lastDatabaseLocation();
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
        {
            ty3::Settings reg;
            if (server) {
                reg.writeString(S("Database Type"), S("SQL"));
                reg.writeString(S("Database Server"), ty3test::pgServer().serverText());
                // On the server engine the same location value is stored as the database name.
                reg.writeString(S("Database Name"), location);
            } else {
                reg.writeString(S("Database Type"), S("Access"));
                reg.writeString(S("Database Location"), location);
            }
        }
        // The driver answers the login dialog by its object name and collects any failures, which
        // are checked only after Run returns.
        ModalDriver driver;
        if (server) {
            driver.expect(S("frmDlgDBLogin"), [](QWidget* w) {
                const auto s = ty3test::pgServer();
                w->findChild<QLineEdit*>(S("ebUserID"))->setText(s.user);
                w->findChild<QLineEdit*>(S("ebPassword"))->setText(s.password);
                w->findChild<QPushButton*>(S("btnOK"))->click();
            });
        }
        // Once the window is up, the user looks at it, asks for help and closes it.
        QString header;
        // -1 means the timer never saw the window; the later compare with 1 then fails.
        int listed = -1;
        bool templateEditor = false;
        bool readOnlyLists = false;
        bool typesEditable = false;
        QTimer closer;
        // Run blocks in the event loop, so this timer polls every 20 ms and stops at the first
        // tick where the main window is visible, taking each reading once.
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            moldwell::TfrmMain* w = moldwell::frmMain;
            if (!w || !w->isVisible())
                return;
            closer.stop();
            header = w->outHeader->text();
            listed = moldwell::dmMain->qryMachines->recordCount();
            templateEditor = ty3::programProfile().isTemplateEditor() && ty3::templateBuild();
            readOnlyLists = dmLookup->qryLocations->isReadOnly() &&
                            dmLookup->qryIndividuals->isReadOnly() &&
                            dmLookup->qrySoftware->isReadOnly();
            typesEditable =
                !dmLookup->qryMachineTypes->isReadOnly() && !dmLookup->qryPartTypes->isReadOnly();
            // Help is asked for before exit; the desktop records the topic, which is compared with
            // the Moldwell topic after Run.
            w->actHelpContents->trigger();
            w->actInventoryExit->trigger();
        });
        closer.start();
        // Run must return 0 once the window is closed through the exit action.
        QCOMPARE(TY3_Moldwell_Run(), 0);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(header, S("Machine Templates"));
        QCOMPARE(listed, 1);
        QVERIFY(templateEditor);
        QVERIFY(readOnlyLists);
        QVERIFY(typesEditable);
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        // Closing the window must have freed the window and every data module.
        QVERIFY(!moldwell::frmMain && !moldwell::dmMain && !dmAPI && !dmLookup);
        QCOMPARE(m_desktop->helpTopics(), QList<int>{ty3::help::kMoldwell});
        // Closing must also leave the grid's saved view under the Moldwell settings key.
        QVERIFY(ty3::Settings(S("Moldwell")).valueExists(S("Machine Templates_View_Grid")));
    }
};

// The class is declared in this .cpp, so the moc output included after the main macro supplies its
// Q_OBJECT code.
TY3_TEST_MAIN(TestMoldwellStartUp)
#include "tst_moldwellstartup.moc"
