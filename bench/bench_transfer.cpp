// The renumbering copy of a large source against anchors measured in the same run: an ATTACH +
// INSERT ... SELECT copy of the same tables (SQLite -> SQLite) and psql \copy of the same rows
// (into PostgreSQL, when the test server's TY3_TEST_PG* variables are set). Rows: TY3_BENCH_ROWS
// records (default 1,000,000): machines, parts and software installations, plus a custom field
// for every fourth record.
#include "api/Connection.h"
#include "api/Schema.h"
#include "platform/data/Sql.h"
#include "ty3import/Transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QStringList kTables{QStringLiteral("Items"), QStringLiteral("Machines"),
                          QStringLiteral("Parts"), QStringLiteral("SoftwareInstalls"),
                          QStringLiteral("CustomFields")};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

qint64 rows()
{
    const qint64 n = qEnvironmentVariableIntValue("TY3_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}

QSqlDatabase newSqlite(const QString& name)
{
    const QString file = folder().path() + QLatin1Char('/') + name + QStringLiteral(".mdb");
    QFile::remove(file);
    QSqlDatabase db = ty3::openSqlite(name, file, false, false);
    ty3::schema::createDatabase(db);
    return db;
}

// The source: ID i is a machine, part or installation in turn; parts sit in machines,
// installations on machines, and every fourth record carries a custom field.
QString makeSource()
{
    QSqlDatabase db = newSqlite(QStringLiteral("source"));
    const QString n = QString::number(rows());
    const QString seq = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM s WHERE i < %1) ")
                            .arg(n);
    {
        ty3::Transaction work(db);
        ty3::sql::exec(db,
                       seq + QStringLiteral("INSERT INTO Items (ID, ItemType) SELECT i, CASE i % "
                                            "4 WHEN 1 THEN 'MACHINE' WHEN 3 THEN "
                                            "'SOFTWARE_INSTALL' ELSE 'PART' END FROM s"));
        ty3::sql::exec(
            db,
            QStringLiteral("INSERT INTO Machines (ID, Description, Name, PurchasePrice, "
                           "DateAcquired, UserID) SELECT ID, 'Machine ' || ID, 'PC' || ID, "
                           "ID * 1.25, '2004-01-02T03:04:05.000', NULL FROM Items WHERE ItemType "
                           "= 'MACHINE'"));
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO Parts (ID, Description, AttachmentID, VendorID, "
                                      "Make) SELECT ID, 'Part ' || ID, ID - ID % 4 + 1, NULL, "
                                      "'Acme' FROM Items WHERE ItemType = 'PART'"));
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO SoftwareInstalls (ID, Description, "
                                      "ContainerID, DateInstalled) SELECT ID, 'Install ' || ID, "
                                      "ID - 2, '2005-06-07T08:09:10.000' FROM Items WHERE "
                                      "ItemType = 'SOFTWARE_INSTALL'"));
        ty3::sql::exec(db, QStringLiteral("INSERT INTO CustomFields (ItemID, Description, Value) "
                                          "SELECT ID, 'Asset tag', 'T' || ID FROM Items WHERE "
                                          "ItemType = 'MACHINE'"));
        work.commit();
    }
    const QString file = db.databaseName();
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("source"));
    return file;
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident size counts from here on (Linux: "5" resets it to the current size).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Memory {
    double before = 0; // resident when the copy started
    double peak = 0;   // highest resident during the copy
};

void report(const char* what, double anchor, double copy, const Memory& memory)
{
    std::printf("%s: %lld records, anchor %.2f s, renumbering copy %.2f s, ratio %.2f; resident "
                "%.0f MB before the copy, peak %.0f MB during it\n",
                what, static_cast<long long>(rows()), anchor, copy, copy / anchor, memory.before,
                memory.peak);
    std::fflush(stdout);
}

void BM_SqliteToSqlite(benchmark::State& state)
{
    const QString source = makeSource();
    double anchor = 0;
    double copy = 0;
    Memory memory;
    for (auto _ : state) {
        {
            QSqlDatabase target = newSqlite(QStringLiteral("anchor"));
            QElapsedTimer t;
            t.start();
            ty3::sql::exec(target, QStringLiteral("ATTACH DATABASE ? AS src"), {source});
            {
                ty3::Transaction work(target);
                for (const QString& table : kTables) {
                    ty3::sql::exec(
                        target,
                        QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(table));
                }
                work.commit();
            }
            anchor = seconds(t);
            ty3::sql::exec(target, QStringLiteral("DETACH DATABASE src"));
        }
        ty3::closeConnection(QStringLiteral("anchor"));
        {
            QSqlDatabase target = newSqlite(QStringLiteral("target"));
            QSqlDatabase src = ty3::openSqlite(QStringLiteral("source"), source, true);
            resetPeak();
            memory.before = statusMb("VmRSS");
            QElapsedTimer t;
            t.start();
            ty3::transfer::Transfer(src, target).run(ty3::transfer::Method::Append);
            copy = seconds(t);
            memory.peak = statusMb("VmHWM");
        }
        ty3::closeConnection(QStringLiteral("target"));
        ty3::closeConnection(QStringLiteral("source"));
    }
    state.counters["anchor_s"] = anchor;
    state.counters["copy_s"] = copy;
    state.counters["ratio"] = copy / anchor;
    state.counters["peak_MB"] = memory.peak;
    report("SQLite -> SQLite (ATTACH + INSERT ... SELECT)", anchor, copy, memory);
}

