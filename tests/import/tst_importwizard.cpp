// What a user meets in the import wizard with files from elsewhere: two-digit years, columns
// named a little differently, values that cannot be read (the wizard stays open with its
// choices), character sets other than UTF-8 shown in the preview, and a mapping table and
// labels that behave.
#include "api/Connection.h"
#include "brimfeed/ImportWizard.h"
#include "brimfeed/TfrmMain.h"
#include "import/WizardImport.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString fixture(const char* name)
{
    return S(TY3_SOURCE_DIR "/tests/import/data/") + S(name);
}

void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + S("/brimfeed-") + name + S(".png"));
}

QComboBox* mapping(TImportWizard& w, const char* field)
{
    return w.findChild<QComboBox*>(S("cboMap_") + S(field));
}

void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

/// The preview's cells of one column, top to bottom.
QStringList previewColumn(TImportWizard& w, int column)
{
    auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
    QStringList out;
    for (int r = 0; r < preview->rowCount(); ++r)
        out << (preview->item(r, column) ? preview->item(r, column)->text() : QString());
    return out;
}

/// Every label showing an '&' that is no shortcut (one without a buddy shows it as it stands).
QStringList literalAmpersands(QWidget* root)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>()) {
        QString text = l->text();
        text.remove(S("&&"));
        if (text.contains(QLatin1Char('&')) && !l->buddy() && l->textFormat() != Qt::RichText)
            out << l->text();
    }
    return out;
}

} // namespace

class TestImportWizard : public QObject {
    Q_OBJECT

    QList<QSqlRecord> machines()
    {
        return ty3::sql::rows(ty3::mainConnection(),
                              S("SELECT Description, ModelNumber, SerialNumber, DateAcquired, "
                                "PurchasePrice FROM Machines ORDER BY Description"));
    }

private slots:
    // A file whose dates are day/month/year with two-digit years: the wizard proposes that
    // order; read as month/day/year when the user insists, the rows that cannot be read are
    // named before anything is written, the wizard stays with its choices, and after the date
    // order is put right every row is imported.
    void twoDigitYearsAndRunningAgain_data() { ty3test::addEngineRows(); }
    void twoDigitYearsAndRunningAgain()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        brimfeed.prompter.answerButton(QMessageBox::No);
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.setFileName(fixture("machines_dmy_2digit.csv"));
            w.next();
            auto* order = w.findChild<QComboBox*>(S("cboDateOrder"));
            if (order->currentText() != S("Day/Month/Year"))
                return brimfeed.fail(S("proposed %1").arg(order->currentText()));
            choose(order, S("Month/Day/Year"));
            w.next();
            if (w.currentId() != TImportWizard::MappingPage)
                return brimfeed.fail(S("not on the mapping page"));
            // Names that differ in case, blanks and punctuation only are matched.
            for (const auto& [field, column] :
                 {std::pair{"Description", "Description"}, std::pair{"ModelNumber", "Model Number"},
                  std::pair{"DateAcquired", "Date Acquired"},
                  std::pair{"PurchasePrice", "Purchase Price"},
                  std::pair{"SerialNumber", "(not imported)"}}) {
                if (mapping(w, field)->currentText() != S(column))
                    return brimfeed.fail(
                        S("%1 maps %2").arg(S(field), mapping(w, field)->currentText()));
            }
            choose(mapping(w, "SerialNumber"), S("Serial No"));
            shoot(&w, S("mapping-matched"));

            w.button(QWizard::FinishButton)->click();
            if (w.currentId() != TImportWizard::MappingPage || !w.isVisible())
                return brimfeed.fail(S("the wizard did not stay"));
            if (ty3::sql::scalar(ty3::mainConnection(), S("SELECT COUNT(*) FROM Machines"))
                    .toInt() != 0)
                return brimfeed.fail(S("rows were written before the user agreed"));

