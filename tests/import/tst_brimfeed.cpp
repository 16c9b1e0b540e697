// Brimfeed's window and wizard, driven through their object names with scripted answers.
#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "brimfeed/ImportWizard.h"
#include "brimfeed/TfrmMain.h"
#include "platform/data/Sql.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Turns a UTF-8 literal into a QString, so texts with characters beyond ASCII, such as the arrow
// the preview shows, compare exactly.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Saves a picture of the widget as /tmp/shots/brimfeed-<name>.png, making the folder first; the
// result of save() is not checked, so a picture that cannot be written leaves the test's outcome
// as it is.
void shoot(QWidget* w, const QString& name)
{
    QDir().mkpath(S("/tmp/shots"));
    w->grab().save(S("/tmp/shots/brimfeed-") + name + S(".png"));
}

} // namespace

// Each slot installs a ScriptedPrompter for its own lifetime, builds the main window and hands the
// wizard to a runner set with setWizardRunner before OK is clicked. The runner's return value
// stands for the wizard's result, and returning Rejected is how a script gives up when one of its
// own checks fails.
class TestBrimfeed : public QObject {
    Q_OBJECT

private slots:
    void leftWithoutData()
    {
        // The prompter and its scope are declared before the form, so the form is destroyed first,
        // while the scripted prompter is still installed.
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TfrmMain form;
        form.show();
        auto* cboTable = form.findChild<QComboBox*>(S("cboTable"));
        // Contacts is chosen when the window opens, among seven tables.
        QCOMPARE(cboTable->currentText(), S("Contacts"));
        QCOMPARE(cboTable->count(), 7);
        shoot(&form, S("main"));
        cboTable->setCurrentText(S("Networks"));
        QString proposed;
        // The runner is called from the click below, so proposed is filled in before it is
        // compared.
        form.setWizardRunner([&](TImportWizard& w) {
            proposed = w.findChild<QLineEdit*>(S("edFileName"))->text();
            return int(QDialog::Rejected);
        });
        form.findChild<QPushButton*>(S("btnOK"))->click();
        // Only the file name is compared, so the folder the wizard proposes does not matter.
        QCOMPARE(QFileInfo(proposed).fileName(), S("Networks.txt"));
        // Cancelled by the user, who knows that nothing was imported: no message.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        // After a cancel the status bar still reads "Done." and the window has hidden itself.
        QCOMPARE(form.findChild<QStatusBar*>(S("statBar"))->currentMessage(), S("Done."));
        QVERIFY(!form.isVisible());
    }

