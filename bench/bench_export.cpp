// Exporting the machine details of 100,000 machines (--rows=N) to delimited text on SQLite (the
// anchor is the sqlite3 shell's, so --engine=postgres measures nothing), against the anchor of the
// sqlite3 shell's "-csv" output of the same statement, measured side by side: interleaved rounds
// (--rounds=N), medians of each, the ratio (target: at most 2), processor time beside wall time.
// Memory: the resident size is sampled while the export runs; it must stay flat (every writer
// streams), so the growth after the first tenth of the rows is printed.
//
// The machines carry every column: thousands of distinct names, dates with and without a time,
// money, line breaks, quotes, commas and non-Latin text in their notes.
#include "BenchSupport.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/fileio/TableWriter.h"
#include "tessaly/ExportRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Number of machines that fill inserts; main sets it before fill runs, first from a bare number
// given as the first argument and then from --rows, which wins when given.
int kMachines = 100000;

// One static instance shared by every step: dir holds the database, anchor.csv and ours.txt, and
// select is the export's own statement, handed to the sqlite3 shell so that both sides read the
// same rows.
struct World {
    QTemporaryDir dir;
    QString database;
    QString select;
};

World& world()
{
    static World w;
    return w;
}

// Everything goes in under one transaction, committed at the end: 300 organisations, then 2000
// contacts marked as users, then kMachines machines that cycle through both lists.
void fill(const QSqlDatabase& db)
{
    ty3::Transaction tx(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"));
    // Every row first takes its ID from a new Items row of the given type, read back through
    // RETURNING; finish resets the prepared query so that it can be bound again for the next call.
    const auto newId = [&](const char* word) {
        item.addBindValue(QString::fromLatin1(word));
        item.exec();
        item.next();
        const int id = item.value(0).toInt();
        item.finish();
        return id;
    };
    QList<int> orgs;
    QSqlQuery org(db);
    org.prepare(QStringLiteral("INSERT INTO Organisations (ID, Description) VALUES (?, ?)"));
    for (int i = 0; i < 300; ++i) {
        orgs << newId("ORGANISATION");
        org.addBindValue(orgs.last());
        // A double quote and a comma in each name, so that the writers' quoting is exercised.
        org.addBindValue(QStringLiteral("Organisation %1 Ltd, \"Branch\" %2").arg(i).arg(i % 7));
        org.exec();
    }
    QList<int> users;
    QSqlQuery person(db);
    person.prepare(
        QStringLiteral("INSERT INTO Contacts (ID, Description, \"User\") VALUES (?, ?, ?)"));
    const QStringList first = {QStringLiteral("Anna"),  QStringLiteral("Jürgen"),
                               QStringLiteral("Søren"), QStringLiteral("Олег"),
                               QStringLiteral("美咲"),  QStringLiteral("Zoë")};
    for (int i = 0; i < 2000; ++i) {
        users << newId("CONTACT");
        person.addBindValue(users.last());
        person.addBindValue(QStringLiteral("%1 Person%2").arg(first.at(i % first.size())).arg(i));
        person.addBindValue(true);
        person.exec();
    }
    QSqlQuery m(db);
    m.prepare(QStringLiteral(
        "INSERT INTO Machines (ID, System, Description, Type, Name, UserID, VendorID, LocationID, "
        "Make, Model, ModelNumber, SerialNumber, BarcodeNumber, DateAcquired, PurchasePrice, "
        "DateSold, SalePrice, DepreciationMethod, DepreciationRate, WarrantyExpires, "
        "WarrantyDetails, Notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?)"));
    const QStringList makes = {QStringLiteral("Dell"), QStringLiteral("HP"),
                               QStringLiteral("Lenovo"), QStringLiteral("Fujitsu Siemens"),
                               QStringLiteral("Acer, Inc.")};
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(db);
    const QDateTime base(QDate(2015, 1, 1), QTime(0, 0));
    for (int i = 0; i < kMachines; ++i) {
        m.addBindValue(newId("MACHINE"));
        // One machine in thirteen is flagged System, for example i=0, 13 and 26.
        m.addBindValue(i % 13 == 0);
        m.addBindValue(QStringLiteral("Machine %1 in room %2").arg(i).arg(i % 450));
        m.addBindValue(i % 3 ? QStringLiteral("Desktop") : QStringLiteral("Laptop"));
        // Zero-padded to six digits, so i=42 gives "PC-000042".
        m.addBindValue(QStringLiteral("PC-%1").arg(i, 6, 10, QLatin1Char('0')));
        m.addBindValue(users.at(i % users.size()));
        m.addBindValue(orgs.at(i % orgs.size()));
        // Stepping by 7 gives the location a different organisation from the vendor: i=1 has
        // vendor orgs[1] and location orgs[7].
        m.addBindValue(orgs.at((i * 7) % orgs.size()));
        m.addBindValue(makes.at(i % makes.size()));
        m.addBindValue(QStringLiteral("Model %1").arg(i % 97));
        m.addBindValue(QStringLiteral("MN-%1").arg(i % 1000));
        // Padded to ten digits, so i=3 gives 3*7919=23757 and "SN0000023757".
        m.addBindValue(QStringLiteral("SN%1").arg(i * 7919, 10, 10, QLatin1Char('0')));
        m.addBindValue(QStringLiteral("%1").arg(100000000 + i));
        m.addBindValue(dialect.dateTimeValue(base.addDays(i % 3000)));
        // Price in units rising by 12345 a machine; qint64 keeps the product from overflowing for
        // large i.
        m.addBindValue(dialect.moneyValue(ty3::Money::fromUnits(1000000 + qint64(i) * 12345)));
        // Only every fifth machine (i%5==0) is sold; the others get a null string for DateSold and
        // 0 for SalePrice, so the dates come with and without values.
        m.addBindValue(i % 5 ? QVariant(QMetaType(QMetaType::QString))
                             : dialect.dateTimeValue(base.addDays(3000 + i % 500)));
        m.addBindValue(dialect.moneyValue(ty3::Money::fromUnits(i % 5 ? 0 : 250000)));
        m.addBindValue(QStringLiteral("Straight line"));
        m.addBindValue(i % 4 ? 20.0 : 33.3333);
        // The warranty date carries a time of day of i%86400 seconds, always less than a day,
        // while the other dates stay at midnight.
        m.addBindValue(dialect.dateTimeValue(base.addDays(1000 + i % 900).addSecs(i % 86400)));
        m.addBindValue(QStringLiteral("Next business day, on site"));
        // Odd machines get a two-line note with quotes, a comma, a semicolon and non-Latin text;
        // even ones get an empty QString.
        m.addBindValue(i % 2 ? QStringLiteral("Bought for %1.\nSecond line: \"quoted\", with a "
                                              "comma; Примечание 注記 %2")
                                   .arg(first.at(i % first.size()))
                                   .arg(i)
                             : QString());
        m.exec();
    }
    tx.commit();
}

// The second field of /proc/self/statm is the resident size in pages, turned into KB through the
// page size; 0 if the file can't be read or has fewer than two fields.
long rssKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// User plus system time in seconds, for this process (RUSAGE_SELF) or for children that have been
// waited for (RUSAGE_CHILDREN).
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    const auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Runs the sqlite3 shell as a child writing CSV with a header to anchor.csv; its processor time is
// the rise in children's time, counted once waitForFinished has reaped it, and the wall time
// includes starting the process.
Timing anchorOnce()
{
    Timing t;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.setStandardOutputFile(world().dir.filePath(QStringLiteral("anchor.csv")));
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), QStringLiteral("-header"),
                                            world().database, world().select});
    // Gives up the whole run after ten minutes or on a non-zero exit, since without the shell
    // there is nothing to compare against.
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        qFatal("the sqlite3 shell is needed for the anchor");
    t.wall = double(clock.nsecsElapsed()) / 1e6;
    t.cpu = (cpuSeconds(RUSAGE_CHILDREN) - cpu) * 1000;
    return t;
}

