// Creating the main data module (every query opened, display columns and stock figures worked
// out) over 100,000 machines on the file engine, against the anchor of forward-only QSqlQuery
// reads of its eleven list queries in the same run. Target: at most twice the anchor.
#include "BenchInventory.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Lookup.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "tessaly/Data_Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kMachines = 100000;

struct World {
    QTemporaryDir dir;
    std::unique_ptr<TdmRefresh> refresh;
    std::unique_ptr<TdmLookup> lookup;
    QStringList listSql;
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
    // The list queries' own texts, taken from a module that is never opened.
    TdmMain probe;
    for (const ty3::DataSet* ds :
         {probe.qryNetworks, probe.qryMachines, probe.qryParts, probe.qrySoftware,
          probe.qrySoftInstalls, probe.qryMiscellany, probe.qryOrganisations, probe.qryIndividuals,
          probe.qryTasks, probe.qryService, probe.qryJournal})
        w.listSql << TY3_ApplyPlaceholders(ds->sql());
}

qint64 anchorOnce()
{
    qint64 n = 0;
    for (const QString& sql : world().listSql) {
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
    }
    return n;
}

void createOnce()
{
    TdmMain module;
    module.dbMainCreate();
    benchmark::DoNotOptimize(module.qryMachines->recordCount());
}

void BM_AnchorForwardOnlyLists(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorOnce());
}

void BM_CreateMainDataModule(benchmark::State& state)
{
    for (auto _ : state)
        createOnce();
}

BENCHMARK(BM_AnchorForwardOnlyLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateMainDataModule)->Unit(benchmark::kMillisecond);

template <typename F> double timeMs(F f)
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
    std::vector<double> creates;
    for (int i = 0; i < 5; ++i) {
        anchors.push_back(timeMs([] { anchorOnce(); }));
        creates.push_back(timeMs(createOnce));
    }
    const double anchor = median(anchors);
    const double create = median(creates);
    std::printf("\nmain data module over %d machines (file engine)\n", kMachines);
    std::printf("  anchor, forward-only reads of the eleven lists: %8.1f ms\n", anchor);
    std::printf("  module created, every query open:               %8.1f ms  ratio %.2f "
                "(target <= 2.00)\n",
                create, create / anchor);
    benchmark::Shutdown();
    world().lookup.reset();
    world().refresh.reset();
    return 0;
}
