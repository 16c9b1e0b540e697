// Opening the database: the file loop, the server login loop, the settings written back, the
// report variant, and the login dialog itself.
#include "ModalDriver.h"

#include "api/Check_DB.h"
#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "api/TfrmDlgDBLogin.h"
#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using ty3::ScriptedPrompter;
using ty3test::ModalDriver;

namespace {

// Object name handed with every driver expectation in this file, so each scripted step answers the
// database login dialog and no other modal window.
const QString kLogin = QStringLiteral("frmDlgDBLogin");
// Connection name for setup and checking done behind the module's back; each use is closed before
// a module is built on the same database, and cleanup closes any that is left.
const QString kFixture = QStringLiteral("fixture");
// Caption of the message box that ends a failed open; tests compare it on the final ask.
const QString kDatabaseError = QStringLiteral("Database error");

// Full text of the last message when no database was chosen; the caller passes the program's
// display name, which for the importer and report rows differs from the enum's name.
QString closingText(const QString& program)
{
    return program + QStringLiteral(" will now close because you did not specify a valid Tessaly "
                                    "database.");
}

// Empties the settings so each test starts as a first run; sync writes the removal out before a
// module reads the settings.
void clearSettings()
{
    // A fresh Settings object per helper, so nothing cached from an earlier test is carried over.
    ty3::Settings reg;
    for (const QString& name : reg.valueNames())
        reg.deleteValue(name);
    reg.sync();
}

// Writes test values through the same typed calls the module reads with: a QVariant holding a bool
// goes through writeBool, any other value as its string, e.g. "Database Type" → "SQL" with
// writeString.
void writeSettings(const QVariantMap& values)
{
    ty3::Settings reg;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            reg.writeBool(it.key(), it.value().toBool());
        else
            reg.writeString(it.key(), it.value().toString());
    }
    // Flushes to the file so the module, opening its own Settings, sees the values.
    reg.sync();
}

// Raw text of the settings file, used to prove that a path, user or password was not stored under
// any name; sync first so pending writes are in it. An unreadable file gives an empty string.
QString settingsFileText()
{
    ty3::Settings reg;
    reg.sync();
    QFile f(reg.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A database file with the schema of the given format.
void makeDatabaseFile(const QString& path, ty3::schema::Step format = ty3::schema::kLatestStep)
{
    // A connection name of its own, so making the file does not take the module's "adoMain" or the
    // tests' kFixture connection.
    const QString name = QStringLiteral("maker");
    {
        // The handle lives only in this block: it must be destroyed before closeConnection, or the
        // connection would still be in use when it is removed.
        QSqlDatabase db = ty3::openSqlite(name, path, false, false);
        // The format defaults to the latest step; tests pass Step::Core to get an older database
        // that needs upgrading.
        ty3::schema::createDatabase(db, format);
    }
    // Closed so the module later opens the file on a connection of its own.
    ty3::closeConnection(name);
}

// What the login dialog showed when it came up.
struct LoginSeen {
    QString server;
    QString database;
    QString user;
    QString password;
    // Checkbox state as the dialog came up, i.e. what the module passed in, before any fill is
    // applied.
    bool integrated = false;
    // The three enabled flags show whether the dialog turned the login fields and their label off
    // for integrated security.
    bool userEnabled = false;
    bool passwordEnabled = false;
    bool nameLabelEnabled = false;
};

// What to do in the login dialog.
struct LoginFill {
    // Each optional left empty means the dialog's own value is kept for that field.
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<bool> integrated;
    std::optional<QString> server;
    // OK and Cancel click the dialog's buttons; Window closes it as the title bar would, which
    // loginDialog shows counts as accepting, not as Cancel.
    enum class Close { OK, Cancel, Window } close = Close::OK;
};

// A fill that only types a login; a nullopt user keeps what the dialog shows, as in the second
// attempt after a wrong password.
LoginFill typed(const std::optional<QString>& user, const QString& password)
{
    LoginFill f;
    f.user = user;
    f.password = password;
    return f;
}

// Returns the step the driver runs on the login dialog: record what it shows into seen (when not
// null), apply fill, then close it the chosen way. Recording comes first, so seen holds the values
// the module gave the dialog.
ModalDriver::Step loginStep(LoginSeen* seen, LoginFill fill)
{
    // fill is copied into the step; seen is a pointer, so the LoginSeen must outlive the module's
    // constructor, which is where the dialog runs.
    return [seen, fill](QWidget* w) {
        const auto edit = [w](const char* name) {
            return w->findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        // The integrated-security checkbox, used both for recording and for toggling.
        auto* chk = w->findChild<QCheckBox*>(QStringLiteral("chkIntegrated"));
        // A null seen skips recording, for steps whose screen the test does not check.
        if (seen) {
            seen->server = edit("ebDBServer")->text();
            seen->database = edit("ebDBName")->text();
            seen->user = edit("ebUserID")->text();
            seen->password = edit("ebPassword")->text();
            seen->integrated = chk->isChecked();
            seen->userEnabled = edit("ebUserID")->isEnabled();
            seen->passwordEnabled = edit("ebPassword")->isEnabled();
            seen->nameLabelEnabled = w->findChild<QLabel*>(QStringLiteral("labName"))->isEnabled();
        }
        // Clicked only when its state differs from the wanted one, so one click leaves it as
        // asked; clicking comes before typing so the login fields are already on when they are
        // filled.
        if (fill.integrated && chk->isChecked() != *fill.integrated)
            QTest::mouseClick(chk, Qt::LeftButton, {}, chk->rect().center());
        // Server text is replaced only when asked; loginDialog uses it to prove the field is
        // written back.
        if (fill.server)
            edit("ebDBServer")->setText(*fill.server);
        if (fill.user)
            edit("ebUserID")->setText(*fill.user);
        if (fill.password)
            edit("ebPassword")->setText(*fill.password);
        // The way of closing decides the dialog's result: Cancel gives false, OK and closing the
        // window give true.
        switch (fill.close) {
        case LoginFill::Close::OK:
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            break;
        case LoginFill::Close::Cancel:
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")),
                              Qt::LeftButton);
            break;
        case LoginFill::Close::Window:
            // close() sends a close event as the window's close button does, without clicking
            // either button.
            w->close();
            break;
        }
    };
}

// A server database with the schema of the given format; its name.
QString serverDatabase(ty3::schema::Step format = ty3::schema::kLatestStep)
{
    {
        // An empty server database under kFixture; the schema of the requested format is created
        // on it.
        QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Postgres, kFixture);
        ty3::schema::createDatabase(db, format);
    }
    // The inner block has already dropped the handle, so the connection can be removed and the
    // module later opens the database by name.
    ty3::closeConnection(kFixture);
    // The name of the database just made, for the settings and the login dialog.
    return ty3test::lastDatabaseLocation();
}

// Whether the database has the index (its name as the schema spells it).
bool hasIndex(const QSqlDatabase& db, const QString& name)
{
    // The catalogue to ask depends on the engine behind the connection: pg_indexes in the current
    // schema on the server, sqlite_master for a file.
    const bool server = ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres;
    // The schema's spelling goes through the dialect's storedName before it is compared, and
    // exactly one matching row counts as present.
    return ty3::sql::scalar(db,
                            server ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE "
                                                    "schemaname = current_schema() AND "
                                                    "indexname = ?")
                                   : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                                    "type = 'index' AND name = ?"),
                            {ty3::Dialect::forDatabase(db).storedName(name)})
               .toInt() == 1;
}

