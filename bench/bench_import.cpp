// Importing machine rows from a CSV file on the file engine, against the anchor of the sqlite3
// shell's .import of the same file into a plain table, measured in the same run. Prints the rows
// per second of both, their ratio (the import should reach at least 0.2) and the peak memory.
// An optional argument sets the number of rows (for a profiler run on a smaller file).
#include "api/Connection.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "brimfeed/ImportRun.h"
#include "platform/fileio/TextReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

int kRows = 100000;

void writeCsv(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("Description,Location,Vendor,Make,Model,SerialNumber,DateAcquired,PurchasePrice\n");
    for (int i = 0; i < kRows; ++i)
        f.write(QStringLiteral("Machine %1,Site %2,Vendor %3,Make %4,\"Model, %5\",SN%1,%6/%7/2020,"
                               "%1.25\n")
                    .arg(i)
                    .arg(i % 50)
                    .arg(i % 20)
                    .arg(i % 9)
                    .arg(i % 100)
                    .arg(i % 12 + 1)
                    .arg(i % 28 + 1)
                    .toUtf8());
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/// Processor time (user and system) of this process or of its finished children, in seconds.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        kRows = QByteArray(argv[1]).toInt();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("machines.csv"));
    writeCsv(csv);

    // Anchor: the sqlite3 shell's .import into a plain table.
    QElapsedTimer clock;
    const double anchorCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("anchor.db"))});
    shell.write(QStringLiteral(".mode csv\n.import %1 Plain\n").arg(csv).toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "the sqlite3 shell is needed for the anchor\n");
        return 1;
    }
    const double anchorSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double anchorCpu = cpuSeconds(RUSAGE_CHILDREN) - anchorCpuBefore;

    const long before = peakKb();
    QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"),
                                      dir.filePath(QStringLiteral("TY3.mdb")), false, false);
    ty3::schema::createDatabase(db);
    DBType = QStringLiteral("Access");
    ty3::fileio::TextReader reader(csv, ty3::fileio::TextOptions());
    TImportProfile profile;
    for (const QString& c : reader.columnNames())
        profile.columnMap.insert(c, c);
    const double importCpuBefore = cpuSeconds(RUSAGE_SELF);
    clock.restart();
    const TImportResult result = TImportRun(QStringLiteral("Machines"), profile).run(reader);
    const double importSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double importCpu = cpuSeconds(RUSAGE_SELF) - importCpuBefore;

    const double anchorRate = kRows / anchorSeconds;
    const double importRate = result.imported / importSeconds;
    std::printf("sqlite3 .import: %d rows in %.2f s = %.0f rows/s\n", kRows, anchorSeconds,
                anchorRate);
    std::printf("Brimfeed import: %d rows (%lld failed) in %.2f s = %.0f rows/s\n", result.imported,
                static_cast<long long>(result.failures.size()), importSeconds, importRate);
    std::printf("ratio: %.3f (target at least 0.2)\n", importRate / anchorRate);
    // On a busy machine the processor times show the same comparison with less noise.
    std::printf("processor time: sqlite3 %.2f s, Brimfeed %.2f s, ratio %.3f\n", anchorCpu,
                importCpu, anchorCpu / importCpu);
    std::printf("peak memory: %ld KB before the import, %ld KB after\n", before, peakKb());
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("adoMain"));
    return 0;
}
