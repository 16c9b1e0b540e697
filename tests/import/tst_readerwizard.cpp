// The wizard offers the table and spreadsheet kinds: it tells them from the file, shows the
// rows read by the right reader, turns off the text options, and the import takes them.
#include "api/Connection.h"
#include "brimfeed/ImportWizard.h"
#include "import/WizardImport.h"
#include "platform/data/Sql.h"
#include "platform/fileio/FramedSheetReader.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "support/Wk1Writer.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// Converts a UTF-8 literal to a QString, so that texts with characters such as "é" or "€" compare
// equal to what the wizard shows.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString fixture(const char* name)
{
    // TY3_SOURCE_DIR is a string literal that joins the directory at compile time, so the result
    // is always an absolute path into the source tree's reader fixtures, for example
    // ".../tests/import/data/readers/machines.html".
    return S(TY3_SOURCE_DIR "/tests/import/data/readers/") + S(name);
}

/// Keeps a picture of the window when a person asked for pictures (TY3_SHOT_DIR).
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
    // When the variable is unset or empty, no picture is taken and the test runs the same.
    if (dir.isEmpty())
        return;
    // mkpath also makes any missing parent directories; saving into a directory that does not
    // exist would fail.
    QDir().mkpath(dir);
    // The picture name gets a fixed prefix, so shoot(w, "wizard-xls") writes
    // "<dir>/brimfeed-wizard-xls.png".
    w->grab().save(dir + S("/brimfeed-") + name + S(".png"));
}

} // namespace

