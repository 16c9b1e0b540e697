#pragma once

// What every benchmark here shares: the command line (--rounds=N, --engine=sqlite|postgres|both),
// wall and processor time of one run, medians of interleaved rounds, and memory figures.
#include "api/Connection.h"
#include "api/Dialect.h"
#include "platform/core/LocalZone.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

/// The options every benchmark takes; they are taken out of argv before Google Benchmark and Qt
/// see it.
struct Options {
    int rounds = 7;
    QList<ty3::Engine> engines{ty3::Engine::Sqlite, ty3::Engine::Postgres};
    QList<qint64> sizes; // --rows=N[,M...]: the sizes a benchmark runs at (its default when empty)
};

/// The test server's login (eval "$(bash scripts/pg-start.sh)"), to `database`.
inline ty3::ServerLogin serverLogin(const QString& database)
{
    ty3::ServerLogin login;
    login.server = qEnvironmentVariable("TY3_TEST_PGHOST") + QLatin1Char(':') +
                   qEnvironmentVariable("TY3_TEST_PGPORT");
    login.user = qEnvironmentVariable("TY3_TEST_PGUSER");
    login.password = qEnvironmentVariable("TY3_TEST_PGPASSWORD");
    login.database = database;
    return login;
}

inline bool postgresConfigured()
{
    return !qEnvironmentVariableIsEmpty("TY3_TEST_PGHOST") &&
           !qEnvironmentVariableIsEmpty("TY3_TEST_PGUSER");
}

/// Reads and removes --rounds=N, --engine=..., --rows=... and --zone-unsettled from argv, and
/// settles the local zone as the programs do at their start (--zone-unsettled leaves TZ as it
/// is, to measure what the C library's look-ups of the zone file cost where it is unset).
/// PostgreSQL is left out (with a note) when no test server is configured:
/// eval "$(bash scripts/pg-start.sh)" first. To be called first thing in main().
inline Options takeOptions(int& argc, char** argv, int defaultRounds = 7)
{
    Options o;
    o.rounds = defaultRounds;
    int out = 1;
    bool settle = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--zone-unsettled") == 0) {
            settle = false;
        } else if (std::strncmp(a, "--rounds=", 9) == 0) {
            o.rounds = std::max(1, std::atoi(a + 9));
        } else if (std::strncmp(a, "--engine=", 9) == 0) {
            const QByteArray e(a + 9);
            o.engines.clear();
            if (e == "sqlite" || e == "both")
                o.engines << ty3::Engine::Sqlite;
            if (e == "postgres" || e == "both")
                o.engines << ty3::Engine::Postgres;
        } else if (std::strncmp(a, "--rows=", 7) == 0) {
            for (const QByteArray& n : QByteArray(a + 7).split(','))
                if (n.toLongLong() > 0)
                    o.sizes << n.toLongLong();
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    argv[argc] = nullptr;
    if (settle)
        ty3::settleLocalZone();
    if (o.engines.contains(ty3::Engine::Postgres) && !postgresConfigured()) {
        std::printf("(PostgreSQL left out: no test server; eval \"$(bash scripts/pg-start.sh)\" "
                    "first)\n");
        o.engines.removeAll(ty3::Engine::Postgres);
    }
    return o;
}

inline const char* engineName(ty3::Engine e)
{
    return e == ty3::Engine::Postgres ? "PostgreSQL" : "SQLite";
}

/// Elapsed time and processor time of one run, in milliseconds.
struct Took {
    double wallMs = 0;
    double cpuMs = 0;
};

/// Processor time (user and system) of this process, or of its waited-for children.
inline double cpuMs(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

/// Processor time of every thread of this process (what a busy machine changes least): a long
/// list is read on two threads, and both count.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F> Took timeOnce(F f)
{
    const double cpu = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    f();
    return {double(timer.nsecsElapsed()) / 1e6, processCpuMs() - cpu};
}

inline double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/// The median wall time and the median processor time of the rounds.
inline Took median(const std::vector<Took>& t)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Took& x : t) {
        wall.push_back(x.wallMs);
        cpu.push_back(x.cpuMs);
    }
    return {medianOf(wall), medianOf(cpu)};
}

