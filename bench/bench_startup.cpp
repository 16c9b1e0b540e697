// Tessaly's start-up over 100,000 and 1,000,000 machines (--rows=N,M), on SQLite and on
// PostgreSQL (--engine=...; PostgreSQL needs the test server: eval "$(bash scripts/pg-start.sh)"):
// the program's own start-up (connection from the settings, data modules, main window) until the
// Machines area it starts in is painted. The goal's measure is the engine's own floor: connect,
// then every value of the machines list's statement read straight through the engine's library
// (sqlite3_step, libpq in single-row mode); the anchor used before, a forward-only QSqlQuery of
// the same, is shown beside it. Each run is a process of its own, so that each pays for a fresh
// heap and nothing is left from an earlier run; the three take turns (--rounds=N, default 3).
// Prints the medians of wall time and their ratios, and the whole process's peak resident memory
// per machine (what it held before the start-up included). Targets: on SQLite at most 2 times
// the floor; at most 400 bytes per machine. Also the time the program then takes to close (its
// window, data modules and lists let go of); for the calls to the system that costs:
//   strace -f -c -e trace=madvise,munmap bench_startup --rows=1000000 --engine=sqlite --rounds=1
//
// For a profiler: TY3_BENCH_KEEP=1 bench_startup --rows=N --engine=sqlite keeps the database and
// prints where it is; then, with XDG_CONFIG_HOME set to an empty folder,
//   valgrind --tool=callgrind bench_startup --child=startup --server=0 --location=<file>
#include "BenchFloor.h"
#include "BenchInventory.h"
#include "BenchSupport.h"
#include "api/Data_Lookup.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"
#include "platform/settings/Settings.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/Tessaly.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

const QString kListSql = QStringLiteral(
    "Select * From Machines Where Archive=:SQLFalse AND Template=:SQLFalse AND AttachmentID Is "
    "Null");

/// One run as the child reports it.
struct Run {
    bench::Took took;
    bench::Took closing; // the start-up's process only: its closing
    double peakMb = 0;   // highest resident size above the size when the run began
    double wholeMb = 0;  // highest resident size of the whole process
    bool ok = false;
};

// --- The child: one run --------------------------------------------------------------------

/// What the child measures from before the connection opens to the end of `work`.
template <typename F> int measured(F work)
{
    bench::resetPeak();
    const long before = bench::statusKb("VmRSS");
    const double cpu = bench::cpuMs();
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return 1;
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    const double cpuUsed = bench::cpuMs() - cpu;
    const long peak = bench::statusKb("VmHWM");
    std::printf("RESULT %.3f %.3f %.3f %.3f\n", wall, cpuUsed, double(peak - before) / 1024.0,
                double(peak) / 1024.0);
    std::fflush(stdout);
    return 0;
}

int childAnchor(bool server, const QString& location)
{
    return measured([&] {
        QSqlDatabase db =
            server ? ty3::openPostgres(QStringLiteral("adoMain"), bench::serverLogin(location))
                   : ty3::openSqlite(QStringLiteral("adoMain"), location);
        DBType = server ? QStringLiteral("SQL") : QStringLiteral("Access");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(TY3_ApplyPlaceholders(kListSql)))
            return false;
        const int cols = q.record().count();
        qint64 n = 0;
        while (q.next()) {
            for (int i = 0; i < cols; ++i) {
                QVariant v = q.value(i);
                n += v.isNull() ? 0 : 1;
            }
        }
        q.finish();
        return n > 0;
    });
}

int childFloor(bool server, const QString& location)
{
    return measured([&] {
        QSqlDatabase db =
            server ? ty3::openPostgres(QStringLiteral("adoMain"), bench::serverLogin(location))
                   : ty3::openSqlite(QStringLiteral("adoMain"), location);
        DBType = server ? QStringLiteral("SQL") : QStringLiteral("Access");
        return bench::floorRead(db, TY3_ApplyPlaceholders(kListSql)) > 0;
    });
}