// Each data-driven slot runs once per row added by its _data partner, and each row's tag names the
// picture that shoot takes.
class TestReaderWizard : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test. It points the sheet reader at the helper program built next to
    // the tests and writes the Lotus fixture that the "lotus" row of kindFromTheFile_data needs.
    void initTestCase()
    {
        ty3::fileio::setSheetHelperProgram(S(TY3_BIN_DIR "/ty3sheetread"));
        QFile wk1(ty3test::tempRoot() + S("/machines.wk1"));
        QVERIFY(wk1.open(QIODevice::WriteOnly));
        // The QFile is closed and flushed when it leaves this scope, before any test opens the
        // file.
        wk1.write(ty3test::machinesWk1());
    }

    // The rows share one set of expected columns. HTML and XML are texts, so they still offer a
    // decimal separator; binary sheets do not. No kind offers a delimiter.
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
        QTest::newRow("xls") << fixture("machines.xls") << S("Excel 97-2003 workbook (.xls)")
                             << false << 7 << machines;
        // This file is the one initTestCase wrote into the temporary root, not a fixture from the
        // source tree.
        QTest::newRow("lotus") << ty3test::tempRoot() + S("/machines.wk1")
                               << S("Lotus 1-2-3 (.wks, .wk1, .wk3, .wk4, .123)") << false << 7
                               << machines;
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
        // Binding the prompter for this scope lets every message the wizard raises be counted
        // through asks() and listed by describe().
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(file);
        // No format was picked, so the wizard must recognise the kind from the file while it moves
        // to the options page.
        w.next();
        // Any message here means the file was not read. describe() lists the messages in the
        // failure text.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
        QCOMPARE(w.findChild<QComboBox*>(S("cboFormat"))->currentText(), format);
        QVERIFY(!w.findChild<QComboBox*>(S("cboDelimiter"))->isEnabled());
        QCOMPARE(w.findChild<QComboBox*>(S("cboDecimal"))->isEnabled(), decimalOffered);
        auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
        QCOMPARE(preview->columnCount(), columns);
        QStringList shown;
        // Collects column 0 of every preview row. For the xlsx row the preview has one column and
        // two rows: the unreadable row's reason, then "Name".
        for (int r = 0; r < preview->rowCount(); ++r)
            shown << preview->item(r, 0)->text();
        QCOMPARE(shown, firstColumn);
        // The data tag names the picture, for example "wizard-lotus".
        shoot(&w, S("wizard-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // A file that is not what its name says, or that the reader cannot take: the message names
    // the cause, the page stays.
    void damagedFileStopsOnFirstPage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format"); // picked by the user; empty: guessed
        QTest::addColumn<QString>("message");
        QTest::newRow("xlsx") << fixture("not_zip.xlsx") << S("Excel workbook (.xlsx)")
                              << S("not_zip.xlsx cannot be read as an Excel workbook (.xlsx): it "
                                   "is not a zip file");
        // An empty format leaves the kind to the wizard's own guess. The message is checked with
        // contains, so only this prefix has to match.
        QTest::newRow("xls") << fixture("crashes_reader.xls") << QString()
                             << S("crashes_reader.xls could not be read: ");
        // A CSV file is forced through the Quattro Pro reader, which must reject it by its
        // content.
        QTest::newRow("quattro") << fixture("machines.csv")
                                 << S("Quattro Pro (.wq1, .wq2, .wb1, .wb2, .wb3, .qpw)")
                                 << S("machines.csv could not be read: it is not a Lotus 1-2-3 or "
                                      "Quattro Pro file.");
    }

    void damagedFileStopsOnFirstPage()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QString, message);
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(file);
        auto* formats = w.findChild<QComboBox*>(S("cboFormat"));
        if (!format.isEmpty()) {
            // findText returns -1 for a missing entry, and setCurrentIndex(-1) clears the choice.
            // The check on the next line catches a format text that is not offered.
            formats->setCurrentIndex(formats->findText(format));
            QVERIFY(formats->currentIndex() >= 0);
            // setCurrentIndex never emits activated, and the wizard reacts to activated, so the
            // signal is sent by hand.
            emit formats->activated(formats->currentIndex()); // as the user picking it
        }
        w.next();
        // A failed read keeps the wizard on the file page instead of moving to the options page.
        QCOMPARE(w.currentId(), int(TImportWizard::FilePage));
        // Exactly one message is expected: the reason the file could not be read.
        QCOMPARE(prompter.asks().size(), 1);
        QVERIFY2(prompter.asks()[0].text.contains(message), qPrintable(prompter.asks()[0].text));
        if (QTest::currentDataTag() == QLatin1String("xlsx"))
            shoot(&w, S("wizard-file-kinds"));
    }

    void importThroughWizard_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        // Each file runs against both engines, with rows tagged like "xls postgres".
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("html %s", engine) << S(engine) << fixture("machines.html");
            QTest::addRow("xls %s", engine) << S(engine) << fixture("machines.xls");
        }
    }

    void importThroughWizard()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        TY3_REQUIRE_ENGINE(engine);
        // The brimfeed object runs the wizard against a database of the named engine. Its prompter
        // records the messages that the assertions below read.
        ty3test::WizardImport brimfeed(engine);
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.findChild<QLineEdit*>(S("edFileName"))->setText(file);
            w.next();
            // Two steps: from the file page to the options page, then to the mapping page.
            w.next();
            if (w.currentId() != TImportWizard::MappingPage)
                return int(QDialog::Rejected);
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        // The only expected message is the import report.
        QCOMPARE(brimfeed.prompter.asks().size(), 1);
        QVERIFY2(brimfeed.prompter.asks()[0].text.contains(S("3 rows were imported.")),
                 qPrintable(brimfeed.prompter.asks()[0].text));
        // The Notes cell holds a line break in the fixture; the query checks that it reaches the
        // database unchanged.
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(),
                                  S("SELECT Notes FROM Machines WHERE Description='PC-101'"))
                     .toString(),
                 S("first line\nsecond line"));
    }

    // The header is the row the user chooses from the first rows of the file; the import then
    // leaves out a value right of the last caption and says so instead of "Successfully".
    void headerRowChosen_data()
    {
        QTest::addColumn<QString>("engine");
        for (const char* engine : {"sqlite", "postgres"})
            QTest::newRow(engine) << S(engine);
    }

    void headerRowChosen()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        QStringList offered;
        QStringList previewColumns;
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.findChild<QLineEdit*>(S("edFileName"))->setText(fixture("formula_note.xls"));
            w.next();
            auto* header = w.findChild<QComboBox*>(S("cboHeaderRow"));
            // Records every offered header choice as "Row N: cells joined with |", before any
            // choice is made.
            for (int i = 0; i < header->count(); ++i)
                offered << header->itemText(i);
            // The item data is the file's row number, so findData(3) picks "Row 3: Name | Make".
            header->setCurrentIndex(header->findData(3));
            // As in damagedFileStopsOnFirstPage, setCurrentIndex alone would not rebuild the
            // preview.
            emit header->activated(header->currentIndex()); // as the user picking it
            auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
            for (int c = 0; c < preview->columnCount(); ++c)
                previewColumns << preview->horizontalHeaderItem(c)->text();
            shoot(&w, S("wizard-header-row"));
            // The header was chosen on the options page, so a single next reaches the mapping
            // page.
            w.next();
            if (w.currentId() != TImportWizard::MappingPage)
                return int(QDialog::Rejected);
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        // File row 2 is empty and is not offered. Row 4 carries a fourth cell, "stray", past the
        // two captions.
        QCOMPARE(offered, (QStringList{S("Row 1: Inventory of March"), S("Row 3: Name | Make"),
                                       S("Row 4: PC-1 | Dell |  | stray"), S("Row 5: PC-2 | HP")}));
        QCOMPARE(previewColumns, (QStringList{S("Name"), S("Make")}));
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        QCOMPARE(brimfeed.prompter.asks().size(), 1);
        // The stray value in row 4 is left out and counted in the report, so the report carries a
        // note and no "Successfully".
        QCOMPARE(brimfeed.prompter.asks()[0].text,
                 S("2 rows were imported.\n\n1 value to the right of the file's last column (in 1 "
                   "row) was not imported: no column of the file has a name for it."));
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(),
                                  S("SELECT Make FROM Machines WHERE Name='PC-2'"))
                     .toString(),
                 S("HP"));
    }

    // XML: the records offered with their fields, the likeliest first; another choice gives
    // its own columns, and the header row means nothing to records.
    void xmlRecordChosen()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(fixture("agent_one_device.xml"));
        w.next();
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        auto* records = w.findChild<QComboBox*>(S("cboXmlRecord"));
        // For XML the record choice is enabled, and the header row choice is disabled because
        // records have no header row.
        QVERIFY(records->isEnabled());
        QVERIFY(!w.findChild<QComboBox*>(S("cboHeaderRow"))->isEnabled());
        // The entry text is "element (count): fields", and the likeliest record comes first.
        QCOMPARE(records->itemText(0), S("HARDWARE (1): NAME, OSNAME, PROCESSORT, MEMORY, UUID"));
        auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
        QCOMPARE(preview->columnCount(), 5);
        QCOMPARE(preview->item(0, 0)->text(), S("PC-7"));
        shoot(&w, S("wizard-xml-record"));
        // The item data is the record's full path, so findData selects the BIOS record.
        records->setCurrentIndex(records->findData(S("/REQUEST/CONTENT/BIOS")));
        emit records->activated(records->currentIndex());
        // The preview is rebuilt from the BIOS record's two fields, replacing the five hardware
        // columns.
        QCOMPARE(preview->columnCount(), 2);
        QCOMPARE(preview->horizontalHeaderItem(0)->text(), S("SMANUFACTURER"));
        QCOMPARE(preview->item(0, 1)->text(), S("7XK2Q3"));
        // The choice is stored in the import profile, not only in the combo box.
        QCOMPARE(w.profile().sheet.xmlRecord, S("/REQUEST/CONTENT/BIOS"));
        // The choice travels with a saved profile.
        QCOMPARE(TImportProfile::fromJson(w.profile().toJson()).sheet.xmlRecord,
                 S("/REQUEST/CONTENT/BIOS"));
    }
};

TY3_TEST_MAIN(TestReaderWizard)
#include "tst_readerwizard.moc"
