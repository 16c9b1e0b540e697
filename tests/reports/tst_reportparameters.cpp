// The three reports that ask first: their parameter dialogs (OK follows the boxes, the results
// of OK, Cancel, Esc and the window frame, the boxes kept per program folder), Cancel running
// nothing, the work-in-progress sections, the bar-code kinds and a label sheet that decodes, and
// the total cost of ownership's figures, on both engines.
#include "Activity.h"
#include "ReportHost.h"
#include "api/ModalDriver.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "reports/ReportDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using reporttest::connectionNames;
using reporttest::Host;
using ty3test::ModalDriver;

namespace {

// Any kind other than the first two falls through to the total cost of ownership dialog.
std::unique_ptr<TdlgReportChoices> makeDialog(const QString& kind)
{
    if (kind == QLatin1String("InProgress"))
        return std::make_unique<TdlgInProgress>();
    if (kind == QLatin1String("Barcodes"))
        return std::make_unique<TdlgBarcodes>();
    return std::make_unique<TdlgTotalCostOfOwnership>();
}

QList<QCheckBox*> boxes(QWidget* dialog)
{
    // Returns the check boxes under grpItems in child order. That is the order choose indexes and
    // the order firstRunSize compares with its choice names.
    return dialog->findChild<QWidget*>(QStringLiteral("grpItems"))->findChildren<QCheckBox*>();
}

// Answers a report's parameter dialog: the boxes checked as given, then OK.
ModalDriver::Step choose(QList<bool> checked)
{
    // QList::value returns false past the end of the list, so a shorter list leaves the remaining
    // boxes unchecked before OK is clicked.
    return [checked](QWidget* w) {
        const QList<QCheckBox*> all = boxes(w);
        for (int i = 0; i < all.size(); ++i)
            all.at(i)->setChecked(checked.value(i));
        w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    };
}

// Runs a report to the printer with its dialog answered by `step`.
void printWith(const QString& report, const QString& dialog, ModalDriver::Step step,
               QStringList* failures)
{
    // The driver answers the modal dialog with this object name while Data_Reports_Report blocks
    // in it. Each call overwrites *failures rather than adding to it.
    ModalDriver driver;
    driver.expect(dialog, std::move(step));
    Data_Reports_Report(report, rmPrint, QString());
    *failures = driver.failures();
    // If the dialog never appeared the step never ran, so that is reported as a failure too.
    if (!driver.allHandled())
        failures->append(QStringLiteral("the dialog was not shown"));
}

// The bar-code numbers a page image holds, as zbarimg reads them.
QStringList decodeBarcodes(const QString& png)
{
    // --raw prints only the decoded data, one code per line, and -q drops the status text. A page
    // with no readable codes gives an empty list.
    const QString out = reporttest::runTool(QStringLiteral("zbarimg"),
                                            {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestReportParameters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The US English locale fixes the formats the checks expect, such as "$1,000.00" and
        // "1/1/2020".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
    }

    // Tests move the program folder into temporary roots, and choices are stored per folder, so it
    // is reset after each row.
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
        TY3_SetProgramFolder(reporttest::kBin);
    }

    // OK is enabled exactly while at least one box is checked.
    void okFollowsTheBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"InProgress", "Barcodes", "TotalCostOfOwnership"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void okFollowsTheBoxes()
    {
        QFETCH(QString, kind);
        // Each kind gets its own fresh folder, so boxes saved by another test cannot start out
        // checked.
        TY3_SetProgramFolder(ty3test::tempRoot() + QStringLiteral("/ok-") + kind);
        const auto dialog = makeDialog(kind);
        const QList<QCheckBox*> all = boxes(dialog.get());
        QCOMPARE(all.size(), 3);
        QVERIFY(!dialog->btnOK->isEnabled());
        // Each box alone has to enable OK, and unchecking it has to disable OK again.
        for (QCheckBox* box : all) {
            box->setChecked(true);
            QVERIFY(dialog->btnOK->isEnabled());
            box->setChecked(false);
            QVERIFY(!dialog->btnOK->isEnabled());
        }
        // First and last are checked, then first is unchecked. One box is still checked, so OK has
        // to stay enabled.
        all.first()->setChecked(true);
        all.last()->setChecked(true);
        all.first()->setChecked(false);
        QVERIFY(dialog->btnOK->isEnabled());
    }

    // At first run (nothing stored) each dialog has its designed size or more, with its
    // caption (the report it is for) shown whole after the program's name, every box unchecked
    // and every control inside the window.
    void firstRunSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("InProgress")
            << "InProgress"
            << "Work In Progress" << QSize(265, 150)
            << QStringList{"Current Servicing", "Outstanding Tasks", "Alarms"};
        QTest::newRow("Barcodes") << "Barcodes"
                                  << "Barcodes" << QSize(288, 149)
                                  << QStringList{"Machines", "Parts", "Software Media"};
        QTest::newRow("TotalCostOfOwnership") << "TotalCostOfOwnership"
                                              << "Total Cost of Ownership" << QSize(288, 149)
                                              << QStringList{"Machines", "Parts", "Software"};
    }
    void firstRunSize()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, designed);
        QFETCH(QStringList, choices);
        // A new folder means nothing is stored, which is the first-run case.
        TY3_SetProgramFolder(ty3test::tempRoot() + QStringLiteral("/first-") + kind);
        const QString program = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellumar 3.0"));
        const auto dialog = makeDialog(kind);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(ty3::shownTitle(dialog.get()), caption + QStringLiteral(" \u2014 Vellumar 3.0"));
        QVERIFY(dialog->width() >= ty3::titleWidth(dialog.get()));
        QGuiApplication::setApplicationDisplayName(program);
        QVERIFY(dialog->width() >= designed.width() && dialog->height() >= designed.height());
        QStringList shown;
        for (QCheckBox* box : boxes(dialog.get())) {
            shown.append(box->text());
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(shown, choices);
        QVERIFY(!dialog->btnOK->isEnabled());
        // Every nested widget is mapped into the dialog's coordinates, so a control cut off by the
        // window's edge fails with its object name.
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            const QRect inWindow(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
            QVERIFY2(dialog->rect().contains(inWindow), qPrintable(w->objectName()));
        }
        // Screenshots are written only when TY3_SHOT_DIR is set.
        const QString shots = qEnvironmentVariable("TY3_SHOT_DIR");
        if (!shots.isEmpty())
            dialog->grab().save(shots + QStringLiteral("/h33-dlg%1.png").arg(kind));
        dialog->close();
    }

    // OK gives 1, Cancel and Esc 2, the window frame 0 (which runs the report).
    void results_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("Cancel") << "cancel" << 2;
        QTest::newRow("Esc") << "escape" << 2;
        QTest::newRow("window frame") << "frame" << 0;
    }
    void results()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        TdlgInProgress dialog;
        ModalDriver driver;
        driver.expect(QStringLiteral("dlgInProgress"), [&](QWidget* w) {
            // A box is checked before every action, so OK is enabled and the only difference
            // between rows is how the dialog is closed.
            boxes(w).first()->setChecked(true);
            if (how == QLatin1String("ok"))
                w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
            else if (how == QLatin1String("cancel"))
                w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        });
        // Result is 0 before exec, which is the same value the window-frame row expects
        // afterwards.
        QCOMPARE(dialog.Result(), 0);
        dialog.exec();
        QVERIFY(driver.failures().isEmpty());
        QCOMPARE(dialog.Result(), result);
        QVERIFY(!dialog.isVisible());
    }

    // The boxes are kept for the calling program's folder: the next dialog of that kind shows
    // them as they were left (OK following), another folder and another kind do not share them.
    void choicesKeptPerProgramFolder()
    {
        const QString folder = ty3test::tempRoot() + QStringLiteral("/programs/one");
        TY3_SetProgramFolder(folder);
        {
            // The scope ends the first dialog before its stored values are read back below.
            TdlgInProgress first;
            first.show();
            first.chkTasks->setChecked(true);
            first.close();
        }
        // The storage path is built by joining the key path and the dialog's part with a
        // backslash.
        const ty3::Settings stored(TdlgReportChoices::storageKeyPath() +
                                   QStringLiteral("\\Dialog_InProgress"));
        QVERIFY2(stored.group().startsWith(QStringLiteral("Tessaly Report/")),
                 qPrintable(stored.group()));
        QVERIFY(stored.group().contains(ty3::Settings::escapeKeyPart(folder)));
        QCOMPARE(stored.readBool(QStringLiteral("chkTasks.Checked")), true);
        // The default here is true, so reading false proves the value was stored as false rather
        // than simply missing.
        QCOMPARE(stored.readBool(QStringLiteral("chkServicing.Checked"), true), false);

        TdlgInProgress second;
        // Before show the boxes are still unchecked; the stored choices appear once the dialog is
        // shown.
        QVERIFY(!second.btnOK->isEnabled());
        second.show();
        QCOMPARE(second.chkServicing->isChecked(), false);
        QCOMPARE(second.chkTasks->isChecked(), true);
        QCOMPARE(second.chkAlarms->isChecked(), false);
        QVERIFY(second.btnOK->isEnabled());
        second.close();

        // A different dialog kind in the same folder must not pick up the InProgress choices.
        TdlgTotalCostOfOwnership otherKind;
        otherKind.show();
        QVERIFY(!otherKind.btnOK->isEnabled());
        otherKind.close();

        // A different program folder has its own storage, so the choice saved for "one" does not
        // show.
        TY3_SetProgramFolder(ty3test::tempRoot() + QStringLiteral("/programs/two"));
        TdlgInProgress otherFolder;
        otherFolder.show();
        QCOMPARE(otherFolder.chkTasks->isChecked(), false);
        QVERIFY(!otherFolder.btnOK->isEnabled());
        otherFolder.close();
    }

    // Cancel ends the call before anything connects: a database that cannot be found is not
    // even looked for; nothing is printed, nothing beeps.
    void cancelRunsNothing_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("InProgress") << "InProgress"
                                    << "dlgInProgress";
        QTest::newRow("Barcodes") << "Barcodes"
                                  << "dlgBarcodes";
        QTest::newRow("TotalCostOfOwnership") << "TotalCostOfOwnership"
                                              << "dlgTotalCostOfOwnership";
    }
    void cancelRunsNothing()
    {
        QFETCH(QString, report);
        QFETCH(QString, dialog);
        // The database settings are written, then Database Location is pointed at a file that does
        // not exist in the host folder. Connecting at all would therefore prompt or fail.
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        Host host(QStringLiteral("cancel-") + report);
        ty3::Settings().writeString(QStringLiteral("Database Location"),
                                    host.folder() + QStringLiteral("/gone.mdb"));
        // The connection names before the call have to match those after, which proves nothing was
        // opened.
        const QStringList before = connectionNames();
        QStringList during;
        ModalDriver driver;
        driver.expect(dialog, [&](QWidget* w) {
            // Every box is checked, so OK would be available and Cancel is a real choice.
            for (QCheckBox* box : boxes(w))
                box->setChecked(true);
            w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });

        Data_Reports_Report(report, rmPrint, QString());

        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(driver.allHandled());
        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        QVERIFY(host.printer().files().isEmpty());
        QCOMPARE(connectionNames(), before);
    }

    // Only the alarms: the servicing and task sections keep their headings and have no rows;
    // the next run shows the boxes as they were left.
    void workInProgressSections_data() { ty3test::addEngineRows(); }
    void workInProgressSections()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::Inventory inv = reporttest::makeInventory(db);
        reporttest::addActivity(db, inv);
        Host host(QStringLiteral("wip-alarms-") + engine);

        QStringList failures;
        // Only the third box, Alarms, is checked. Servicing and Tasks still print as headings with
        // no rows.
        printWith(QStringLiteral("InProgress"), QStringLiteral("dlgInProgress"),
                  choose({false, false, true}), &failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(host.printer().files().size(), 1);
        const QString text = host.lastText();
        const QString missing = reporttest::checkLines(
            text, {{"Work In Progress"},
                   {"Servicing"},
                   {"Tasks"},
                   {"Alarms"},
                   {"Task overdue", "Fix noise", "6-May-24 2:30 PM"},
                   {"Machine warranty expired", "Old Server", "9-May-24 12:15 AM"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // No ID values may be printed, and the "Clean keyboard" text from the activity must not
        // appear.
        QCOMPARE(reporttest::printedIds(text), QList<int>{});
        QVERIFY(!text.contains(QStringLiteral("Clean keyboard")));

        // The second run starts from the first run's choices; Cancel leaves them.
        QList<bool> shown;
        bool okEnabled = false;
        ModalDriver driver;
        // Records the boxes as the second dialog shows them, then cancels, so nothing more is
        // printed.
        driver.expect(QStringLiteral("dlgInProgress"), [&](QWidget* w) {
            for (QCheckBox* box : boxes(w))
                shown.append(box->isChecked());
            okEnabled = w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->isEnabled();
            w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
        });
        Data_Reports_Report(QStringLiteral("InProgress"), rmPrint, QString());
        QCOMPARE(shown, (QList<bool>{false, false, true}));
        QVERIFY(okEnabled);
        // Still one file: the cancelled second run added nothing.
        QCOMPARE(host.printer().files().size(), 1);
    }

    // Closed by the window frame with no box checked: the report still runs; the work in
    // progress prints three empty sections, the label sheet has no query and fails (a beep).
    void closedByTheFrameWithNothingChecked_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("printed");
        QTest::newRow("InProgress") << "InProgress"
                                    << "dlgInProgress" << 1;
        QTest::newRow("Barcodes") << "Barcodes"
                                  << "dlgBarcodes" << 0;
    }
    void closedByTheFrameWithNothingChecked()
    {
        QFETCH(QString, report);
        QFETCH(QString, dialog);
        QFETCH(int, printed);
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        reporttest::Inventory inv = reporttest::makeInventory(db);
        reporttest::addActivity(db, inv);
        Host host(QStringLiteral("frame-") + report);
        // Only the Barcodes row, where nothing prints, gets the two ignoreMessage calls. Each call
        // consumes one warning of any text.
        if (!printed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        if (!printed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));

        QStringList failures;
        printWith(
            report, dialog,
            [](QWidget* w) {
                for (QCheckBox* box : boxes(w))
                    box->setChecked(false);
                w->close();
            },
            &failures);

        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(host.printer().files().size(), printed);
        // The expected beeps are 0 when one file is printed and 1 when none is.
        QCOMPARE(host.prompter().beeps(), 1 - printed);
        if (printed) {
            const QString text = host.lastText();
            const QString missing = reporttest::checkLines(
                text, {{"Work In Progress"}, {"Servicing"}, {"Tasks"}, {"Alarms"}});
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
            QVERIFY(!text.contains(QStringLiteral("Task overdue")));
            QCOMPARE(reporttest::printedIds(text), QList<int>{});
        }
    }

    // Labels for the kinds asked for: not archived, with a number.
    void barcodeKinds_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<bool>>("kinds");
        QTest::addColumn<QStringList>("numbers");
        const QStringList machines{"BC-1001", "BC-1002"};
        const QStringList parts{"BC-P1"};
        const QStringList media{"BC-M1", "BC-M2"};
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QString::fromLatin1(e);
            ty3test::newEngineRow(engine, qPrintable(engine + QStringLiteral(" parts only")))
                << QList<bool>{false, true, false} << parts;
            ty3test::newEngineRow(engine,
                                  qPrintable(engine + QStringLiteral(" machines and media")))
                << QList<bool>{true, false, true} << machines + media;
            ty3test::newEngineRow(engine, qPrintable(engine + QStringLiteral(" all")))
                << QList<bool>{true, true, true} << machines + parts + media;
        }
    }
    void barcodeKinds()
    {
        QFETCH(QString, engine);
        QFETCH(QList<bool>, kinds);
        QFETCH(QStringList, numbers);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::Inventory inv = reporttest::makeInventory(db);
        reporttest::addActivity(db, inv);
        // The data tag, with spaces turned into dashes, gives each row its own host folder.
        Host host(QStringLiteral("kinds-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));

        QStringList failures;
        printWith(QStringLiteral("Barcodes"), QStringLiteral("dlgBarcodes"), choose(kinds),
                  &failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(host.prompter().beeps(), 0);
        const QString text = host.lastText();
        QStringList printed;
        // The printed list follows this fixed candidate order, not the page order. BC-9999 is in
        // no expected list, so it must never print.
        for (const char* n : {"BC-1001", "BC-1002", "BC-P1", "BC-M1", "BC-M2", "BC-9999"}) {
            if (text.contains(QLatin1String(n)))
                printed.append(QString::fromLatin1(n));
        }
        QCOMPARE(printed, numbers);
    }

    // A sheet of 60 labels, three across: every label decodes to its asset's bar-code number;
    // on a printer set to A4 the sheet keeps Letter, on which all three columns fit.
    void barcodeSheetDecodes_data() { ty3test::addEngineRows(); }
    void barcodeSheetDecodes()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        QSet<QString> numbers;
        const char* const kinds[][2] = {
            {"MACHINE", "Machines"}, {"PART", "Parts"}, {"MEDIUM", "Media"}};
        // i % 3 cycles through the three kinds, giving 20 assets of each.
        for (int i = 0; i < 60; ++i) {
            const auto& kind = kinds[i % 3];
            // Digits only, letters and digits, punctuation: each code set of Code 128.
            const QString number = i % 4 == 0   ? QStringLiteral("%1").arg(40000000 + i * 7919)
                                   : i % 4 == 1 ? QStringLiteral("TY-%1-a").arg(i)
                                   : i % 4 == 2 ? QStringLiteral("SN%1X%2").arg(i * 31).arg(i)
                                                : QStringLiteral("A%1/%2").arg(i).arg(60 - i);
            numbers.insert(number);
            reporttest::record(db, kind[0], kind[1], QStringLiteral("Asset %1").arg(i),
                               {{QStringLiteral("BarcodeNumber"), number}});
        }
        // The printer is set to A4 (210 x 297 mm), yet pdfinfo below must report Letter, 612 x 792
        // points, on two pages.
        Host host(QStringLiteral("sheet-") + engine, {QStringLiteral("A4"), QSizeF(210, 297)});

        QStringList failures;
        printWith(QStringLiteral("Barcodes"), QStringLiteral("dlgBarcodes"),
                  choose({true, true, true}), &failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(host.printer().files().size(), 1);
        const QString pdf = host.printer().files().first();
        const QString info = reporttest::runTool(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))),
                 qPrintable(info));

        const QString prefix = host.folder() + QStringLiteral("/sheet");
        // At 300 dpi in grayscale, pdftoppm writes prefix-1.png and prefix-2.png, which are
        // decoded below.
        const QString made =
            reporttest::runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("300"),
                                 QStringLiteral("-gray"), QStringLiteral("-png"), pdf, prefix});
        QVERIFY2(!made.startsWith(u'<'), qPrintable(made));
        QStringList firstPage = decodeBarcodes(prefix + QStringLiteral("-1.png"));
        QStringList secondPage = decodeBarcodes(prefix + QStringLiteral("-2.png"));
        // Eleven rows of three on the first sheet, the rest on the second.
        QCOMPARE(firstPage.size(), 33);
        QCOMPARE(secondPage.size(), 27);
        const QStringList all = firstPage + secondPage;
        // 33 + 27 = 60 decodes, and their set has to equal the 60 distinct numbers. So every label
        // decodes exactly once, with none repeated or missing.
        QCOMPARE(QSet<QString>(all.begin(), all.end()), numbers);
    }

    // A table of assets through the report, on the program's connection: the worked figures of
    // fixed-rate and diminishing-value depreciation, part years, a sale, zero rate and no date;
    // servicing and tasks summed per machine and per product (so two media of one product show
    // the same); then only the parts.
    void totalCostOfOwnership_data() { ty3test::addEngineRows(); }
    void totalCostOfOwnership()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        using reporttest::money;
        using reporttest::record;
        const auto S = [](const char* s) { return QString::fromLatin1(s); };
        // Calendar days before now, as the report counts them.
        const double today = ty3::Settings::toDateNumber(QDateTime::currentDateTime());
        // Date numbers count days, so ago(912.5) is 2.5 years of 365 days before now.
        const auto ago = [&](double days) {
            return QVariant(ty3::Settings::fromDateNumber(today - days));
        };
        const auto asset = [&](const char* type, const char* table, const char* name,
                               reporttest::Columns columns) {
            return QString::number(record(db, type, table, S(name), std::move(columns)));
        };
        // 20% a year for 912.5 / 365 = 2.5 years depreciates 1000 by 500, or 200 a year. The
        // servicing of 100 + 50.25 = 150.25 gives 60.10 a year, and the task of 75 gives 30 a
        // year.
        const QString fixed = asset("MACHINE", "Machines", "Fixed 2.5 years",
                                    {{S("PurchasePrice"), money(1000)},
                                     {S("DepreciationMethod"), S("Fixed Rate")},
                                     {S("DepreciationRate"), 20.0},
                                     {S("DateAcquired"), ago(912.5)}});
        // 50% for three years would be 1500, but the expected figure stops at the price of 1000,
        // which over three years is 333.33 a year.
        const QString capped = asset("MACHINE", "Machines", "Fixed capped",
                                     {{S("PurchasePrice"), money(1000)},
                                      {S("DepreciationMethod"), S("Fixed Rate")},
                                      {S("DepreciationRate"), 50.0},
                                      {S("DateAcquired"), ago(1095)}});
        // The expected figures are the price less the sale, 1000 - 300 = 700, over the 730 days
        // from acquisition to sale: 2 years, or 350 a year.
        const QString sold = asset("MACHINE", "Machines", "Sold on",
                                   {{S("PurchasePrice"), money(1000)},
                                    {S("SalePrice"), money(300)},
                                    {S("DepreciationMethod"), S("Fixed Rate")},
                                    {S("DepreciationRate"), 20.0},
                                    {S("DateAcquired"), reporttest::when(2020, 1, 1)},
                                    {S("DateSold"), reporttest::when(2021, 12, 31)}});
        const QString undated = asset("MACHINE", "Machines", "No date",
                                      {{S("PurchasePrice"), money(1000)},
                                       {S("DepreciationMethod"), S("Fixed Rate")},
                                       {S("DepreciationRate"), 20.0}});
        const QString zero = asset("MACHINE", "Machines", "Zero rate",
                                   {{S("PurchasePrice"), money(1000)},
                                    {S("DepreciationMethod"), S("Fixed Rate")},
                                    {S("DepreciationRate"), 0.0},
                                    {S("DateAcquired"), ago(912.5)}});
        // Rates are shown with the decimals they have, up to two.
        const QString eighth =
            asset("MACHINE", "Machines", "Rate with a decimal",
                  {{S("DepreciationMethod"), S("Fixed Rate")}, {S("DepreciationRate"), 12.5}});
        const QString finer =
            asset("MACHINE", "Machines", "Rate with three decimals",
                  {{S("DepreciationMethod"), S("Fixed Rate")}, {S("DepreciationRate"), 7.125}});
        const QString three = asset("PART", "Parts", "Diminishing 3 years",
                                    {{S("PurchasePrice"), money(1000)},
                                     {S("DepreciationMethod"), S("Diminishing Value")},
                                     {S("DepreciationRate"), 20.0},
                                     {S("DateAcquired"), ago(1095)}});
        const QString twoHalf = asset("PART", "Parts", "Diminishing 2.5 years",
                                      {{S("PurchasePrice"), money(1000)},
                                       {S("DepreciationMethod"), S("Diminishing Value")},
                                       {S("DepreciationRate"), 20.0},
                                       {S("DateAcquired"), ago(912.5)}});
        const int product = record(db, "SOFTWARE", "Software", S("Drawing Suite"));
        // Half a year at 20% on 1000 gives the expected 100, or 200 a year. The product's
        // servicing of 40 and task of 10 become 80 and 20 a year.
        const reporttest::Columns halfYear{{S("SoftwareID"), product},
                                           {S("PurchasePrice"), money(1000)},
                                           {S("DepreciationMethod"), S("Diminishing Value")},
                                           {S("DepreciationRate"), 20.0},
                                           {S("DateAcquired"), ago(182.5)}};
        // Both media share one product, and servicing and tasks are summed per product, so both
        // rows expect the same six amounts.
        const QString dvd = asset("MEDIUM", "Media", "Drawing DVD", halfYear);
        const QString download = asset("MEDIUM", "Media", "Drawing download", halfYear);
        for (double cost : {100.0, 50.25})
            record(db, "SERVICE", "Service", S("Service"),
                   {{S("MachineID"), fixed.toInt()}, {S("ActualCost"), money(cost)}});
        record(db, "SERVICE", "Service", S("Update"),
               {{S("SoftwareID"), product}, {S("ActualCost"), money(40)}});
        record(db, "TASK", "Tasks", S("Upgrade"),
               {{S("ItemID"), fixed.toInt()}, {S("EstimatedCost"), money(75)}});
        record(db, "TASK", "Tasks", S("Licence review"),
               {{S("ItemID"), product}, {S("EstimatedCost"), money(10)}});
        Host host(QStringLiteral("tco-") + engine);

        QStringList failures;
        printWith(QStringLiteral("TotalCostOfOwnership"), QStringLiteral("dlgTotalCostOfOwnership"),
                  choose({true, true, true}), &failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(host.printer().files().size(), 1);
        // The six amounts are depreciation, servicing and tasks, each as a total followed by a
        // yearly figure.
        const QStringList zeros(6, QStringLiteral("$0.00"));
        const auto cost = [](QStringList amounts) {
            amounts.prepend(QStringLiteral("Cost Of Ownership"));
            return amounts;
        };
        QString missing = reporttest::checkLines(
            host.lastText(),
            {{"Machines"},
             {fixed, "Fixed 2.5 years", "$1,000.00", "Fixed Rate", "20 %"},
             cost({"$500.00", "$200.00", "$150.25", "$60.10", "$75.00", "$30.00"}),
             {capped, "Fixed capped", "$1,000.00", "Fixed Rate", "50 %"},
             cost({"$1,000.00", "$333.33", "$0.00", "$0.00", "$0.00", "$0.00"}),
             {sold, "Sold on", "1/1/2020", "$1,000.00", "12/31/2021", "$300.00"},
             cost({"$700.00", "$350.00", "$0.00", "$0.00", "$0.00", "$0.00"}),
             {undated, "No date", "$1,000.00"},
             cost(zeros),
             {zero, "Zero rate", "Fixed Rate"},
             cost(zeros),
             {eighth, "Rate with a decimal", "Fixed Rate", "12.5 %"},
             cost(zeros),
             {finer, "Rate with three decimals", "Fixed Rate", "7.13 %"},
             cost(zeros),
             {"Parts"},
             {three, "Diminishing 3 years", "Diminishing Value"},
             cost({"$248.00", "$82.67", "$0.00", "$0.00", "$0.00", "$0.00"}),
             {twoHalf, "Diminishing 2.5 years"},
             cost({"$244.00", "$97.60", "$0.00", "$0.00", "$0.00", "$0.00"}),
             {"Software"},
             {"Drawing Suite"},
             {dvd, "Drawing DVD"},
             cost({"$100.00", "$200.00", "$40.00", "$80.00", "$10.00", "$20.00"}),
             {download, "Drawing download"},
             cost({"$100.00", "$200.00", "$40.00", "$80.00", "$10.00", "$20.00"})});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));

        // Only the parts: the other categories keep their headings, without rows.
        printWith(QStringLiteral("TotalCostOfOwnership"), QStringLiteral("dlgTotalCostOfOwnership"),
                  choose({false, true, false}), &failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        // The running count of files is now two, one from each run.
        QCOMPARE(host.printer().files().size(), 2);
        const QString text = host.lastText();
        missing = reporttest::checkLines(
            text, {{"Machines"}, {"Parts"}, {three}, {twoHalf}, {"Software"}, {"Page 1 of 1"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        for (const char* absent : {"Fixed 2.5 years", "Drawing DVD", "Drawing Suite"})
            QVERIFY2(!text.contains(QLatin1String(absent)),
                     qPrintable(QStringLiteral("%1 was printed\n%2").arg(absent, text)));
    }
};

TY3_TEST_MAIN(TestReportParameters)
#include "tst_reportparameters.moc"