            // Put the date order right and run again: the choices are all still there.
            w.back();
            if (order->currentText() != S("Month/Day/Year"))
                return brimfeed.fail(
                    S("the order chosen was replaced by %1").arg(order->currentText()));
            order->setCurrentIndex(order->findText(S("Day/Month/Year")));
            w.next();
            if (mapping(w, "SerialNumber")->currentText() != S("Serial No") ||
                mapping(w, "ModelNumber")->currentText() != S("Model Number"))
                return brimfeed.fail(S("the mapping was lost"));
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.problems.isEmpty(), qPrintable(brimfeed.problems.join(u'\n')));
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        QCOMPARE(brimfeed.prompter.asks().size(), 2);
        const QString question = brimfeed.prompter.asks()[0].text;
        QVERIFY2(question.startsWith(S("2 of the 3 rows of the file cannot be imported")),
                 qPrintable(question));
        for (const char* part : {"Line 2: ", "23/1/23", "Line 4: ", "13/12/21", "month/day/year"})
            QVERIFY2(question.contains(S(part)), part);
        QCOMPARE(brimfeed.prompter.asks()[0].defaultButton, QMessageBox::No);
        QVERIFY2(brimfeed.prompter.asks()[1].text.contains(S("3 rows were imported.")),
                 qPrintable(brimfeed.prompter.asks()[1].text));

        const QList<QSqlRecord> rows = machines();
        QCOMPARE(rows.size(), 3);
        const QDate dates[] = {QDate(2023, 1, 23), QDate(1999, 6, 5), QDate(2021, 12, 13)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ty3::dateTimeFromDb(rows[i].value(3)).date(), dates[i]);
            QCOMPARE(rows[i].value(2).toString(), S("SN-%1").arg(i + 1));
        }
        QCOMPARE(rows[0].value(1).toString(), S("OptiPlex 7010"));
    }

    // When the user chooses to go on, the rows that can be read are imported and the others
    // reported.
    void importTheOthersWhenAsked_data() { ty3test::addEngineRows(); }
    void importTheOthersWhenAsked()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        brimfeed.prompter.answerButton(QMessageBox::Yes);
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.setFileName(fixture("machines_dmy_2digit.csv"));
            w.next();
            // Month first, as the user insists: "5/6/99" is 6 May, the other dates are no dates.
            choose(w.findChild<QComboBox*>(S("cboDateOrder")), S("Month/Day/Year"));
            w.next();
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        QCOMPARE(brimfeed.prompter.asks().size(), 2);
        QVERIFY2(brimfeed.prompter.asks()[1].text.startsWith(S("1 of 3 rows were imported.")),
                 qPrintable(brimfeed.prompter.asks()[1].text));
        const QList<QSqlRecord> rows = machines();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(ty3::dateTimeFromDb(rows[0].value(3)).date(), QDate(1999, 5, 6));
    }

    // A UTF-8 file with a stray byte stays UTF-8: the good rows read right, the faulty one is
    // marked in the preview with its bytes shown as such. A Mac Roman export with CR line ends
    // is found to be one and read right, backslashes and per-cent signs included.
    void characterSetsInThePreview_data() { ty3test::addEngineRows(); }
    void characterSetsInThePreview()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        {
            TImportWizard w(S("Networks"), importFields(S("Networks")));
            w.show();
            w.setFileName(fixture("networks_utf8_stray.csv"));
            w.next();
            QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
            auto* sets = w.findChild<QComboBox*>(S("cboEncoding"));
            QCOMPARE(sets->currentData().toString(), S("UTF-8"));
            QVERIFY(sets->count() > 150);
            QVERIFY(sets->findData(S("MACINTOSH")) >= 0);
            QCOMPARE(previewColumn(w, 0), (QStringList{S("Café"), S("Caf\uFFFD"), S("Über")}));
            auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
            QVERIFY(preview->verticalHeaderItem(1)->text().contains(QLatin1Char('!')));
            QVERIFY(!preview->verticalHeaderItem(0)->text().contains(QLatin1Char('!')));
            QVERIFY2(preview->item(1, 0)->toolTip().contains(S("not valid UTF-8")),
                     qPrintable(preview->item(1, 0)->toolTip()));
            const QString label = w.findChild<QLabel*>(S("labPreview"))->text();
            QVERIFY2(label.startsWith(S("1 of the first 3 rows")), qPrintable(label));
            shoot(&w, S("preview-stray-byte"));
        }

        QStringList seen;
        brimfeed.run(S("Networks"), [&](TImportWizard& w) {
            w.show();
            w.setFileName(fixture("networks_macroman_cr.csv"));
            w.next();
            auto* sets = w.findChild<QComboBox*>(S("cboEncoding"));
            seen << sets->currentData().toString() << previewColumn(w, 0).join(u'|');
            sets->setCurrentIndex(sets->findData(S("WINDOWS-1252")));
            seen << previewColumn(w, 0).join(u'|');
            sets->setCurrentIndex(sets->findData(S("MACINTOSH")));
            seen << previewColumn(w, 0).join(u'|') << previewColumn(w, 1).join(u'|');
            shoot(&w, S("preview-mac-roman"));
            w.next();
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        // Found to be Mac Roman; the user may choose another set and back.
        QCOMPARE(seen, (QStringList{S("MACINTOSH"), S("Café 50%|Naïve"), S("CafŽ 50%|Na•ve"),
                                    S("Café 50%|Naïve"), S("C:\\Temp\\a_b|100% \\ done")}));
        const QList<QSqlRecord> rows =
            ty3::sql::rows(ty3::mainConnection(),
                           S("SELECT Description, Notes FROM Networks ORDER BY Description"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(0).toString(), S("Café 50%"));
        QCOMPARE(rows[0].value(1).toString(), S("C:\\Temp\\a_b"));
        QCOMPARE(rows[1].value(0).toString(), S("Naïve"));
        QCOMPARE(rows[1].value(1).toString(), S("100% \\ done"));
    }

    // The preview shows the dates and numbers as they will be stored: the date order the file's
    // dates fit is proposed with the value that decides it, a number in the other convention is
    // marked with why, and each choice changes the preview at once; an order the user chose
    // stands.
    void datesAndNumbersInThePreview()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        const QString file = ty3test::tempRoot() + S("/dates.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Date Acquired,Purchase Price\r\n"
                    "PC-1,05/06/2023,\"1,234.50\"\r\n"
                    "PC-2,23/01/2023,\"1234,56\"\r\n"
                    "PC-3,01/02/2023,99\r\n");
        }
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(file);
        w.next();
        QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
        auto* order = w.findChild<QComboBox*>(S("cboDateOrder"));
        auto* numbers = w.findChild<QComboBox*>(S("cboDecimal"));
        auto* label = w.findChild<QLabel*>(S("labPreview"));
        auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
        QCOMPARE(order->currentText(), S("Day/Month/Year"));
        QVERIFY2(label->text().contains(S("Dates are read in the order day/month/year: "
                                          "\u201C23/01/2023\u201D in the column \u201CDate "
                                          "Acquired\u201D is no date in the order "
                                          "month/day/year.")),
                 qPrintable(label->text()));
        QCOMPARE(previewColumn(w, 1),
                 (QStringList{S("05/06/2023 \u2192 2023-06-05"), S("23/01/2023 \u2192 2023-01-23"),
                              S("01/02/2023 \u2192 2023-02-01")}));
        QCOMPARE(previewColumn(w, 2),
                 (QStringList{S("1,234.50 \u2192 1234.5"), S("1234,56"), S("99")}));
        QVERIFY2(preview->item(1, 2)->toolTip().contains(S("\u201C,\u201D as the decimal mark")),
                 qPrintable(preview->item(1, 2)->toolTip()));
        QVERIFY(preview->item(0, 2)->toolTip().isEmpty());
        shoot(&w, S("preview-dates-numbers"));

        // Comma decimals: the other amount is the one refused now.
        choose(numbers, S("1.234,56"));
        QCOMPARE(previewColumn(w, 2),
                 (QStringList{S("1,234.50"), S("1234,56 \u2192 1234.56"), S("99")}));
        QVERIFY(preview->item(0, 2)->toolTip().contains(S("\u201C.\u201D as the decimal mark")));

        // Month first, chosen: the day-first date is marked, and the choice stands.
        choose(order, S("Month/Day/Year"));
        QCOMPARE(previewColumn(w, 1),
                 (QStringList{S("05/06/2023 \u2192 2023-05-06"), S("23/01/2023"),
                              S("01/02/2023 \u2192 2023-01-02")}));
        QVERIFY(preview->item(1, 1)->toolTip().contains(S("day/month/year")));
        QVERIFY2(!label->text().contains(S("Dates are read")), qPrintable(label->text()));
        w.back();
        w.next();
        QCOMPARE(order->currentText(), S("Month/Day/Year"));
        // Another file: its dates are looked at anew.
        w.back();
        w.setFileName(file);
        w.next();
        QCOMPARE(order->currentText(), S("Day/Month/Year"));
    }

    // A German inventory list as an accounting program exports it: a few lines above its
    // column names, dates with dots, day first, some with two-digit years, amounts with a
    // decimal comma. The wizard proposes the row of the column names, the date separator and
    // order and the way of writing numbers, and the rows are stored as they were meant; the
    // lines above the column names are not imported.
    void exportFromAnotherCountry_data() { ty3test::addEngineRows(); }
    void exportFromAnotherCountry()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.setFileName(fixture("machines_preamble_de.csv"));
            w.next();
            auto* header = w.findChild<QComboBox*>(S("cboHeaderRow"));
            auto* separator = w.findChild<QComboBox*>(S("cboDateSeparator"));
            auto* order = w.findChild<QComboBox*>(S("cboDateOrder"));
            auto* numbers = w.findChild<QComboBox*>(S("cboDecimal"));
            auto* label = w.findChild<QLabel*>(S("labPreview"));
            auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
            if (!header || !separator || !order || !numbers)
                return brimfeed.fail(S("an option is missing"));
            if (!header->isEnabled() || header->currentData().toLongLong() != 5)
                return brimfeed.fail(S("column names proposed from %1").arg(header->currentText()));
            if (w.findChild<QComboBox*>(S("cboEncoding"))->currentData().toString() !=
                S("WINDOWS-1252"))
                return brimfeed.fail(S("character set"));
            if (separator->currentData().toString() != S(".") ||
                order->currentText() != S("Day/Month/Year") ||
                numbers->currentText() != S("1.234,56"))
                return brimfeed.fail(S("proposed %1, %2, %3: %4")
                                         .arg(separator->currentText(), order->currentText(),
                                              numbers->currentText(), label->text()));
            for (const char* part : {"taken from line 5", "with \u201C.\u201D between their parts",
                                     "Numbers are read as 1.234,56 writes them"}) {
                if (!label->text().contains(S(part)))
                    return brimfeed.fail(S("the preview says: %1").arg(label->text()));
            }
            if (preview->horizontalHeaderItem(0)->text() != S("Bezeichnung") ||
                preview->rowCount() != 5)
                return brimfeed.fail(S("the preview's rows"));
            if (previewColumn(w, 1).value(1) != S("05.12.25 \u2192 2025-12-05") ||
                previewColumn(w, 2).value(0) != S("1.299,00 \u2192 1299"))
                return brimfeed.fail(
                    S("the preview shows %1 and %2")
                        .arg(previewColumn(w, 1).value(1), previewColumn(w, 2).value(0)));
            shoot(&w, S("preview-from-another-country"));
            // The separator changed by the user: such a date is no date of that form (and no
            // "number"); the choice stands.
            choose(separator, S("Slash (3/14/2024)"));
            const QString tip = preview->item(0, 1)->toolTip();
            if (!tip.contains(S("which is not a date")) || tip.contains(S("number")) ||
                !tip.contains(S("(choose it under Date separator)")))
                return brimfeed.fail(S("the tool tip says: %1").arg(tip));
            choose(separator, S("Dot (14.3.2024)"));
            w.next();
            for (const auto& [field, column] :
                 {std::pair{"Description", "Bezeichnung"}, std::pair{"DateAcquired", "Angeschafft"},
                  std::pair{"PurchasePrice", "Preis"}, std::pair{"SerialNumber", "Seriennummer"},
                  std::pair{"Notes", "Bemerkung"}})
                choose(mapping(w, field), S(column));
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.problems.isEmpty(), qPrintable(brimfeed.problems.join(u'\n')));
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        QCOMPARE(brimfeed.prompter.asks().size(), 1);
        QVERIFY2(brimfeed.prompter.asks()[0].text.startsWith(S("Import completed Successfully!")),
                 qPrintable(brimfeed.prompter.asks()[0].text));
        QStringList stored;
        for (const QSqlRecord& r :
             ty3::sql::rows(ty3::mainConnection(),
                            S("SELECT Description, DateAcquired, PurchasePrice, "
                              "SerialNumber, Notes FROM Machines ORDER BY SerialNumber")))
            stored << S("%1 | %2 | %3 | %4 | %5")
                          .arg(r.value(0).toString(),
                               ty3::dateTimeFromDb(r.value(1)).date().toString(Qt::ISODate),
                               QString::number(r.value(2).toDouble(), 'f', 2),
                               r.value(3).toString(), r.value(4).toString());
        QCOMPARE(stored,
                 (QStringList{S("Laptop T14 | 2025-12-17 | 1299.00 | SN-1 | Büro 2"),
                              S("Dockingstation | 2025-12-05 | 249.90 | SN-2 | "),
                              S("Monitor 27 Zoll | 2025-12-01 | 2450.00 | SN-3 | Lager"),
                              S("Maus | 2025-11-28 | 19.99 | SN-4 | "),
                              S("Tastatur | 2025-11-03 | 49.00 | SN-5 | Ersatz für SN-2")}));
    }

    // Amounts with a decimal comma, some of which ("1.299") a decimal point would read too:
    // the wizard proposes the decimal comma; should the user insist on points, the file is
    // refused as a whole before anything is written (never "import the other rows"), naming how
    // it writes its numbers; with the comma every amount is stored as meant.
    void amountsReadTwoWays_data() { ty3test::addEngineRows(); }
    void amountsReadTwoWays()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::WizardImport brimfeed(engine);
        brimfeed.run(S("Machines"), [&](TImportWizard& w) {
            w.show();
            w.setFileName(fixture("machines_decimal_commas.csv"));
            w.next();
            auto* numbers = w.findChild<QComboBox*>(S("cboDecimal"));
            if (numbers->currentText() != S("1.234,56"))
                return brimfeed.fail(S("proposed %1").arg(numbers->currentText()));
            choose(numbers, S("1,234.56"));
            w.next();
            w.button(QWizard::FinishButton)->click();
            if (w.currentId() != TImportWizard::MappingPage || !w.isVisible())
                return brimfeed.fail(S("the wizard did not stay"));
            if (ty3::sql::scalar(ty3::mainConnection(), S("SELECT COUNT(*) FROM Machines"))
                    .toInt() != 0)
                return brimfeed.fail(S("rows were written"));
            w.back();
            choose(numbers, S("1.234,56"));
            w.next();
            w.button(QWizard::FinishButton)->click();
            return w.result();
        });
        QVERIFY2(brimfeed.problems.isEmpty(), qPrintable(brimfeed.problems.join(u'\n')));
        QVERIFY2(brimfeed.prompter.unexpected().isEmpty(),
                 qPrintable(brimfeed.prompter.describe()));
        QCOMPARE(brimfeed.prompter.asks().size(), 2);
        QCOMPARE(brimfeed.prompter.asks()[0].text,
                 S("The file cannot be imported as it stands. Its column \u201CPurchasePrice\u201D "
                   "writes numbers as 1.234,56 does (\u201C249,90\u201D on line 4), while "
                   "1,234.56 is chosen under Numbers: \u201C1.299\u201D on line 2 would be stored "
                   "as 1.299 instead of 1299, and 1 more value of the column with it. Choose "
                   "1.234,56 under Numbers; nothing has been imported."));
        QVERIFY2(brimfeed.prompter.asks()[1].text.startsWith(S("Import completed Successfully!")),
                 qPrintable(brimfeed.prompter.asks()[1].text));
        QList<double> prices;
        for (const QSqlRecord& r :
             ty3::sql::rows(ty3::mainConnection(),
                            S("SELECT PurchasePrice FROM Machines ORDER BY Description")))
            prices << r.value(0).toDouble();
        QCOMPARE(prices, (QList<double>{249.9, 1299, 2450}));
    }

    // Every shortcut of the options page and of the wizard's buttons is taken once (Alt+N is
    // Next), and the pages show no literal '&'.
    void shortcutsTakenOnce()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        w.setFileName(fixture("machines_dmy_2digit.csv"));
        w.next();
        QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
        QStringList texts;
        for (QLabel* l : w.currentPage()->findChildren<QLabel*>()) {
            if (l->buddy())
                texts << l->text();
        }
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            if (b->isVisible())
                texts << b->text();
        }
        QMap<QKeySequence, QStringList> byKey;
        for (const QString& t : std::as_const(texts)) {
            const QKeySequence key = QKeySequence::mnemonic(t);
            if (!key.isEmpty())
                byKey[key] << t;
        }
        QVERIFY(byKey.contains(QKeySequence::mnemonic(w.button(QWizard::NextButton)->text())));
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(S(" / "))));
        QCOMPARE(literalAmpersands(w.currentPage()), QStringList());
    }

    // The mapping table stays where the user is: choosing in a box far down and leaving it with
    // Tab does not send it back to its first row, and the wheel over a box scrolls the table
    // instead of changing the choice.
    void mappingTableStaysPut()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.resize(640, 520);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.setFileName(fixture("machines_dmy_2digit.csv"));
        w.next();
        w.next();
        QCOMPARE(w.currentId(), int(TImportWizard::MappingPage));
        auto* table = w.findChild<QTableWidget*>(S("grdMapping"));
        QScrollBar* bar = table->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        const int bottom = bar->value();
        QComboBox* notes = mapping(w, "Notes");
        notes->setFocus();
        QVERIFY(notes->hasFocus());
        choose(notes, S("Serial No"));
        QTest::keyClick(notes, Qt::Key_Tab);
        QCOMPARE(bar->value(), bottom);
        QVERIFY(!table->hasFocus());

        // The wheel over a box without the focus.
        QComboBox* model = mapping(w, "Model");
        bar->setValue(0);
        const int chosenBefore = model->currentIndex();
        const QPoint at = model->rect().center();
        QWheelEvent wheel(at, model->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(model, &wheel);
        QCOMPARE(model->currentIndex(), chosenBefore);
        QVERIFY(bar->value() > 0);

        // Tabbing on from box to box brings the next one into view.
        bar->setValue(0);
        QComboBox* description = mapping(w, "Description");
        description->setFocus();
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* focused = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(focused && focused->objectName().startsWith(S("cboMap_")));
        QVERIFY(bar->value() > 0);
        QVERIFY(table->viewport()->rect().contains(
            focused->mapTo(table->viewport(), focused->rect().center())));
    }

    // The preview shows rows enough to judge the file by (at least six at once), below all the
    // options, and the wizard stays within the screen.
    void previewShowsRowsEnough()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        const QString file = ty3test::tempRoot() + S("/many.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Name\r\n");
            for (int i = 1; i <= 30; ++i)
                f.write(QStringLiteral("PC-%1,Host %1\r\n").arg(i).toUtf8());
        }
        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setFileName(file);
        w.next();
        QCOMPARE(w.currentId(), int(TImportWizard::OptionsPage));
        QCoreApplication::processEvents();
        auto* preview = w.findChild<QTableWidget*>(S("grdPreview"));
        QVERIFY(preview->rowCount() >= 20);
        const int last = preview->rowAt(preview->viewport()->height() - 1);
        const int shown = last < 0 ? preview->rowCount() : last + 1;
        QVERIFY2(shown >= 6, qPrintable(S("%1 rows shown").arg(shown)));
        QVERIFY(w.screen()->availableGeometry().size().expandedTo(w.size()) ==
                w.screen()->availableGeometry().size());
        shoot(&w, S("preview-rows"));
    }

    // No label shows a literal '&', and the table chooser is wide enough for its whole title
    // (the window system adds the program's name to it), which names Brimfeed, not the transfer
    // program ("Tessaly Import").
    void labelsAndTitle()
    {
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        const QString before = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(TY3_BrimfeedProgramName());
        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(ty3::shownTitle(&form), S("Import \u2014 Brimfeed"));
        QFont bold = form.font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(ty3::shownTitle(&form));
        QVERIFY2(form.width() >= title + 100,
                 qPrintable(S("%1 < %2").arg(form.width()).arg(title + 100)));
        QCOMPARE(literalAmpersands(&form), QStringList());
        shoot(&form, S("table-chooser"));
        QGuiApplication::setApplicationDisplayName(before);

        TImportWizard w(S("Machines"), importFields(S("Machines")));
        w.show();
        QCOMPARE(literalAmpersands(&w), QStringList());
        auto* file = w.findChild<QLabel*>(S("labFile"));
        QVERIFY(file && file->buddy() == w.findChild<QLineEdit*>(S("edFileName")));
        shoot(&w, S("file-page"));
    }
};

TY3_TEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