// A new database on the test server with the full schema.
QSqlDatabase newPostgres(const QString& name)
{
    ty3::ServerLogin login;
    login.server = qEnvironmentVariable("TY3_TEST_PGHOST") + QLatin1Char(':') +
                   qEnvironmentVariable("TY3_TEST_PGPORT");
    login.user = qEnvironmentVariable("TY3_TEST_PGUSER");
    login.password = qEnvironmentVariable("TY3_TEST_PGPASSWORD");
    login.database = QStringLiteral("postgres");
    const QString db =
        QStringLiteral("ty3bench_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"), login);
        ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db);
        ty3::sql::exec(admin, QStringLiteral("CREATE DATABASE ") + db);
    }
    ty3::closeConnection(QStringLiteral("admin"));
    login.database = db;
    QSqlDatabase out = ty3::openPostgres(name, login);
    ty3::schema::createDatabase(out);
    return out;
}

// The source tables as CSV files for psql (not timed).
QStringList exportCsv(const QString& source)
{
    QStringList files;
    QSqlDatabase src = ty3::openSqlite(QStringLiteral("export"), source, true);
    for (const QString& table : kTables) {
        const QString file = folder().path() + QLatin1Char('/') + table + QStringLiteral(".csv");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        QSqlQuery q(src);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM ") + table);
        while (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                if (i)
                    out << ',';
                if (!r.isNull(i))
                    out << '"'
                        << r.value(i).toString().replace(QLatin1Char('"'), QStringLiteral("\"\""))
                        << '"';
            }
            out << '\n';
        }
        files.append(file);
    }
    src = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("export"));
    return files;
}

void BM_SqliteToPostgres(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("TY3_TEST_PGHOST")) {
        state.SkipWithError("no PostgreSQL server: eval \"$(bash scripts/pg-start.sh)\" first");
        return;
    }
    const QString source = makeSource();
    const QStringList csv = exportCsv(source);
    double anchor = 0;
    double copy = 0;
    Memory memory;
    for (auto _ : state) {
        QString anchorDb;
        {
            QSqlDatabase target = newPostgres(QStringLiteral("anchor"));
            anchorDb = target.databaseName();
        }
        ty3::closeConnection(QStringLiteral("anchor"));
        QStringList script;
        for (int i = 0; i < kTables.size(); ++i)
            script.append(
                QStringLiteral("\\copy %1 FROM '%2' CSV").arg(kTables[i].toLower(), csv[i]));
        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("TY3_TEST_PGPASSWORD"));
        psql.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        QStringList args{QStringLiteral("-X"),
                         QStringLiteral("-q"),
                         QStringLiteral("-v"),
                         QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("-1"),
                         QStringLiteral("-h"),
                         qEnvironmentVariable("TY3_TEST_PGHOST"),
                         QStringLiteral("-p"),
                         qEnvironmentVariable("TY3_TEST_PGPORT"),
                         QStringLiteral("-U"),
                         qEnvironmentVariable("TY3_TEST_PGUSER"),
                         QStringLiteral("-d"),
                         anchorDb};
        for (const QString& line : script)
            args << QStringLiteral("-c") << line;
        psql.start(QStringLiteral("psql"), args);
        psql.waitForFinished(-1);
        anchor = seconds(t);
        if (psql.exitCode() != 0) {
            state.SkipWithError(psql.readAllStandardError().constData());
            return;
        }
        {
            QSqlDatabase target = newPostgres(QStringLiteral("target"));
            QSqlDatabase src = ty3::openSqlite(QStringLiteral("source"), source, true);
            resetPeak();
            memory.before = statusMb("VmRSS");
            QElapsedTimer c;
            c.start();
            ty3::transfer::Transfer(src, target).run(ty3::transfer::Method::Append);
            copy = seconds(c);
            memory.peak = statusMb("VmHWM");
        }
        ty3::closeConnection(QStringLiteral("target"));
        ty3::closeConnection(QStringLiteral("source"));
    }
    state.counters["anchor_s"] = anchor;
    state.counters["copy_s"] = copy;
    state.counters["ratio"] = copy / anchor;
    state.counters["peak_MB"] = memory.peak;
    report("SQLite -> PostgreSQL (psql \\copy)", anchor, copy, memory);
}

} // namespace

BENCHMARK(BM_SqliteToSqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SqliteToPostgres)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