struct ExportOnce {
    Timing timing;
    long long rows = 0;
    long rssAtTenth = 0;
    long rssPeak = 0;
};

// Times one full export of MachineDetails to ours.txt, sampling the resident size from the
// progress callback as the rows are written.
ExportOnce exportOnce()
{
    ExportOnce e;
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    TExportRun run(QStringLiteral("MachineDetails"));
    auto writer = ty3::fileio::createTableWriter(ty3::fileio::ExportFormat::Text,
                                                 world().dir.filePath(QStringLiteral("ours.txt")),
                                                 TY3_ExportSettings(run.Table()));
    const TExportResult result = run.Run(*writer, [&](long long done, long long total) {
        // Sampling costs a read of /proc: only now and then.
        if ((done & 0xFFF) == 0 || done == total) {
            const long rss = rssKb();
            // The first sample at or past a tenth of the rows becomes the baseline: with 100,000
            // rows the tenth is 10,000, so the sample at 12,288 is taken.
            if (e.rssAtTenth == 0 && done >= total / 10)
                e.rssAtTenth = rss;
            e.rssPeak = std::max(e.rssPeak, rss);
        }
        return true;
    });
    e.timing.wall = double(clock.nsecsElapsed()) / 1e6;
    e.timing.cpu = (cpuSeconds(RUSAGE_SELF) - cpu) * 1000;
    e.rows = result.rows;
    return e;
}

