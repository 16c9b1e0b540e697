// Cost of taking a new record ID on the file engine, against the anchor of the same insert made
// with the raw SQLite library on the same kind of file.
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

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_NewID(benchmark::State& state)
{
    const QString file = folder().path() + QStringLiteral("/newid.mdb");
    QFile::remove(file);
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, false);
    ty3::schema::createDatabase(db);
    DBType = QStringLiteral("Access");
    for (auto _ : state)
        benchmark::DoNotOptimize(TY3_API_Data_NewID(QStringLiteral("MACHINE")));
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("adoMain"));
}

void BM_RawSqliteInsertReturning(benchmark::State& state)
{
    const QByteArray file = (folder().path() + QStringLiteral("/raw.db")).toUtf8();
    QFile::remove(QString::fromUtf8(file));
    sqlite3* h = nullptr;
    sqlite3_open(file.constData(), &h);
    sqlite3_exec(
        h,
        "PRAGMA journal_mode=WAL; CREATE TABLE Items (ID INTEGER PRIMARY KEY "
        "AUTOINCREMENT, ItemType TEXT COLLATE NOCASE CHECK (length(ItemType) <= 16)) STRICT",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Items (ItemType) VALUES (?) RETURNING ID", -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, "MACHINE", -1, SQLITE_STATIC);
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