// A database made before an index was declared: the index is dropped behind the module's back.
void dropIndex(const QSqlDatabase& db, const QString& name)
{
    // The name is quoted by the dialect, so its spelling is used as the schema gives it.
    ty3::sql::exec(
        db,
        QStringLiteral("DROP INDEX %1").arg(ty3::Dialect::forDatabase(db).quoteIdentifier(name)));
}

// Settings that point the module at a server database but hold no login, so the module has to ask
// through the login dialog the tests drive.
QVariantMap serverSettings(const QString& database)
{
    return {{QStringLiteral("Database Type"), QStringLiteral("SQL")},
            {QStringLiteral("Database Server"), ty3test::pgServer().serverText()},
            {QStringLiteral("Database Name"), database}};
}

// Every ask the prompter recorded, as text for a failing QVERIFY2 message.
QString asks(const ScriptedPrompter& p)
{
    return p.describe();
}

} // namespace

// Each test builds a TdmAPI, whose constructor runs the whole open; m_prompter answers its file
// questions and message boxes from queued answers and records every ask in order.
class TestTdmAPI : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder; // the program's folder

    // The database file the module is expected to find beside the program when no remembered one
    // works.
    QString besideProgram() const { return m_folder->filePath(QStringLiteral("TY3.mdb")); }

