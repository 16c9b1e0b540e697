// The machines grid over 100,000 machines (--rows=N) on SQLite and on PostgreSQL (--engine=...;
// PostgreSQL needs the test server: eval "$(bash scripts/pg-start.sh)"): the time from opening
// the main data module's machine list to the first page of the grid painted (an offscreen grab),
// against the engine's own floor reading every value of the same list (sqlite3_step, libpq in
// single-row mode); and a header click (the list re-queried in the column's order on the server
// and painted again) against the floor of the ordered statement. The forward-only QSqlQuery reads
// the goals were taken from before are shown beside them. Medians of interleaved rounds
// (--rounds=N, each round in another order), wall and processor time; target 1.6 times the floor
// for both, as for the list's own open.
#include "BenchFloor.h"
#include "BenchInventory.h"
#include "BenchSupport.h"
#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/GridView.h"
#include "tessaly/Data_Main.h"
#include "tessaly/grids/ListGrids.h"

#include <QApplication>
#include <QImage>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct World {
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

void setUp(ty3::Engine engine, const QString& folder, qint64 machines)
{
    World& w = world();
    bench::openInventory(engine, folder, machines);
    w.refresh = std::make_unique<TdmRefresh>();
    w.lookup = std::make_unique<TdmLookup>();
    w.lookup->dbLookupCreate();
    w.module = std::make_unique<TdmMain>();
    w.module->dbMainCreate();
    w.listSql = w.module->qryMachines->sql();
}

void tearDown()
{
    World& w = world();
    w.module.reset();
    w.lookup.reset();
    w.refresh.reset();
    ty3::closeConnection(QStringLiteral("adoMain"));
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
            n += v.isNull() ? 0 : 1;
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
    if (page.isNull())
        std::abort();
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

void measure(ty3::Engine engine, qint64 machines, int rounds)
{
    const QString listSql = world().listSql;
    std::vector<bench::Took> floors;
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> pages;
    const std::function<void()> opening[] = {
        [&] {
            floors.push_back(
                bench::timeOnce([&] { bench::floorRead(ty3::mainConnection(), listSql); }));
        },
        [&] { anchors.push_back(bench::timeOnce([&] { readAll(listSql); })); },
        [&] {
            world().module->qryMachines->close();
            std::unique_ptr<TfrmGrid_Machines> grid;
            pages.push_back(bench::timeOnce([&] { grid = openAndShow(); }));
            grid.reset();
        },
    };
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 3; ++k)
            opening[(i + k) % 3]();
    }

    // Header clicks on Description: each re-queries all rows in the new order and repaints.
    auto grid = openAndShow();
    const int column = grid->dxDBGrid->model()->columnOf(QStringLiteral("Description"));
    std::vector<bench::Took> orderedFloors;
    std::vector<bench::Took> orderedAnchors;
    std::vector<bench::Took> clicks;
    QString ordered;
    const std::function<void()> clicking[] = {
        [&] {
            clicks.push_back(bench::timeOnce([&] {
                grid->dxDBGrid->clickHeader(column);
                paint(*grid);
            }));
            ordered = world().module->qryMachines->sql();
        },
        [&] {
            orderedFloors.push_back(
                bench::timeOnce([&] { bench::floorRead(ty3::mainConnection(), ordered); }));
        },
        [&] { orderedAnchors.push_back(bench::timeOnce([&] { readAll(ordered); })); },
    };
    // The click comes first in every round: it makes the statement the other two read (each
    // click turns the order round, so the two orders alternate, alike for all three).
    for (int i = 0; i < rounds; ++i) {
        clicking[0]();
        for (int k = 0; k < 2; ++k)
            clicking[1 + (i + k) % 2]();
    }
    grid.reset();

    const bool cpu = engine == ty3::Engine::Sqlite;
    const char* floorName = engine == ty3::Engine::Sqlite ? "floor, sqlite3_step of the list:"
                                                          : "floor, libpq single-row mode:";
    std::printf("\nmachines grid, %s, %lld machines; medians of %d interleaved rounds (range)\n",
                bench::engineName(engine), static_cast<long long>(machines), rounds);
    const bench::Took floor = bench::median(floors);
    const bench::Took anchor = bench::median(anchors);
    bench::printAnchor(floorName, floors);
    bench::printAgainstFloor("anchor before, forward-only QSqlQuery:", anchors, floor, 0.0, nullptr,
                             cpu);
    bench::printAgainstFloor("list opened to the first page painted:", pages, floor, 1.6, &anchor,
                             cpu);
    const bench::Took orderedFloor = bench::median(orderedFloors);
    const bench::Took orderedAnchor = bench::median(orderedAnchors);
    bench::printAnchor("floor of the ordered statement:", orderedFloors);
    bench::printAgainstFloor("anchor before, QSqlQuery, ordered:", orderedAnchors, orderedFloor,
                             0.0, nullptr, cpu);
    bench::printAgainstFloor("header click to the re-sorted page:", clicks, orderedFloor, 1.6,
                             &orderedAnchor, cpu);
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
        measure(engine, machines, options.rounds);
        tearDown();
    }
    bench::printLoad("at the end");
    return 0;
}