int childStartUp(bool server, const QString& location)
{
    {
        // The settings a user of this database has; the program starts in the Machines area.
        ty3::Settings reg;
        if (server) {
            reg.writeString(QStringLiteral("Database Type"), QStringLiteral("SQL"));
            reg.writeString(QStringLiteral("Database Server"), bench::serverLogin(location).server);
            reg.writeString(QStringLiteral("Database Name"), location);
            reg.writeBool(QStringLiteral("Integrated Seurity"), true);
        } else {
            reg.writeString(QStringLiteral("Database Type"), QStringLiteral("Access"));
            reg.writeString(QStringLiteral("Database Location"), location);
        }
        reg.writeString(QStringLiteral("Start In"), QStringLiteral("Machines"));
        reg.sync();
    }
    TY3_RegisterTessalyForms();
    const int rc = measured([] {
        if (TY3_Tessaly_StartUp() != TStartUpResult::Running || !frmMain)
            return false;
        QApplication::processEvents();
        const QImage shown = frmMain->grab().toImage();
        return !shown.isNull() && frmMain->CurrentArea() == QLatin1String("Machines");
    });
    if (qEnvironmentVariableIsSet("TY3_BENCH_LISTS")) {
        // Where the memory is: the lists open after the start-up.
        std::fprintf(stderr, "  resident now %.0f MB, at most %.0f MB\n",
                     double(bench::statusKb("VmRSS")) / 1024.0,
                     double(bench::statusKb("VmHWM")) / 1024.0);
        for (QObject* module : {static_cast<QObject*>(dmMain), static_cast<QObject*>(dmLookup),
                                static_cast<QObject*>(dmExplorer)}) {
            for (const ty3::DataSet* ds : module->findChildren<ty3::DataSet*>()) {
                if (ds->isOpen() && ds->recordCount() > 1000)
                    std::fprintf(stderr, "  %-22s %8d rows %8.1f MB\n",
                                 qPrintable(ds->objectName()), ds->recordCount(),
                                 double(ds->rowBytes()) / 1048576.0);
            }
        }
    }
    // Closing: the main window, its data modules and their lists let go of, as the program
    // closes (their blocks left to the process's end).
    const bench::Took closing = bench::timeOnce([] {
        ty3::RowStore::keepBlocksToTheEnd();
        TY3_Tessaly_ShutDown();
    });
    std::printf("CLOSED %.3f %.3f\n", closing.wallMs, closing.cpuMs);
    std::fflush(stdout);
    return rc;
}

// --- The parent: the database, then the runs ----------------------------------------------------

Run runChild(const QString& kind, ty3::Engine engine, const QString& location,
             const QString& configFolder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), configFolder);
    if (engine == ty3::Engine::Postgres) {
        // The program logs in with "Integrated Seurity": libpq takes the user and the password
        // from its own environment.
        const QString pass = configFolder + QStringLiteral("/pgpass");
        QFile f(pass);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("*:*:*:%1:%2\n")
                    .arg(qEnvironmentVariable("TY3_TEST_PGUSER"),
                         qEnvironmentVariable("TY3_TEST_PGPASSWORD"))
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        env.insert(QStringLiteral("PGPASSFILE"), pass);
        env.insert(QStringLiteral("PGUSER"), qEnvironmentVariable("TY3_TEST_PGUSER"));
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child=") + kind,
             QStringLiteral("--server=") +
                 (engine == ty3::Engine::Postgres ? QStringLiteral("1") : QStringLiteral("0")),
             QStringLiteral("--location=") + location});
    Run r;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("CLOSED ")) {
            const QList<QByteArray> f = line.mid(7).split(' ');
            r.closing = {f.value(0).toDouble(), f.value(1).toDouble()};
            continue;
        }
        if (!line.startsWith("RESULT "))
            continue;
        const QList<QByteArray> f = line.mid(7).split(' ');
        r.took = {f.value(0).toDouble(), f.value(1).toDouble()};
        r.peakMb = f.value(2).toDouble();
        r.wholeMb = f.value(3).toDouble();
        r.ok = true;
    }
    return r;
}

