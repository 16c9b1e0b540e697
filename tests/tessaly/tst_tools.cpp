// Starting the other programs: the launcher's remembered path and its fallback beside the
// program, the import chooser with its close question, and the main window's tools commands
// (field manager, import, export) on a real main window.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/TY3_Lib.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgFieldManager.h"
#include "tessaly/Main.h"
#include "tessaly/SelectImportFormat.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using fixtures::S;

namespace {

// Creates a subfolder of the test temp root, if it is missing, and returns its path. mkpath also
// succeeds when the folder already exists, so a later run with the same name reuses it.
QString folder(const QString& name)
{
    const QString path = QDir(ty3test::tempRoot()).filePath(name);
    QDir().mkpath(path);
    return path;
}

/// A stand-in program file (it is never run: the recording desktop only notes the start).
QString program(const QString& dir, const QString& name)
{
    // An existing file is truncated. The owner execute bit is added to the file's current
    // permissions, so the file counts as a runnable program wherever that bit is checked.
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// This is the settings store under the product key. The tests clear it, seed remembered program
// paths in it, and read them back from it.
ty3::Settings product()
{
    return ty3::Settings(QString::fromLatin1(ty3::kProductKey));
}

} // namespace

class TestTools : public ty3test::WindowTest {
    Q_OBJECT

private slots:
    // Every value under the product key is deleted before each row. Without this, a path
    // remembered by an earlier row could decide which program this row starts.
    void init()
    {
        startWindows();
        ty3::Settings root = product();
        for (const QString& name : root.valueNames())
            root.deleteValue(name);
        root.sync();
    }

    // The program folder is reset to empty, so later tests do not look for siblings in a folder
    // that belonged to one row.
    void cleanup()
    {
        finishWindows();
        ty3::Desktop::setProgramFolder(QString());
    }

    // Each row names symbolic keys that runModule maps to real paths. For example, in "stale path
    // replaced once started" the remembered path points into a folder that does not exist and a
    // sibling is present. The sibling starts, so the setting ends up holding the sibling's path.
    // In "nowhere" nothing is found: the message is checked and the stale value stays.
    void runModule_data()
    {
        QTest::addColumn<QString>("remembered"); // "", "valid", "stale", "folder"
        QTest::addColumn<bool>("sibling");
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QString>("started"); // "", "remembered", "sibling"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // what the setting holds afterwards

        QTest::newRow("first start, beside the program") << "" << true << true << "sibling"
                                                         << ""
                                                         << "sibling";
        QTest::newRow("remembered path wins") << "valid" << true << true << "remembered"
                                              << ""
                                              << "remembered";
        QTest::newRow("stale path replaced once started") << "stale" << true << true << "sibling"
                                                          << ""
                                                          << "sibling";
        QTest::newRow("a folder is no program") << "folder" << true << true << "sibling"
                                                << ""
                                                << "sibling";
        QTest::newRow("nowhere") << "stale" << false << true << ""
                                 << "Cannot find moldwell"
                                 << "stale";
        QTest::newRow("not started: nothing remembered") << "stale" << true << false << "sibling"
                                                         << "could not be started"
                                                         << "stale";
    }

    void runModule()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, sibling);
        QFETCH(bool, startWorks);
        QFETCH(QString, started);
        QFETCH(QString, message);
        QFETCH(QString, stored);

