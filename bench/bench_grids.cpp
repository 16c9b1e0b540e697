// The machines grid over 100,000 machines on the file engine: the time from opening the main
// data module's machine list to the first page of the grid painted (an offscreen grab), against
// the anchor of a forward-only QSqlQuery reading every value of the same list in the same run.
// A second pair times a header click (the list re-queried in the column's order on the server
// and painted again) against the forward-only read of the ordered statement.
#include "BenchInventory.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Lookup.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/GridView.h"
#include "tessaly/Data_Main.h"
#include "tessaly/grids/ListGrids.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kMachines = 100000;

struct World {
    QTemporaryDir dir;
    std::unique_ptr<TdmRefresh> refresh;
    std::unique_ptr<TdmLookup> lookup;
    std::unique_ptr<TdmMain> module;
    QString listSql;
};

World& world()
{
    static World w;
    return w;
}

void setUp()
{
    World& w = world();
    const QString file = w.dir.path() + QStringLiteral("/machines.mdb");
    QSqlDatabase db = bench::openInventory(file, kMachines);
    w.refresh = std::make_unique<TdmRefresh>();
    w.lookup = std::make_unique<TdmLookup>();
    w.lookup->dbLookupCreate();
    w.module = std::make_unique<TdmMain>();
    w.module->dbMainCreate();
    w.listSql = w.module->qryMachines->sql();
}

qint64 readAll(const QString& sql)
{
    qint64 n = 0;
    QSqlQuery q(ty3::mainConnection());
    q.setForwardOnly(true);
    q.exec(sql);
    const int cols = q.record().count();
    while (q.next()) {
        for (int i = 0; i < cols; ++i) {
            QVariant v = q.value(i);
            benchmark::DoNotOptimize(v);
            ++n;
        }
    }
    q.finish();
    return n;
}

// The first page as a person sees it: painted into an image.
void paint(QWidget& grid)
{
    QApplication::processEvents();
    const QImage page = grid.grab().toImage();
    benchmark::DoNotOptimize(page.constBits());
}

// Opens the list and shows the grid on it; the grid is returned still shown.
std::unique_ptr<TfrmGrid_Machines> openAndShow()
{
    TdmMain& m = *world().module;
    m.qryMachines->open();
    auto grid = std::make_unique<TfrmGrid_Machines>(&m);
    grid->resize(1000, 600);
    grid->show();
    paint(*grid);
    return grid;
}

double timeMs(const std::function<void()>& f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// One open-to-first-page, the list closed before the clock starts.
double firstPageOnce()
{
    world().module->qryMachines->close();
    std::unique_ptr<TfrmGrid_Machines> grid;
    const double ms = timeMs([&] { grid = openAndShow(); });
    grid.reset();
    return ms;
}

void BM_AnchorForwardOnlyMachines(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(world().listSql));
}

void BM_OpenToFirstPage(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        world().module->qryMachines->close();
        state.ResumeTiming();
        auto grid = openAndShow();
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_AnchorForwardOnlyMachines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Interleaved, so that a busy machine weighs on both alike.
    std::vector<double> anchors;
    std::vector<double> pages;
    for (int i = 0; i < 5; ++i) {
        anchors.push_back(timeMs([] { readAll(world().listSql); }));
        pages.push_back(firstPageOnce());
    }
    const double anchor = median(anchors);
    const double page = median(pages);

    // Header clicks on Description: each re-queries all rows in the new order and repaints.
    auto grid = openAndShow();
    const int column = grid->dxDBGrid->model()->columnOf(QStringLiteral("Description"));
    std::vector<double> orderedAnchors;
    std::vector<double> clicks;
    for (int i = 0; i < 5; ++i) {
        clicks.push_back(timeMs([&] {
            grid->dxDBGrid->clickHeader(column);
            paint(*grid);
        }));
        const QString ordered = world().module->qryMachines->sql();
        orderedAnchors.push_back(timeMs([&] { readAll(ordered); }));
    }
    grid.reset();
    const double orderedAnchor = median(orderedAnchors);
    const double click = median(clicks);

    std::printf("\nmachines grid over %d machines (file engine)\n", kMachines);
    std::printf("  anchor, forward-only read of the machine list:  %8.1f ms\n", anchor);
    std::printf("  list opened to the grid's first page painted:   %8.1f ms  ratio %.2f\n", page,
                page / anchor);
    std::printf("  anchor, forward-only read of the ordered list:  %8.1f ms\n", orderedAnchor);
    std::printf("  header click to the re-sorted page painted:     %8.1f ms  ratio %.2f\n", click,
                click / orderedAnchor);
    benchmark::Shutdown();
    world().module.reset();
    world().lookup.reset();
    world().refresh.reset();
    return 0;
}