private slots:
    // Each test gets a new empty program folder, the program set back to the default, cleared
    // connection globals and empty settings before any module is built.
    void init()
    {
        startWindows();
        // QTemporaryDir fills in the XXXXXX, so each test's folder is new.
        m_folder =
            std::make_unique<QTemporaryDir>(ty3test::tempRoot() + QStringLiteral("/p-XXXXXX"));
        // A folder that could not be made would make every path below meaningless.
        QVERIFY(m_folder->isValid());
        TY3_SetProgramFolder(m_folder->path());
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
        TY3_ClearConnectionGlobals();
        clearSettings();
    }
    // The global module is deleted first, then every remaining connection is closed before the
    // folder with the database files goes.
    void cleanup()
    {
        finishWindows();
        delete dmAPI;
        for (const QString& name : QSqlDatabase::connectionNames())
            ty3::closeConnection(name);
        // A test that named its connection otherwise would change the main name; it goes back to
        // "adoMain", the name the tests' plain modules are expected to use.
        ty3::setMainConnectionName(QStringLiteral("adoMain"));
        TY3_SetProgramFolder({});
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
        // Last, after every connection is closed, so no open database file remains in the folder
        // when it is removed.
        m_folder.reset();
    }

    // First run with nothing to open: the file question, then the closing message in the
    // program's own name; nothing is written to the settings.
    void firstRunWithoutADatabaseAsksForOne_data()
    {
        // Stored as int in the data table and cast back to TY3_Program in the test.
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("Tessaly") << int(TY3_Program::Tessaly) << "Tessaly";
        QTest::newRow("Moldwell") << int(TY3_Program::Moldwell) << "Moldwell";
        QTest::newRow("Vellumar") << int(TY3_Program::Vellumar) << "Vellumar";
        // The importer's closing message uses a display name unlike its enum name.
        QTest::newRow("Brimfeed") << int(TY3_Program::Brimfeed) << "Tessaly Importer";
        QTest::newRow("report") << int(TY3_Program::Report) << "Tessaly Report";
    }
    void firstRunWithoutADatabaseAsksForOne()
    {
        QFETCH(int, program);
        QFETCH(QString, name);
        TY3_SetCurrentProgram(TY3_Program(program));
        m_prompter->answerFile(QString()); // Cancel

        // Built on the stack: its constructor asks, fails and writes nothing, and it is destroyed
        // at the end of the row.
        TdmAPI api;
        QVERIFY(!api.Connected());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("adoMain")));
        const auto& a = m_prompter->asks();
        // Exactly two asks: the file question, then the closing message after its Cancel.
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.at(0).kind, ScriptedPrompter::Kind::OpenFile);
        QCOMPARE(a.at(0).caption,
                 QStringLiteral("Please specify the location of your Tessaly database"));
        QCOMPARE(a.at(0).filter, QStringLiteral("Tessaly 3.0 Databases (*.mdb)"));
        QCOMPARE(a.at(0).dir, QStringLiteral("."));
        QCOMPARE(a.at(1).kind, ScriptedPrompter::Kind::Message);
        QCOMPARE(a.at(1).caption, kDatabaseError);
        QCOMPARE(a.at(1).text, closingText(name));
        // A cancelled first run leaves the settings with no value at all.
        QVERIFY(ty3::Settings().valueNames().isEmpty());
    }

    // The file is found without a question: the remembered one, else "TY3.mdb" beside the
    // program; the settings then hold the choice and no login.
    void opensTheFileItFinds_data()
    {
        // Which remembered location the settings hold: none, one whose file was deleted, or one
        // that exists.
        QTest::addColumn<QString>("remembered"); // "", "deleted" or "other"
        QTest::addColumn<bool>("expectOther");
        QTest::newRow("first run, TY3.mdb beside the program") << "" << false;
        QTest::newRow("remembered file deleted") << "deleted" << false;
        QTest::newRow("remembered file there") << "other" << true;
    }
    void opensTheFileItFinds()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, expectOther);
        // The file beside the program is made for every row, so the deleted row shows the
        // fall-back to it.
        makeDatabaseFile(besideProgram());
        const QString other = m_folder->filePath(QStringLiteral("elsewhere/inventory.mdb"));
        // The folder for the remembered file must exist before makeDatabaseFile creates the file
        // in it.
        QVERIFY(QDir().mkpath(QFileInfo(other).path()));
        if (!remembered.isEmpty()) {
            makeDatabaseFile(other);
            // Made and then removed, so the settings name a file that is gone.
            if (remembered == QLatin1String("deleted"))
                QVERIFY(QFile::remove(other));
            writeSettings({{QStringLiteral("Database Type"), QStringLiteral("Access")},
                           {QStringLiteral("Database Location"), other}});
        }
        // The remembered file wins when it exists; otherwise the one beside the program is opened.
        const QString expected = expectOther ? other : besideProgram();

        TdmAPI api;
        QVERIFY(api.Connected());
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(asks(*m_prompter)));
        QCOMPARE(api.adoMain().databaseName(), expected);
        QCOMPARE(api.connectionName(), QStringLiteral("adoMain"));
        // The module also records the chosen location in the DBLocation global.
        QCOMPARE(DBLocation, expected);

        ty3::Settings reg;
        QCOMPARE(reg.readString(QStringLiteral("Database Type"), QStringLiteral("<none>")),
                 remembered.isEmpty() ? QString() : QStringLiteral("Access"));
        QCOMPARE(reg.readString(QStringLiteral("Database Location")), expected);
        // valueExists plus a default of true to readBool show the module wrote false, not that the
        // value was absent.
        QVERIFY(reg.valueExists(QStringLiteral("Integrated Seurity")));
        QCOMPARE(reg.readBool(QStringLiteral("Integrated Seurity"), true), false);
        // Exactly these five names, sorted for a stable comparison; none holds a user or password.
        QStringList names = reg.valueNames();
        names.sort();
        QCOMPARE(names, (QStringList{"Database Location", "Database Name", "Database Server",
                                     "Database Type", "Integrated Seurity"}));
    }

    // A file that is not a database: the engine's message, then the file question again; the
    // file itself is never written to.
    void aFileThatIsNoDatabaseAsksAgain_data()
    {
        QTest::addColumn<bool>("pickValid");
        QTest::newRow("then Cancel") << false;
        QTest::newRow("then a database") << true;
    }
    void aFileThatIsNoDatabaseAsksAgain()
    {
        QFETCH(bool, pickValid);
        // A plain text file with the database extension, remembered below so the module tries it
        // first.
        const QString junk = m_folder->filePath(QStringLiteral("notes.mdb"));
        const QByteArray content("Not a database, just notes.\n");
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString valid = m_folder->filePath(QStringLiteral("real.mdb"));
        makeDatabaseFile(valid);
        // Only the location is remembered, so the module opens the junk file without a question.
        writeSettings({{QStringLiteral("Database Location"), junk}});
        m_prompter->answerFile(pickValid ? valid : QString());

        TdmAPI api;
        QCOMPARE(api.Connected(), pickValid);
        const auto& a = m_prompter->asks();
        // Message about the junk file, then the file question, then the closing message only when
        // that question is cancelled: 2 asks with a valid pick, 3 without.
        QCOMPARE(a.size(), pickValid ? 2 : 3);
        QCOMPARE(a.at(0).kind, ScriptedPrompter::Kind::Message);
        // The engine's message must name the file and say it is not a database.
        QVERIFY2(a.at(0).text.contains(junk) && a.at(0).text.contains(QStringLiteral("not")),
                 qPrintable(a.at(0).text));
        QCOMPARE(a.at(1).kind, ScriptedPrompter::Kind::OpenFile);
        QCOMPARE(a.at(1).caption,
                 QStringLiteral("Please specify the location of your Tessaly database"));
        if (pickValid) {
            QCOMPARE(ty3::Settings().readString(QStringLiteral("Database Location")), valid);
        } else {
            QCOMPARE(a.at(2).text, closingText(QStringLiteral("Tessaly")));
            // After Cancel the junk location is still the remembered one; a valid pick replaces
            // it.
            QCOMPARE(ty3::Settings().readString(QStringLiteral("Database Location")), junk);
        }
        // Byte-for-byte the same as written, and SQLite left no -wal or -journal file beside it,
        // so nothing was written through the engine.
        QFile f(junk);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(junk + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(junk + QStringLiteral("-journal")));
    }

    // A file that is not a Tessaly database (empty, or another program's database even with a
    // table named Items) is refused before anything is written to it: the message names the
    // file and why, the file question comes again, and the file is never remembered. The
    // database chosen next is the one opened, and only it gets the write-ahead log.
    void aFileOfAnotherKindIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("pickValid");
        // Each bad kind is tried with both endings; the differently shaped tables row is only
        // tried with Cancel.
        for (const bool pick : {false, true}) {
            const char* then = pick ? "then a database" : "then Cancel";
            QTest::addRow("zero-byte file, %s", then) << "empty"
                                                      << "it is empty" << pick;
            QTest::addRow("another program's database, %s", then) << "other"
                                                                  << "it lacks the tables" << pick;
            QTest::addRow("another program's database with Items, %s", then)
                << "items"
                << "it lacks the tables" << pick;
        }
        QTest::newRow("Items and Machines of another shape") << "shapes"
                                                             << "has no column" << false;
    }
    void aFileOfAnotherKindIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QFETCH(bool, pickValid);
        // No remembered file and none beside the program, so this path reaches the module only
        // through the first file question.
        const QString file = m_folder->filePath(QStringLiteral("found.mdb"));
        // Opening for writing creates the zero-byte file.
        if (kind == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            // Made by another program's own means, as it would leave it: no journal of ours.
            QSqlDatabase raw =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(file);
            QVERIFY(raw.open());
            // One table with no name the schema knows; the items kind adds a table named Items to
            // it.
            QStringList ddl{QStringLiteral("CREATE TABLE Recipes (ID INTEGER, Name TEXT)")};
            if (kind == QLatin1String("items"))
                ddl << QStringLiteral("CREATE TABLE Items (ID INTEGER PRIMARY KEY, ItemType TEXT)");
            if (kind == QLatin1String("shapes")) {
                // Every table a Tessaly database has, one of them with other columns.
                ddl.clear();
                // Every table of the schema with its own columns, except Machines, which gets
                // other columns, so the refusal has to come from a missing column.
                for (const ty3::schema::Table& t : ty3::schema::tables()) {
                    ddl << QStringLiteral("CREATE TABLE \"%1\" (%2)")
                               .arg(t.name, t.name == QLatin1String("Machines")
                                                ? QStringLiteral("ID INTEGER, Colour TEXT")
                                                : t.columnNames().join(QStringLiteral(", ")));
                }
            }
            for (const QString& statement : ddl)
                ty3::sql::exec(raw, statement);
            raw.close();
        }
        // Removed after the block ends, so no handle to it is alive; for the empty kind there is
        // no such connection.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        // The bytes before the module runs, to show afterwards that none changed.
        QByteArray before;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }
        const QString valid = m_folder->filePath(QStringLiteral("real.mdb"));
        makeDatabaseFile(valid);
        {
            // Left in the old journal mode: the switch is the program's to make.
            QSqlDatabase db = ty3::openSqlite(kFixture, valid);
            // The valid file is put back into the DELETE journal mode, so a "wal" reading later
            // shows the module made the switch.
            ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        ty3::closeConnection(kFixture);
        // No remembered file and none beside the program: the user is asked, and picks it.
        m_prompter->answerFile(file);
        // The second file question: the valid database, or an empty path for Cancel.
        m_prompter->answerFile(pickValid ? valid : QString());

        TdmAPI api;
        QCOMPARE(api.Connected(), pickValid);
        const auto& a = m_prompter->asks();
        // File question, refusal message, file question again, and the closing message when that
        // was cancelled: 3 asks with a valid pick, 4 without.
        QVERIFY2(a.size() == (pickValid ? 3 : 4), qPrintable(asks(*m_prompter)));
        QCOMPARE(a.at(0).kind, ScriptedPrompter::Kind::OpenFile);
        QCOMPARE(a.at(1).kind, ScriptedPrompter::Kind::Message);
        // The refusal quotes the full path of the file.
        QVERIFY2(
            a.at(1).text.contains(QStringLiteral("\"%1\" is not a Tessaly database").arg(file)),
            qPrintable(a.at(1).text));
        QVERIFY2(a.at(1).text.contains(why), qPrintable(a.at(1).text));
        QCOMPARE(a.at(2).kind, ScriptedPrompter::Kind::OpenFile);
        if (!pickValid)
            QCOMPARE(a.at(3).text, closingText(QStringLiteral("Tessaly")));

        // Never remembered: nothing, or the database chosen after it.
        ty3::Settings reg;
        // The remembered location is empty after Cancel, or the valid database; the refused file
        // is never stored.
        QCOMPARE(reg.readString(QStringLiteral("Database Location")),
                 pickValid ? valid : QString());
        // The raw file text also lacks the refused name, so it was not stored under another key.
        QVERIFY(!settingsFileText().contains(QStringLiteral("found.mdb")));
        // Not a byte of it changed, and no journal beside it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
        if (pickValid) {
            // Lower-cased before comparing; the module switched the accepted database to the
            // write-ahead log.
            QCOMPARE(ty3::sql::scalar(api.adoMain(), QStringLiteral("PRAGMA journal_mode"))
                         .toString()
                         .toLower(),
                     QStringLiteral("wal"));
        }
    }

    // An older database whose upgrade is declined keeps its journal: only a database that passed
    // the check is switched to the write-ahead log.
    void aDeclinedUpgradeLeavesTheJournalAlone()
    {
        const QString location = besideProgram();
        // An older format, so the module asks to upgrade it.
        makeDatabaseFile(location, ty3::schema::Step::Core);
        {
            QSqlDatabase db = ty3::openSqlite(kFixture, location);
            // Put in the DELETE journal mode, so the check after the declined upgrade shows
            // whether the module changed it.
            ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        ty3::closeConnection(kFixture);
        // Cancel is the answer to the upgrade question.
        m_prompter->answerButton(QMessageBox::Cancel);
        {
            // In its own block, so the module and its connection are gone before the file is
            // reopened below.
            TdmAPI api;
            QVERIFY(!api.Connected());
        }
        QSqlDatabase db = ty3::openSqlite(kFixture, location);
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString().toLower(),
                 QStringLiteral("delete"));
    }

    // A server database without Tessaly's tables is refused like a file: the message names it,
    // then the login dialog comes again.
    void aServerDatabaseOfAnotherKindIsRefused()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        {
            QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Postgres, kFixture);
            // A server database whose single table has a name close to the schema's but none of
            // its shape.
            ty3::sql::exec(db, QStringLiteral("CREATE TABLE items (id integer, itemtype text)"));
        }
        ty3::closeConnection(kFixture);
        const QString database = ty3test::lastDatabaseLocation();
        writeSettings(serverSettings(database));
        const auto s = ty3test::pgServer();
        // A fill that only cancels, for the dialog that comes after the refusal.
        LoginFill cancel;
        cancel.close = LoginFill::Close::Cancel;
        ModalDriver driver;
        // The first dialog logs in correctly, so the refusal comes from the tables, not from the
        // login.
        driver.expect(kLogin, loginStep(nullptr, typed(s.user, s.password)));
        driver.expect(kLogin, loginStep(nullptr, cancel));

        TdmAPI api;
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 2);
        QVERIFY(!api.Connected());
        const auto& a = m_prompter->asks();
        // Two asks: the refusal naming the database, then the closing message.
        QVERIFY2(a.size() == 2, qPrintable(asks(*m_prompter)));
        QVERIFY2(a.at(0).text.contains(QStringLiteral("The database \"%1\"").arg(database)) &&
                     a.at(0).text.contains(QStringLiteral("is not a Tessaly database")),
                 qPrintable(a.at(0).text));
        QCOMPARE(a.at(1).text, closingText(QStringLiteral("Tessaly")));
        // A refused server database leaves the integrated-security flag unwritten.
        QVERIFY(!ty3::Settings().valueExists(QStringLiteral("Integrated Seurity")));
    }

    // A name given without its extension finds the database file that has it.
    void aNameWithoutItsExtensionFindsTheDatabase()
    {
        const QString file = m_folder->filePath(QStringLiteral("stock.mdb"));
        makeDatabaseFile(file);
        // The answer lacks the extension; the module is expected to open, and remember, the file
        // that has it.
        m_prompter->answerFile(m_folder->filePath(QStringLiteral("stock")));
        TdmAPI api;
        QVERIFY(api.Connected());
        QCOMPARE(api.adoMain().databaseName(), file);
        QCOMPARE(ty3::Settings().readString(QStringLiteral("Database Location")), file);
    }

    // An older database: OK upgrades it and the program goes on; Cancel closes the connection
    // without a further message, and the database keeps its format. The indexes it was made
    // without are added to the database brought up to date, not to the one left as it was.
    void anOlderDatabaseIsUpgradedOrClosed_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("agree");
        // Each engine with each answer to the upgrade question.
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::addRow("%s, OK", qPrintable(e)) << e << true;
            QTest::addRow("%s, Cancel", qPrintable(e)) << e << false;
        }
    }
    void anOlderDatabaseIsUpgradedOrClosed()
    {
        QFETCH(QString, engine);
        QFETCH(bool, agree);
        TY3_REQUIRE_ENGINE(engine);
        const bool server = engine == QLatin1String("postgres");
        ModalDriver driver;
        QString location;
        // Opens the database the module used under kFixture, for the setup below and for the check
        // after the module is gone.
        const auto reopen = [&] {
            if (!server)
                return ty3::openSqlite(kFixture, location);
            const auto s = ty3test::pgServer();
            return ty3::openPostgres(kFixture,
                                     {s.serverText(), location, s.user, s.password, false});
        };
        if (server) {
            // A server database of the Core format; the module must log in through the dialog
            // before it can see the format.
            location = serverDatabase(ty3::schema::Step::Core);
            writeSettings(serverSettings(location));
            const auto s = ty3test::pgServer();
            driver.expect(kLogin, loginStep(nullptr, typed(s.user, s.password)));
        } else {
            location = besideProgram();
            makeDatabaseFile(location, ty3::schema::Step::Core);
        }
        const QString alarmTimes = QStringLiteral("IX_Alarms_AlarmTime");
        // The handle from reopen() is a temporary that ends with this statement, so the connection
        // can be closed on the next line.
        dropIndex(reopen(), alarmTimes);
        ty3::closeConnection(kFixture);
        // The answer to the upgrade question, which is the only ask in either row.
        m_prompter->answerButton(agree ? QMessageBox::Ok : QMessageBox::Cancel);

        // Held in a unique_ptr so it can be destroyed before the database is reopened.
        auto api = std::make_unique<TdmAPI>();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(api->Connected(), agree);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().at(0).caption, QStringLiteral("Database needs upgrading"));
        if (agree) {
            QVERIFY(TY3_MissingFormatSteps(api->adoMain()).isEmpty());
            if (server) {
                // DateStyle reads like "ISO, MDY": section(',', 1) gives " MDY", trimmed "MDY".
                const QString order =
                    ty3::sql::scalar(api->adoMain(), QStringLiteral("SHOW DateStyle"))
                        .toString()
                        .section(',', 1)
                        .trimmed();
                // MDY maps to dtAmerican, DMY to dtEuropean, any other order to dtAsian; the
                // module's DBSQLDateType must agree with the server's order.
                const int expected = order == QLatin1String("MDY")   ? dtAmerican
                                     : order == QLatin1String("DMY") ? dtEuropean
                                                                     : dtAsian;
                QCOMPARE(int(DBSQLDateType), expected);
            }
        } else {
            // On Cancel the module removed its main connection.
            QVERIFY(!QSqlDatabase::contains(QStringLiteral("adoMain")));
        }
        // Destroyed here so its connection is closed before reopen() below.
        api.reset();

        // Reopened behind the module's back: the format is what the answer made it.
        QSqlDatabase db = reopen();
        // A database of the oldest format lacks every step.
        QCOMPARE(TY3_MissingFormatSteps(db).size(), agree ? 0 : int(ty3::schema::kLatestStep));
        // The index dropped earlier is back only on the upgraded database.
        QCOMPARE(hasIndex(db, alarmTimes), agree);
    }

    // A wrong password: the engine's message, then the dialog with the values just used; the
    // next attempt takes what the dialog returns. Neither name nor password reach the settings.
    void serverWrongPasswordThenRight()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        const QString database = serverDatabase();
        writeSettings(serverSettings(database));
        const auto s = ty3test::pgServer();
        // A password certain to differ from the right one; the message is later checked for not
        // echoing it.
        const QString wrong = s.password + QStringLiteral("-wrong");
        LoginSeen first;
        LoginSeen second;
        ModalDriver driver;
        // The first dialog gets the right user and the wrong password; the second keeps the user
        // it shows and retypes only the password.
        driver.expect(kLogin, loginStep(&first, typed(s.user, wrong)));
        driver.expect(kLogin, loginStep(&second, typed(std::nullopt, s.password)));

        TdmAPI api;
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 2);
        QVERIFY(api.Connected());

        // The first dialog shows the server and database from the settings, but an empty login.
        QCOMPARE(first.server, s.serverText());
        QCOMPARE(first.database, database);
        QCOMPARE(first.user, QString());
        QCOMPARE(first.password, QString());
        QVERIFY(!first.integrated);
        QVERIFY(first.userEnabled && first.passwordEnabled);
        QCOMPARE(second.server, s.serverText());
        QCOMPARE(second.database, database);
        // The second dialog shows the user from the failed attempt.
        QCOMPARE(second.user, s.user);
        QCOMPARE(second.password, QString()); // never shown again

        // One ask: the engine's failure for the first attempt; the successful second one raises
        // nothing.
        QCOMPARE(m_prompter->asks().size(), 1);
        const QString message = m_prompter->asks().at(0).text;
        QVERIFY2(message.contains(QStringLiteral("password authentication failed")),
                 qPrintable(message));
        QVERIFY(!message.contains(wrong));

        ty3::Settings reg;
        QCOMPARE(reg.readString(QStringLiteral("Database Type")), QStringLiteral("SQL"));
        QCOMPARE(reg.readString(QStringLiteral("Database Server")), s.serverText());
        QCOMPARE(reg.readString(QStringLiteral("Database Name")), database);
        QCOMPARE(reg.readBool(QStringLiteral("Integrated Seurity"), true), false);
        // Five values in all; the raw-text checks below show none of them holds the login.
        QCOMPARE(reg.valueNames().size(), 5);
        const QString file = settingsFileText();
        QVERIFY(!file.contains(s.password));
        QVERIFY(!file.contains(wrong));
        // Checked without case, so no key or value carries a user or password under any spelling.
        QVERIFY(!file.contains(QStringLiteral("User"), Qt::CaseInsensitive));
        QVERIFY(!file.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    }

    // Cancel in the first login dialog: no attempt at all, only the closing message.
    void serverCancelBeforeTheFirstAttempt()
    {
        // Only the driver is needed: no real server is reached, because the listener below stands
        // in for it.
        TY3_REQUIRE("postgres", ty3::driverAvailable(ty3::Engine::Postgres),
                    ty3::missingDriverMessage(ty3::Engine::Postgres));
        // A local listener on a free port; any connection attempt by the module would show up on
        // it as pending.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QString server = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
        writeSettings({{QStringLiteral("Database Type"), QStringLiteral("SQL")},
                       {QStringLiteral("Database Server"), server},
                       {QStringLiteral("Database Name"), QStringLiteral("inventory")}});
        LoginSeen seen;
        LoginFill fill;
        fill.user = QStringLiteral("someone");
        fill.password = QStringLiteral("secret");
        fill.close = LoginFill::Close::Cancel;
        ModalDriver driver;
        driver.expect(kLogin, loginStep(&seen, fill));

        TdmAPI api;
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 1);
        QVERIFY(!api.Connected());
        QCOMPARE(seen.server, server);
        QCOMPARE(seen.database, QStringLiteral("inventory"));
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().at(0).caption, kDatabaseError);
        QCOMPARE(m_prompter->asks().at(0).text, closingText(QStringLiteral("Tessaly")));
        // Gives the event loop time to accept a late connection attempt before the check.
        QTest::qWait(50);
        QVERIFY2(!listener.hasPendingConnections(), "a connection was attempted");
        QVERIFY(!ty3::Settings().valueExists(QStringLiteral("Integrated Seurity")));
    }

    // Login values with the characters that would break a connection string work as they are.
    void serverPasswordsWithSpecialCharacters_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("semicolon and equals") << "pa;ss=word";
        QTest::newRow("quotes") << "it's \"quoted\"";
        QTest::newRow("everything") << "a;b=c'd\"e f\\g{h}";
    }
    void serverPasswordsWithSpecialCharacters()
    {
        QFETCH(QString, password);
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        const QString socket = qEnvironmentVariable("TY3_TEST_PGSOCKET");
        if (socket.isEmpty())
            QFAIL("TY3_TEST_PGSOCKET is not set: the server's socket folder is needed to make a "
                  "login of the test's own");
        const auto s = ty3test::pgServer();
        // A socket folder takes no port in the server text; the client library reads it here.
        qputenv("PGPORT", QByteArray::number(s.port));
        // A role name unique to this run and row: the process id, then 1, 2 or 3 from the first
        // letter of the data tag, e.g. "quotes" gives 2.
        const QString role = QStringLiteral("ty3login_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QTest::currentDataTag()[0] == 's'   ? 1
                                      : QTest::currentDataTag()[0] == 'q' ? 2
                                                                          : 3);
        // The superuser, over the local socket the server trusts.
        const QString admin = QStringLiteral("ty3admin");
        const ty3::ServerLogin superuser{socket, QStringLiteral("postgres"),
                                         QStringLiteral("postgres"), QString(), true};
        {
            QSqlDatabase a = ty3::openPostgres(admin, superuser);
            // The password goes through escapeString so quotes inside it survive the SQL literal;
            // the role name is only letters, digits and underscores, so it needs no quoting.
            ty3::sql::exec(a, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                                  .arg(role, ty3::Dialect::escapeString(password)));
        }
        ty3::closeConnection(admin);
        // Created by the test's own server user, who then grants the new role read access to its
        // tables.
        const QString database = serverDatabase();
        {
            const ty3::ServerLogin owner{s.serverText(), database, s.user, s.password, false};
            QSqlDatabase db = ty3::openPostgres(kFixture, owner);
            // The new role has to read the tables the module checks before it connects.
            ty3::sql::exec(
                db, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        }
        ty3::closeConnection(kFixture);

        writeSettings(serverSettings(database));
        ModalDriver driver;
        // The role and its password with the special characters are typed into the dialog
        // unchanged.
        driver.expect(kLogin, loginStep(nullptr, typed(role, password)));
        {
            TdmAPI api;
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
            QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(asks(*m_prompter)));
            QVERIFY(api.Connected());
            // The connection runs as the new role, so the password got through as typed.
            QCOMPARE(
                ty3::sql::scalar(api.adoMain(), QStringLiteral("SELECT current_user")).toString(),
                role);
        }
        {
            QSqlDatabase a = ty3::openPostgres(
                admin, {socket, database, QStringLiteral("postgres"), QString(), true});
            // The role's grants in that database go first; the server refuses to drop a role that
            // still holds privileges.
            ty3::sql::exec(a, QStringLiteral("DROP OWNED BY %1").arg(role));
        }
        ty3::closeConnection(admin);
        {
            QSqlDatabase a = ty3::openPostgres(admin, superuser);
            ty3::sql::exec(a, QStringLiteral("DROP ROLE %1").arg(role));
        }
        ty3::closeConnection(admin);
    }

    // Integrated security that fails: the message, then the dialog with the box checked and the
    // login fields off; unchecking it and giving a login makes the next attempt use that login.
    void serverIntegratedSecurityFailsThenLogin()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        const QString database = serverDatabase();
        QVariantMap settings = serverSettings(database);
        // Stored as a bool through writeSettings, so the module's first attempt uses integrated
        // security.
        settings.insert(QStringLiteral("Integrated Seurity"), true);
        writeSettings(settings);
        const auto s = ty3test::pgServer();
        LoginSeen seen;
        LoginFill fill;
        // The dialog's box is unchecked and a login typed, to be used for the second attempt.
        fill.integrated = false;
        fill.user = s.user;
        fill.password = s.password;
        ModalDriver driver;
        driver.expect(kLogin, loginStep(&seen, fill));

        TdmAPI api;
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 1);
        QVERIFY(api.Connected());
        QCOMPARE(m_prompter->asks().size(), 1); // the failure of the integrated attempt
        // The dialog came up with the box checked and the user, password and name label off.
        QVERIFY(seen.integrated);
        QVERIFY(!seen.userEnabled);
        QVERIFY(!seen.passwordEnabled);
        QVERIFY(!seen.nameLabelEnabled);
        // The module's integrated-security global follows what the dialog returned.
        QVERIFY(!DBIntegratedSecurity);
        QCOMPARE(ty3::sql::scalar(api.adoMain(), QStringLiteral("SELECT current_user")).toString(),
                 s.user);
        // The unchecked state was written back to the settings.
        QCOMPARE(ty3::Settings().readBool(QStringLiteral("Integrated Seurity"), true), false);
    }

    // A report plug-in's module: the login of its caller, tried without a dialog, under a
    // connection name of its own; the host's connection stays as it is.
    void reportUsesTheLoginOfItsCaller_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("right password") << true;
        QTest::newRow("wrong password") << false;
    }
    void reportUsesTheLoginOfItsCaller()
    {
        QFETCH(bool, rightPassword);
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        // The host's own connection under "adoMain", a file database, which the report's module
        // must leave open and unchanged.
        QSqlDatabase host = ty3test::freshDatabase(ty3::Engine::Sqlite, QStringLiteral("adoMain"));
        const QString database = serverDatabase();
        QVariantMap settings = serverSettings(database);
        settings.insert(QStringLiteral("Integrated Seurity"), true); // the caller's flag counts
        writeSettings(settings);
        const auto s = ty3test::pgServer();
        // The globals are cleared first so only the caller's values set below are seen by the
        // module.
        TY3_ClearConnectionGlobals();
        TY3_SetCurrentProgram(TY3_Program::Report);
        DBType = QStringLiteral("Access"); // the settings' type counts, not the caller's
        DBIntegratedSecurity = false;
        // The caller's login in the globals; the wrong-password row appends "x" to the right one.
        DBUserID = s.user;
        DBPassword = rightPassword ? s.password : s.password + QStringLiteral("x");
        LoginSeen seen;
        LoginFill cancel;
        cancel.close = LoginFill::Close::Cancel;
        ModalDriver driver;
        // The dialog is expected only when the caller's login fails; it is cancelled.
        if (!rightPassword)
            driver.expect(kLogin, loginStep(&seen, cancel));

        const QString name = QStringLiteral("VR3_Test.adoMain");
        TdmAPI api(name);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        // With no expectation, none is pending; with the wrong password, the one dialog was used.
        QVERIFY(driver.allHandled());
        QCOMPARE(api.Connected(), rightPassword);
        // The host's connection is still open and still a file database.
        QVERIFY(host.isOpen());
        QCOMPARE(host.driverName(), QStringLiteral("QSQLITE"));
        if (rightPassword) {
            QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(asks(*m_prompter)));
            // The module's connection is under the name it was given, not "adoMain".
            QCOMPARE(api.adoMain().connectionName(), name);
            QCOMPARE(api.adoMain().databaseName(), database);
            QCOMPARE(ty3::Settings().readBool(QStringLiteral("Integrated Seurity"), true), false);
        } else {
            // The dialog came up with the caller's user filled in.
            QCOMPARE(seen.user, s.user);
            // The failure message, then the closing message in the report's name.
            QCOMPARE(m_prompter->asks().size(), 2);
            QCOMPARE(m_prompter->asks().at(1).caption, kDatabaseError);
            QCOMPARE(m_prompter->asks().at(1).text, closingText(QStringLiteral("Tessaly Report")));
            // The failed attempt leaves no connection under the report's name.
            QVERIFY(!QSqlDatabase::contains(name));
        }
    }

    // The dialog: the integrated-security rule, the values written back, and which ways of
    // closing count as Cancel.
    void loginDialog_data()
    {
        QTest::addColumn<bool>("integrated");
        QTest::addColumn<int>("close");
        QTest::addColumn<bool>("expected");
        QTest::newRow("integrated, OK") << true << int(LoginFill::Close::OK) << true;
        QTest::newRow("login, OK") << false << int(LoginFill::Close::OK) << true;
        QTest::newRow("login, Cancel") << false << int(LoginFill::Close::Cancel) << false;
        // Closing the window, like OK, makes the call return true.
        QTest::newRow("login, window closed") << false << int(LoginFill::Close::Window) << true;
    }
    void loginDialog()
    {
        QFETCH(bool, integrated);
        QFETCH(int, close);
        QFETCH(bool, expected);
        QString server = QStringLiteral("db.example");
        QString database = QStringLiteral("inventory");
        QString user = QStringLiteral("anna");
        // Given to the dialog but, as the checks below show, not shown in its field.
        QString password = QStringLiteral("kept in memory");
        bool integratedSecurity = integrated;
        LoginSeen seen;
        LoginFill fill;
        fill.server = QStringLiteral("db2.example");
        // The dialog's box is turned to the opposite of what was passed in, to check that the
        // change is written back.
        fill.integrated = !integrated;
        fill.user = QStringLiteral("bert");
        fill.password = QStringLiteral("typed");
        fill.close = LoginFill::Close(close);
        ModalDriver driver;
        // Checks the dialog's fixed parts and its Help first, then hands over to the usual record,
        // fill and close.
        driver.expect(kLogin, [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Database Login"));
            auto* chk = w->findChild<QCheckBox*>(QStringLiteral("chkIntegrated"));
            QCOMPARE(chk->text(), QStringLiteral("Integrated Security"));
            QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("ebPassword"))->echoMode(),
                     QLineEdit::Password);
            auto* help = w->findChild<QPushButton*>(QStringLiteral("btnHelp"));
            QVERIFY(help);
            {
                // Help opens the page of the login.
                ty3::RecordingDesktop desktop;
                // Help calls go to the recording desktop while this guard lives.
                const ty3::ScopedDesktop scoped(desktop);
                QTest::mouseClick(help, Qt::LeftButton);
                // Exactly one help topic, the one for the login.
                QCOMPARE(desktop.helpTopics(), QList<int>{ty3::help::kDatabaseLogin});
            }
            loginStep(&seen, fill)(w);
        });

        // The values are passed by reference and written back by the dialog.
        const bool result =
            DlgDBLogin_GetLogon(server, database, user, integratedSecurity, password);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 1);
        QCOMPARE(result, expected);
        QCOMPARE(seen.server, QStringLiteral("db.example"));
        QCOMPARE(seen.database, QStringLiteral("inventory"));
        QCOMPARE(seen.user, QStringLiteral("anna"));
        // The password passed in is not shown.
        QCOMPARE(seen.password, QString());
        QCOMPARE(seen.integrated, integrated);
        // The user and password fields and the name label are on exactly when integrated security
        // is off.
        QCOMPARE(seen.userEnabled, !integrated);
        QCOMPARE(seen.passwordEnabled, !integrated);
        QCOMPARE(seen.nameLabelEnabled, !integrated);
        // Written back however the dialog was closed.
        QCOMPARE(server, QStringLiteral("db2.example"));
        // Written back, though Cancel made the result false.
        QCOMPARE(integratedSecurity, !integrated);
        QCOMPARE(user, QStringLiteral("bert"));
        QCOMPARE(password, QStringLiteral("typed"));
    }

    // The module closes its connection when it goes.
    void destroyingTheModuleClosesTheConnection()
    {
        // A database file beside the program, so the module opens it without asking.
        makeDatabaseFile(besideProgram());
        // The global module under a connection name of its own.
        dmAPI = new TdmAPI(QStringLiteral("own"));
        QVERIFY(dmAPI->Connected());
        QVERIFY(QSqlDatabase::contains(QStringLiteral("own")));
        delete dmAPI;
        // delete alone does not change the pointer, so a null dmAPI here shows the module's
        // destructor cleared the global.
        QCOMPARE(dmAPI, nullptr);
        // The named connection was removed along with the module.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("own")));
    }
};

// The entry point that runs this test class.
TY3_TEST_MAIN(TestTdmAPI)
#include "tst_tdmapi.moc"
