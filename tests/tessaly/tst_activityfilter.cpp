// The filters of the Servicing and Tasks lists in the main window, on both engines: the statement
// each (list, filter) pair gives and the rows it holds, a filter chosen again re-queries nothing,
// a change clears the grid's sort and brings the pane back to "Details", and the activity tree
// holds the rows each area's rule gives.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QComboBox>
#include <QTabBar>

#include <memory>

using fixtures::S;
using ty3::DataSet;

namespace {

QSet<int> ids(const DataSet* ds, const QString& field = S("ID"))
{
    QSet<int> out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out.insert(ds->valueAt(r, ds->fieldIndex(field)).toInt());
    return out;
}

/// The statements as the filters are to give them, written out here on their own.
QString expectedList(const QString& list, const QString& filter)
{
    const QString f = SQL_FALSE();
    if (list == QLatin1String("Service")) {
        if (filter == QLatin1String("All"))
            return "Select * from Service Where Archive = " + f + " Order By Description";
        return "Select * from Service Where Archive = " + f + " and Closed=" + f +
               " Order By Description";
    }
    if (filter == QLatin1String("All"))
        return "Select * from Tasks Where Archive = " + f + " Order By Description";
    if (filter == QLatin1String("Active"))
        return "Select * from Tasks where Archive=" + f + " AND Closed=" + f +
               " and (ActivationDate Is NULL OR ActivationDate<" + SQL_DATE() +
               ") Order By Description";
    return "Select * from Tasks Where Archive = " + f + " AND Closed=" + f +
           " Order By Description";
}

QString expectedTree(const QString& area, const QString& filter)
{
    const QString f = SQL_FALSE();
    QStringList l{"SELECT ",
                  "Service.ID, TaskID AS ParentID, Description,'SERVICE' AS Type, 0 AS "
                  "ImageIndex From Service ",
                  "Where Service.Archive=" + f + " "};
    if (filter != QLatin1String("All"))
        l << "and Service.Closed=" + f + " ";
    if (area == QLatin1String("Tasks"))
        l << S("and Service.TaskID Is Not NULL ");
    l << S("UNION SELECT ")
      << S("Tasks.ID, ServiceID AS ParentID, Description, 'TASK' AS Type, 1 AS ImageIndex FROM "
           "Tasks ")
      << "Where Tasks.Archive=" + f + " ";
    if (filter == QLatin1String("Active"))
        l << "AND Tasks.Closed=" + f +
                 " AND (Tasks.ActivationDate Is NULL or Tasks.ActivationDate<" + SQL_DATE() + ") ";
    else if (filter == QLatin1String("Incomplete"))
        l << "AND Tasks.Closed=" + f + " ";
    if (area == QLatin1String("Servicing"))
        l << S("and Tasks.ServiceID Is Not NULL ");
    l << S("ORDER BY Description; ");
    return l.join(u'\n');
}

/// The seeded records, by name.
struct Seed {
    int openLog = 0;   // open, made from the past task
    int closedLog = 0; // closed
    int plainLog = 0;  // open, from no task
    int goneLog = 0;   // archived
    int fromLog = 0;   // open task without activation date, made from the open log
    int closedTask = 0;
    int futureTask = 0; // open, activated later
    int pastTask = 0;   // open, activated earlier
    int goneTask = 0;   // archived
};

} // namespace

