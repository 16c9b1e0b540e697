// Vellumar: its start-up, the catalogue of 27 reports in five groups with their samples and the
// report calls of Design, Print and Print Preview, the sample window, and My Reports in the
// "Custom Reports" group (folders and their names, renaming a report, deleting a folder with what
// it holds, what is offered when), on both engines where the database matters; the tool bar keeps
// the buttons the user leaves off it.
#include "../reports/Inventory.h"
#include "../reports/ReportHost.h"
#include "api/About.h"
#include "api/Data_Reports.h"
#include "api/HelpTopics.h"
#include "api/ModalDriver.h"
#include "api/ReportLogin.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/widgets/ToolBarLayout.h"
#include "reports/Data_Main.h"
#include "reports/ReportExplorer.h"
#include "support/BarInput.h"
#include "vellumar/ReportExplorerForm.h"
#include "vellumar/SampleTemplate.h"
#include "vellumar/Vellumar.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

using reporttest::Host;

namespace {

// Turns a UTF-8 literal into a QString; every caption, name and SQL text in the tests goes through
// it, so non-ASCII text such as the em dash in the shown title compares as written.
inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

using Call = std::tuple<QString, int, QString>;

// Runs a one-value query on the main connection and reads the value as an int; the tests use it
// for Count(*) checks against rbFolder and rbItem, so the result is what the database holds, not
// what the window shows.
int count(const QString& sql)
{
    return ty3::sql::scalar(ty3::mainConnection(), sql).toInt();
}

QTreeWidgetItem* folderItem(QTreeWidget* tree, const QString& name)
{
    // Walks the whole tree depth-first, sub-folders included, and returns the first item whose
    // first column matches exactly; null when none does, which the delete test relies on to see
    // that a folder has left the tree.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    return nullptr;
}

} // namespace

// Each test builds its own Vellumar through start() and takes it down in cleanup(), so no window,
// data module or connection carries from one test into the next.
class TestExplorer : public QObject {
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    // A recording desktop made anew for each test; the help check reads the topics it was asked to
    // open.
    std::unique_ptr<ty3::RecordingDesktop> m_desktop;
    // Holds the scope built over m_desktop; cleanup drops it before the desktop, because it refers
    // to that object.
    std::unique_ptr<ty3::ScopedDesktop> m_desktopScope;
    std::unique_ptr<TrbReportExplorerForm> m_window;
    // The report calls the window made while RunReport was replaced, each as report name, method
    // as an int and criterion; the catalogue test shows Print recorded as 0, Print Preview as 1
    // and Design as 2.
    QList<Call> m_calls;

    // The modules of a running Vellumar over a fresh database of the engine, and its window,
    // shown and active; the report calls are recorded unless `realCalls`.
    TrbReportExplorerForm& start(const QString& engine, const QString& name, bool realCalls = false)
    {
        // The database and its settings must be in place before the host and the connection module
        // are made, since the module connects as it is built.
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        m_host = std::make_unique<Host>(S("vellumar-%1-%2").arg(name, engine));
        TY3_SetCurrentProgram(TY3_Program::Report); // logs in as the test server's user
        // Made while the current program is Report, so it logs in as that program; a failed
        // connection stops the whole run, because every later step needs it.
        dmAPI = new TdmAPI(S("Test.adoMain"));
        if (!dmAPI->Connected())
            qFatal("no connection module");
        // Switched back to Vellumar before the report data module and the window are made, so
        // these are built as the program under test.
        TY3_SetCurrentProgram(TY3_Program::Vellumar);
        reporting::dmMain = new reporting::TdmMain(S("Test.dmMain"));
        m_window = std::make_unique<TrbReportExplorerForm>();
        // Unless real calls are asked for, Design, Print and Print Preview only append to m_calls,
        // so the tests can compare exactly which report ran by which method without a printer or
        // designer.
        if (!realCalls)
            m_window->RunReport = [this](const QString& report, TReportMethod method,
                                         const QString& criterion) {
                m_calls.append({report, int(method), criterion});
            };
        m_window->show();
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        // An inactive window is only warned about, not failed, so later focus checks are where a
        // lost activation would show.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the window is not active");
        return *m_window;
    }

    // Finds a command of the window by its object name; a missing name stops the run at once
    // instead of failing later on a null pointer.
    QAction* action(const char* name) const
    {
        auto* a = m_window->findChild<QAction*>(S(name));
        if (!a)
            qFatal("no action %s", name);
        return a;
    }

    void openCustomReports()
    {
        m_window->outBar->setCurrentIndex(TrbReportExplorerForm::kCustomGroup);
    }

private slots:
    void initTestCase()
    {
        // A fixed English locale, so the captions and messages compared in the tests come out in
        // one language on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
    }