// Sorts a copy; with an even count v.size()/2 takes the upper of the two middle values, e.g. index
// 2 of four.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_AnchorSqliteCsv(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorOnce().wall);
}

void BM_ExportMachineDetailsToText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(exportOnce().rows);
}

// One iteration each: a single pass is already a whole export of every machine.
BENCHMARK(BM_AnchorSqliteCsv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportMachineDetailsToText)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv, 5);
    // Scanned before benchmark::Initialize, which takes its own flags out of argv.
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A number alone, as before: the machines.
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        kMachines = QByteArray(argv[1]).toInt();
    // --rows, when given, overrides the bare number.
    kMachines = int(options.sizes.value(0, kMachines));
    // Returns before any database is made, so a PostgreSQL-only run does no work.
    if (!options.engines.contains(ty3::Engine::Sqlite)) {
        // The anchor is the sqlite3 shell's: the export is measured on SQLite only.
        std::printf("the export is measured on SQLite only (--engine=sqlite)\n");
        return 0;
    }
    bench::printLoad("at the start");

    World& w = world();
    w.database = w.dir.filePath(QStringLiteral("TY3.mdb"));
    {
        // The local handle goes out of scope after setup; the connection stays open under
        // "adoMain" until the close at the end of main.
        QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), w.database, false, false);
        ty3::schema::createDatabase(db);
        DBType = QStringLiteral("Access");
        ty3::installDataSetSupport();
        fill(db);
        // The statement is built once here, after the data is in, and reused by every anchor
        // round.
        w.select = TExportRun(QStringLiteral("MachineDetails")).SelectSql(db);
    }
    if (googleBenchmark)
        benchmark::RunSpecifiedBenchmarks();

    // Interleaved, each round in another order, so that a busy machine weighs on both alike.
    std::vector<double> anchorWall, anchorCpu, oursWall, oursCpu;
    // Only the last round's export is kept, for the row count and the memory figures.
    ExportOnce last;
    for (int i = 0; i < options.rounds; ++i) {
        const auto anchor = [&] {
            const Timing a = anchorOnce();
            anchorWall.push_back(a.wall);
            anchorCpu.push_back(a.cpu);
        };
        const auto ours = [&] {
            last = exportOnce();
            oursWall.push_back(last.timing.wall);
            oursCpu.push_back(last.timing.cpu);
        };
        // Odd rounds run the export first, even rounds the shell first.
        if (i % 2) {
            ours();
            anchor();
        } else {
            anchor();
            ours();
        }
    }
    // Both files are rewritten each round, so these are the sizes from the last round.
    const qint64 anchorBytes = QFile(w.dir.filePath(QStringLiteral("anchor.csv"))).size();
    const qint64 oursBytes = QFile(w.dir.filePath(QStringLiteral("ours.txt"))).size();

    std::printf(
        "\nexport of MachineDetails, %d machines, to delimited text (SQLite); medians of %d "
        "interleaved rounds\n",
        kMachines, options.rounds);
    std::printf("  anchor, sqlite3 -csv of the same statement: wall %8.1f ms  cpu %8.1f ms  "
                "(%lld bytes)\n",
                median(anchorWall), median(anchorCpu), static_cast<long long>(anchorBytes));
    std::printf("  export to text:                             wall %8.1f ms  cpu %8.1f ms  "
                "(%lld bytes, %lld rows)\n",
                median(oursWall), median(oursCpu), static_cast<long long>(oursBytes), last.rows);
    std::printf("  ratio (target at most 2):                   wall %8.2f     cpu %8.2f\n",
                median(oursWall) / median(anchorWall), median(oursCpu) / median(anchorCpu));
    // Growth is the peak minus the sample at a tenth; a writer that streams keeps it near zero.
    std::printf("  resident memory: %ld KB after a tenth of the rows, %ld KB at most, growth "
                "%ld KB\n",
                last.rssAtTenth, last.rssPeak, last.rssPeak - last.rssAtTenth);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    ty3::closeConnection(QStringLiteral("adoMain"));
    return 0;
}