inline double minWall(const std::vector<Took>& t)
{
    double m = t.empty() ? 0 : t.front().wallMs;
    for (const Took& x : t)
        m = std::min(m, x.wallMs);
    return m;
}

inline double maxWall(const std::vector<Took>& t)
{
    double m = 0;
    for (const Took& x : t)
        m = std::max(m, x.wallMs);
    return m;
}

/// One line of the results: the measure, its medians and its ratios to the anchor's medians.
/// `cpu`: whether the processor times compare (both sides do the same kind of work in processes
/// that are measured; not so against psql, whose server does the work neither side counts).
inline void printRatio(const char* what, const std::vector<Took>& rounds, const Took& anchor,
                       double target, bool cpu = true)
{
    const Took t = median(rounds);
    std::printf("  %-46s %9.1f ms (%.0f-%.0f)  ratio %5.2f", what, t.wallMs, minWall(rounds),
                maxWall(rounds), t.wallMs / anchor.wallMs);
    if (cpu)
        std::printf("   cpu %9.1f ms  ratio %5.2f", t.cpuMs, t.cpuMs / anchor.cpuMs);
    // A target of 0: for information only.
    if (target > 0)
        std::printf("   (target <= %.2f)", target);
    std::printf("\n");
    std::fflush(stdout);
}

/// One line against the engine's own floor (the goal's measure) and, for comparison, against the
/// anchor the benchmark used before (nullptr for none).
inline void printAgainstFloor(const char* what, const std::vector<Took>& rounds, const Took& floor,
                              double target, const Took* anchor, bool cpu = true)
{
    const Took t = median(rounds);
    std::printf("  %-46s %9.1f ms (%.0f-%.0f)  floor x%5.2f", what, t.wallMs, minWall(rounds),
                maxWall(rounds), t.wallMs / floor.wallMs);
    if (target > 0)
        std::printf(" (target <= %.2f)", target);
    if (anchor)
        std::printf("  anchor x%5.2f", t.wallMs / anchor->wallMs);
    if (cpu)
        std::printf("   cpu %9.1f ms  floor x%5.2f", t.cpuMs, t.cpuMs / floor.cpuMs);
    std::printf("\n");
    std::fflush(stdout);
}

/// The load average of the machine (1, 5 and 15 minutes): the figures of a busy machine are read
/// with it.
inline void printLoad(const char* when)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    QByteArray load;
    if (f.open(QIODevice::ReadOnly))
        load = f.readAll().split(' ').mid(0, 3).join(' ');
    std::printf("load average %s: %s\n", when, load.isEmpty() ? "unknown" : load.constData());
    std::fflush(stdout);
}

inline void printAnchor(const char* what, const std::vector<Took>& rounds, bool cpu = true)
{
    const Took t = median(rounds);
    std::printf("  %-46s %9.1f ms (%.0f-%.0f)", what, t.wallMs, minWall(rounds), maxWall(rounds));
    if (cpu)
        std::printf("                cpu %9.1f ms", t.cpuMs);
    std::printf("\n");
    std::fflush(stdout);
}

/// psql with `commands` (each a -c) on a database of the test server, in one transaction, timed
/// with the child's processor time. False, with psql's error printed, when it fails.
inline bool runPsql(const QString& database, const QStringList& commands, Took* took)
{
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
                     database};
    for (const QString& c : commands)
        args << QStringLiteral("-c") << c;
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("TY3_TEST_PGPASSWORD"));
    psql.setProcessEnvironment(env);
    const double cpu = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    psql.start(QStringLiteral("psql"), args);
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0) {
        std::fprintf(stderr, "psql: %s\n", psql.readAllStandardError().constData());
        return false;
    }
    *took = {double(clock.nsecsElapsed()) / 1e6, cpuMs(RUSAGE_CHILDREN) - cpu};
    return true;
}

/// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

/// The peak resident size counts from here on (Linux: "5" resets it to the current size).
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace bench
