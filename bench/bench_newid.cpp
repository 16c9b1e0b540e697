// Cost of taking a new record ID on SQLite, against the anchor of the same insert made with the raw
// SQLite library on the same kind of file: 2,000 IDs a round (--rows=N), medians of interleaved
// rounds (--rounds=N). The raw library is SQLite's: --engine=postgres measures nothing.
// The Google Benchmark loops run only when asked for (--benchmark_filter=...).
#include "BenchSupport.h"
#include "api/Connection.h"
#include "api/Schema.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/data/Sql.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// A single temporary folder for the whole run, created on the first call and reused by every
// benchmark and by the rounds in main, so all database files land in one place.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_NewID(benchmark::State& state)
{
    const QString file = folder().path() + QStringLiteral("/newid.mdb");
    // Google Benchmark may call this function more than once, so a file left by an earlier call is
    // removed and the schema is built on an empty file each time.
    QFile::remove(file);
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, false);
    ty3::schema::createDatabase(db);
    // The global database type is set before any ID is taken, matching what main does before its
    // rounds.
    DBType = QStringLiteral("Access");
    for (auto _ : state)
        benchmark::DoNotOptimize(TY3_API_Data_NewID(QStringLiteral("MACHINE")));
    // This copy of the connection is dropped first, so no handle is still held when the named
    // connection is closed.
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("adoMain"));
}

void BM_RawSqliteInsertReturning(benchmark::State& state)
{
    // sqlite3_open takes its file name as UTF-8, hence the conversion.
    const QByteArray file = (folder().path() + QStringLiteral("/raw.db")).toUtf8();
    QFile::remove(QString::fromUtf8(file));
    sqlite3* h = nullptr;
    sqlite3_open(file.constData(), &h);
    // The anchor table has the same shape as Items: an AUTOINCREMENT key and a NOCASE,
    // length-checked ItemType in a STRICT table, with WAL journaling.
    sqlite3_exec(
        h,
        "PRAGMA journal_mode=WAL; CREATE TABLE Items (ID INTEGER PRIMARY KEY "
        "AUTOINCREMENT, ItemType TEXT COLLATE NOCASE CHECK (length(ItemType) <= 16)) STRICT",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Prepared once and reused for every insert; -1 lets SQLite read the SQL up to its terminating
    // NUL.
    sqlite3_prepare_v2(h, "INSERT INTO Items (ItemType) VALUES (?) RETURNING ID", -1, &st, nullptr);
    for (auto _ : state) {
        // SQLITE_STATIC is enough because the literal outlives the statement; the value is bound
        // again after each reset.
        sqlite3_bind_text(st, 1, "MACHINE", -1, SQLITE_STATIC);
        // Stepping runs the insert, and the RETURNING row makes the new ID available as column 0.
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

BENCHMARK(BM_RawSqliteInsertReturning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewID)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv, 7);
    bool googleBenchmark = false;
    // The flag is looked for before benchmark::Initialize, which removes the flags it recognises
    // from argv.
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (googleBenchmark)
        benchmark::RunSpecifiedBenchmarks();
    if (!options.engines.contains(ty3::Engine::Sqlite)) {
        std::printf("new IDs are measured on SQLite only (--engine=sqlite)\n");
        return 0;
    }
    // The first --rows size sets the IDs per round, or 2000 when none is given.
    const int perRound = int(options.sizes.value(0, 2000));
    bench::printLoad("at the start");

    const QString file = folder().path() + QStringLiteral("/newid-rounds.mdb");
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, false);
    ty3::schema::createDatabase(db);
    DBType = QStringLiteral("Access");
    const QByteArray rawFile = (folder().path() + QStringLiteral("/raw-rounds.db")).toUtf8();
    sqlite3* h = nullptr;
    sqlite3_open(rawFile.constData(), &h);
    sqlite3_exec(
        h,
        "PRAGMA journal_mode=WAL; CREATE TABLE Items (ID INTEGER PRIMARY KEY "
        "AUTOINCREMENT, ItemType TEXT COLLATE NOCASE CHECK (length(ItemType) <= 16)) STRICT",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Items (ItemType) VALUES (?) RETURNING ID", -1, &st, nullptr);
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> ours;
    // Holds the last ID taken, which is printed so the timed loops' results are used.
    qint64 last = 0;
    for (int i = 0; i < options.rounds; ++i) {
        // Each round in another order, so that a busy machine weighs on both alike.
        const auto anchor = [&] {
            anchors.push_back(bench::timeOnce([&] {
                for (int k = 0; k < perRound; ++k) {
                    sqlite3_bind_text(st, 1, "MACHINE", -1, SQLITE_STATIC);
                    sqlite3_step(st);
                    last = sqlite3_column_int(st, 0);
                    sqlite3_reset(st);
                }
            }));
        };
        const auto newIds = [&] {
            ours.push_back(bench::timeOnce([&] {
                for (int k = 0; k < perRound; ++k)
                    last = TY3_API_Data_NewID(QStringLiteral("MACHINE"));
            }));
        };
        // Even rounds time the anchor first and odd rounds time TY3_API_Data_NewID first. For
        // example, with 4 rounds the anchor goes first in rounds 0 and 2.
        if (i % 2) {
            newIds();
            anchor();
        } else {
            anchor();
            newIds();
        }
    }
    // The statement is finalized before the handle is closed, because sqlite3_close refuses to
    // close while prepared statements remain.
    sqlite3_finalize(st);
    sqlite3_close(h);
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("adoMain"));
    std::printf("\nnew record IDs on SQLite, %d a round (last %lld); medians of %d interleaved "
                "rounds (range)\n",
                perRound, static_cast<long long>(last), options.rounds);
    bench::printAnchor("anchor, the raw library's insert:", anchors);
    // Each round of TY3_API_Data_NewID is compared with the median of the anchor rounds.
    bench::printRatio("TY3_API_Data_NewID:", ours, bench::median(anchors), 0.0);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    return 0;
}