        // Spaces in the data tag become dashes, so each row gets its own program folder. The
        // sibling is removed first so that a file left by an earlier run cannot satisfy a row that
        // has none.
        const QString beside = folder(S("bin-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        ty3::Desktop::setProgramFolder(beside);
        const QString siblingPath = QDir(beside).filePath(S("moldwell"));
        QFile::remove(siblingPath);
        if (sibling)
            program(beside, S("moldwell"));
        const QString elsewhere = program(folder(S("elsewhere")), S("moldwell"));
        // This maps each symbolic key to a path. "valid" and "remembered" both resolve to the same
        // program in the "elsewhere" folder. "folder" resolves to a directory, which the launcher
        // must pass over.
        const QMap<QString, QString> paths = {{S(""), S("")},
                                              {S("valid"), elsewhere},
                                              {S("stale"), S("/no/such/folder/moldwell")},
                                              {S("folder"), beside},
                                              {S("remembered"), elsewhere},
                                              {S("sibling"), siblingPath}};
        // An empty key leaves the setting unwritten, as on a first start.
        if (!remembered.isEmpty()) {
            ty3::Settings reg = product();
            reg.writeString(S("moldwell"), paths.value(remembered));
            reg.sync();
        }
        m_desktop->setStartSucceeds(startWorks);

        // The quoted pair must reach the program as the single argument "two words", not as two
        // arguments.
        const bool ok = TY3_Lib_RunModule(S("moldwell"), S("--one \"two words\""));
        // A true result is expected only when some program was picked and the recording desktop
        // was told its start succeeds.
        QCOMPARE(ok, !started.isEmpty() && startWorks);
        if (started.isEmpty()) {
            QVERIFY(m_desktop->started().isEmpty());
        } else {
            QCOMPARE(m_desktop->started().size(), 1);
            QCOMPARE(m_desktop->started().first().path, paths.value(started));
            QCOMPARE(m_desktop->started().first().arguments,
                     (QStringList{S("--one"), S("two words")}));
        }
        if (message.isEmpty()) {
            QVERIFY(m_prompter->asks().isEmpty());
        } else {
            QCOMPARE(m_prompter->asks().size(), 1);
            QVERIFY2(m_prompter->asks().first().text.contains(message),
                     qPrintable(m_prompter->asks().first().text));
        }
        // A stored path changes only after a successful start. Both the "nowhere" row and the
        // failed-start row keep the stale value.
        QCOMPARE(product().readString(S("moldwell")), paths.value(stored));
    }

    // entry is the list row: 0 is the older product, 1 is transfer (ty3import) and 2 is file
    // import (brimfeed). An answer of NoButton queues nothing, and the row then expects a single
    // information message instead of the close question.
    void importChooser_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("answer"); // QMessageBox::StandardButton, NoButton: not asked
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QString>("started");
        QTest::addColumn<bool>("closing");

        QTest::newRow("older product: not part of this system")
            << 0 << true << int(QMessageBox::NoButton) << true << "" << false;
        QTest::newRow("transfer program missing")
            << 1 << false << int(QMessageBox::NoButton) << true << "" << false;
        QTest::newRow("transfer, No") << 1 << true << int(QMessageBox::No) << true << "" << false;
        QTest::newRow("transfer, Yes")
            << 1 << true << int(QMessageBox::Yes) << true << "ty3import" << true;
        QTest::newRow("file import, Yes")
            << 2 << true << int(QMessageBox::Yes) << true << "brimfeed" << true;
        QTest::newRow("file import, Yes, but it does not start")
            << 2 << true << int(QMessageBox::Yes) << false << "brimfeed" << false;
    }

