// Creating the main data module (every query opened, display columns and stock figures worked
// out) over 100,000 machines (--rows=N) on SQLite and on PostgreSQL (--engine=...; PostgreSQL
// needs the test server: eval "$(bash scripts/pg-start.sh)"), against the engine's own floor: every
// value of its eleven list queries read straight through the engine's library. The forward-only
// QSqlQuery reads the goal was taken from before are shown beside it. Medians of interleaved rounds
// (--rounds=N, each round in another order), wall and processor time. Target: at most twice the
// floor.
#include "BenchFloor.h"
#include "BenchInventory.h"
#include "BenchSupport.h"
#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "tessaly/Data_Main.h"

#include <QApplication>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct World {
    std::unique_ptr<TdmRefresh> refresh;
    std::unique_ptr<TdmLookup> lookup;
    QStringList listSql;
};

World& world()
{
    static World w;
    return w;
}

void setUp(ty3::Engine engine, const QString& folder, qint64 machines)
{
    World& w = world();
    bench::openInventory(engine, folder, machines);
    w.refresh = std::make_unique<TdmRefresh>();
    w.lookup = std::make_unique<TdmLookup>();
    w.lookup->dbLookupCreate();
    // The list queries' own texts, taken from a module that is never opened.
    TdmMain probe;
    w.listSql.clear();
    for (const ty3::DataSet* ds :
         {probe.qryNetworks, probe.qryMachines, probe.qryParts, probe.qrySoftware,
          probe.qrySoftInstalls, probe.qryMiscellany, probe.qryOrganisations, probe.qryIndividuals,
          probe.qryTasks, probe.qryService, probe.qryJournal})
        w.listSql << TY3_ApplyPlaceholders(ds->sql());
}

void tearDown()
{
    World& w = world();
    w.lookup.reset();
    w.refresh.reset();
    ty3::closeConnection(QStringLiteral("adoMain"));
}

std::uint64_t floorOnce()
{
    std::uint64_t sum = 0;
    for (const QString& sql : world().listSql)
        sum += bench::floorRead(ty3::mainConnection(), sql);
    return sum;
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
                n += v.isNull() ? 0 : 1;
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
    if (module.qryMachines->recordCount() == 0)
        std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::takeOptions(argc, argv, 5);
    QApplication app(argc, argv);
    bench::printLoad("at the start");
    const qint64 machines = options.sizes.value(0, 100000);
    QTemporaryDir dir;
    for (ty3::Engine engine : options.engines) {
        setUp(engine, dir.path(), machines);
        std::vector<bench::Took> floors;
        std::vector<bench::Took> anchors;
        std::vector<bench::Took> creates;
        const std::function<void()> steps[] = {
            [&] { floors.push_back(bench::timeOnce([] { floorOnce(); })); },
            [&] { anchors.push_back(bench::timeOnce([] { anchorOnce(); })); },
            [&] { creates.push_back(bench::timeOnce(createOnce)); },
        };
        // Each round in another order, so that a busy machine weighs on all alike.
        for (int i = 0; i < options.rounds; ++i) {
            for (int k = 0; k < 3; ++k)
                steps[(i + k) % 3]();
        }
        std::printf("\nmain data module, %s, %lld machines; medians of %d interleaved rounds "
                    "(range)\n",
                    bench::engineName(engine), static_cast<long long>(machines), options.rounds);
        const bench::Took floor = bench::median(floors);
        const bench::Took anchor = bench::median(anchors);
        const bool cpu = engine == ty3::Engine::Sqlite;
        bench::printAnchor(engine == ty3::Engine::Sqlite
                               ? "floor, sqlite3_step of the 11 lists:"
                               : "floor, libpq single-row mode, 11 lists:",
                           floors);
        bench::printAgainstFloor("anchor before, forward-only QSqlQuery:", anchors, floor, 0.0,
                                 nullptr, cpu);
        bench::printAgainstFloor("module created, every query open:", creates, floor, 2.0, &anchor,
                                 cpu);
        tearDown();
    }
    bench::printLoad("at the end");
    return 0;
}
