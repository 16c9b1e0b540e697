// The main client's start-up on both engines: the login rule and its outcomes (login form,
// refused login, the remembered user checked against the live individuals), the caption, what is
// stored as the current user, the "Login..." command, and a database that does not open.

#include "api/About.h"
#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/TreeView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Explorers.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/TY3_API_Login.h"
#include "tessaly/Tessaly.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using fixtures::S;
using ty3test::ModalDriver;

// Registers the start-up result with the meta-type system, so that QTest::addColumn and QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(TStartUpResult)

namespace {

// The object names that driver.expect waits for: the program's own login form here, and the
// server's login dialog on the next line.
const QString kLoginForm = S("frmLogin");
const QString kServerLogin = S("frmDlgDBLogin");

/// What the login form showed, and what to do in it: "Cancel", "Login" or "pick:<name>".
struct LoginSeen {
    bool splashHidden = false; // the start-up splash stays on top: it must not cover the form
    // Whether Login could be pressed when the form first appeared, before the step picked or
    // clicked anything.
    bool loginEnabled = false;
    // Every entry of the combo in its shown order; the test compares it with the sorted
    // individuals, so both the filtering and the sorting are checked.
    QStringList listed;
};

// Builds the step the driver runs when the login form appears. What it sees is recorded into
// `seen`, when that is non-null, before it acts. For "pick:Zed", mid(5) skips the five characters
// of "pick:" and leaves "Zed". "Login" clicks Login with whatever is already chosen. Any other
// answer, including "Cancel", clicks Cancel.
ModalDriver::Step loginStep(const QString& answer, LoginSeen* seen)
{
    return [answer, seen](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), S("Set Current User"));
        if (seen) {
            // The splash counts as hidden when frmAbout does not exist or exists but is not
            // visible.
            seen->splashHidden = !frmAbout || !frmAbout->isVisible();
            seen->loginEnabled = form->btnLogin->isEnabled();
            for (int i = 0; i < form->cboLogin->count(); ++i)
                seen->listed << form->cboLogin->itemText(i);
        }
        if (answer.startsWith(S("pick:"))) {
            const int i = form->cboLogin->findText(answer.mid(5));
            // A failed QVERIFY returns from the step itself, so on a missing name neither signal
            // nor click happens and the failure is recorded.
            QVERIFY(i >= 0);
            // Raises activated directly, the signal a user's choice would raise, before Login is
            // clicked with that choice.
            emit form->cboLogin->activated(i);
            form->btnLogin->click();
        } else if (answer == QLatin1String("Login")) {
            form->btnLogin->click();
        } else {
            form->btnCancel->click();
        }
    };
}

} // namespace

// Each test writes a database and settings first, then calls the program's start-up. init and
// cleanup put the program folder, settings, windows and connections back around every test.
class TestStartUp : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // The engine of the current data row, set by each test before makeDatabase reads it through
    // server().
    QString m_engine;
    // Where the last fresh database lives, written into the settings as the file location or the
    // server database name.
    QString m_location;

    // Only "postgres" counts as a server; every other engine name gets the file-database settings.
    bool server() const { return m_engine == QLatin1String("postgres"); }

    /// A new database with the schema, seeded by `seed` on the main connection, then closed and
    /// named in the settings, as a user's settings name the database the program opens.
    void makeDatabase(const std::function<void(const QSqlDatabase&)>& seed)
    {
        {
            // The block ends this local handle before the main connection is closed below, so no
            // copy of it is left in use.
            QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(m_engine));
            seed(db);
        }
        m_location = ty3test::lastDatabaseLocation();
        // Closing the main connection and clearing the globals leaves start-up to find the
        // database through the settings alone.
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
        ty3::Settings reg;
        // A server is named by type "SQL", the server text and the database name. A file engine
        // gets type "Access" and the file location.
        if (server()) {
            reg.writeString(S("Database Type"), S("SQL"));
            reg.writeString(S("Database Server"), ty3test::pgServer().serverText());
            reg.writeString(S("Database Name"), m_location);
        } else {
            reg.writeString(S("Database Type"), S("Access"));
            reg.writeString(S("Database Location"), m_location);
        }
        // Writes the settings out before start-up reads them back.
        reg.sync();
    }

    /// The server asks who logs in before the program's own questions.
    void expectServerLogin(ModalDriver& driver)
    {
        // File engines have no server login, so nothing is expected. On postgres the step fills in
        // the test server's user and password and clicks OK.
        if (!server())
            return;
        driver.expect(kServerLogin, [](QWidget* w) {
            const auto s = ty3test::pgServer();
            w->findChild<QLineEdit*>(S("ebUserID"))->setText(s.user);
            w->findChild<QLineEdit*>(S("ebPassword"))->setText(s.password);
            w->findChild<QPushButton*>(S("btnOK"))->click();
        });
    }

    // Makes one CONTACT record in Contacts and returns its id. With archived set, the record is
    // not a live individual.
    static int contact(const QSqlDatabase& db, const QString& name, bool archived = false)
    {
        return fixtures::makeRecord(db, S("CONTACT"), S("Contacts"), name, false, archived);
    }