    void importChooser()
    {
        QFETCH(int, entry);
        QFETCH(bool, installed);
        QFETCH(int, answer);
        QFETCH(bool, startWorks);
        QFETCH(QString, started);
        QFETCH(bool, closing);

        const QString beside =
            folder(S("import-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        ty3::Desktop::setProgramFolder(beside);
        // When installed is false, the row's folder holds neither program, so entries 1 and 2 must
        // report that the program is not installed.
        if (installed) {
            program(beside, S("ty3import"));
            program(beside, S("brimfeed"));
        }
        m_desktop->setStartSucceeds(startWorks);
        // An answer is queued only for rows that expect the close question. The later
        // pendingAnswers check of 0 proves that it was consumed.
        if (answer != QMessageBox::NoButton)
            m_prompter->answerButton(QMessageBox::StandardButton(answer));

        TfrmSelectImportFormat chooser;
        QCOMPARE(chooser.windowTitle(), S("Select data source"));
        // The chooser offers three entries, and the first is selected before the user picks
        // anything.
        QCOMPARE(chooser.lstFormat->count(), 3);
        QCOMPARE(chooser.lstFormat->currentRow(), 0);
        chooser.show();
        chooser.lstFormat->setCurrentRow(entry);
        chooser.btnOK->click();

        // The client closes only after Yes and a successful start. The chooser hides itself in
        // that case, and it stays shown after No or after a failed start.
        QCOMPARE(chooser.ClosingClient(), closing);
        QCOMPARE(chooser.isVisible(), !closing);
        // The failed-start row still expects brimfeed in the record, because the desktop notes
        // each attempt whether or not it succeeds.
        if (started.isEmpty())
            QVERIFY(m_desktop->started().isEmpty());
        else
            QCOMPARE(m_desktop->started().first().path, QDir(beside).filePath(started));
        // The prompter must have used every queued answer and seen no prompt it was not told to
        // expect.
        QCOMPARE(m_prompter->pendingAnswers(), 0);
        QCOMPARE(m_prompter->unexpected().size(), 0);
        if (answer != QMessageBox::NoButton) {
            QCOMPARE(
                m_prompter->asks().first().text,
                S("In order for the import program to function properly Tessaly will have to "
                  "be closed. Do you want to close Tessaly now and continue with the import?"));
        } else {
            // A row without a queued answer must get exactly one message, and the message differs
            // for entry 0 and for a missing program.
            QCOMPARE(m_prompter->asks().size(), 1);
            QVERIFY(m_prompter->asks().first().text.contains(
                entry == 0 ? S("not part of this system") : S("has not been installed")));
        }
    }

    // The tools commands of a real main window: enabled, and each opens its window; an import
    // that has started closes the client.
    void mainWindowTools()
    {
        // db keeps the fresh SQLite connection open for the whole test. The data modules and
        // CurrentUser are set up before the main window and torn down at the end in reverse order.
        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        auto refresh = std::make_unique<TdmRefresh>();
        auto lookup = std::make_unique<TdmLookup>();
        lookup->dbLookupCreate();
        auto explorer = std::make_unique<TdmExplorer>();
        explorer->DataModuleCreate();
        auto module = std::make_unique<TdmMain>();
        module->dbMainCreate();
        CurrentUser = new TCurrentUser;
        auto window = std::make_unique<TfrmMain>();
        window->show();

        // qFatal stops the run at once when an action is missing. Otherwise every later step would
        // dereference null.
        const auto action = [&](const char* name) {
            auto* a = window->findChild<QAction*>(S(name));
            if (!a)
                qFatal("no action %s", name);
            return a;
        };
        // All five commands must be enabled on a freshly shown main window.
        for (const char* name :
             {"actFieldManager", "actImport", "actExport", "actReportCentre", "actMoldwell"})
            QVERIFY2(action(name)->isEnabled(), name);

        // Tools > Vellumar and Tools > Moldwell start their program beside this one and remember
        // where.
        const std::pair<const char*, const char*> siblings[] = {{"actReportCentre", "vellumar"},
                                                                {"actMoldwell", "moldwell"}};
        // Each program gets its own folder, so the single started entry can only be the file
        // created just before the trigger.
        for (const auto& [actionName, programName] : siblings) {
            const QString name = S(programName);
            const QString beside = folder(S("main-") + name);
            ty3::Desktop::setProgramFolder(beside);
            const QString path = program(beside, name);
            action(actionName)->trigger();
            QCOMPARE(m_desktop->started().size(), 1);
            QCOMPARE(m_desktop->started().first().path, path);
            QVERIFY(m_desktop->started().first().arguments.isEmpty());
            // The key is the capitalised name plus ".exe": "vellumar" becomes "Vellumar.exe". This
            // differs from runModule, which stores under the bare "moldwell".
            const QString key = name.left(1).toUpper() + name.mid(1) + S(".exe");
            QCOMPARE(product().readString(key), path);
            QVERIFY(m_prompter->asks().isEmpty());
            // The desktop's records are cleared so that the next iteration's size check of 1
            // counts only its own start.
            m_desktop->clear();
        }

        action("actFieldManager")->trigger();
        // The action hands the window back to nobody, so it is found among the top-level widgets.
        // The QPointer turns null once the manager is destroyed, which the end of the test relies
        // on.
        QPointer<TfrmDlgFieldManager> manager;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<TfrmDlgFieldManager*>(w))
                manager = m;
        }
        QVERIFY(manager);
        QVERIFY(manager->isVisible());
        // The manager has no parent widget, so its later destruction with the main window cannot
        // come from Qt parent ownership.
        QVERIFY(!manager->parentWidget());

        {
            // The export dialog runs modally, so the driver answers it by pressing Cancel. The
            // scope destroys the driver before the import part sets up its own.
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgExport"),
                          [](QWidget* w) { w->findChild<QPushButton*>(S("btnCancel"))->click(); });
            action("actExport")->trigger();
            QVERIFY(driver.allHandled());
            QVERIFY(driver.failures().isEmpty());
        }

        const QString beside = folder(S("main-import"));
        ty3::Desktop::setProgramFolder(beside);
        program(beside, S("brimfeed"));
        // Yes is queued before the trigger, because the close question is asked inside the
        // chooser's modal loop, where the test cannot step in.
        m_prompter->answerButton(QMessageBox::Yes);
        QSignalSpy closed(window.get(), &TfrmMain::closed);
        {
            ty3test::ModalDriver driver;
            // Row 2 is file import, so brimfeed is the program started from the main-import
            // folder.
            driver.expect(S("frmSelectImportFormat"), [](QWidget* w) {
                auto* chooser = static_cast<TfrmSelectImportFormat*>(w);
                chooser->lstFormat->setCurrentRow(2);
                chooser->btnOK->click();
            });
            action("actImport")->trigger();
            QVERIFY(driver.allHandled());
        }
        // One start, one closed signal and a hidden main window show that a started import closes
        // the client.
        QCOMPARE(m_desktop->started().size(), 1);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window->isVisible());

        // The field manager goes with the main window.
        window.reset();
        // Deletions posted with deleteLater are flushed, so a manager destroyed that way is gone
        // before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!manager);
        // CurrentUser is deleted and set to null before the modules are destroyed in the reverse
        // of their creation order.
        delete CurrentUser;
        CurrentUser = nullptr;
        module.reset();
        explorer.reset();
        lookup.reset();
        refresh.reset();
    }
};

TY3_TEST_MAIN(TestTools)
#include "tst_tools.moc"