class TestActivityFilter : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    Seed m_seed;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    int record(const char* word, const char* table, const char* description, bool archived = false)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), false, archived);
    }

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const ty3::Dialect& d = ty3::Dialect::forDatabase(m_db);
        const QDateTime now = QDateTime::currentDateTime();
        Seed& s = m_seed;
        s.openLog = record("SERVICE", "Service", "Log open");
        s.closedLog = record("SERVICE", "Service", "Log closed");
        s.plainLog = record("SERVICE", "Service", "Log plain");
        s.goneLog = record("SERVICE", "Service", "Log gone", true);
        s.fromLog = record("TASK", "Tasks", "Task from log");
        s.closedTask = record("TASK", "Tasks", "Task closed");
        s.futureTask = record("TASK", "Tasks", "Task future");
        s.pastTask = record("TASK", "Tasks", "Task past");
        s.goneTask = record("TASK", "Tasks", "Task gone", true);
        const auto set = [this](const char* table, int id, const QStringList& columns,
                                const QVariantList& values) {
            fixtures::setColumns(m_db, S(table), id, columns, values);
        };
        set("Service", s.openLog, {S("TaskID")}, {s.pastTask});
        set("Service", s.closedLog, {S("Closed")}, {true});
        set("Tasks", s.fromLog, {S("ServiceID")}, {s.openLog});
        set("Tasks", s.closedTask, {S("Closed")}, {true});
        set("Tasks", s.futureTask, {S("ActivationDate")}, {d.dateTimeValue(now.addDays(3))});
        set("Tasks", s.pastTask, {S("ActivationDate")}, {d.dateTimeValue(now.addDays(-3))});

        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1100, 760);
        m_window->show();
        QCoreApplication::processEvents();
    }

    void go(const QString& area)
    {
        auto* a = m_window->findChild<QAction*>(
            area == QLatin1String("Tasks") ? S("actGoTasks") : S("actGoServicing"));
        QVERIFY(a);
        a->trigger();
        QCoreApplication::processEvents();
    }

    QComboBox* combo(const QString& area) const
    {
        return area == QLatin1String("Tasks") ? m_window->dxBarComboTasks
                                              : m_window->dxBarComboServicing;
    }

    DataSet* list(const QString& area) const
    {
        return area == QLatin1String("Tasks") ? m_main->qryTasks : m_main->qryService;
    }