private slots:
    void init()
    {
        startWindows();
        // A fresh program folder under the test root for each test, so nothing a start-up writes
        // there reaches the next test.
        m_folder = std::make_unique<QTemporaryDir>(ty3test::tempRoot() + S("/p-XXXXXX"));
        TY3_SetProgramFolder(m_folder->path());
        // Clearing the settings drops any remembered user, database or start area left by the
        // previous test.
        ty3test::clearSettings();
    }

    void cleanup()
    {
        finishWindows();
        // Shut down before the leftover connections are closed. The main connection name is then
        // set back to "adoMain", which makeDatabase closes by name.
        TY3_Tessaly_ShutDown();
        for (const QString& name : QSqlDatabase::connectionNames())
            ty3::closeConnection(name);
        ty3::setMainConnectionName(S("adoMain"));
        TY3_ClearConnectionGlobals();
        TY3_SetProgramFolder({});
        m_folder.reset();
    }

    // The login rule: with Login_Required the form always comes; Cancel while individuals exist
    // ends the program and forgets the remembered user. Without it, a remembered user who is no
    // longer a live individual is forgotten.
    void loginRule_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("required");
        QTest::addColumn<QStringList>("individuals");
        QTest::addColumn<QString>("remembered"); // an individual's name, "archived" or ""
        QTest::addColumn<QString>("answer");     // in the login form; "" when it must not come
        QTest::addColumn<TStartUpResult>("result");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("loginEnabled");
        QTest::addColumn<QString>("stored"); // the user in the settings after the program ends

        // Deliberately unsorted, Zed before Amy, so the listed order and "the first by name" are
        // really tested.
        const QStringList two{S("Zed"), S("Amy")};
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            // Adds a row tagged "engine, tag" with the engine column already filled, and returns
            // the row so the remaining columns can be streamed onto it.
            const auto row = [&e](const char* tag) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(e), tag) << e;
            };
            row("required, Cancel") << true << two << S("Zed") << S("Cancel")
                                    << TStartUpResult::LoginRefused << S("") << true << S("");
            // Required, but with no individuals: the form still comes with Login disabled. Cancel
            // then still gives Running with the plain caption and no stored user.
            row("required, nobody to choose")
                << true << QStringList() << S("") << S("Cancel") << TStartUpResult::Running
                << S("Tessaly") << false << S("");
            // No remembered user: pressing Login at once takes Amy, first alphabetically, although
            // Zed was made first.
            row("required, Login at once takes the first by name")
                << true << two << S("") << S("Login") << TStartUpResult::Running
                << S("Tessaly - Amy") << true << S("Amy");
            row("required, picked")
                << true << two << S("Amy") << S("pick:Zed") << TStartUpResult::Running
                << S("Tessaly - Zed") << true << S("Zed");
            // "archived" remembers the archived contact, so start-up drops it without showing the
            // form.
            row("not required, remembered user archived")
                << false << two << S("archived") << S("") << TStartUpResult::Running << S("Tessaly")
                << false << S("");
            row("not required, remembered user alive")
                << false << two << S("Zed") << S("") << TStartUpResult::Running
                << S("Tessaly - Zed") << false << S("Zed");
        }
    }
    void loginRule()
    {
        QFETCH(QString, engine);
        QFETCH(bool, required);
        QFETCH(QStringList, individuals);
        QFETCH(QString, remembered);
        QFETCH(QString, answer);
        QFETCH(TStartUpResult, result);
        QFETCH(QString, caption);
        QFETCH(bool, loginEnabled);
        QFETCH(QString, stored);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;

        // Maps each individual's name, and "archived", to its record id, so the remembered and
        // stored columns can name either.
        QMap<QString, int> ids;
        makeDatabase([&](const QSqlDatabase& db) {
            for (const QString& name : individuals)
                ids.insert(name, contact(db, name));
            // The archived contact "Gone" is made in every row, so the list must leave it out even
            // when no individuals are given.
            ids.insert(S("archived"), contact(db, S("Gone"), true));
            ty3::sql::exec(db, S("UPDATE Options SET Login_Required = ?"), {required});
        });
        // An empty remembered column writes nothing, so no user is remembered at start-up.
        if (!remembered.isEmpty()) {
            ty3::Settings reg;
            // For "archived" this stores Gone's id under the name "archived". Only the id belongs
            // to a record.
            reg.writeInteger(S("CurrentUserID"), ids.value(remembered));
            reg.writeString(S("CurrentUser"), remembered);
            reg.sync();
        }

        ModalDriver driver;
        expectServerLogin(driver);
        LoginSeen seen;
        // With an empty answer no form is expected, so allHandled below then covers only the
        // server login.
        if (!answer.isEmpty())
            driver.expect(kLoginForm, loginStep(answer, &seen));

        const TStartUpResult got = TY3_Tessaly_StartUp();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY2(driver.allHandled(), "the login form did not come");
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(got, result);
        QCOMPARE(QApplication::applicationDisplayName(), S("Tessaly 3.0"));
        if (!answer.isEmpty()) {
            QVERIFY(seen.splashHidden);
            QCOMPARE(seen.loginEnabled, loginEnabled);
            // For the two individuals {Zed, Amy} the form must list {Amy, Zed}; Gone never
            // appears.
            QStringList sorted = individuals;
            sorted.sort();
            QCOMPARE(seen.listed, sorted);
        }
        if (result == TStartUpResult::Running) {
            QVERIFY(frmMain);
            QVERIFY(frmMain->isVisible());
            QCOMPARE(frmMain->windowTitle(), caption);
        } else {
            QVERIFY(!frmMain);
            // The refused user was forgotten before the program ends.
            QVERIFY(!ty3::Settings().valueExists(S("CurrentUserID")));
        }

        TY3_Tessaly_ShutDown();
        QVERIFY(!dmMain && !dmLookup && !dmRefresh && !dmAPI && !CurrentUser);
        const ty3::Settings reg;
        // An empty stored column means the key must be absent after shutdown, not merely empty.
        QCOMPARE(reg.valueExists(S("CurrentUserID")), !stored.isEmpty());
        if (!stored.isEmpty()) {
            QCOMPARE(reg.readInteger(S("CurrentUserID")), ids.value(stored));
            QCOMPARE(reg.readString(S("CurrentUser")), stored);
        }
    }

    // "Login..." in the main window: Cancel leaves caption, user and the list's row as they
    // were; a pick is stored at once and shown in the caption.
    void loginCommand_data() { ty3test::addEngineRows(); }
    void loginCommand()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;
        QMap<QString, int> ids;
        makeDatabase([&](const QSqlDatabase& db) {
            for (const QString& name : {S("Amy"), S("Bob"), S("Zed")})
                ids.insert(name, contact(db, name));
        });
        // Bob is remembered, so start-up shows "Tessaly - Bob" without the login form.
        ty3::Settings().writeInteger(S("CurrentUserID"), ids.value(S("Bob")));
        ty3::Settings().writeString(S("CurrentUser"), S("Bob"));

        ModalDriver driver;
        expectServerLogin(driver);
        QCOMPARE(TY3_Tessaly_StartUp(), TStartUpResult::Running);
        QCOMPARE(frmMain->windowTitle(), S("Tessaly - Bob"));

        ty3::DataSet* list = dmLookup->qryIndividuals;
        // Moves the individuals list to Zed, a row other than the user's, so the test can see
        // whether the Login command disturbs the list's current row.
        QVERIFY(list->locate(S("ID"), ids.value(S("Zed"))));
        // Picks Amy and then cancels. Neither the caption, the current user nor the list's row may
        // follow the pick.
        driver.expect(kLoginForm, [](QWidget* w) {
            // static_cast is used because the driver only hands over the form it expected by name.
            auto* form = static_cast<TfrmLogin*>(w);
            emit form->cboLogin->activated(form->cboLogin->findText(S("Amy")));
            form->btnCancel->click();
        });
        frmMain->actInventoryLogin->trigger();
        QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                 qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(frmMain->windowTitle(), S("Tessaly - Bob"));
        QCOMPARE(CurrentUser->ID().toInt(), ids.value(S("Bob")));
        QCOMPARE(list->value(S("ID")).toInt(), ids.value(S("Zed")));

        // A null `seen` only drives the form; nothing is recorded.
        driver.expect(kLoginForm, loginStep(S("pick:Amy"), nullptr));
        frmMain->actInventoryLogin->trigger();
        QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                 qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(frmMain->windowTitle(), S("Tessaly - Amy"));
        QCOMPARE(ty3::Settings().readInteger(S("CurrentUserID")), ids.value(S("Amy")));
        QCOMPARE(list->value(S("ID")).toInt(), ids.value(S("Zed")));
    }

    // No database: nothing but the connection module is made and no window opens.
    void noDatabaseEndsAtOnce()
    {
        // Points at a file in the temporary folder that was never created, and writes no database
        // type.
        ty3::Settings().writeString(S("Database Location"), m_folder->filePath(S("gone.mdb")));
        // An empty answer to the file question stands for Cancel.
        m_prompter->answerFile(QString()); // the file question: Cancel
        QCOMPARE(TY3_Tessaly_StartUp(), TStartUpResult::NoConnection);
        QVERIFY(dmAPI && !dmAPI->Connected());
        QVERIFY(!dmRefresh && !dmLookup && !dmExplorer && !dmMain && !CurrentUser && !frmMain);
        QVERIFY(!frmAbout); // no splash
    }

    // The machine tree a start-up leaves: open, with the statement's rows, in the area that
    // shows it (there as the explorer's tree) and in another.
    void machineTreeAfterStartUp_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("area");
        for (const char* e : {"sqlite", "postgres"}) {
            for (const char* area : {"Machines", "Networks"})
                QTest::addRow("%s, %s", e, area) << S(e) << S(area);
        }
    }
    void machineTreeAfterStartUp()
    {
        QFETCH(QString, engine);
        QFETCH(QString, area);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;
        // Forty machines. Names come from (i*17) % 40: since 17 and 40 share no factor, each
        // number 0 to 39 occurs once in scrambled order, for example i=1 gives 17, i=2 gives 34
        // and i=3 gives 11.
        const int machines = 40;
        makeDatabase([&](const QSqlDatabase& db) {
            QList<int> ids;
            for (int i = 0; i < machines; ++i)
                ids << fixtures::makeRecord(db, S("MACHINE"), S("Machines"),
                                            S("Workstation %1").arg((i * 17) % machines), false,
                                            false);
            // One part attached to the fourth machine made ("Workstation 11"). The statement then
            // yields 41 rows, while the shown tree has 40 at its top level.
            const int card = fixtures::makeRecord(db, S("PART"), S("Parts"), S("Card"), false,
                                                  false);
            fixtures::setColumns(db, S("Parts"), card, {S("AttachmentID")}, {ids[3]});
        });
        {
            ty3::Settings reg;
            reg.writeString(S("Start In"), area);
            reg.sync();
        }
        TY3_RegisterTessalyForms(); // the areas' explorers and grids
        ModalDriver driver;
        expectServerLogin(driver);
        QCOMPARE(TY3_Tessaly_StartUp(), TStartUpResult::Running);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(frmMain->CurrentArea(), area);

        ty3::DataSet* tree = dmExplorer->qryMachineExplorer;
        QVERIFY(tree->isOpen());
        // Turns each row into its cells joined by '|' and sorts the result, so the comparison
        // ignores row order.
        const auto rowsOf = [](const ty3::DataSet& ds) {
            QStringList out;
            for (int row = 0; row < ds.recordCount(); ++row) {
                QStringList cells;
                for (int c = 0; c < ds.fieldCount(); ++c)
                    cells << ds.valueAt(row, c).toString();
                out << cells.join(u'|');
            }
            out.sort();
            return out;
        };
        // A separate data set runs the tree's own statement afresh, to check that the loaded tree
        // holds exactly what the statement returns now.
        ty3::DataSet direct(S("direct"), nullptr);
        direct.setSql(tree->sql());
        direct.open();
        QCOMPARE(direct.recordCount(), machines + 1);
        QCOMPARE(rowsOf(*tree), rowsOf(direct));
        if (area == QLatin1String("Machines")) {
            QVERIFY(frmMain->hostedExplorer());
            const auto* shown = frmMain->hostedExplorer()->findChild<ty3::TreeView*>();
            QVERIFY(shown);
            QCOMPARE(shown->model()->rowCount(), machines);
            // The grid made first still comes after the explorer for the keyboard.
            QVERIFY(frmMain->GetActiveGrid());
            int explorerAt = -1;
            int gridAt = -1;
            int at = 0;
            // Walks the focus chain from the main window round until it returns there, noting
            // where the explorer's tree and the active grid sit.
            for (QWidget* w = frmMain->nextInFocusChain(); w != frmMain;
                 w = w->nextInFocusChain(), ++at) {
                if (w == shown)
                    explorerAt = at;
                else if (w == static_cast<QWidget*>(frmMain->GetActiveGrid()))
                    gridAt = at;
            }
            QVERIFY(explorerAt >= 0);
            QVERIFY(gridAt >= 0);
            QVERIFY(explorerAt < gridAt);
            // The grid in the Machines area shows the same forty machines.
            QCOMPARE(frmMain->GetActiveGrid()->model()->rowCount(), machines);
        }
    }

    // The whole program on a database with nothing in it: it opens its window without asking
    // anything, and closing the window ends the message loop and stores the view.
    void runsOnAFreshDatabaseWithoutQuestions_data() { ty3test::addEngineRows(); }
    void runsOnAFreshDatabaseWithoutQuestions()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;
        // Seeds nothing, so the program meets a database holding only the schema.
        makeDatabase([](const QSqlDatabase&) {});
        ModalDriver driver;
        expectServerLogin(driver);
        // Once the window is up (after any login), the user closes it.
        bool sawWindow = false;
        // TY3_Tessaly_Run blocks in the message loop, so the timer checks every 20 ms. Once the
        // main window is visible, it stops itself, notes the area and triggers Exit.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (!frmMain || !frmMain->isVisible())
                return;
            closer.stop();
            // No "Start In" is written after the settings are cleared, so the window must open in
            // Networks.
            sawWindow = frmMain->CurrentArea() == S("Networks");
            frmMain->actInventoryExit->trigger();
        });
        closer.start();
        // Run returns 0 once closing the window has ended the message loop.
        QCOMPARE(TY3_Tessaly_Run(), 0);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(sawWindow);
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        QVERIFY(!frmMain && !dmMain && !dmAPI);
        // The Networks grid view is stored under the "Tessaly" settings when the window closes.
        QVERIFY(ty3::Settings(S("Tessaly")).valueExists(S("Networks_View_Grid")));
        // Exactly one help call, the contents topic, reaches the desktop during the run.
        QCOMPARE(m_desktop->helpTopics(), QList<int>{ty3::Desktop::kHelpContents});
    }
};

TY3_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
