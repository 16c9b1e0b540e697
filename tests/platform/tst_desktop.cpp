/*
 * Tests the desktop layer and the error nets around user code. Most checks use RecordingDesktop
 * and ScriptedPrompter, which record calls and prompts in place of the real system, so the
 * expected URLs, started programs, sounds, help topics and message boxes can be compared exactly.
 * QtDesktop is exercised only where the run has no tray and where files are refused or missing.
 * initTestCase builds the fixture folder that every "%D" row refers to, so it has to run before
 * the data-driven tests. main creates ty3::Application rather than a plain application object, so
 * a throw escaping an event handler reaches that object's notify().
 */
#include "platform/core/Errors.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/QtDesktop.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QPushButton>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QTest>

#include <stdexcept>

using ty3::Desktop;
using ty3::RecordingDesktop;
using ty3::ScriptedPrompter;
using OpenResult = Desktop::OpenResult;

Q_DECLARE_METATYPE(Desktop::OpenResult)

namespace {

// Fixture folder under the shared test root; every "%D" in a data row is replaced by this path
// before use.
QString dir()
{
    return ty3test::tempRoot() + QStringLiteral("/desk");
}

// QVERIFY returns only from this helper, so a failed write is recorded as a failure but the
// calling slot carries on.
void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Only owner bits are set, so whether the file is executable depends solely on the flag passed
    // in.
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        p |= QFile::ExeOwner;
    QVERIFY(f.setPermissions(p));
}