    void init()
    {
        // A fresh recording desktop and scope for each test, and an empty call list, so each test
        // sees only the calls and help requests it caused.
        m_desktop = std::make_unique<ty3::RecordingDesktop>();
        m_desktopScope = std::make_unique<ty3::ScopedDesktop>(*m_desktop);
        m_calls.clear();
    }

    void cleanup()
    {
        // Taken down in dependency order: the window first, then the report module and the
        // connection module it works over, then the host, the desktop scope and the desktop; the
        // connection named adoMain is closed and its globals cleared so the next start opens a new
        // one.
        m_window.reset();
        delete reporting::dmMain;
        reporting::dmMain = nullptr;
        delete dmAPI;
        dmAPI = nullptr;
        m_host.reset();
        m_desktopScope.reset();
        m_desktop.reset();
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
        // The current program goes back to Tessaly, so no test begins with Vellumar already set.
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }

    // The program's own start-up: title, modules, splash gone, the window with the "Analysis"
    // group open and the "Technician Performance" sample shown.
    void startUp()
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        // Unlike start(), this test leaves every module to TY3_Vellumar_StartUp, which must create
        // the connection module, the three data modules and the window itself.
        ty3::closeConnection(S("adoMain")); // the program opens its own
        Host host(S("vellumar-startup"));
        QVERIFY(TY3_Vellumar_StartUp());
        QCOMPARE(QApplication::applicationDisplayName(), S("Vellumar 3.0"));
        QVERIFY(dmAPI && dmAPI->Connected());
        QVERIFY(dmReports);
        QVERIFY(dmRefresh);
        QVERIFY(reporting::dmMain);
        QVERIFY(!frmAbout); // the splash is gone
        TrbReportExplorerForm* window = frmReportExplorer;
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), S("Report Explorer"));
        // The title as shown joins the window's own title and the application's display name with
        // an em dash.
        QCOMPARE(ty3::shownTitle(window), S("Report Explorer \u2014 Vellumar 3.0"));
        QCOMPARE(window->outBar->currentIndex(), 0);
        QCOMPARE(window->outBar->itemText(0), S("Analysis"));
        QVERIFY(window->Sample());
        QCOMPARE(window->Sample()->ClassName(), S("TfrmSample_TechnicianPerformance"));
        QCOMPARE(window->pgDetails->currentWidget(), window->tabTY3);
        // With a sample shown, the three report commands are enabled and the five My Reports
        // commands are hidden, since only the "Custom Reports" group uses them.
        for (const char* name : {"mniFileDesign", "mniFilePrint", "mniFilePrintPreview"})
            QVERIFY2(window->findChild<QAction*>(S(name))->isEnabled(), name);
        for (const char* name : {"mniFileNew", "mniFileNewFolder", "mniFileNewReport",
                                 "mniFileDelete", "mniFileRename"})
            QVERIFY2(!window->findChild<QAction*>(S(name))->isVisible(), name);
        // Start-up must not ask the user anything; on failure the prompter's description says what
        // was asked.
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        TY3_Vellumar_ShutDown();
        // Shut-down clears every global the start-up set; calling it a second time must find
        // nothing left to free and do no harm.
        QVERIFY(!frmReportExplorer && !reporting::dmMain && !dmAPI && !dmReports && !dmRefresh);
        TY3_Vellumar_ShutDown(); // twice is harmless
    }

    // Every item of the catalogue shows its sample and runs its report by the command.
    void catalogue_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("report");
        // Group indexes follow the bar's order, 0 to 4; captions repeat across groups (Networks,
        // Machines, Parts and Software appear under both 2 and 3), so each row name carries its
        // group, as in "2 Networks" and "3 Networks".
        const struct {
            int group;
            const char* caption;
            const char* report;
        } items[] = {{0, "Technician Performance", "TechnicianPerformance"},
                     {0, "Total Cost of Ownership", "TotalCostOfOwnership"},
                     {0, "Software Legitimacy", "SoftwareLegitimacy"},
                     {0, "Vendor Performance", "VendorPerformance"},
                     {1, "Alarms", "Alarms"},
                     {1, "Work In Progress", "InProgress"},
                     {2, "Networks", "NetworkDetails"},
                     {2, "Machines", "MachineDetails"},
                     {2, "Parts", "PartDetails"},
                     {2, "Software", "SoftwareDetails"},
                     {2, "Miscellany", "MiscellanyDetails"},
                     {2, "Organizations", "OrganizationDetails"},
                     {2, "Individuals", "IndividualDetails"},
                     {2, "Tasks", "TaskDetails"},
                     {2, "Servicing", "ServiceDetails"},
                     {2, "Journal Entries", "JournalDetails"},
                     {3, "Networks", "NetworkHistory"},
                     {3, "Machines", "MachineHistory"},
                     {3, "Parts", "PartHistory"},
                     {3, "Software", "SoftwareHistory"},
                     {3, "Vendors", "OrganizationHistory"},
                     {3, "Technicians", "TechnicianHistory"},
                     {4, "Barcodes", "Barcodes"},
                     {4, "Contact List", "ContactList"},
                     {4, "Network Summary", "NetworkSummary"},
                     {4, "Machine Summary", "MachineSummary"},
                     {4, "Software Summary", "SoftwareSummary"}};
        for (const auto& i : items)
            QTest::newRow(qPrintable(S("%1 %2").arg(i.group).arg(S(i.caption))))
                << i.group << S(i.caption) << S(i.report);
    }
    void catalogue()
    {
        QFETCH(int, group);
        QFETCH(QString, caption);
        QFETCH(QString, report);
        TrbReportExplorerForm& window = start(S("sqlite"), S("catalogue"));
        window.outBar->setCurrentIndex(group);
        // Each group has its own list, at the same index as the group in the bar.
        QListWidget* list = window.groupLists.at(group);
        QCOMPARE(window.outBar->currentWidget(), list);
        const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The click signal is emitted directly, so no mouse or screen position is involved.
        emit list->itemClicked(found.first());
        QVERIFY(window.Sample());
        QCOMPARE(window.Sample()->ReportName(), report);
        QCOMPARE(window.Sample()->parentWidget(), window.tabTY3);
        // The item whose sample is shown changes nothing.
        const QPointer<TfrmSample> shown = window.Sample();
        emit list->itemClicked(found.first());
        QCOMPARE(window.Sample(), shown.data());

        // Triggered in the order Print, Print Preview, Design; the expected calls give the methods
        // as 0, 1 and 2 with no criterion.
        action("mniFilePrint")->trigger();
        action("mniFilePrintPreview")->trigger();
        action("mniFileDesign")->trigger();
        QCOMPARE(
            m_calls,
            (QList<Call>{{report, 0, QString()}, {report, 1, QString()}, {report, 2, QString()}}));
    }

    // 27 reports in five groups, each with a picture of its own.
    void samples()
    {
        // The count of sample classes, the count of catalogue items and the set of report names
        // must all be 27, so no report appears twice and none lacks a sample class.
        QCOMPARE(TY3_SampleClasses().size(), std::size_t(27));
        QSet<QString> reports;
        int items = 0;
        for (const TCatalogueGroup& g : TY3_CatalogueGroups()) {
            for (const TCatalogueItem& i : g.items) {
                ++items;
                reports.insert(S(i.report));
                QVERIFY2(TY3_FindSampleClass(S(i.report)), i.report);
            }
        }
        QCOMPARE(items, 27);
        QCOMPARE(reports.size(), 27);
        // Six groups, the sixth being "Custom Reports", which is counted with the others in the
        // loop above.
        QCOMPARE(TY3_CatalogueGroups().size(), std::size_t(6));
        QCOMPARE(S(TY3_CatalogueGroups()[5].caption), S("Custom Reports"));
        for (const TSampleClass& s : TY3_SampleClasses()) {
            const QPixmap picture = TY3_SamplePicture(s);
            QCOMPARE(picture.size(), QSize(699, 904));
            // A printed page: mostly white, with ink on it.
            const QImage image = picture.toImage();
            int ink = 0;
            // Every fourth pixel in each direction is sampled: 175 columns by 226 rows, 39,550
            // points in all; a point counts as ink when its grey value is below 128.
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4)
                    ink += qGray(image.pixel(x, y)) < 128;
            }
            // At least 201 dark points, so the page is not blank, and fewer than 699 * 904 / 16 /
            // 2 = 19,746, about half the points, so it is not mostly dark.
            QVERIFY2(ink > 200 && ink < 699 * 904 / 16 / 2, s.report);
        }
    }

    // The picture sits in the middle of a larger visible area, at the corner of a smaller one.
    void sampleCentring_data()
    {
        QTest::addColumn<QSize>("visible");
        QTest::addColumn<QPoint>("origin");
        // Each spare dimension is halved with integer division: (1000 - 699) / 2 = 150 and (1000 -
        // 904) / 2 = 48; no spare room or less gives 0; a spare of 905 - 904 = 1 gives 1 / 2 = 0.
        QTest::newRow("wider and taller") << QSize(1000, 1000) << QPoint(150, 48);
        QTest::newRow("exactly as wide") << QSize(699, 1000) << QPoint(0, 48);
        QTest::newRow("narrower") << QSize(500, 1000) << QPoint(0, 48);
        QTest::newRow("lower") << QSize(1000, 600) << QPoint(150, 0);
        QTest::newRow("odd difference") << QSize(1000, 905) << QPoint(150, 0);
    }
    void sampleCentring()
    {
        QFETCH(QSize, visible);
        QFETCH(QPoint, origin);
        // The pure computation is checked first, then the same origin on a laid-out sample.
        QCOMPARE(TfrmSample::PictureOrigin(QSize(699, 904), visible), origin);

        // The sample fills its page; the page sized so that the scroll box shows `visible`.
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        TfrmSample sample(*TY3_FindSampleClass(S("MachineDetails")), &page);
        layout->addWidget(&sample);
        // Scroll bars are off so they take no room from the viewport, which must then equal
        // `visible` exactly.
        sample.scrSample->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample.scrSample->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int frame = 2 * sample.scrSample->frameWidth() + 2 * 5; // its border, the box's
        // The page is grown by the frame on each side, so the viewport comes out at exactly
        // `visible`.
        page.resize(visible + QSize(frame, frame));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(sample.scrSample->viewport()->size(), visible);
        QCOMPARE(sample.imgSample->pos(), origin);
        // The mark keeps its place on the page, wherever the page sits.
        QCOMPARE(sample.labSampleOnly->pos(), origin + QPoint(100, 100));
        QVERIFY(sample.imgSample->geometry().contains(sample.labSampleOnly->geometry()));
        QCOMPARE(sample.labSampleOnly->text(), S("Sample Only"));
    }

    // Opening "Custom Reports" frees the sample; back in the catalogue nothing runs until an
    // item is chosen.
    void customGroup()
    {
        TrbReportExplorerForm& window = start(S("sqlite"), S("custom"));
        // start() leaves a sample shown; opening "Custom Reports" must free it and show the user
        // page titled for the root, My Reports.
        QVERIFY(window.Sample());
        openCustomReports();
        QVERIFY(!window.Sample());
        QCOMPARE(window.pgDetails->currentWidget(), window.tabUser);
        QCOMPARE(window.pnlReportTitle->text(), S("Contents of My Reports"));
        for (const char* name : {"mniFileNew", "mniFileNewFolder", "mniFileNewReport",
                                 "mniFileDelete", "mniFileRename"})
            QVERIFY2(action(name)->isVisible(), name);
        // Opening the group opens the folder and item queries of the report data module.
        QVERIFY(reporting::dmMain->qryFolders->isOpen());
        QVERIFY(reporting::dmMain->qryItems->isOpen());

        // Back in the Details group no item is chosen yet, so the report commands are disabled and
        // the My Reports command is hidden again; triggering Print must record no call.
        window.outBar->setCurrentIndex(2);
        QCOMPARE(window.pgDetails->currentWidget(), window.tabTY3);
        QVERIFY(!window.Sample());
        for (const char* name : {"mniFileDesign", "mniFilePrint", "mniFilePrintPreview"})
            QVERIFY2(!action(name)->isEnabled(), name);
        QVERIFY(!action("mniFileNewFolder")->isVisible());
        action("mniFilePrint")->trigger();
        QVERIFY(m_calls.isEmpty());
        QListWidget* details = window.groupLists.at(2);
        // Choosing an item enables Print, and Print then records one call for that item's report
        // with method 0.
        emit details->itemClicked(details->findItems(S("Machines"), Qt::MatchExactly).first());
        QVERIFY(action("mniFilePrint")->isEnabled());
        action("mniFilePrint")->trigger();
        QCOMPARE(m_calls, (QList<Call>{{S("MachineDetails"), 0, QString()}}));

        // Vellumar's own page, not Tessaly's contents.
        action("mniHelpTopics")->trigger();
        // Help > Contents opens the Vellumar topic on the recording desktop, once.
        QCOMPARE(m_desktop->helpTopics(), QList<int>{ty3::help::kVellumar});
        ty3test::ModalDriver driver;
        // The driver waits for the modal dialog named frmAbout and accepts it, so triggering About
        // returns; allHandled fails the test if the dialog never came.
        driver.expect(S("frmAbout"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        action("mniHelpAbout")->trigger();
        QVERIFY(driver.allHandled());

        // Closing keeps the window's place for the next start; File > Close closes.
        window.resize(700, 500);
        // The spy counts the window's closed signal; File > Close must emit it once.
        QSignalSpy closed(&window, &TrbReportExplorerForm::closed);
        action("mniFileClose")->trigger();
        QCOMPARE(closed.count(), 1);
        const ty3::Settings placement(S("Vellumar\\Main Window"));
        // Closing wrote the window's geometry under "Vellumar\Main Window"; a new form shown
        // afterwards takes the 700 by 500 size from it.
        QVERIFY(!placement.readVariant(S("Geometry")).toByteArray().isEmpty());
        TrbReportExplorerForm again;
        again.show();
        QCOMPARE(again.size(), QSize(700, 500));
    }

    // The button the user takes off the tool bar (from the menu the bar opens) stays off in the
    // other groups and after a restart, while the commands of My Reports still show only in
    // "Custom Reports"; ticked again, it is back.
    void barLayoutOutlivesGroupsAndRestarts_data()
    {
        QTest::addColumn<QString>("button");
        // The row data also asserts that the command shows in the "between" group: Print and
        // Contents do, Delete in Details does not.
        QTest::addColumn<int>("group");         // where the user takes the button off
        QTest::addColumn<int>("between");       // another group opened before the restart
        QTest::addColumn<bool>("shownBetween"); // whether that group shows the command at all
        QTest::newRow("Print") << S("mniFilePrint") << 0 << 5 << true;
        QTest::newRow("Contents") << S("mniHelpTopics") << 5 << 3 << true;
        QTest::newRow("Delete, only in Custom Reports")
            << S("mniFileDelete") << TrbReportExplorerForm::kCustomGroup << 1 << false;
    }

    void barLayoutOutlivesGroupsAndRestarts()
    {
        QFETCH(QString, button);
        QFETCH(int, group);
        QFETCH(int, between);
        QFETCH(bool, shownBetween);
        const QString key = S("\\Software\\Corvane\\Tessaly 3\\Vellumar\\Tools");
        // The bar's settings key is cleared first, so a hidden list from an earlier run cannot
        // make the button start off the bar.
        ty3::Settings().deleteKey(key);
        using ty3test::onBar;
        using ty3test::seen;
        using ty3test::tick;

        TrbReportExplorerForm& window = start(S("sqlite"), S("bar"));
        auto* layout = window.findChild<ty3::ToolBarLayout*>();
        QVERIFY(layout);
        // The layout stores its hidden buttons under this exact key, which the test reads after
        // each close.
        QCOMPARE(layout->settingsKey(), key);
        QToolBar* bar = layout->bar();
        window.outBar->setCurrentIndex(group);
        QCoreApplication::processEvents();
        QVERIFY(seen(bar, button));
        // The bar's size with every button on it, kept to compare against once the button is back.
        const QSize whole = bar->sizeHint();
        // Takes the button off through the bar's menu, in the group where it shows.
        QVERIFY(tick(layout, &window, button, true));
        QVERIFY(!onBar(bar, button));
        window.outBar->setCurrentIndex(between);
        QCoreApplication::processEvents();
        // The button stays off when the group changes, and the command's own visibility is left to
        // the group.
        QVERIFY(!onBar(bar, button));
        QCOMPARE(action(qPrintable(button))->isVisible(), shownBetween);
        window.outBar->setCurrentIndex(group);
        QVERIFY(!onBar(bar, button));
        window.close();
        m_window.reset();
        // Closing the window wrote the one hidden button's name as the Hidden value.
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), button);

        // A new window with no start(): it must read the hidden list back from the settings alone.
        m_window = std::make_unique<TrbReportExplorerForm>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        layout = m_window->findChild<ty3::ToolBarLayout*>();
        bar = layout->bar();
        QVERIFY(!onBar(bar, button));
        m_window->outBar->setCurrentIndex(between);
        QVERIFY(!onBar(bar, button));
        // Where the group has no use for it, the menu does not offer it.
        if (!shownBetween) {
            QVERIFY(!tick(layout, m_window.get(), button, false));
            m_window->outBar->setCurrentIndex(group);
        }
        QVERIFY(tick(layout, m_window.get(), button, false));
        m_window->outBar->setCurrentIndex(between);
        QCoreApplication::processEvents();
        // Once ticked again the button is seen wherever its command shows, and the bar returns to
        // its first size hint, so the button went back alone.
        QCOMPARE(seen(bar, button), shownBetween);
        m_window->outBar->setCurrentIndex(group);
        QCoreApplication::processEvents();
        QVERIFY(seen(bar, button));
        QCOMPARE(bar->sizeHint(), whole);
        m_window->close();
        m_window.reset();
        // With nothing hidden the Hidden value is stored empty.
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());
    }

    // New folders: a name taken under the same parent is refused, the same name under another
    // parent is taken; renaming a report to a name in its folder (its own too) is refused.
    void names_data() { ty3test::addEngineRows(); }
    void names()
    {
        QFETCH(QString, engine);
        // Each engine row runs the same steps; the macro decides whether this engine can run here.
        TY3_REQUIRE_ENGINE(engine);
        TrbReportExplorerForm& window = start(engine, S("names"));
        reporting::ReportExplorer& explorer = *window.ReportExplorer();
        openCustomReports();
        ty3::ScriptedPrompter& prompter = m_host->prompter();

        // Scripted answers are consumed in order, one by each prompt the next command raises.
        prompter.answerInput(S("Sales"));
        action("mniFileNewFolder")->trigger();
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 1);
        // The only folder there is, so this one-row query gives the new folder's id; the new
        // folder becomes current and names the title.
        const int sales =
            ty3::sql::scalar(ty3::mainConnection(), S("SELECT folderId FROM rbFolder")).toInt();
        QCOMPARE(explorer.CurrentFolderId(), sales);
        QCOMPARE(window.pnlReportTitle->text(), S("Contents of Sales"));
        QVERIFY(folderItem(window.trvFolders, S("Sales")));
        QCOMPARE(prompter.asks().first().caption, S("Enter new folder name"));
        QCOMPARE(prompter.asks().first().text, S("Please enter a name to give to the new folder"));

        // Inside Sales: the same name is free there.
        prompter.answerInput(S("Sales"));
        action("mniFileNewFolder")->trigger();
        // The second "Sales" was made inside the first, since the new folder had become current,
        // so a name only has to be free among its siblings.
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder WHERE parentId = %1").arg(sales)), 1);

        // At the top again: taken, whatever the case.
        window.labMyReportsClick();
        QCOMPARE(explorer.CurrentFolderId(), 0);
        QCOMPARE(window.pnlReportTitle->text(), S("Contents of My Reports"));
        // "SALES" differs from the root's "Sales" only in case and is refused, so the comparison
        // ignores case; the count stays at 2.
        prompter.answerInput(S("SALES"));
        action("mniFileNewFolder")->trigger();
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 2);
        QCOMPARE(prompter.asks().last().text, S("A folder with that name already exists"));
        // Cancelled or empty: nothing.
        prompter.cancelInput().answerInput(QString());
        action("mniFileNewFolder")->trigger();
        action("mniFileNewFolder")->trigger();
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 2);

        // A folder renamed in the tree keeps its old name when the new one is taken.
        QVERIFY(!window.dxDBTreeView1Edited(sales, S("sales")));
        QVERIFY(window.dxDBTreeView1Edited(sales, S("Sales 2024")));
        // The new name is read back with a bound parameter for the folder id.
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(),
                                  S("SELECT folderName FROM rbFolder WHERE folderId = ?"), {sales})
                     .toString(),
                 S("Sales 2024"));

        // Reports of the root folder, renamed in the grid.
        explorer.SaveReport(reporting::ReportExplorer::NewReportLayout(), S("Alpha"), 0);
        explorer.SaveReport(reporting::ReportExplorer::NewReportLayout(), S("Beta"), 0);
        window.OpenFolder(0);
        QCOMPARE(window.grdItems->model()->rowCount(), 2);
        window.grdItems->setFocus();
        // Choosing the grid's first row moves the items query to that record, which is Alpha here.
        window.grdItems->setCurrentIndex(window.grdItems->model()->index(0, 0));
        QCOMPARE(reporting::dmMain->qryItems->value(S("ItemName")).toString(), S("Alpha"));
        // "beta" clashes with Beta ignoring case; "Alpha" is refused as the report's own name and
        // leaves one Alpha; "Gamma" replaces Alpha in the table.
        QVERIFY(!window.grdItemsEdited(S("beta")));
        QCOMPARE(prompter.asks().last().text, S("A report with that name already exists"));
        QVERIFY(!window.grdItemsEdited(S("Alpha"))); // its own name counts
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem WHERE itemName = 'Alpha'")), 1);
        QVERIFY(window.grdItemsEdited(S("Gamma")));
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem WHERE itemName = 'Gamma'")), 1);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem WHERE itemName = 'Alpha'")), 0);
        // Any prompt the script did not expect fails the test, with the prompter's description.
        QVERIFY2(prompter.unexpected().isEmpty(), qPrintable(prompter.describe()));
    }

    // Deleting a folder from the tree takes its two sub-folders and five reports with it, after
    // the question; My Reports itself is never offered for deleting.
    void deleteFolder_data() { ty3test::addEngineRows(); }
    void deleteFolder()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        TrbReportExplorerForm& window = start(engine, S("delete"));
        reporting::ReportExplorer& explorer = *window.ReportExplorer();
        // Quarterly holds Spring and Autumn; Other stays outside; five reports go two in
        // Quarterly, one in Spring and two in Autumn, with Kept in Other.
        const int top = explorer.AddFolder(0, S("Quarterly"));
        const int spring = explorer.AddFolder(top, S("Spring"));
        const int autumn = explorer.AddFolder(top, S("Autumn"));
        const int other = explorer.AddFolder(0, S("Other"));
        const auto layout = reporting::ReportExplorer::NewReportLayout();
        const QList<int> folders{top, top, spring, autumn, autumn};
        for (int i = 0; i < folders.size(); ++i)
            explorer.SaveReport(layout, S("Report %1").arg(i), folders.at(i));
        explorer.SaveReport(layout, S("Kept"), other);
        openCustomReports();

        // The root: nothing to delete from the tree.
        window.labMyReportsClick();
        // With the root current and the tree focused, neither File > Delete nor the tree's menu
        // may delete; UpdateCommands is called so the enabled state follows the new focus and
        // selection.
        window.trvFolders->setFocus();
        QVERIFY(window.trvFolders->hasFocus());
        window.UpdateCommands();
        QVERIFY(!action("mniFileDelete")->isEnabled());
        QVERIFY(!window.mnuFolderDelete->isEnabled());

        QTreeWidgetItem* item = folderItem(window.trvFolders, S("Quarterly"));
        QVERIFY(item);
        window.trvFolders->setCurrentItem(item);
        window.trvFoldersClick();
        QCOMPARE(explorer.CurrentFolderId(), top);
        QCOMPARE(window.pnlReportTitle->text(), S("Contents of Quarterly"));
        // The grid lists only Quarterly's own two reports, not those of its sub-folders.
        QCOMPARE(window.grdItems->model()->rowCount(), 2);
        window.trvFolders->setFocus();
        // Which thing Delete removes follows the focus: the tree here, the grid later.
        window.UpdateCommands();
        QVERIFY(action("mniFileDelete")->isEnabled());

        // Cancel on the question deletes nothing; all four folders remain.
        m_host->prompter().answerButton(QMessageBox::Cancel);
        action("mniFileDelete")->trigger();
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 4);
        QCOMPARE(m_host->prompter().asks().last().text,
                 S("Are you sure you want to delete Quarterly"));
        QCOMPARE(m_host->prompter().asks().last().caption, S("Confirm Delete"));

        m_host->prompter().answerButton(QMessageBox::Ok);
        action("mniFileDelete")->trigger();
        // Ok removes Quarterly, Spring and Autumn with their five reports, leaving Other and Kept;
        // the current folder returns to the root.
        QCOMPARE(count(S("SELECT Count(*) FROM rbFolder")), 1);
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 1);
        QCOMPARE(explorer.CurrentFolderId(), 0);
        QCOMPARE(window.pnlReportTitle->text(), S("Contents of My Reports"));
        QVERIFY(!folderItem(window.trvFolders, S("Quarterly")));
        QVERIFY(folderItem(window.trvFolders, S("Other")));

        // A report deleted from the grid, after its question.
        window.trvFolders->setCurrentItem(folderItem(window.trvFolders, S("Other")));
        window.trvFoldersClick();
        window.grdItems->setFocus();
        // With the grid focused on Kept, Delete asks about the report and then removes it, leaving
        // an empty grid.
        window.grdItems->setCurrentIndex(window.grdItems->model()->index(0, 0));
        window.UpdateCommands();
        QVERIFY(action("mniFileDelete")->isEnabled());
        QVERIFY(action("mniFilePrint")->isEnabled());
        m_host->prompter().answerButton(QMessageBox::Ok);
        action("mniFileDelete")->trigger();
        QCOMPARE(m_host->prompter().asks().last().text, S("Are you sure you want to delete Kept"));
        QCOMPARE(count(S("SELECT Count(*) FROM rbItem")), 0);
        QCOMPARE(window.grdItems->model()->rowCount(), 0);
        QVERIFY2(m_host->prompter().unexpected().isEmpty(),
                 qPrintable(m_host->prompter().describe()));
    }

    // Without a usable report login on the server, Design says so once in a box, in two
    // sentences the user can take to the administrator; the designer opens all the same, its
    // status line never widening it; Print says the same in its error box.
    void missingReportLoginSaysSoInABox()
    {
        // Runs only on postgres, since the report login is a server matter.
        TY3_REQUIRE_ENGINE(S("postgres"));
        TrbReportExplorerForm& window = start(S("postgres"), S("nologin"));
        // The report login setting gets a name made unique by the process id and ending in
        // "_none", so it names no usable login on the server.
        ty3::Settings().writeString(
            ty3::kReportLoginSetting,
            S("ty3_report_%1_none").arg(QCoreApplication::applicationPid()));
        reporting::ReportExplorer& explorer = *window.ReportExplorer();
        openCustomReports();
        ty3::report::ReportLayout layout = reporting::ReportExplorer::NewReportLayout();
        // One data pipeline with a plain query, so running the report needs the database.
        layout.data = {{S("pipNetworks"), S("Select Description From Networks"), QString()}};
        layout.pipeline = S("pipNetworks");
        explorer.SaveReport(layout, S("Networks"), 0);
        window.OpenFolder(0);
        window.grdItems->setFocus();
        window.grdItems->setCurrentIndex(window.grdItems->model()->index(0, 0));
        // The saved report is chosen in the grid, so Design and Print act on it.
        window.grdItemsClick();

        const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
        int statusWidth = -1;
        QString status;
        {
            ty3test::ModalDriver driver;
            // While the designer is open modally, its status bar's minimum width and the status
            // text are read, then the dialog is rejected so the trigger returns.
            driver.expect(S("rbDesigner"), [&](QWidget* w) {
                // What the status line asks of the window's width.
                statusWidth = w->findChild<QWidget*>(S("sbrDesigner"))->minimumSizeHint().width();
                status = w->findChild<QLabel*>(S("lblStatus"))->text();
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
            });
            action("mniFileDesign")->trigger();
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        const QString ask = S("Ask your database administrator to run \"ty3initdb report-role\" "
                              "for this database.");
        const QList<ty3::ScriptedPrompter::Ask> asks = m_host->prompter().asks();
        QCOMPARE(asks.size(), 1);
        const QString told = asks.first().text;
        // Exactly one ". " means two sentences: a start saying own reports cannot run and an end
        // asking the administrator to run the role command.
        QVERIFY2(told.startsWith(S("Reports of your own cannot run")) && told.endsWith(ask) &&
                     told.count(S(". ")) == 1 && !told.contains(S("README")),
                 qPrintable(told));
        QVERIFY2(status.contains(S("Reports of your own cannot run")), qPrintable(status));
        // The status line must ask for less than half the screen's available width, so a long
        // message cannot widen the designer.
        QVERIFY2(statusWidth >= 0 && statusWidth < screenWidth / 2,
                 qPrintable(S("%1 of %2").arg(statusWidth).arg(screenWidth)));

        // The window is made active again after the designer dialog, so the grid takes focus
        // before Print.
        QApplication::setActiveWindow(&window);
        window.grdItems->setFocus();
        window.grdItemsClick();
        QVERIFY(action("mniFilePrint")->isEnabled());
        action("mniFilePrint")->trigger();
        // Print shows a second prompt with the same text and sends nothing to the printer.
        QCOMPARE(m_host->prompter().asks().size(), 2);
        QCOMPARE(m_host->prompter().asks().last().text, told);
        QCOMPARE(m_host->printer().files().size(), 0);
        // The login setting is removed again, so later tests use the default.
        ty3::Settings().deleteValue(ty3::kReportLoginSetting);
    }

    // The catalogue's Print runs the real plug-in: the report comes out of the printer.
    void printThroughPlugin()
    {
        // Real calls: RunReport stays as the window set it, so Print goes through the report
        // plug-in to the host's printer.
        TrbReportExplorerForm& window = start(S("sqlite"), S("print"), true);
        // The inventory data is written after start(), on the connection start() opened.
        reporttest::makeInventory(ty3::mainConnection());
        window.outBar->setCurrentIndex(2);
        QListWidget* details = window.groupLists.at(2);
        emit details->itemClicked(details->findItems(S("Machines"), Qt::MatchExactly).first());
        action("mniFilePrint")->trigger();
        // No beep, one printed file, and its text holds the report title and a machine name the
        // test expects from the inventory.
        QCOMPARE(m_host->prompter().beeps(), 0);
        QCOMPARE(m_host->printer().files().size(), 1);
        const QString text = m_host->lastText();
        QVERIFY2(text.contains(S("Machine Details")) && text.contains(S("Workstation Alpha")),
                 qPrintable(text));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        TrbReportExplorerForm& window = start(S("sqlite"), S("shots"));
        auto* layout = window.findChild<ty3::ToolBarLayout*>();
        QVERIFY(layout);
        window.outBar->setCurrentIndex(TrbReportExplorerForm::kCustomGroup);
        // Design and Delete are hidden in "Custom Reports", and each picture waits 200 ms so the
        // window has painted.
        layout->setButtonShown(S("mniFileDesign"), false);
        layout->setButtonShown(S("mniFileDelete"), false);
        QTest::qWait(200);
        window.grab().save(dir + S("/vellumar-customised-custom.png"));
        // The bar's menu is shown at a fixed point inside the window and grabbed, then freed
        // before the group changes.
        std::unique_ptr<QMenu> menu(layout->createMenu(&window));
        menu->popup(window.mapToGlobal(QPoint(100, 40)));
        QTest::qWait(200);
        menu->grab().save(dir + S("/vellumar-bar-menu.png"));
        menu.reset();
        window.outBar->setCurrentIndex(0);
        QTest::qWait(200);
        window.grab().save(dir + S("/vellumar-customised-analysis.png"));
        // Every button is shown again, so the hidden list does not carry into later starts.
        for (const QString& button : layout->buttons())
            layout->setButtonShown(button, true);
    }
#endif
};

// The project's test main runs the TestExplorer slots in the order declared.
TY3_TEST_MAIN(TestExplorer)
#include "tst_explorer.moc"
