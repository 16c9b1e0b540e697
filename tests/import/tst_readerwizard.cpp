// The wizard offers the table and spreadsheet kinds: it tells them from the file, shows the
// rows read by the right reader, turns off the text options, and the import takes them.
#include "api/Connection.h"
#include "brimfeed/ImportWizard.h"
#include "brimfeed/TfrmMain.h"
#include "platform/data/Sql.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString fixture(const char* name)
{
    return S(TY3_SOURCE_DIR "/tests/import/data/readers/") + S(name);
}

void shoot(QWidget* w, const QString& name)
{
    QDir().mkpath(S("/tmp/shots"));
    w->grab().save(S("/tmp/shots/brimfeed-") + name + S(".png"));
}

} // namespace

class TestReaderWizard : public QObject {
    Q_OBJECT

private slots:
    void kindFromTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("decimalOffered");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("firstColumn");
        const QStringList machines = {S("PC-101"), S("PC-102"), S("PC-103")};
        QTest::newRow("html") << fixture("machines.html") << S("HTML table") << true << 7
                              << machines;
        QTest::newRow("xml") << fixture("machines_sheet.xml") << S("XML") << true << 7 << machines;
        // A row that cannot be read shows why in the preview.
        QTest::newRow("xlsx") << fixture("bad_shared_index.xlsx") << S("Excel workbook (.xlsx)")
                              << false << 1
                              << QStringList{S("A cell refers to a shared text that the file "
                                               "does not have"),
                                             S("Name")};
    }

    void kindFromTheFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(bool, decimalOffered);
        QFETCH(int, columns);
        QFETCH(QStringList, firstColumn);
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(file);
        w.next();
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
        QCOMPARE(w.findChild<QComboBox*>(S("cboFormat"))->currentText(), format);
        QVERIFY(!w.findChild<QComboBox*>(S("cboDelimiter"))->isEnabled());
        QCOMPARE(w.findChild<QComboBox*>(S("cboDecimal"))->isEnabled(), decimalOffered);
        auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
        QCOMPARE(preview->columnCount(), columns);
        QStringList shown;
        for (int r = 0; r < preview->rowCount(); ++r)
            shown << preview->item(r, 0)->text();
        QCOMPARE(shown, firstColumn);
        shoot(&w, S("wizard-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // A file that is not what its name says: the message names the cause, the page stays.
    void damagedFileStopsOnFirstPage()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(fixture("not_zip.xlsx"));
        auto* format = w.findChild<QComboBox*>(S("cboFormat"));
        format->setCurrentIndex(format->findText(S("Excel workbook (.xlsx)")));
        emit format->activated(format->currentIndex()); // as the user picking it
        w.next();
        QCOMPARE(w.currentId(), int(TImportWizard::FilePage));
        QCOMPARE(prompter.asks().size(), 1);
        QVERIFY2(prompter.asks()[0].text.contains(S("not_zip.xlsx cannot be read as an Excel "
                                                    "workbook (.xlsx): it is not a zip file")),
                 qPrintable(prompter.asks()[0].text));
        shoot(&w, S("wizard-file-kinds"));
    }

    void importHtmlThroughWizard_data() { ty3test::addEngineRows(); }
    void importHtmlThroughWizard()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        TfrmMain form;
        form.show();
        form.findChild<QComboBox*>(S("cboTable"))->setCurrentText(S("Machines"));
        form.setWizardRunner([&](TImportWizard& w) {
            w.show();
            w.findChild<QLineEdit*>(S("edFileName"))->setText(fixture("machines.html"));
            w.next();
            w.next();
            if (w.currentId() != TImportWizard::MappingPage)
                return int(QDialog::Rejected);
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        form.findChild<QPushButton*>(S("btnOK"))->click();
        QVERIFY2(prompter.unexpected().isEmpty(), qPrintable(prompter.describe()));
        QCOMPARE(prompter.asks().size(), 1);
        QVERIFY2(prompter.asks()[0].text.contains(S("3 rows were imported.")),
                 qPrintable(prompter.asks()[0].text));
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(),
                                  S("SELECT Notes FROM Machines WHERE Description='PC-101'"))
                     .toString(),
                 S("first line\nsecond line"));
    }
};

TY3_TEST_MAIN(TestReaderWizard)
#include "tst_readerwizard.moc"
