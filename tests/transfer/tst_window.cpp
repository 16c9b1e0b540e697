// The transfer window driven as a user would: through its controls' object names, with the
// questions answered by a scripted prompter.
#include "ty3import/TfrmMain.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "transfer/TransferFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

using namespace transferfixture;

namespace {

// Connection name used only while building the fixture files; it is closed after each file, so the
// same name serves both files and cleanup closes it again.
const QString kPrep = QStringLiteral("prep");

// Absolute paths of the two SQLite files makeFiles builds; each is closed before the window or a
// check connection opens it.
struct Files {
    QString source;
    QString target;
};

// A filled source and a target with records of its own, both SQLite files, closed again.
Files makeFiles()
{
    // Each inner block ends its QSqlDatabase copy before closeConnection drops kPrep, so no handle
    // outlives the connection and the name can be reused at once for the target.
    Files f;
    {
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kPrep);
        fillSource(src);
        f.source = src.databaseName();
    }
    ty3::closeConnection(kPrep);
    {
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kPrep);
        fillTarget(tgt);
        f.target = tgt.databaseName();
    }
    ty3::closeConnection(kPrep);
    return f;
}

// Writes the five values the window's target is read from; the empty defaults suit a file target,
// where only type and location matter.
void writeTargetSettings(const QString& type, const QString& location, const QString& server = {},
                         const QString& name = {}, bool integrated = false)
{
    ty3::Settings s;
    s.writeString(QStringLiteral("Database Type"), type);
    s.writeString(QStringLiteral("Database Location"), location);
    s.writeString(QStringLiteral("Database Server"), server);
    s.writeString(QStringLiteral("Database Name"), name);
    s.writeBool(QStringLiteral("Integrated Seurity"), integrated);
    // The settings are flushed to disk before any window is built, and settingsFile() compares
    // these bytes later. QVERIFY in this void helper only returns from the helper, so on failure
    // the calling test goes on but is already marked failed.
    QVERIFY(s.sync());
}

