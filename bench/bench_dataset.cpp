// Opening the machines list with its display columns over 100,000 machines on the file engine,
// and a refresh that keeps the position, against the anchor of a forward-only QSqlQuery that
// reads every value of the same statement in the same run. Targets: at most 1.5 times the anchor
// each, and at most 2 KB of memory per row. Prints both figures and the ratios.
//
// Instruction counts, steady on a busy machine:
//   valgrind --tool=callgrind bench_dataset --benchmark_filter=NONE --rounds=1
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E "anchorOnce|openOnce|refreshOnce"
#include "BenchInventory.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Lookup.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"
#include "platform/data/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kMachines = 100000;
const QString kSql = QStringLiteral(
    "Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND AttachmentID Is "
    "Null");

struct World {
    QTemporaryDir dir;
    std::unique_ptr<TdmLookup> lookup;
    std::unique_ptr<ty3::DataSet> machines;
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
    w.lookup = std::make_unique<TdmLookup>();
    w.lookup->dbLookupCreate();
    w.machines = std::make_unique<ty3::DataSet>(QStringLiteral("qryMachines"), nullptr);
    w.machines->setSql(kSql);
    w.machines->addLookupField(QStringLiteral("User"), QStringLiteral("UserID"),
                               w.lookup->qryUsers);
    w.machines->addLookupField(QStringLiteral("Vendor"), QStringLiteral("VendorID"),
                               w.lookup->qrySalesVendors);
    w.machines->addLookupField(QStringLiteral("Location"), QStringLiteral("LocationID"),
                               w.lookup->qryLocations);
}

// Not inlined, so that a profile (callgrind) shows each of the three on its own.
[[gnu::noinline]] qint64 anchorOnce()
{
    QSqlQuery q(ty3::mainConnection());
    q.setForwardOnly(true);
    q.exec(TY3_ApplyPlaceholders(kSql));
    const int cols = q.record().count();
    qint64 n = 0;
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

// The display columns are part of the list: each is worked out once per row.
void touchDisplayColumns(const ty3::DataSet& ds)
{
    const int user = ds.fieldIndex(QStringLiteral("User"));
    const int vendor = ds.fieldIndex(QStringLiteral("Vendor"));
    const int location = ds.fieldIndex(QStringLiteral("Location"));
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int f : {user, vendor, location}) {
            QVariant v = ds.valueAt(r, f);
            benchmark::DoNotOptimize(v);
        }
    }
}

[[gnu::noinline]] void openOnce()
{
    ty3::DataSet& ds = *world().machines;
    ds.close();
    ds.open();
    touchDisplayColumns(ds);
}

[[gnu::noinline]] void refreshOnce()
{
    ty3::DataSet& ds = *world().machines;
    TY3_API_DataRefresh_Refresh(&ds);
    touchDisplayColumns(ds);
}

void BM_AnchorForwardOnlyQuery(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorOnce());
}

void BM_DataSetOpen(benchmark::State& state)
{
    for (auto _ : state)
        openOnce();
}

void BM_DataSetRefreshKeepingRow(benchmark::State& state)
{
    ty3::DataSet& ds = *world().machines;
    ds.open();
    ds.moveTo(kMachines / 2);
    for (auto _ : state)
        refreshOnce();
    if (ds.currentRow() != kMachines / 2)
        state.SkipWithError("the refresh lost the row");
}

BENCHMARK(BM_AnchorForwardOnlyQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetRefreshKeepingRow)->Unit(benchmark::kMillisecond);

// Elapsed time, and the processor time of this thread (what a busy machine changes least).
struct Took {
    double wallMs = 0;
    double cpuMs = 0;
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F> Took timeOnce(F f)
{
    const double cpu = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    f();
    return {double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

Took median(const std::vector<Took>& t)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Took& x : t) {
        wall.push_back(x.wallMs);
        cpu.push_back(x.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void printRatio(const char* what, const Took& t, const Took& anchor, const char* note = "")
{
    std::printf("  %-51s %8.1f ms  ratio %.2f   cpu %8.1f ms  ratio %.2f   (target <= 1.50)%s\n",
                what, t.wallMs, t.wallMs / anchor.wallMs, t.cpuMs, t.cpuMs / anchor.cpuMs, note);
}

} // namespace

int main(int argc, char** argv)
{
    // --rounds=N: how many interleaved rounds give the medians (default 7; 1 under a profiler).
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
            std::copy(argv + i + 1, argv + argc, argv + i);
            argv[--argc] = nullptr;
            break;
        }
    }
    QCoreApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The ratios, measured side by side in this run.
    ty3::DataSet& ds = *world().machines;
    // Interleaved, so that a busy machine weighs on all three alike.
    std::vector<Took> anchors;
    std::vector<Took> opens;
    std::vector<Took> refreshes;
    for (int i = 0; i < rounds; ++i) {
        anchors.push_back(timeOnce([] { anchorOnce(); }));
        opens.push_back(timeOnce(openOnce));
        ds.moveTo(kMachines / 2);
        refreshes.push_back(timeOnce(refreshOnce));
    }
    const Took anchor = median(anchors);
    const Took open = median(opens);
    const Took refresh = median(refreshes);
    const bool kept = ds.currentRow() == kMachines / 2;
    // What the last refresh let go of is kept for the next one.
    const double sparePerRow = double(ty3::RowStore::spareBytes()) / double(ds.recordCount());

    ds.close();
    // The blocks kept for the next re-query would be counted as the list's otherwise.
    ty3::RowStore::releaseSpareBlocks();
    malloc_trim(0);
    // Heap in use, chunks of their own (mmap) included.
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const std::size_t before = inUse();
    ds.open();
    touchDisplayColumns(ds);
    const std::size_t after = inUse();
    const double perRow = double(after - before) / double(ds.recordCount());

    std::printf("\nmachines list over %d rows (file engine), medians of %d interleaved rounds\n",
                ds.recordCount(), rounds);
    std::printf("  %-51s %8.1f ms               cpu %8.1f ms\n",
                "anchor, forward-only QSqlQuery reading every value:", anchor.wallMs, anchor.cpuMs);
    printRatio("DataSet open with display columns:", open, anchor);
    printRatio("refresh keeping the row:", refresh, anchor, kept ? "" : "  ROW LOST");
    std::printf(
        "  memory per row:                                     %8.0f B   (target <= 2048)\n",
        perRow);
    std::printf("  kept for the next re-query, per row:                %8.0f B   (with the list: "
                "%.0f B)\n",
                sparePerRow, perRow + sparePerRow);
    benchmark::Shutdown();
    world().machines.reset();
    world().lookup.reset();
    ty3::closeConnection(QStringLiteral("adoMain"));
    return 0;
}
