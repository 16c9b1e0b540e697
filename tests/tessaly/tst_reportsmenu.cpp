// Tessaly's Reports menu: every item opens its report's preview (through the parameter dialog
// where the report has one), none beeps, on both engines.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/TY3_API_DataRefresh.h"
#include "reports/Activity.h"
#include "reports/ReportHost.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLocale>
#include <QMenu>

#include <memory>

namespace {

// The document each item's preview shows, and the dialog asked first.
struct Item {
    // Suffix joined to "mnuReport" to give the menu action's object name, both for the ordered
    // menu comparison and for finding the action to trigger.
    const char* report;
    // Text expected after "Print Preview - " in the preview window's title.
    const char* document;
    // Object name of the parameter dialog the driver must meet before the preview, or nullptr when
    // the item goes straight to the preview.
    const char* dialog;
};

// Order matters: the test compares the actions of the Reports submenus in sequence against this
// list, so a new menu item needs its row at the same position as in the menu.
const Item kItems[] = {
    {"TechnicianPerformance", "Technician Performance", nullptr},
    {"TotalCostOfOwnership", "Total Cost of Ownership", "dlgTotalCostOfOwnership"},
    {"SoftwareLegitimacy", "Software Legitimacy", nullptr},
    {"VendorPerformance", "Vendor Performance", nullptr},
    {"Alarms", "Alarms", nullptr},
    {"InProgress", "Work In Progress", "dlgInProgress"},
    {"NetworkDetails", "Network Details", nullptr},
    {"MachineDetails", "Machine Details", nullptr},
    {"PartDetails", "Part Details", nullptr},
    {"SoftwareDetails", "Software Details", nullptr},
    {"MiscellanyDetails", "Miscellany Details", nullptr},
    {"OrganizationDetails", "Organization Details", nullptr},
    {"IndividualDetails", "Individual Details", nullptr},
    {"TaskDetails", "Task Details", nullptr},
    {"ServiceDetails", "Service Details", nullptr},
    {"JournalDetails", "Journal Details", nullptr},
    {"NetworkHistory", "Network Service History", nullptr},
    {"MachineHistory", "Machine Service History", nullptr},
    {"PartHistory", "Part Service History", nullptr},
    {"SoftwareHistory", "Software Service History", nullptr},
    {"OrganizationHistory", "Vendor Service History", nullptr},
    {"TechnicianHistory", "Technician Service History", nullptr},
    {"Barcodes", "Barcodes", "dlgBarcodes"},
    {"ContactList", "Contact List", nullptr},
    {"NetworkSummary", "Network Summary", nullptr},
    {"MachineSummary", "Machine Summary", nullptr},
    {"SoftwareSummary", "Software Summary", nullptr},
};

} // namespace

// Holds the data modules and main window built in the test body; cleanup destroys them after each
// engine row, so each row builds its own.
class TestReportsMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

private slots:
    // Sets US English as the default locale before any module or window exists, so
    // locale-dependent text does not vary with the machine running the test.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
    }

    void cleanup()
    {
        // The window goes first while the data modules are still alive, then CurrentUser, then the
        // modules in reverse order of creation; closing "adoMain" and clearing the connection
        // globals lets the next engine row open its own database.
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    void everyItemOpensItsReport_data() { ty3test::addEngineRows(); }
    void everyItemOpensItsReport()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        // Seeds a fresh database with inventory and activity before any data module is created on
        // it.
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::Inventory inv = reporttest::makeInventory(db);
        reporttest::addActivity(db, inv);
        // The host lives for the whole test; its prompter's beep and ask counts are checked after
        // each item and at the end.
        reporttest::Host host(QStringLiteral("menu-") + engine);
        // Modules are built in the order cleanup tears them down in reverse, each create call made
        // right after construction, and CurrentUser is set before the window is built.
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();

        QStringList items;
        // findChildren searches recursively, so actions of nested submenus are collected too, in
        // child order; only submenus contribute, not actions placed directly on mnuReports.
        for (QMenu* sub : m_window->mnuReports->findChildren<QMenu*>()) {
            for (QAction* a : sub->actions())
                items.append(a->objectName());
        }
        QStringList expected;
        for (const Item& item : kItems)
            expected.append(QStringLiteral("mnuReport") + QLatin1String(item.report));
        // QCOMPARE on the lists checks count and order, so a missing, extra or reordered menu item
        // fails here before any report runs.
        QCOMPARE(items, expected);

        for (const Item& item : kItems) {
            const QString name = QStringLiteral("mnuReport") + QLatin1String(item.report);
            QString title;
            // A new driver per item, so one item's unmet or extra windows are not charged to the
            // next.
            ty3test::ModalDriver driver;
            if (item.dialog) {
                // The parameter dialog gets every check box ticked, then btnOK clicked, so the
                // report runs with all its options on.
                driver.expect(QString::fromLatin1(item.dialog), [](QWidget* w) {
                    for (QCheckBox* box : w->findChildren<QCheckBox*>())
                        box->setChecked(true);
                    w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
                });
            }
            // Registered after the dialog's expectation; the preview's title is captured before
            // actClose shuts the window.
            driver.expect(QStringLiteral("ReportPreview"), [&](QWidget* w) {
                title = w->windowTitle();
                w->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
            });

            // Every check below reads what happened by the time this trigger returns.
            m_window->findChild<QAction*>(name)->trigger();

            QVERIFY2(driver.failures().isEmpty(),
                     qPrintable(name + QLatin1Char(' ') + driver.failures().join(u'\n')));
            // Fails when an expected window, the dialog or the preview, never appeared.
            QVERIFY2(driver.allHandled(), qPrintable(name));
            QCOMPARE(title, QStringLiteral("Print Preview - ") + QLatin1String(item.document));
            // The beep count is cumulative across items, so the first item that beeps fails here
            // and is named by the title comparison above it.
            QCOMPARE(host.prompter().beeps(), 0);
        }
        // Checked once, after every item, with the prompter's own description as the failure
        // message.
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
    }
};

TY3_TEST_MAIN(TestReportsMenu)
#include "tst_reportsmenu.moc"