void measure(ty3::Engine engine, qint64 machines, int rounds, const QString& folder)
{
    QString location;
    {
        QSqlDatabase db = bench::newDatabase(
            engine, folder, QStringLiteral("start%1").arg(machines), QStringLiteral("fill"));
        bench::fillInventory(db, machines);
        location = db.databaseName();
    }
    ty3::closeConnection(QStringLiteral("fill"));
    if (qEnvironmentVariableIsSet("TY3_BENCH_KEEP")) {
        // For a profiler: the database stays, and a run is started by hand with
        //   bench_startup --child=startup --server=0|1 --location=<this>
        std::printf("database kept: %s\n", qPrintable(location));
        return;
    }
    std::vector<bench::Took> floors;
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> starts;
    std::vector<bench::Took> closings;
    std::vector<double> peaks;
    std::vector<double> wholes;
    std::vector<double> floorPeaks;
    const QString kinds[] = {QStringLiteral("floor"), QStringLiteral("anchor"),
                             QStringLiteral("startup")};
    for (int i = 0; i < rounds; ++i) {
        QTemporaryDir config;
        // Each round in another order, so that a busy machine weighs on all alike.
        for (int k = 0; k < 3; ++k) {
            const QString& kind = kinds[(i + k) % 3];
            const Run r = runChild(kind, engine, location, config.path());
            if (!r.ok) {
                std::printf("  a run failed (%s)\n", qPrintable(kind));
                return;
            }
            if (kind == kinds[0]) {
                floors.push_back(r.took);
                floorPeaks.push_back(r.wholeMb);
            } else if (kind == kinds[1]) {
                anchors.push_back(r.took);
            } else {
                starts.push_back(r.took);
                closings.push_back(r.closing);
                peaks.push_back(r.peakMb);
                wholes.push_back(r.wholeMb);
            }
        }
    }
    const bench::Took floor = bench::median(floors);
    const bench::Took anchor = bench::median(anchors);
    const bool server = engine == ty3::Engine::Postgres;
    std::printf("\nstart-up to the Machines area painted, %s, %lld machines; medians of %d "
                "interleaved runs, a process each (range)\n",
                bench::engineName(engine), static_cast<long long>(machines), rounds);
    // Processor times: of this process only, where the server does much of the reading.
    bench::printAnchor(server ? "floor, connect and read with libpq:"
                              : "floor, connect and read with sqlite3_step:",
                       floors, !server);
    bench::printAgainstFloor("anchor before, connect and QSqlQuery:", anchors, floor, 0.0, nullptr,
                             !server);
    bench::printAgainstFloor("start-up to the first page painted:", starts, floor,
                             server ? 0.0 : 2.0, &anchor, !server);
    bench::printAnchor("closing after it (window, modules, lists):", closings);
    const double whole = bench::medianOf(wholes);
    std::printf("  peak memory of the whole process: %.0f MB = %.0f B per machine (target <= "
                "400); of the start-up alone %.0f MB; of the floor's whole process %.0f MB\n",
                whole, whole * 1024 * 1024 / double(machines), bench::medianOf(peaks),
                bench::medianOf(floorPeaks));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QString child;
    QString location;
    bool server = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--child="))
            child = QString::fromUtf8(a.mid(8));
        else if (a.startsWith("--location="))
            location = QString::fromUtf8(a.mid(11));
        else if (a.startsWith("--server="))
            server = a.mid(9) == "1";
    }
    if (!child.isEmpty()) {
        QApplication app(argc, argv);
        try {
            if (child == QLatin1String("floor"))
                return childFloor(server, location);
            return child == QLatin1String("anchor") ? childAnchor(server, location)
                                                    : childStartUp(server, location);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    const bench::Options options = bench::takeOptions(argc, argv, 3);
    QCoreApplication app(argc, argv);
    const QList<qint64> sizes =
        options.sizes.isEmpty() ? QList<qint64>{100000, 1000000} : options.sizes;
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("TY3_BENCH_KEEP"));
    bench::printLoad("at the start");
    for (ty3::Engine engine : options.engines) {
        for (qint64 n : sizes)
            measure(engine, n, options.rounds, dir.path());
    }
    bench::printLoad("at the end");
    return 0;
}
