// Creating the main data module (every query opened, display columns and stock figures worked
// out) over 100,000 machines (--rows=N) on SQLite and on PostgreSQL (--engine=...; PostgreSQL
// needs the test server: eval "$(bash scripts/pg-start.sh)"), against the anchor of forward-only
// QSqlQuery reads of its eleven list queries. Medians of interleaved rounds (--rounds=N), wall
// and processor time. Target: at most twice the anchor.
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
    const qint64 machines = options.sizes.value(0, 100000);
    QTemporaryDir dir;
    for (ty3::Engine engine : options.engines) {
        setUp(engine, dir.path(), machines);
        std::vector<bench::Took> anchors;
        std::vector<bench::Took> creates;
        for (int i = 0; i < options.rounds; ++i) {
            anchors.push_back(bench::timeOnce([] { anchorOnce(); }));
            creates.push_back(bench::timeOnce(createOnce));
        }
        std::printf("\nmain data module, %s, %lld machines; medians of %d interleaved rounds "
                    "(range)\n",
                    bench::engineName(engine), static_cast<long long>(machines), options.rounds);
        bench::printAnchor("anchor, forward-only reads of the 11 lists:", anchors);
        bench::printRatio("module created, every query open:", creates, bench::median(anchors),
                          2.0);
        tearDown();
    }
    return 0;
}