private slots:
    void initTestCase() { TY3_RegisterTessalyForms(); }

    void init() { startWindows(); }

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
    }

    // Each (list, filter) pair: the list's statement, its rows and the recorded filter. "All" is
    // reached from another filter, since choosing it first keeps the start-up list.
    void eachFilter_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("recorded");
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [engine](const char* area, const char* filter, int recorded) {
                QTest::addRow("%s %s %s", engine, area, filter)
                    << S(engine) << S(area) << S(filter) << recorded;
            };
            row("Servicing", "All", avtAll);
            row("Servicing", "Incomplete", avtIncomplete);
            row("Tasks", "All", avtAll);
            row("Tasks", "Active", avtActive);
            row("Tasks", "Incomplete", avtIncomplete);
        }
    }
    void eachFilter()
    {
        QFETCH(QString, engine);
        QFETCH(QString, area);
        QFETCH(QString, filter);
        QFETCH(int, recorded);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        go(area);
        if (filter == QLatin1String("All"))
            combo(area)->setCurrentText(S("Incomplete"));
        combo(area)->setCurrentText(filter);

        const bool tasks = area == QLatin1String("Tasks");
        QCOMPARE(list(area)->sql(), expectedList(tasks ? S("Tasks") : S("Service"), filter));
        QCOMPARE(int(tasks ? m_main->TaskViewType : m_main->ServiceViewType), recorded);
        const Seed& s = m_seed;
        QSet<int> rows;
        if (!tasks && filter == QLatin1String("All"))
            rows = {s.openLog, s.closedLog, s.plainLog};
        else if (!tasks)
            rows = {s.openLog, s.plainLog};
        else if (filter == QLatin1String("All"))
            rows = {s.fromLog, s.closedTask, s.futureTask, s.pastTask};
        else if (filter == QLatin1String("Active"))
            rows = {s.fromLog, s.pastTask};
        else
            rows = {s.fromLog, s.futureTask, s.pastTask};
        QCOMPARE(ids(list(area)), rows);
        QCOMPARE(m_explorer->qryActivityExplorer->sql(), expectedTree(area, filter));
        // The other list is left as the module opened it.
        QCOMPARE(int(tasks ? m_main->ServiceViewType : m_main->TaskViewType), int(avtAll));
    }

    // Choosing the filter already shown re-queries only the tree; a change also clears the
    // grid's sort and brings the pane back to its "Details" tab.
    void sameFilterTwice_data() { ty3test::addEngineRows(); }
    void sameFilterTwice()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        go(S("Servicing"));
        TfrmGrid* grid = m_window->hostedGrid();
        TfrmMenu* pane = m_window->hostedDetails();
        QVERIFY(grid);
        QVERIFY(pane);
        grid->dxDBGrid->clickHeader(0);
        QCOMPARE(grid->dxDBGrid->sortState(0), ty3::GridView::SortState::Descending);
        QVERIFY(pane->selectTab(pane->tabIndex(S("Links"))));

        int listRuns = 0;
        int treeRuns = 0;
        connect(m_main->qryService, &DataSet::opened, this, [&] { ++listRuns; });
        connect(m_explorer->qryActivityExplorer, &DataSet::opened, this, [&] { ++treeRuns; });
        m_window->dxBarComboServicing->setCurrentText(S("Incomplete"));
        QCOMPARE(listRuns, 1);
        QCOMPARE(treeRuns, 1);
        QCOMPARE(grid->dxDBGrid->sortState(0), ty3::GridView::SortState::None);
        QCOMPARE(pane->tabMenu->currentIndex(), pane->tabIndex(S("Details")));

        // The same choice again: the list stays as it is.
        grid->dxDBGrid->clickHeader(0);
        const QString sorted = m_main->qryService->sql();
        QVERIFY(sorted.contains(S(" order by ")));
        m_window->dxBarComboServicingChange();
        QCOMPARE(listRuns, 2); // the sort's own re-query only
        QCOMPARE(treeRuns, 2);
        QCOMPARE(m_main->qryService->sql(), sorted);
        QCOMPARE(grid->dxDBGrid->sortState(0), ty3::GridView::SortState::Descending);

        // Back to "All": ordered by description again.
        m_window->dxBarComboServicing->setCurrentText(S("All"));
        QCOMPARE(listRuns, 3);
        QCOMPARE(m_main->qryService->sql(), expectedList(S("Service"), S("All")));
        QCOMPARE(m_main->qryService->value(S("Description")).toString(), S("Log closed"));

        // Leaving and coming back keeps the filter and re-queries the tree for the area only.
        go(S("Tasks"));
        go(S("Servicing"));
        QCOMPARE(listRuns, 3);
        QCOMPARE(m_explorer->qryActivityExplorer->sql(), expectedTree(S("Servicing"), S("All")));
    }

    // In Tasks the tree holds every task and the logs made from one; in Servicing every log and
    // the tasks made from one; each row beneath the record of the other kind it came from.
    void treeRowsPerArea_data() { ty3test::addEngineRows(); }
    void treeRowsPerArea()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Seed& s = m_seed;
        DataSet* tree = m_explorer->qryActivityExplorer;
        const auto parentOf = [tree](int id) {
            const int row = tree->find(S("ID"), id);
            return row < 0 ? -1 : tree->valueAt(row, tree->fieldIndex(S("ParentID"))).toInt();
        };

        go(S("Tasks"));
        QCOMPARE(ids(tree),
                 (QSet<int>{s.fromLog, s.closedTask, s.futureTask, s.pastTask, s.openLog}));
        QCOMPARE(parentOf(s.openLog), s.pastTask);
        QCOMPARE(parentOf(s.fromLog), s.openLog);
        m_window->dxBarComboTasks->setCurrentText(S("Active"));
        QCOMPARE(ids(tree), (QSet<int>{s.fromLog, s.pastTask, s.openLog}));

        go(S("Servicing"));
        QCOMPARE(ids(tree), (QSet<int>{s.openLog, s.closedLog, s.plainLog, s.fromLog}));
        QCOMPARE(parentOf(s.fromLog), s.openLog);
        m_window->dxBarComboServicing->setCurrentText(S("Incomplete"));
        QCOMPARE(ids(tree), (QSet<int>{s.openLog, s.plainLog, s.fromLog}));

        // A task closed meanwhile leaves the Servicing tree at the next refresh.
        fixtures::setColumns(m_db, S("Tasks"), s.fromLog, {S("Closed")}, {true});
        dmRefresh->Tasks()->Refresh();
        QCOMPARE(ids(tree), (QSet<int>{s.openLog, s.plainLog}));
    }
};

TY3_TEST_MAIN(TestActivityFilter)
#include "tst_activityfilter.moc"