// Raw bytes of the settings file, or an empty array if it cannot be opened. A byte-for-byte
// comparison before and after a run shows the run wrote nothing to it.
QByteArray settingsFile()
{
    QFile f(ty3::Settings().fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens an existing SQLite file under its own connection name, so the test can read the target or
// source alongside the window's connections.
QSqlDatabase reopen(const QString& file, const QString& name)
{
    return ty3::openSqlite(name, file);
}

// The records Replace removes: every row of the tables it empties but the ID book Items.
qint64 recordsToRemove(const QSqlDatabase& db)
{
    // Sums the row counts of the 19 listed tables, with Items left out. The Replace question must
    // quote this total as " N records".
    qint64 total = 0;
    for (const char* table :
         {"Contacts", "CustomFields", "GenericFields", "GenericLinks", "Hyperlinks", "Journal",
          "Machines", "Media", "Miscellany", "MiscUses", "NetworkInstalls", "Networks",
          "Organisations", "Parts", "Service", "Software", "SoftwareInstalls", "SoftwarePackages",
          "Tasks"})
        total += count(db, QString::fromLatin1(table));
    return total;
}

// Turns every recorded prompt into one line of text, so a failing check can print the whole
// exchange.
QStringList messages(const ty3::ScriptedPrompter& p)
{
    QStringList out;
    for (const auto& ask : p.asks())
        out.append(ty3::ScriptedPrompter::describe(ask));
    return out;
}

} // namespace

// Each slot builds its own files, settings and window; Qt calls cleanup after every test function
// and after every data row.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    // Drops the check connections and the libpq login variables. Without this, an integrated-login
    // row would leave PGUSER and PGPASSWORD set for the rows that must ask for the login.
    void cleanup()
    {
        for (const char* n : {"prep", "check", "check2"})
            ty3::closeConnection(QString::fromLatin1(n));
        qunsetenv("PGUSER");
        qunsetenv("PGPASSWORD");
    }

    void initialState()
    {
        // The program's name as it runs: the title says no more than that, and fits whole.
        const QString program = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessaly Import"));
        TfrmMain frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("Tessaly Import"));
        QCOMPARE(ty3::shownTitle(&frm), QStringLiteral("Tessaly Import"));
        QVERIFY(frm.width() >= ty3::titleWidth(&frm));
        QGuiApplication::setApplicationDisplayName(program);
        // The window has a fixed size of 384 by 366; equal minimum and maximum sizes mean it
        // cannot be resized.
        QCOMPARE(frm.size(), QSize(384, 366));
        QCOMPARE(frm.minimumSize(), frm.maximumSize()); // not resizable
        // Only one page, "Settings", is shown, and its tab bar stays hidden.
        QVERIFY(!frm.pgMain->tabBar()->isVisible());
        QCOMPARE(frm.pgMain->tabText(0), QStringLiteral("Settings"));
        QCOMPARE(frm.Label1->text(), QStringLiteral("Specify Source Database Type and Location"));
        QVERIFY(frm.Label1->font().bold());
        // The engines as what they are here.
        QCOMPARE(frm.chkMSDE->text(), QStringLiteral("PostgreSQL server"));
        QCOMPARE(frm.chkAccess->text(), QStringLiteral("SQLite file"));
        QVERIFY(frm.chkAccess->isChecked());
        QVERIFY(!frm.chkMSDE->isChecked());
        QCOMPARE(frm.Label2->text(), QStringLiteral("Server"));
        QCOMPARE(frm.Label4->text(), QStringLiteral("Database"));
        QVERIFY(frm.ebDBServer->text().isEmpty());
        QVERIFY(frm.ebDBName->text().isEmpty());
        QCOMPARE(frm.chkIntegratedSecurity->text(), QStringLiteral("Integrated Security"));
        QVERIFY(!frm.chkIntegratedSecurity->isChecked());
        // The file box takes typing (as it looks), besides the browse button.
        QVERIFY(!frm.ebDBLocation->isReadOnly());
        QVERIFY(frm.ebDBLocation->isEnabled());
        QCOMPARE(frm.radMethod->title(), QStringLiteral("Import Method"));
        // Index 0 is button 0, Append, the default choice.
        QCOMPARE(frm.methodIndex(), 0);
        QCOMPARE(frm.radMethodItems->button(0)->text(), QStringLiteral("Append to current data"));
        QCOMPARE(frm.radMethodItems->button(1)->text(),
                 QStringLiteral("Replace current data (empty database before importing)"));
        QVERIFY(frm.labHint->isVisible());
        QCOMPARE(frm.labHint->text(),
                 QStringLiteral("Remember, it can't hurt to perform a backup before proceeding "
                                "(hint, hint)!"));
        QVERIFY(frm.imgHint->isVisible());
        // The status group stays hidden until a run starts; browseAndCopy checks that it then
        // takes the place of the hint and its image.
        QVERIFY(!frm.grpStatus->isVisible());
        QCOMPARE(frm.grpStatus->title(), QStringLiteral("Status"));
        QCOMPARE(frm.Label5->text(), QStringLiteral("Total"));
        QCOMPARE(frm.labCurrent->text(), QStringLiteral("Current Table"));
        QCOMPARE(frm.prgTotal->maximum(), 100);
        QCOMPARE(frm.prgCurrent->maximum(), 100);
        QCOMPARE(frm.btnGo->text(), QStringLiteral("Go!"));
        QCOMPARE(frm.btnExit->text(), QStringLiteral("Exit"));
        QCOMPARE(frm.btnHelp->text(), QStringLiteral("Help"));
        {
            // The recording desktop is installed only inside this block. The expected list holds
            // exactly one topic, so one click must make exactly one help request.
            ty3::RecordingDesktop desktop;
            const ty3::ScopedDesktop scoped(desktop);
            QTest::mouseClick(frm.btnHelp, Qt::LeftButton);
            QCOMPARE(desktop.helpTopics(), QList<int>{ty3::help::kTransfer});
        }
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Idle"));
        // Every control a user reaches fits inside the fixed window.
        for (QWidget* w :
             {static_cast<QWidget*>(frm.btnGo), static_cast<QWidget*>(frm.btnExit),
              static_cast<QWidget*>(frm.radMethod), static_cast<QWidget*>(frm.labHint)}) {
            // The widget's origin is mapped into window coordinates, and the rectangle it then
            // covers must lie inside the window's own rectangle.
            const QRect r(w->mapTo(&frm, QPoint(0, 0)), w->size());
            QVERIFY2(frm.rect().contains(r), qPrintable(w->objectName()));
        }
        // No caption is cut short.
        for (QAbstractButton* b : frm.radMethodItems->buttons()) {
            // The width a radio button needs is its indicator, plus the spacing, plus the text's
            // advance. For example, 13 + 4 + 180 = 197 px, so a 190 px button would fail.
            const int needed = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                               b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                               b->fontMetrics().horizontalAdvance(b->text());
            QVERIFY2(b->width() >= needed, qPrintable(b->text()));
        }
    }

    // The window says which database it copies into (the one the settings name), a long path
    // shortened in its middle with the whole of it in the tool tip; F1 opens its help page.
    void saysWhereItCopiesTo_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told");
        // The deep path is 5 + 20 + 1 + 60 + 8 = 94 characters, so 107 with the prefix, long
        // enough to outrun the label in most fonts. The test still accepts it whole if it fits.
        const QString file = QStringLiteral("/srv/tessaly/TY3.mdb");
        const QString deep = QStringLiteral("/srv/") + QString(20, u'x') + QStringLiteral("/") +
                             QString(60, u'y') + QStringLiteral("/TY3.mdb");
        QTest::newRow("file") << QStringLiteral("Access") << file << QString() << QString()
                              << QStringLiteral("Copies into: ") + file;
        QTest::newRow("long path") << QStringLiteral("Access") << deep << QString() << QString()
                                   << QStringLiteral("Copies into: ") + deep;
        // A server target names its database and server; the location given in this row does not
        // appear in the text.
        QTest::newRow("server") << QStringLiteral("SQL") << file << QStringLiteral("db1:5432")
                                << QStringLiteral("assets")
                                << QStringLiteral("Copies into: database assets on db1:5432");
        // With every setting empty, the label must say that no target is set.
        QTest::newRow("nothing set")
            << QString() << QString() << QString() << QString()
            << QStringLiteral("Copies into: none is set (start Tessaly once to choose one)");
    }
    void saysWhereItCopiesTo()
    {
        QFETCH(QString, type);
        QFETCH(QString, location);
        QFETCH(QString, server);
        QFETCH(QString, name);
        QFETCH(QString, told);
        // The settings are written before the window is built, so the label reflects this row's
        // values.
        writeTargetSettings(type, location, server, name);
        TfrmMain frm;
        frm.show();
        // Waiting for the window to be exposed gives the final layout widths before anything is
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        QVERIFY(frm.labTarget->isVisible());
        QCOMPARE(frm.labTarget->toolTip(), told);
        const QString shown = frm.labTarget->text();
        // The expectation depends on width. If the whole text fits in the window width less 16 px,
        // it must be shown as it is. Otherwise it must be cut in the middle with an ellipsis
        // (U+2026), keeping both the prefix and the file name. The tool tip always holds the full
        // text.
        if (frm.labTarget->fontMetrics().horizontalAdvance(told) <= frm.width() - 16) {
            QCOMPARE(shown, told);
        } else {
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY(shown.endsWith(QStringLiteral("/TY3.mdb")));
            QVERIFY(shown.startsWith(QStringLiteral("Copies into: /srv/")));
        }
        const QRect r(frm.labTarget->mapTo(&frm, QPoint(0, 0)), frm.labTarget->size());
        QVERIFY(frm.rect().contains(r));
        // The label must be wide enough for the text it shows, so the shortened text is not
        // clipped a second time.
        QVERIFY(frm.labTarget->width() >= frm.labTarget->fontMetrics().horizontalAdvance(shown));

        // Screenshots are saved only when shotDir returns a directory; spaces in the data tag
        // become hyphens, so "long path" gives transfer-target-long-path.png.
        if (const QString dir = ty3test::shotDir(); !dir.isEmpty())
            frm.grab().save(dir + QStringLiteral("/transfer-target-") +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                            QStringLiteral(".png"));
        ty3::RecordingDesktop desktop;
        const ty3::ScopedDesktop scoped(desktop);
        // F1 pressed on the window must request the same help topic as the Help button.
        QTest::keyClick(&frm, Qt::Key_F1);
        QCOMPARE(desktop.helpTopics(), QList<int>{ty3::help::kTransfer});
    }

    void browseAndCopy_data()
    {
        QTest::addColumn<QString>("target");
        // Method 0 is Append and 1 is Replace; integrated only changes the server rows.
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("integrated");
        QTest::newRow("sqlite append") << QStringLiteral("sqlite") << 0 << false;
        QTest::newRow("sqlite replace") << QStringLiteral("sqlite") << 1 << false;
        QTest::newRow("postgres append, system login") << QStringLiteral("postgres") << 0 << true;
        QTest::newRow("postgres append, login asked") << QStringLiteral("postgres") << 0 << false;
        QTest::newRow("postgres replace, login asked") << QStringLiteral("postgres") << 1 << false;
    }
    void browseAndCopy()
    {
        QFETCH(QString, target);
        QFETCH(int, method);
        QFETCH(bool, integrated);
        TY3_REQUIRE_ENGINE(target);
        // Both SQLite files are always built. For server rows the target file goes unused and the
        // target is a fresh server database instead.
        const Files files = makeFiles();
        QSqlDatabase tgt;
        QList<ty3::ServerLogin> asked;
        // answerLogin stays empty for SQLite rows and the integrated row, so the window's login
        // request is refused there (see targetLoginPrompt below).
        std::function<bool(ty3::ServerLogin&)> answerLogin;
        if (target == QLatin1String("postgres")) {
            tgt = ty3test::freshDatabase(ty3::Engine::Postgres, QStringLiteral("check"));
            fillTarget(tgt);
            const ty3test::PgServer server = ty3test::pgServer();
            if (integrated) {
                // The system login: the name and password from the environment, as libpq takes
                // them with integrated security.
                qputenv("PGUSER", server.user.toUtf8());
                qputenv("PGPASSWORD", server.password.toUtf8());
            } else {
                // The login the user types, as Tessaly asks for it; nothing from the
                // environment.
                qunsetenv("PGUSER");
                qunsetenv("PGPASSWORD");
                // Records the login as the window filled it in, before answering with the server's
                // credentials; asked is captured by reference and server by copy.
                answerLogin = [&asked, server](ty3::ServerLogin& login) {
                    asked.append(login);
                    login.user = server.user;
                    login.password = server.password;
                    return true;
                };
            }
            // Server rows store no location; the target is known only by server text and database
            // name.
            writeTargetSettings(QStringLiteral("SQL"), {}, server.serverText(), tgt.databaseName(),
                                integrated);
        } else {
            writeTargetSettings(QStringLiteral("Access"), files.target);
            tgt = reopen(files.target, QStringLiteral("check"));
        }
        // Item IDs from before the run, which verifyCopy needs to tell the target's own items from
        // copied ones.
        const QSet<qint64> idsBefore = itemIds(tgt);
        const QByteArray settingsBefore = settingsFile();

        ty3::ScriptedPrompter prompter;
        // For this scope the window's dialogs and message boxes go to the scripted prompter, which
        // answers the browse dialog with the source path.
        ty3::ScopedPrompter scope(prompter);
        prompter.answerFile(files.source);
        TfrmMain frm;
        // The wrapper reads answerLogin by reference when it is called, and returns false whenever
        // no answer is set.
        frm.targetLoginPrompt = [&answerLogin](ty3::ServerLogin& login) {
            return answerLogin ? answerLogin(login) : false;
        };
        frm.show();
        QTest::mouseClick(frm.btnDBLocation, Qt::LeftButton);
        QCOMPARE(frm.ebDBLocation->text(), files.source);
        // Until Go! is pressed, the only prompt is the file dialog, with its caption and an *.mdb
        // filter.
        QCOMPARE(prompter.asks().size(), 1);
        QCOMPARE(prompter.asks().first().caption,
                 QStringLiteral("Please specify a valid Tessaly 3.0 database"));
        QVERIFY(prompter.asks().first().filter.contains(QStringLiteral("*.mdb")));
        frm.radMethodItems->button(method)->setChecked(true);
        // The count is taken through the check connection before the run. It must be positive, or
        // the " N records" check below would prove little.
        const qint64 records = recordsToRemove(tgt);
        QVERIFY(records > 0);
        // Only Replace asks before running, so a Yes is queued just for it.
        if (method == 1)
            prompter.answerButton(QMessageBox::Yes);

        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        // File dialog, then the Replace question if there is one, then the success box: 2 prompts
        // for Append and 3 for Replace.
        QCOMPARE(prompter.asks().size(), method == 1 ? 3 : 2);
        if (method == 1) {
            // Replace asks first, naming the target and what it will remove.
            const auto& question = prompter.asks().at(1);
            QCOMPARE(question.kind, ty3::ScriptedPrompter::Kind::Question);
            QCOMPARE(question.caption, QStringLiteral("Replace current data"));
            // A server target is named as the quoted database "on" its server; a file target is
            // named as the quoted path.
            const QString where =
                target == QLatin1String("postgres")
                    ? QStringLiteral("\"%1\" on %2")
                          .arg(tgt.databaseName(), ty3test::pgServer().serverText())
                    : QStringLiteral("\"%1\"").arg(files.target);
            QVERIFY2(question.text.contains(where), qPrintable(question.text));
            QVERIFY2(question.text.contains(QStringLiteral(" %1 records").arg(records)),
                     qPrintable(question.text));
            // On the server it says who else is on the database now: this test's own check.
            const bool server = target == QLatin1String("postgres");
            QVERIFY2(question.text.contains(QStringLiteral("1 other program is connected to it "
                                                           "now")) == server,
                     qPrintable(question.text));
            // No is the default button, so pressing Enter does not empty the target.
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        const auto& done = prompter.asks().last();
        QCOMPARE(done.text, QStringLiteral("Import completed successfully"));
        QCOMPARE(done.caption, QStringLiteral("Success"));
        QCOMPARE(done.icon, ty3::Prompter::Icon::None);
        QVERIFY(prompter.unexpected().isEmpty());

        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Done"));
        // Asked once for the target's login, with the settings' server and database, exactly
        // when the settings do not choose the system login.
        QCOMPARE(asked.size(), answerLogin ? 1 : 0);
        if (answerLogin) {
            QCOMPARE(asked.first().server, ty3test::pgServer().serverText());
            QCOMPARE(asked.first().database, tgt.databaseName());
            QVERIFY(!asked.first().integratedSecurity);
        }
        QVERIFY(frm.grpStatus->isVisible());
        QVERIFY(!frm.labHint->isVisible());
        QVERIFY(!frm.imgHint->isVisible());
        // After a successful run, labCurrent shows the last table copied, Tasks, and both progress
        // bars stand at their maximum.
        QCOMPARE(frm.labCurrent->text(), QStringLiteral("Tasks"));
        QVERIFY(frm.prgTotal->maximum() > 0);
        QCOMPARE(frm.prgTotal->value(), frm.prgTotal->maximum());
        QCOMPARE(frm.prgCurrent->value(), frm.prgCurrent->maximum());
        QVERIFY(frm.btnGo->isEnabled());

        QSqlDatabase src = reopen(files.source, QStringLiteral("check2"));
        // verifyCopy returns an empty string when the copy matches, or text describing the first
        // mismatch.
        const QString wrong = verifyCopy(src, tgt, idsBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Append leaves the target's own rows in place, and the check requires them to add exactly
        // one machine. For example, 3 source machines give 4 after Append and 3 after Replace.
        QCOMPARE(count(tgt, QStringLiteral("Machines")),
                 count(src, QStringLiteral("Machines")) + (method == 0 ? 1 : 0));
        // The settings are read, never written.
        QCOMPARE(settingsFile(), settingsBefore);
    }

    // A refused row: the standard error box names it, the run ends saying it failed (never
    // "Done"), the target is as it was and the window is ready for another run.
    void failureIsShown()
    {
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        // The trigger aborts any insert into Parts with its own message. The Replace run therefore
        // fails at the first Parts row, and the unchanged dump shows that neither the emptying nor
        // earlier tables stayed.
        ty3::sql::exec(tgt, QStringLiteral("CREATE TRIGGER refuse_test BEFORE INSERT ON Parts "
                                           "BEGIN SELECT RAISE(ABORT, 'no parts today'); END"));
        const QStringList before = dump(tgt);

        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        prompter.answerFile(files.source);
        TfrmMain frm;
        frm.show();
        QTest::mouseClick(frm.btnDBLocation, Qt::LeftButton);
        frm.radMethodItems->button(1)->setChecked(true);
        prompter.answerButton(QMessageBox::Yes);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);

        // File dialog, Replace question and the critical error box: three prompts, with no success
        // box.
        QCOMPARE(prompter.asks().size(), 3);
        const auto& error = prompter.asks().last();
        QCOMPARE(error.icon, ty3::Prompter::Icon::Critical);
        // The error must name the table and row, carry the database's own message, and say the
        // target was left unchanged.
        QVERIFY2(error.text.contains(QStringLiteral("\"Parts\" at row 1")), qPrintable(error.text));
        QVERIFY2(error.text.contains(QStringLiteral("no parts today")), qPrintable(error.text));
        QVERIFY2(error.text.contains(QStringLiteral("left as it was")), qPrintable(error.text));
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Failed: nothing was imported"));
        QVERIFY(frm.btnGo->isEnabled());
        QCOMPARE(dump(tgt), before);
    }

    // Replace answered No: nothing is emptied or copied, and the window says so.
    void replaceDeclined()
    {
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        const QStringList before = dump(tgt);

        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        prompter.answerFile(files.source);
        TfrmMain frm;
        frm.show();
        QTest::mouseClick(frm.btnDBLocation, Qt::LeftButton);
        frm.radMethodItems->button(1)->setChecked(true);
        // No is queued for the Replace question, so only two prompts occur, the last being that
        // question, and no success or error box follows.
        prompter.answerButton(QMessageBox::No);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);

        QCOMPARE(prompter.asks().size(), 2);
        QCOMPARE(prompter.asks().last().kind, ty3::ScriptedPrompter::Kind::Question);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Cancelled: nothing was imported"));
        QVERIFY(frm.btnGo->isEnabled());
        QCOMPARE(dump(tgt), before);
    }

    // Choosing the target file itself as the source, by its name or a hard link to it, is
    // refused; nothing is opened or changed.
    void targetAsSourceRefused_data()
    {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("the file itself") << false;
        QTest::newRow("a hard link to it") << true;
    }
    void targetAsSourceRefused()
    {
        QFETCH(bool, hardLink);
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        const QStringList before = dump(tgt);
        // By default the chosen source is the target's own path.
        QString chosen = files.target;
        if (hardLink) {
            // The hard link is a second name for the same file, so the paths differ as strings.
            // Any leftover link is removed first, because link() fails if the name already exists.
            chosen = QFileInfo(files.target).absolutePath() + QStringLiteral("/linked.mdb");
            QFile::remove(chosen);
            // link() returns 0 on success.
            QCOMPARE(::link(QFile::encodeName(files.target).constData(),
                            QFile::encodeName(chosen).constData()),
                     0);
        }
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        prompter.answerFile(chosen);
        TfrmMain frm;
        frm.show();
        QTest::mouseClick(frm.btnDBLocation, Qt::LeftButton);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        // Only the file dialog and the refusal message appear, and the refusal must mention the
        // target database itself.
        QCOMPARE(prompter.asks().size(), 2);
        QVERIFY2(prompter.asks().last().text.contains(QStringLiteral("target database itself")),
                 qPrintable(messages(prompter).join(QLatin1Char('\n'))));
        QCOMPARE(dump(tgt), before);
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Failed: nothing was imported"));
    }

    // A server source without integrated security asks for the login, starting empty; Cancel
    // ends the run quietly, a login reads the server.
    void serverSourceLogin()
    {
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        const QStringList before = dump(tgt);

        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TfrmMain frm;
        frm.show();
        QList<ty3::ServerLogin> asked;
        // Records the login the window offers and returns false, as a user pressing Cancel would.
        frm.loginPrompt = [&](ty3::ServerLogin& login) {
            asked.append(login);
            return false;
        };
        // The PostgreSQL choice is checked, then server and database are typed key by key into
        // their boxes.
        frm.chkMSDE->setChecked(true);
        QTest::keyClicks(frm.ebDBServer, QStringLiteral("dbhost"));
        QTest::keyClicks(frm.ebDBName, QStringLiteral("inventory"));
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().server, QStringLiteral("dbhost"));
        QCOMPARE(asked.first().database, QStringLiteral("inventory"));
        // The login must reach the prompt with an empty user and password.
        QVERIFY(asked.first().user.isEmpty());
        QVERIFY(asked.first().password.isEmpty());
        // A cancelled login shows no message box at all.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(messages(prompter).join(QLatin1Char('\n'))));
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Cancelled: nothing was imported"));
        QCOMPARE(dump(tgt), before);

        // The first half of this test runs on any setup; the part from here needs a PostgreSQL
        // server.
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QString sourceName;
        {
            QSqlDatabase src =
                ty3test::freshDatabase(ty3::Engine::Postgres, QStringLiteral("check2"));
            fillSource(src);
            sourceName = src.databaseName();
        }
        const ty3test::PgServer server = ty3test::pgServer();
        frm.ebDBServer->setText(server.serverText());
        frm.ebDBName->setText(sourceName);
        // The same window is reused after the cancelled run, now with a prompt that answers with
        // the server's credentials.
        frm.loginPrompt = [&](ty3::ServerLogin& login) {
            login.user = server.user;
            login.password = server.password;
            return true;
        };
        const QSet<qint64> idsBefore = itemIds(tgt);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        // There is no file dialog this time, so the success box is the only prompt.
        QCOMPARE(prompter.asks().size(), 1);
        QCOMPARE(prompter.asks().first().text, QStringLiteral("Import completed successfully"));
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Done"));
        QSqlDatabase src = QSqlDatabase::database(QStringLiteral("check2"));
        const QString wrong = verifyCopy(src, tgt, idsBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A source path typed (or pasted) into the file box is the one copied; a typed path that
    // names no file fails with its name, and the window says the run failed.
    void typedSourcePath()
    {
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        const QSet<qint64> idsBefore = itemIds(tgt);

        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TfrmMain frm;
        frm.show();
        // A path beside the real source that names no file.
        const QString missing = files.source + QStringLiteral(".gone");
        QTest::keyClicks(frm.ebDBLocation, missing);
        QCOMPARE(frm.ebDBLocation->text(), missing);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        // The one prompt must be an error that contains the missing path.
        QCOMPARE(prompter.asks().size(), 1);
        QVERIFY2(prompter.asks().first().text.contains(missing),
                 qPrintable(prompter.asks().first().text));
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Failed: nothing was imported"));
        QCOMPARE(itemIds(tgt), idsBefore);

        // The box is cleared first, because keyClicks adds to the text already there.
        frm.ebDBLocation->clear();
        QTest::keyClicks(frm.ebDBLocation, files.source);
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        // The second prompt of the test is the success box for the typed real path.
        QCOMPARE(prompter.asks().size(), 2);
        QCOMPARE(prompter.asks().last().text, QStringLiteral("Import completed successfully"));
        QCOMPARE(frm.statbar->currentMessage(), QStringLiteral("Done"));
        QSqlDatabase src = reopen(files.source, QStringLiteral("check2"));
        const QString wrong = verifyCopy(src, tgt, idsBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Exit during a run stops it between rows: the copy rolls back and the window closes. Go!
    // pressed again during the run starts nothing.
    void exitDuringRun()
    {
        const Files files = makeFiles();
        writeTargetSettings(QStringLiteral("Access"), files.target);
        QSqlDatabase tgt = reopen(files.target, QStringLiteral("check"));
        const QStringList before = dump(tgt);

        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        prompter.answerFile(files.source);
        TfrmMain frm;
        frm.show();
        QTest::mouseClick(frm.btnDBLocation, Qt::LeftButton);
        // Counts the calls to the progress handler; only the first one with a positive value acts.
        int nested = 0;
        // valueChanged is emitted during the run, so the handler runs inside the Go! click, in the
        // middle of the copy.
        connect(frm.prgCurrent, &QProgressBar::valueChanged, &frm, [&](int value) {
            // A value of 0 or less is skipped, so a reset to zero does not act, and any later
            // emissions return at once.
            if (value <= 0 || nested++ > 0)
                return;
            QVERIFY(frm.isRunning());
            // A second start requested while a run is in progress must start nothing.
            frm.btnGoClick(); // ignored: a run is in progress
            // Exit is clicked from within the running copy, which must then stop between rows and
            // close the window.
            QTest::mouseClick(frm.btnExit, Qt::LeftButton);
        });
        QTest::mouseClick(frm.btnGo, Qt::LeftButton);
        QVERIFY(nested > 0);
        QVERIFY(!frm.isVisible());
        QVERIFY(!frm.isRunning());
        // Only the file dialog was asked; neither a success box nor an error box may follow an
        // exit.
        QVERIFY2(prompter.asks().size() == 1,
                 qPrintable(messages(prompter).join(QLatin1Char('\n'))));
        // The unchanged dump shows that the rows copied before Exit were rolled back.
        QCOMPARE(dump(tgt), before);
    }
};

TY3_TEST_MAIN(TestWindow)
#include "tst_window.moc"
