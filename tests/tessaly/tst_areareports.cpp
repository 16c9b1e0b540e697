// The main window's Print and Preview in each of the ten areas run that area's details report
// on the record the list stands on, and on no other: the preview shows the report's document
// with the record's description and without that of another record of the list; Print puts the
// same on paper (a PDF in place of the printer). Archive in Software with "Installations" shown
// archives the installation, not its product. On both engines.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "platform/report/ReportPrint.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/Inventory.h"
#include "reports/ReportHost.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// An area, its list, the report its Print and Preview run (by the document it shows), a record
/// that only that area's list holds and names nothing else, and another record of the same list.
struct Area {
    const char* go;
    const char* itemType;
    const char* table;
    ty3::DataSet* TdmMain::*list;
    const char* document;
    const char* other;
};

const Area kAreas[] = {
    {"actGoNetworks", "NETWORK", "Networks", &TdmMain::qryNetworks, "Network Details",
     "Office LAN"},
    {"actGoMachines", "MACHINE", "Machines", &TdmMain::qryMachines, "Machine Details",
     "Workstation Alpha"},
    {"actGoParts", "PART", "Parts", &TdmMain::qryParts, "Part Details", "Spare Disk"},
    {"actGoSoftware", "SOFTWARE", "Software", &TdmMain::qrySoftware, "Software Details",
     "Office Suite 2021"},
    {"actGoMiscellany", "MISCELLANY", "Miscellany", &TdmMain::qryMiscellany, "Miscellany Details",
     "USB Sticks"},
    {"actGoOrganisations", "ORGANISATION", "Organisations", &TdmMain::qryOrganisations,
     "Organization Details", "Acme Supplies"},
    {"actGoIndividuals", "CONTACT", "Contacts", &TdmMain::qryIndividuals, "Individual Details",
     "Anna Smith"},
    {"actGoTasks", "TASK", "Tasks", &TdmMain::qryTasks, "Task Details", "Fix noise"},
    {"actGoServicing", "SERVICE", "Service", &TdmMain::qryService, "Service Details",
     "Replace fan"},
    {"actGoJournal", "JOURNAL", "Journal", &TdmMain::qryJournal, "Journal Details",
     "Machine created"},
};

const QString kLone = QStringLiteral("Lone Record");

} // namespace

