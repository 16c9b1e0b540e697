// Opening the machines list with its display columns over 100,000 machines on the file engine,
// and a refresh that keeps the position, against the anchor of a forward-only QSqlQuery that
// reads every value of the same statement in the same run. Targets: at most 1.5 times the anchor
// each, and at most 2 KB of memory per row. Prints both figures and the ratios.
#include "BenchInventory.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Lookup.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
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
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, false);
    ty3::schema::createDatabase(db);
    DBType = QStringLiteral("Access");
    ty3::installDataSetSupport();
    bench::fillMachines(db, kMachines);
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

qint64 anchorOnce()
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

void openOnce()
{
    ty3::DataSet& ds = *world().machines;
    ds.close();
    ds.open();
    touchDisplayColumns(ds);
}

void refreshOnce()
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
    QCoreApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The ratios, measured side by side in this run.
    ty3::DataSet& ds = *world().machines;
    // Interleaved, so that a busy machine weighs on all three alike.
    std::vector<double> anchors;
    std::vector<double> opens;
    std::vector<double> refreshes;
    for (int i = 0; i < 7; ++i) {
        anchors.push_back(timeMs([] { anchorOnce(); }));
        opens.push_back(timeMs(openOnce));
        ds.moveTo(kMachines / 2);
        refreshes.push_back(timeMs(refreshOnce));
    }
    const double anchor = median(anchors);
    const double open = median(opens);
    const double refresh = median(refreshes);
    const bool kept = ds.currentRow() == kMachines / 2;

    ds.close();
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

    std::printf("\nmachines list over %d rows (file engine)\n", ds.recordCount());
    std::printf("  anchor, forward-only QSqlQuery reading every value: %8.1f ms\n", anchor);
    std::printf("  DataSet open with display columns:                  %8.1f ms  ratio %.2f "
                "(target <= 1.50)\n",
                open, open / anchor);
    std::printf("  refresh keeping the row:                            %8.1f ms  ratio %.2f "
                "(target <= 1.50)%s\n",
                refresh, refresh / anchor, kept ? "" : "  ROW LOST");
    std::printf(
        "  memory per row:                                     %8.0f B   (target <= 2048)\n",
        perRow);
    benchmark::Shutdown();
    world().machines.reset();
    world().lookup.reset();
    ty3::closeConnection(QStringLiteral("adoMain"));
    return 0;
}
