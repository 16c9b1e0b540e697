// Opening the machines list with its display columns over 100,000 machines (--rows=N), on SQLite
// and on PostgreSQL (--engine=sqlite|postgres|both; PostgreSQL needs the test server:
// eval "$(bash scripts/pg-start.sh)"), and a refresh that keeps the position, against the anchor
// of a forward-only QSqlQuery that reads every value of the same statement in the same run.
// Targets: at most 1.3 times the anchor each, in the medians of interleaved rounds (--rounds=N),
// and at most 2 KB of memory per row. Prints wall and processor times and their ratios.
//
// Instruction counts, steady on a busy machine:
//   valgrind --tool=callgrind bench_dataset --engine=postgres --rounds=1
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep -E "anchorOnce|openOnce|refreshOnce"
// The Google Benchmark loops run only when asked for (--benchmark_filter=...).
#include "BenchInventory.h"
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
    // Interleaved, so that a busy machine weighs on all three alike.
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> opens;
    std::vector<bench::Took> refreshes;
    bool kept = true;
    for (int i = 0; i < rounds; ++i) {
        anchors.push_back(bench::timeOnce([] { anchorOnce(); }));
        opens.push_back(bench::timeOnce(openOnce));
        ds.moveTo(middle);
        refreshes.push_back(bench::timeOnce(refreshOnce));
        kept = kept && ds.currentRow() == middle;
    }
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

    std::printf("\nmachines list, %s, %d listed of %lld machines; medians of %d interleaved "
                "rounds (range)\n",
                bench::engineName(engine), ds.recordCount(), static_cast<long long>(rows), rounds);
    const bench::Took anchor = bench::median(anchors);
    bench::printAnchor("anchor, forward-only QSqlQuery of every value:", anchors);
    bench::printRatio("DataSet open with display columns:", opens, anchor, 1.3);
    bench::printRatio(kept ? "refresh keeping the row:" : "refresh keeping the row: ROW LOST",
                      refreshes, anchor, 1.3);
    std::printf("  memory per row: %.0f B (target <= 2048); kept for the next re-query: %.0f B\n",
                perRow, sparePerRow);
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
    for (ty3::Engine engine : options.engines) {
        setUp(engine, dir.path(), rows);
        measure(engine, options.rounds, rows, googleBenchmark);
        tearDown();
    }
    benchmark::Shutdown();
    return 0;
}