class TestAreaReports : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_paper;
    std::unique_ptr<ty3::report::PdfPrintTarget> m_printer;
    std::unique_ptr<ty3::report::ScopedPrintTarget> m_scopedPrinter;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    QSqlDatabase m_db;

    void start(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(m_db);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        ty3::Settings().writeBool(S("RunBefore"), true);
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
        TY3_RegisterTessalyForms();
    }

    void init()
    {
        startWindows();
        m_paper = std::make_unique<QTemporaryDir>(ty3test::tempRoot() + S("/paper-XXXXXX"));
        m_printer = std::make_unique<ty3::report::PdfPrintTarget>(m_paper->path());
        m_scopedPrinter = std::make_unique<ty3::report::ScopedPrintTarget>(*m_printer);
    }

    void cleanup()
    {
        finishWindows();
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
        m_scopedPrinter.reset();
        m_printer.reset();
        m_paper.reset();
    }

    void printAndPreviewRunTheAreasReport_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("area");
        for (const QString& engine : {S("sqlite"), S("postgres")}) {
            for (int i = 0; i < int(std::size(kAreas)); ++i)
                QTest::addRow("%s %s", qPrintable(engine), kAreas[i].table) << engine << i;
        }
    }

    void printAndPreviewRunTheAreasReport()
    {
        QFETCH(QString, engine);
        QFETCH(int, area);
        TY3_REQUIRE_ENGINE(engine);
        const Area& a = kAreas[area];
        start(engine);
        // A record of the area that names nothing else, made before the lists are read again.
        const int lone = reporttest::record(m_db, a.itemType, a.table, kLone);
        TY3_API_DataRefresh_Refresh(m_main.get()->*a.list);
        m_window->findChild<QAction*>(S(a.go))->trigger();
        QCoreApplication::processEvents();
        ty3::DataSet* list = m_main.get()->*a.list;
        QVERIFY(list->recordCount() >= 2);
        QVERIFY(list->locate(S("ID"), lone));
        QVERIFY(m_window->actInventoryPreview->isEnabled());

        // Preview: the area's report, on that record only (read from the preview's own Save as
        // PDF: the preview belongs to the report's plug-in).
        QString title;
        const QString previewed = m_paper->filePath(S("preview.pdf"));
        {
            ty3test::ModalDriver driver;
            driver.expect(S("ReportPreview"), [&](QWidget* w) {
                title = w->windowTitle();
                m_prompter->answerFile(previewed);
                if (auto* save = w->findChild<QAction*>(S("actSavePdf")))
                    save->trigger();
                w->findChild<QAction*>(S("actClose"))->trigger();
            });
            m_window->actInventoryPreview->trigger();
            QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join(u'\n')));
        }
        const QString text = reporttest::pdfText(previewed);
        QCOMPARE(m_prompter->beeps(), 0);
        QCOMPARE(title, S("Print Preview - ") + S(a.document));
        QVERIFY2(text.contains(kLone), qPrintable(text.left(400)));
        QVERIFY2(!text.contains(S(a.other)), qPrintable(text.left(400)));

        // Print: the same report of the same record, on paper.
        QVERIFY(m_window->actInventoryPrint->isEnabled());
        m_window->actInventoryPrint->trigger();
        QCOMPARE(m_prompter->beeps(), 0);
        QCOMPARE(m_printer->files().size(), 1);
        const QString printed = reporttest::pdfText(m_printer->files().first());
        QVERIFY2(printed.contains(kLone), qPrintable(printed.left(400)));
        QVERIFY2(!printed.contains(S(a.other)), qPrintable(printed.left(400)));
        // Nothing asked but the preview's file name.
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // Software with "Installations" shown: Archive takes the installation the list stands on and
    // leaves its product as it was.
    void archiveInInstallationsArchivesTheInstallation_data() { ty3test::addEngineRows(); }
    void archiveInInstallationsArchivesTheInstallation()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const int product = reporttest::record(m_db, "SOFTWARE", "Software", S("Lone Product"));
        const int install = reporttest::record(m_db, "SOFTWARE_INSTALL", "SoftwareInstalls",
                                               S("Lone Install"), {{S("SoftwareID"), product}});
        TY3_API_DataRefresh_Refresh(m_main->qrySoftware);
        m_window->dxBarComboSoftware->setCurrentIndex(
            m_window->dxBarComboSoftware->findText(S("Installations")));
        m_window->actGoSoftware->trigger();
        QCoreApplication::processEvents();
        ty3::DataSet* current = m_window->CurrentDataSet();
        QVERIFY(current);
        TY3_API_DataRefresh_Refresh(current);
        QVERIFY(current->locate(S("ID"), install));
        // Also with the product list on the same product: the installation is what goes.
        QVERIFY(m_main->qrySoftware->locate(S("ID"), product));
        m_prompter->answerButton(QMessageBox::Ok);
        m_window->actInventoryDelete->trigger();
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY2(m_prompter->asks().at(0).text.contains(S("Software Installation")),
                 qPrintable(m_prompter->describe()));
        const auto archived = [&](const char* table, int id) {
            return ty3::sql::scalar(m_db, S("SELECT Archive FROM %1 WHERE ID = ?").arg(S(table)),
                                    {id})
                .toBool();
        };
        QVERIFY(archived("SoftwareInstalls", install));
        QVERIFY(!archived("Software", product));
    }

    // Print with no printer installed: the report's plug-in asks, through the window's prompts,
    // whether to save the report as a PDF file instead, and writes it there.
    void printWithoutPrinterOffersPdf()
    {
        start(S("sqlite"));
        ty3::report::PdfPrintTarget none(m_paper->filePath(S("printer")), {}, false);
        const ty3::report::ScopedPrintTarget noPrinter(none);
        const int lone = reporttest::record(m_db, "NETWORK", "Networks", kLone);
        TY3_API_DataRefresh_Refresh(m_main->qryNetworks);
        m_window->actGoNetworks->trigger();
        QCoreApplication::processEvents();
        QVERIFY(m_main->qryNetworks->locate(S("ID"), lone));
        const QString pdf = m_paper->filePath(S("network.pdf"));
        m_prompter->answerButton(QMessageBox::Yes).answerFile(pdf);
        m_window->actInventoryPrint->trigger();
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(m_prompter->asks().size(), 2);
        QVERIFY(m_prompter->asks().at(0).text.contains(S("no printer")));
        QCOMPARE(m_prompter->beeps(), 0);
        QVERIFY(none.files().isEmpty());
        const QString text = reporttest::pdfText(pdf);
        QVERIFY2(text.contains(kLone) && !text.contains(S("Office LAN")), qPrintable(text));

        // Declined: nothing is written, and nothing more is asked.
        m_prompter->clear();
        m_prompter->answerButton(QMessageBox::No);
        m_window->actInventoryPrint->trigger();
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(QDir(m_paper->path()).entryList({S("*.pdf")}, QDir::Files),
                 QStringList{S("network.pdf")});
    }

    // A report whose plug-in is missing: its commands are greyed alike, in the main window, its
    // Reports menu and the editors, and their tool tips say which file is missing.
    void missingReportGreysItsCommands()
    {
        start(S("sqlite"));
        m_window->actGoMachines->trigger();
        QCoreApplication::processEvents();
        QVERIFY(m_main->qryMachines->recordCount() > 0);
        QVERIFY(m_window->actInventoryPrint->isEnabled());
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), nullptr);
        QVERIFY(editor);
        QVERIFY(editor->actPrint->isEnabled() && editor->actPreview->isEnabled());
        delete editor;

        QTemporaryDir empty(ty3test::tempRoot() + S("/noplugins-XXXXXX"));
        TY3_SetProgramFolder(empty.path());
        const auto restore = qScopeGuard([] { TY3_SetProgramFolder(reporttest::kBin); });
        m_window->actGoNetworks->trigger();
        m_window->actGoMachines->trigger();
        QCoreApplication::processEvents();
        const auto greyed = [](const QAction* a) {
            return !a->isEnabled() && a->toolTip().contains(S("VR3_MachineDetails.so"));
        };
        QVERIFY2(greyed(m_window->actInventoryPrint),
                 qPrintable(m_window->actInventoryPrint->toolTip()));
        QVERIFY(greyed(m_window->actInventoryPreview));
        QMenu* menu = m_window->mnuReports->findChild<QMenu*>(S("mnuReportsDetailReports"));
        QVERIFY(menu);
        emit menu->aboutToShow();
        QVERIFY(greyed(m_window->findChild<QAction*>(S("mnuReportMachineDetails"))));
        editor = ty3::newItem(S("MACHINE"), nullptr);
        QVERIFY(editor);
        QVERIFY2(greyed(editor->actPrint), qPrintable(editor->actPrint->toolTip()));
        QVERIFY(greyed(editor->actPreview));
        // Asked for all the same (by its shortcut), nothing happens and nothing beeps.
        editor->actPrint->trigger();
        QCOMPARE(m_prompter->beeps(), 0);
        delete editor;
    }
};

TY3_TEST_MAIN(TestAreaReports)
#include "tst_areareports.moc"