    // A file without a row still says so.
    void fileWithoutRows_data() { ty3test::addEngineRows(); }
    // The file is written with one data row, so the wizard's first pages see data; the runner then
    // cuts it back to its header before returning Accepted, so only the import itself finds no
    // row.
    void fileWithoutRows()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QString file = ty3test::tempRoot() + S("/header_only.csv");
        {
            // The block closes the file before the window opens it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Type\r\nLAN,Ethernet\r\n");
        }
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TfrmMain form;
        form.show();
        form.findChild<QComboBox*>(S("cboTable"))->setCurrentText(S("Networks"));
        form.setWizardRunner([&](TImportWizard& w) {
            w.findChild<QLineEdit*>(S("edFileName"))->setText(file);
            w.next();
            w.next();
            // The file loses its row before the import reads it.
            QFile f(file);
            // If the file cannot be rewritten, the runner cancels, so no message is asked and the
            // count below fails instead of the test passing for another reason.
            if (!f.open(QIODevice::WriteOnly))
                return int(QDialog::Rejected);
            f.write("Description,Type\r\n");
            f.close();
            return int(QDialog::Accepted);
        });
        form.findChild<QPushButton*>(S("btnOK"))->click();
        // Exactly one message, and it is the one for an empty file.
        QCOMPARE(prompter.asks().size(), 1);
        QCOMPARE(prompter.asks()[0].text, S("Nothing to import!"));
    }

    // F1 and the Help buttons of the window and the wizard open Brimfeed's page.
    void helpFromEveryWindow()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        ty3::RecordingDesktop desktop;
        const ty3::ScopedDesktop scoped(desktop);
        TfrmMain form;
        form.show();
        // Key clicks are sent to a window, so the test waits until the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* help = form.findChild<QPushButton*>(S("btnHelp"));
        QVERIFY(help);
        QCOMPARE(help->text(), S("&Help"));
        // The window's Help button and its F1 record two topics before the wizard opens.
        help->click();
        QTest::keyClick(&form, Qt::Key_F1);
        QList<int> wizardTopics;
        form.setWizardRunner([&](TImportWizard& w) {
            w.show();
            // A wizard that is never shown cancels and leaves wizardTopics empty, so the
            // comparison below fails.
            if (!QTest::qWaitForWindowExposed(&w))
                return int(QDialog::Rejected);
            w.button(QWizard::HelpButton)->click();
            QTest::keyClick(&w, Qt::Key_F1);
            // On the page of a file that cannot be read, once its message is closed.
            w.next();
            QTest::keyClick(w.currentPage(), Qt::Key_F1);
            // helpTopics() holds every topic recorded since the desktop was installed, including
            // the window's two.
            wizardTopics = desktop.helpTopics();
            return int(QDialog::Rejected);
        });
        form.findChild<QPushButton*>(S("btnOK"))->click();
        // Five entries: the window's button and F1, then the wizard's Help button, its F1 and the
        // F1 on the page reached by next().
        const QList<int> brimfeed(5, ty3::help::kBrimfeed);
        QCOMPARE(wizardTopics, brimfeed);
        QVERIFY(ty3::help::topic(ty3::help::kBrimfeed));
        QCOMPARE(QString::fromLatin1(ty3::help::topic(ty3::help::kBrimfeed)->page),
                 S("brimfeed.html"));
    }

    void importThroughWizard_data() { ty3test::addEngineRows(); }
    // A whole import through the window: the file, the preview, the mapping, a saved profile, then
    // Finish.
    void importThroughWizard()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::ScriptedPrompter prompter;
        // The queued input answers the name asked for when Save Profile is clicked; the profile is
        // looked for under that name at the end.
        prompter.answerInput(S("Weekly stock"));
        ty3::ScopedPrompter scope(prompter);
        TfrmMain form;
        form.show();
        form.findChild<QComboBox*>(S("cboTable"))->setCurrentText(S("Miscellany"));
        form.setWizardRunner([&](TImportWizard& w) {
            w.show();
            w.findChild<QLineEdit*>(S("edFileName"))
                ->setText(S(TY3_SOURCE_DIR "/tests/import/data/miscellany.csv"));
            shoot(&w, S("wizard-file"));
            w.next();
            // Each check cancels the wizard when it fails, so the messages and rows compared after
            // the click fail too.
            if (w.currentId() != TImportWizard::OptionsPage)
                return int(QDialog::Rejected);
            auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
            // The amount as it will be stored.
            if (preview->rowCount() != 3 || preview->item(2, 2)->text() != S("1,200 \u2192 1200"))
                return int(QDialog::Rejected);
            shoot(&w, S("wizard-options"));
            w.next();
            // The mapping page has one combo per field, named cboMap_ followed by the field's
            // name; Location is proposed from the file column of the same name.
            auto* map = w.findChild<QComboBox*>(S("cboMap_Location"));
            if (!map || map->currentText() != S("Location"))
                return int(QDialog::Rejected);
            shoot(&w, S("wizard-mapping"));
            w.findChild<QPushButton*>(S("btnSaveProfile"))->click();
            w.button(QWizard::FinishButton)->click();
            // The wizard's result after Finish is what the window gets back.
            return w.result();
        });
        form.findChild<QPushButton*>(S("btnOK"))->click();
        QVERIFY2(prompter.unexpected().isEmpty(), qPrintable(prompter.describe()));
        // Two questions in all: the profile's name and then the report, which is read from the
        // second.
        QCOMPARE(prompter.asks().size(), 2);
        QVERIFY2(prompter.asks()[1].text.startsWith(S("Import completed Successfully!")),
                 qPrintable(prompter.asks()[1].text));
        QVERIFY(prompter.asks()[1].text.contains(S("3 rows were imported.")));
        QCOMPARE(form.findChild<QStatusBar*>(S("statBar"))->currentMessage(), S("Done."));
        QVERIFY(TY3_ImportProfileNames().contains(S("Weekly stock")));

        // Three records in file order, one location for both spellings.
        const QList<QSqlRecord> rows = ty3::sql::rows(
            ty3::mainConnection(),
            S("SELECT m.Description, m.Total, m.Minimum, o.Description AS Location FROM "
              "Miscellany m LEFT JOIN Organisations o ON o.ID=m.LocationID ORDER BY m.ID"));
        // The LEFT JOIN keeps a machine without a location, whose Location column is then Null;
        // ORDER BY ID gives the rows in file order.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value(0).toString(), S("Printer paper"));
        QCOMPARE(rows[0].value(1).toInt(), 40);
        QCOMPARE(rows[0].value(3).toString(), S("Store Room"));
        QCOMPARE(rows[1].value(3).toString(), S("Store Room"));
        // The third row: its amount of 1,200 is stored as 1200, its Minimum is 0 and it has no
        // location.
        QCOMPARE(rows[2].value(1).toInt(), 1200);
        QCOMPARE(rows[2].value(2).toInt(), 0);
        QVERIFY(rows[2].value(3).isNull());
    }
};

TY3_TEST_MAIN(TestBrimfeed)
#include "tst_brimfeed.moc"
