// Opening the machines list with its display columns over 100,000 machines (--rows=N), on SQLite
// and on PostgreSQL (--engine=sqlite|postgres|both; PostgreSQL needs the test server:
// eval "$(bash scripts/pg-start.sh)"), and a refresh that keeps the position. The goal's measure
// is the engine's own floor: every value of the same statement read straight through the
// engine's library (sqlite3_step over the connection's handle, libpq in single-row mode); the
// anchor used before, a forward-only QSqlQuery that makes a QVariant of every value, is shown
// beside it. Targets, in the medians of interleaved rounds (--rounds=N): the open at most 1.6
// times the floor, a refresh no dearer than an open. Memory per row: the heap in use at its peak
// over an open and a refresh (blocks kept for later included), and the whole process's peak.
//
// Instruction counts, steady on a busy machine:
//   valgrind --tool=callgrind bench_dataset --engine=postgres --rounds=1
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E "floorOnce|openOnce|refreshOnce"
// The Google Benchmark loops run only when asked for (--benchmark_filter=...).
#include "BenchFloor.h"
#include "BenchInventory.h"
#include "BenchMemory.h"
#include "BenchSupport.h"
#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString kSql = QStringLiteral(
    "Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND AttachmentID Is "
    "Null");

struct World {
    std::unique_ptr<TdmLookup> lookup;
    std::unique_ptr<ty3::DataSet> machines;
    int expected = 0;
};

World& world()
{
    static World w;
    return w;
}

void setUp(ty3::Engine engine, const QString& folder, qint64 rows)
{
    World& w = world();
    bench::openInventory(engine, folder, rows);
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

void tearDown()
{
    World& w = world();
    w.machines.reset();
    w.lookup.reset();
    ty3::closeConnection(QStringLiteral("adoMain"));
}

// Not inlined, so that a profile (callgrind) shows each of them on its own.
[[gnu::noinline]] std::uint64_t floorOnce()
{
    return bench::floorRead(ty3::mainConnection(), TY3_ApplyPlaceholders(kSql));
}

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
    ds.moveTo(ds.recordCount() / 2);
    for (auto _ : state)
        refreshOnce();
}

BENCHMARK(BM_AnchorForwardOnlyQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetRefreshKeepingRow)->Unit(benchmark::kMillisecond);

void measure(ty3::Engine engine, int rounds, qint64 rows, bool googleBenchmark)
{
    if (googleBenchmark)
        benchmark::RunSpecifiedBenchmarks();
    ty3::DataSet& ds = *world().machines;
    ds.open();
    const int middle = ds.recordCount() / 2;
    // Interleaved, each round in another order, so that a busy machine weighs on all alike.
    std::vector<bench::Took> floors;
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> opens;
    std::vector<bench::Took> refreshes;
    bool kept = true;
    const std::function<void()> steps[] = {
        [&] { floors.push_back(bench::timeOnce([] { floorOnce(); })); },
        [&] { anchors.push_back(bench::timeOnce([] { anchorOnce(); })); },
        [&] { opens.push_back(bench::timeOnce(openOnce)); },
        [&] {
            ds.moveTo(middle);
            refreshes.push_back(bench::timeOnce(refreshOnce));
            kept = kept && ds.currentRow() == middle;
        },
    };
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 4; ++k)
            steps[(i + k) % 4]();
    }

    // Memory: from a closed list with no blocks kept, an open and a refresh.
    ds.close();
    ty3::RowStore::releaseSpareBlocks();
    malloc_trim(0);
    bench::resetPeak();
    const double residentBefore = double(bench::statusKb("VmRSS")) * 1024;
    std::int64_t afterOpen = 0;
    std::int64_t afterRefresh = 0;
    std::int64_t peak = 0;
    {
        // The row store's full blocks come from chunks of their own, not from the heap: they are
        // counted beside it (the peak of each, added: at most what was in use at once).
        const auto blocks = [start = std::int64_t(ty3::RowStore::blockBytes())] {
            return std::int64_t(ty3::RowStore::blockBytes()) - start;
        };
        ty3::RowStore::blockBytesPeak(true);
        const std::int64_t blocksAtStart = std::int64_t(ty3::RowStore::blockBytes());
        const bench::HeapPeak heap;
        ds.open();
        touchDisplayColumns(ds);
        afterOpen = heap.now() + blocks();
        ds.moveTo(middle);
        refreshOnce();
        afterRefresh = heap.now() + blocks();
        peak = heap.peak() + std::int64_t(ty3::RowStore::blockBytesPeak()) - blocksAtStart;
    }
    const double spare = double(ty3::RowStore::spareBytes());
    const double processPeak = double(bench::statusKb("VmHWM")) * 1024;
    const double n = double(ds.recordCount());

    std::printf("\nmachines list, %s, %d listed of %lld machines; medians of %d interleaved "
                "rounds (range)\n",
                bench::engineName(engine), ds.recordCount(), static_cast<long long>(rows), rounds);
    const bench::Took floor = bench::median(floors);
    const bench::Took anchor = bench::median(anchors);
    bench::printAnchor(engine == ty3::Engine::Sqlite ? "floor, sqlite3_step over the raw handle:"
                                                     : "floor, libpq in single-row mode:",
                       floors);
    bench::printAgainstFloor("anchor before, forward-only QSqlQuery:", anchors, floor, 0.0,
                             nullptr);
    bench::printAgainstFloor("DataSet open with display columns:", opens, floor, 1.6, &anchor);
    bench::printAgainstFloor(kept ? "refresh keeping the row:"
                                  : "refresh keeping the row: ROW LOST",
                             refreshes, floor, 0.0, &anchor);
    const bench::Took open = bench::median(opens);
    const bench::Took refresh = bench::median(refreshes);
    std::printf("  refresh against an open:  wall x%5.2f   cpu x%5.2f   (target <= 1.00)\n",
                refresh.wallMs / open.wallMs, refresh.cpuMs / open.cpuMs);
    std::printf("  memory per row: in use after an open %.0f B, after a refresh %.0f B; peak in "
                "use over both (blocks kept included) %.0f B (target <= 2048); kept for later "
                "after the refresh %.0f B\n",
                double(afterOpen) / n, double(afterRefresh) / n, double(peak) / n, spare / n);
    std::printf("  whole process: peak %.0f MB = %.0f B per row (resident before the open "
                "%.0f MB)\n",
                processPeak / 1048576, processPeak / n, residentBefore / 1048576);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv);
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qint64 rows = options.sizes.value(0, 100000);
    QTemporaryDir dir;
    bench::printLoad("at the start");
    for (ty3::Engine engine : options.engines) {
        setUp(engine, dir.path(), rows);
        measure(engine, options.rounds, rows, googleBenchmark);
        tearDown();
    }
    bench::printLoad("at the end");
    benchmark::Shutdown();
    return 0;
}