// A widget whose handler lets a failure escape, as a careless handler would.
class ThrowingWidget : public QWidget {
protected:
    // The throw happens inside Qt's event delivery, where no caller of the widget can catch it.
    void mousePressEvent(QMouseEvent*) override { throw ty3::DatabaseError("Connection lost"); }
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    // Fixture: a folder, two documents, an executable script, a desktop entry, a file with an
    // upper-case .EXE suffix, a script without the execute bit, and a link. Rows of
    // openDocument_data depend on each of these existing.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/folder")));
        writeFile(dir() + QStringLiteral("/notes.txt"), "notes", false);
        writeFile(dir() + QStringLiteral("/report.pdf"), "%PDF", false);
        writeFile(dir() + QStringLiteral("/tool"), "#!/bin/sh\n", true);
        writeFile(dir() + QStringLiteral("/start.desktop"), "[Desktop Entry]\n", false);
        writeFile(dir() + QStringLiteral("/setup.EXE"), "MZ", false);
        writeFile(dir() + QStringLiteral("/install.sh"), "echo\n", false);
        // QFile::link(target, linkName) makes manual.pdf the link and tool its target, so a
        // document suffix hides an executable.
        QVERIFY(
            QFile::link(dir() + QStringLiteral("/tool"), dir() + QStringLiteral("/manual.pdf")));
    }

    void registration()
    {
        // The default is the real desktop, owned by the application object.
        auto* fallback = dynamic_cast<ty3::QtDesktop*>(&ty3::desktop());
        QVERIFY(fallback);
        QCOMPARE(fallback->parent(), QCoreApplication::instance());
        {
            RecordingDesktop rec;
            // While the scope lives, desktop() returns rec. When the block ends, the fallback is
            // current again, which the last comparison checks.
            const ty3::ScopedDesktop scope(rec);
            QCOMPARE(&ty3::desktop(), static_cast<Desktop*>(&rec));
            // A plug-in's copy of the library finds it by the property alone.
            const QVariant v = qApp->property(ty3::kDesktopProperty);
            // The property stores the address as a quintptr, so it is read back as an integer and
            // reinterpreted as a pointer.
            QCOMPARE(reinterpret_cast<Desktop*>(v.value<quintptr>()), static_cast<Desktop*>(&rec));
        }
        QCOMPARE(&ty3::desktop(), static_cast<Desktop*>(fallback));
    }

    void openDocument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<OpenResult>("result");
        QTest::addColumn<QString>("url"); // what reaches the desktop; %D is the test folder

        QTest::newRow("https") << "https://example.com/a?b=1" << OpenResult::Opened
                               << "https://example.com/a?b=1";
        QTest::newRow("http, blanks around")
            << "  http://intranet/x  " << OpenResult::Opened << "http://intranet/x";
        QTest::newRow("ftp") << "ftp://files.example.com/f.zip" << OpenResult::Opened
                             << "ftp://files.example.com/f.zip";
        QTest::newRow("mailto") << "mailto:bob@example.com" << OpenResult::Opened
                                << "mailto:bob@example.com";
        // Local paths are handed on as file URLs.
        QTest::newRow("document path")
            << "%D/notes.txt" << OpenResult::Opened << "file://%D/notes.txt";
        QTest::newRow("document url")
            << "file://%D/report.pdf" << OpenResult::Opened << "file://%D/report.pdf";
        QTest::newRow("folder") << "%D/folder" << OpenResult::Opened << "file://%D/folder";
        // A missing document is still handed on, unlike a missing program further down, which is
        // refused.
        QTest::newRow("missing document")
            << "%D/gone.txt" << OpenResult::Opened << "file://%D/gone.txt";
        // "folder/../notes.txt" reaches the desktop normalised to notes.txt.
        QTest::newRow("dotted path")
            << "%D/folder/../notes.txt" << OpenResult::Opened << "file://%D/notes.txt";

        // Refused rows expect that nothing reaches the desktop. Programs are refused by execute
        // bit, through a link, by suffix in any case, and as .desktop or .sh files even without
        // the bit. Other hosts, relative and UNC paths, other schemes, host-less http and blank
        // text are refused too.
        QTest::newRow("executable") << "%D/tool" << OpenResult::Refused << "";
        QTest::newRow("executable url") << "file://%D/tool" << OpenResult::Refused << "";
        QTest::newRow("link to executable") << "%D/manual.pdf" << OpenResult::Refused << "";
        QTest::newRow("desktop entry") << "%D/start.desktop" << OpenResult::Refused << "";
        QTest::newRow("windows program") << "%D/setup.EXE" << OpenResult::Refused << "";
        QTest::newRow("script without x bit") << "%D/install.sh" << OpenResult::Refused << "";
        QTest::newRow("missing program") << "%D/gone.exe" << OpenResult::Refused << "";
        QTest::newRow("other host") << "file://server/share/a.txt" << OpenResult::Refused << "";
        QTest::newRow("relative path") << "notes.txt" << OpenResult::Refused << "";
        QTest::newRow("unc path") << "\\\\srv\\share\\a.txt" << OpenResult::Refused << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << OpenResult::Refused << "";
        QTest::newRow("smb") << "smb://srv/share/a.txt" << OpenResult::Refused << "";
        QTest::newRow("http without host") << "http:notes.txt" << OpenResult::Refused << "";
        QTest::newRow("blank") << "   " << OpenResult::Refused << "";
    }

    void openDocument()
    {
        QFETCH(QString, target);
        QFETCH(OpenResult, result);
        QFETCH(QString, url);
        // The placeholder is replaced in both the input and the expected URL, so the rows do not
        // depend on where the temp root lies.
        target.replace(QLatin1String("%D"), dir());
        url.replace(QLatin1String("%D"), dir());

        RecordingDesktop rec;
        QCOMPARE(rec.openDocument(target), result);
        if (url.isEmpty()) {
            QVERIFY(rec.opened().isEmpty());
        } else {
            QCOMPARE(rec.opened().size(), 1);
            QCOMPARE(rec.opened().first().toString(), url);
        }
        // A desktop that cannot open it reports failure, never success.
        rec.setOpenSucceeds(false);
        QCOMPARE(rec.openDocument(target),
                 result == OpenResult::Opened ? OpenResult::Failed : OpenResult::Refused);
    }

    void qtDesktopDoesNotOpenMissingFile()
    {
        ty3::QtDesktop qt;
        // The real desktop reports a missing document as Failed, while the executable is still
        // Refused.
        QCOMPARE(qt.openDocument(dir() + QStringLiteral("/gone.txt")), OpenResult::Failed);
        QCOMPARE(qt.openDocument(dir() + QStringLiteral("/tool")), OpenResult::Refused);
    }

    void executableName_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        // The name drops the directory and a ".exe" suffix in any case, then lower-cases what
        // remains. So "TY3Import.exe" gives "ty3import", and a name without a suffix is only
        // lower-cased.
        QTest::newRow("Moldwell") << "Moldwell.exe"
                                  << "moldwell";
        QTest::newRow("TY3Import") << "TY3Import.exe"
                                   << "ty3import";
        QTest::newRow("upper suffix") << "Vellumar.EXE"
                                      << "vellumar";
        QTest::newRow("no suffix") << "brimfeed"
                                   << "brimfeed";
        QTest::newRow("path") << "/opt/tessaly/Brimfeed.exe"
                              << "brimfeed";
    }

    void executableName()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(Desktop::executableName(program), expected);
        // siblingProgram places that name in the running application's directory.
        QCOMPARE(Desktop::siblingProgram(program),
                 QCoreApplication::applicationDirPath() + QLatin1Char('/') + expected);
    }

    void startProgram()
    {
        const QString script = dir() + QStringLiteral("/echo-args");
        const QString marker = dir() + QStringLiteral("/started.txt");
        // The script writes "$1|$2" to a temporary file and then renames it onto the marker, so
        // the marker only ever appears complete. The test polls up to ten seconds for it.
        writeFile(script,
                  "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$3.tmp\"\nmv \"$3.tmp\" \"$3\"\n",
                  true);
        ty3::QtDesktop qt;
        // The expected text "a b|" shows that "a b" stays one argument and the empty second
        // argument keeps its place, since $3 still names the marker.
        QVERIFY(qt.startProgram(script, {QStringLiteral("a b"), QString(), marker}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile f(marker);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a b|"));

        // Nothing that is not an executable file is started.
        QVERIFY(!qt.startProgram(dir() + QStringLiteral("/notes.txt")));
        QVERIFY(!qt.startProgram(dir() + QStringLiteral("/gone")));
        QVERIFY(!qt.startProgram(dir() + QStringLiteral("/folder")));
        QVERIFY(!qt.startProgram(QString()));

        // The recorder logs the failing start as well, but not the empty path, so three calls
        // leave two entries.
        RecordingDesktop rec;
        QVERIFY(rec.startProgram(QStringLiteral("/opt/moldwell"), {QStringLiteral("-x")}));
        rec.setStartSucceeds(false);
        QVERIFY(!rec.startProgram(QStringLiteral("/opt/vellumar")));
        QVERIFY(!rec.startProgram(QString()));
        QCOMPARE(rec.started().size(), 2);
        QCOMPARE(rec.started().first().path, QStringLiteral("/opt/moldwell"));
        QCOMPARE(rec.started().first().arguments, QStringList{QStringLiteral("-x")});
    }

    void soundAndTray()
    {
        RecordingDesktop rec;
        // Empty and blank paths play nothing; only the real path is recorded.
        rec.playSound(QString());
        rec.playSound(QStringLiteral("   "));
        rec.playSound(QStringLiteral("/sounds/alarm.wav"));
        QCOMPARE(rec.sounds(), QStringList{QStringLiteral("/sounds/alarm.wav")});

        int clicks = 0;
        // activateTray runs the callback registered here, as a click on the tray icon would.
        rec.setTrayActivated([&] { ++clicks; });
        QVERIFY(!rec.isTrayVisible());
        rec.setTrayIcon(QIcon(), QStringLiteral("Alarms"));
        rec.setTrayVisible(true);
        rec.activateTray();
        QVERIFY(rec.isTrayVisible());
        QCOMPARE(rec.trayToolTip(), QStringLiteral("Alarms"));
        QCOMPARE(clicks, 1);

        // Without a tray or an audio device the real desktop makes nothing and goes on.
        ty3::QtDesktop qt;
        // Assumes a run without a system tray. QtDesktop then creates no tray icon child, and it
        // creates a sound effect only when an audio output exists.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        qt.setTrayVisible(true);
        QVERIFY(qt.findChildren<QSystemTrayIcon*>().isEmpty());
        qt.playSound(dir() + QStringLiteral("/alarm.wav"));
        QCOMPARE(qt.findChildren<QSoundEffect*>().isEmpty(),
                 QMediaDevices::audioOutputs().isEmpty());
    }

    void help()
    {
        ty3::QtDesktop qt;
        // With no viewer set, showHelp logs this exact warning. QTest fails the test if an
        // expected message is not emitted.
        QTest::ignoreMessage(QtWarningMsg, "ty3::QtDesktop: no help window for topic 300");
        qt.showHelp(300);
        QList<int> shown;
        // Once a viewer is set, each topic, kHelpContents included, is passed to it in call order.
        qt.setHelpViewer([&](int topic) { shown.append(topic); });
        qt.showHelp(Desktop::kHelpContents);
        qt.showHelp(40);
        QCOMPARE(shown, (QList<int>{Desktop::kHelpContents, 40}));

        RecordingDesktop rec;
        rec.showHelp(15);
        QCOMPARE(rec.helpTopics(), QList<int>{15});
    }

    void busyCursorRestoresInEveryCase()
    {
        // Precondition: no override cursor is left over from earlier tests, so the final check
        // measures only this test.
        QVERIFY(!QGuiApplication::overrideCursor());
        try {
            const ty3::BusyCursor outer;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                ty3::BusyCursor inner;
                // The second restore() must do nothing. Popping again would remove the outer
                // cursor as well.
                inner.restore();
                inner.restore(); // once only: the outer cursor stays
                QVERIFY(QGuiApplication::overrideCursor());
            }
            QVERIFY(QGuiApplication::overrideCursor());
            // The exception leaves the try block, and the outer cursor's destructor must still pop
            // it, so no override cursor remains after the catch.
            throw ty3::FileError("disk full");
        } catch (const ty3::Error&) {
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void guardShowsTheStandardErrorBox_data()
    {
        // The value of "what" picks what the body throws, with 0 for nothing.
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("message"); // empty: no box
        QTest::newRow("nothing thrown") << 0 << true << "";
        QTest::newRow("database error") << 1 << false << "Table Machines is locked";
        // UserCancelled stops the body but shows no box.
        QTest::newRow("cancelled") << 2 << false << "";
        QTest::newRow("std exception") << 3 << false << "Größe überschritten";
        // A thrown value that is not an exception object gets a fixed generic text.
        QTest::newRow("anything else") << 4 << false << "An unknown error occurred.";
    }

    void guardShowsTheStandardErrorBox()
    {
        QFETCH(int, what);
        QFETCH(bool, completed);
        QFETCH(QString, message);
        ScriptedPrompter prompts;
        const ty3::ScopedPrompter scope(prompts);
        const ty3test::FailOnUnanswered answered(prompts);
        bool after = false;
        // guard returns true only when the body runs to its end. Every throw below makes it return
        // false and skip the assignment to after.
        const bool ran = ty3::guard([&] {
            switch (what) {
            case 1:
                throw ty3::DatabaseError(QStringLiteral("Table Machines is locked"));
            case 2:
                throw ty3::UserCancelled();
            case 3:
                throw std::runtime_error("Größe überschritten");
            case 4:
                throw 42;
            }
            after = true;
        });
        QCOMPARE(ran, completed);
        QCOMPARE(after, completed);
        if (message.isEmpty()) {
            // On failure the prompter's own description of the prompts it saw is printed.
            QVERIFY2(prompts.asks().isEmpty(), qPrintable(prompts.describe()));
        } else {
            QCOMPARE(prompts.asks().size(), 1);
            QCOMPARE(prompts.asks().first().kind, ScriptedPrompter::Kind::Message);
            QCOMPARE(prompts.asks().first().text, message);
            QCOMPARE(prompts.asks().first().icon, ty3::Prompter::Icon::Critical);
        }
    }

    void handlerWrapsConnectedBodies()
    {
        ScriptedPrompter prompts;
        const ty3::ScopedPrompter scope(prompts);
        const ty3test::FailOnUnanswered answered(prompts);
        QPushButton button;
        button.setCheckable(true);
        QList<bool> seen;
        // Each click runs both slots. The first records the checked state, which for a checkable
        // button goes true then false. The second throws on every click, yet the button keeps
        // working, giving two messages.
        QObject::connect(&button, &QAbstractButton::clicked, &button,
                         ty3::handler([&](bool checked) { seen.append(checked); }));
        QObject::connect(&button, &QAbstractButton::clicked, &button, ty3::handler([] {
            throw ty3::FileError(QStringLiteral("Cannot write export.txt"));
        }));
        button.click();
        button.click();
        QCOMPARE(seen, (QList<bool>{true, false}));
        QCOMPARE(prompts.asks().size(), 2);
        QCOMPARE(prompts.asks().at(1).text, QStringLiteral("Cannot write export.txt"));
    }

    void notifyIsTheLastNet()
    {
        // The notify() net exists only on ty3::Application, which main creates.
        QVERIFY(qobject_cast<ty3::Application*>(qApp));
        ScriptedPrompter prompts;
        const ty3::ScopedPrompter scope(prompts);
        const ty3test::FailOnUnanswered answered(prompts);
        ThrowingWidget w;
        w.resize(50, 50);
        w.show();
        // Two clicks, each throwing from mousePressEvent. Both must produce a critical message,
        // and the second click must still be delivered.
        QTest::mouseClick(&w, Qt::LeftButton);
        QTest::mouseClick(&w, Qt::LeftButton);
        // Shown each time, and the program goes on.
        QCOMPARE(prompts.asks().size(), 2);
        QCOMPARE(prompts.asks().first().text, QStringLiteral("Connection lost"));
        QCOMPARE(prompts.asks().first().icon, ty3::Prompter::Icon::Critical);
    }
};

// The programs' own application object, so that its notify() is under test.
int main(int argc, char** argv)
{
    // Runs before the application object is constructed.
    ty3test::prepareProcess();
    ty3::Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDesktop tc;
    // Records this source file's location for QTest.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_desktop.moc"
