// The renumbering copy of a large source (ty3import) against anchors measured in the same run, in
// interleaved rounds (--rounds=N, default 3): an ATTACH + INSERT ... SELECT copy of the same
// tables (SQLite -> SQLite) and psql \copy of the same rows (SQLite -> PostgreSQL, when the test
// server is there: eval "$(bash scripts/pg-start.sh)"; --engine=sqlite|postgres|both names the
// targets). The source is the benchmarks' inventory (every column in use, thousands of names,
// non-Latin text, line breaks) with a custom field on every fourth machine: --rows=N records in
// all (default 1,000,000). Prints the medians of wall and processor time, their ratios (targets:
// 2.5 into SQLite, 1.2 into PostgreSQL) and the peak memory of the copy.
//
// Each round also copies the same source with --passwords=N of its individuals (default 1,000;
// 0 for none) holding a password in the clear, as an older database may: the copy stores each as
// a salted hash of 100,000 rounds, and the difference between the two copies is their share of
// the wait (printed beside the copy with them).
#include "BenchInventory.h"
#include "BenchSupport.h"
#include "ty3import/Transfer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The tables that hold rows, in the order the anchors copy them.
const QStringList kTables{QStringLiteral("Items"),    QStringLiteral("Organisations"),
                          QStringLiteral("Contacts"), QStringLiteral("Machines"),
                          QStringLiteral("Parts"),    QStringLiteral("CustomFields")};

/// The source file: the inventory, `records` records in all.
QString makeSource(const QString& folder, qint64 records)
{
    QString file;
    {
        QSqlDatabase db = bench::newDatabase(ty3::Engine::Sqlite, folder, QStringLiteral("source"),
                                             QStringLiteral("source"));
        // The records are the organisations and users, the machines and a part for every tenth
        // machine; every fourth machine has a custom field besides.
        const qint64 machines = std::max<qint64>(1, (records - 5200) * 10 / 11);
        bench::fillInventory(db, machines);
        ty3::sql::exec(db, QStringLiteral("INSERT INTO CustomFields (ItemID, Description, Value) "
                                          "SELECT ID, 'Asset tag', 'Inventar-Nr. ' || ID FROM "
                                          "Machines WHERE ID % 4 = 0"));
        file = db.databaseName();
    }
    ty3::closeConnection(QStringLiteral("source"));
    return file;
}

/// A copy of the source file in which the first `passwords` individuals have a password in the
/// clear (a few hundred different ones, so that some are shared).
QString withPasswords(const QString& source, qint64 passwords)
{
    const QString file = source + QStringLiteral(".passwords");
    QFile::remove(file);
    QFile::copy(source, file);
    {
        QSqlDatabase db = ty3::openSqlite(QStringLiteral("passwords"), file, false);
        ty3::sql::exec(db,
                       QStringLiteral("UPDATE Contacts SET Password = 'Pässword ' || (ID % 700) "
                                      "WHERE ID IN (SELECT ID FROM Contacts ORDER BY ID LIMIT ?)"),
                       {passwords});
    }
    ty3::closeConnection(QStringLiteral("passwords"));
    return file;
}

qint64 countRecords(const QString& file)
{
    qint64 n = 0;
    {
        QSqlDatabase db = ty3::openSqlite(QStringLiteral("count"), file, true);
        n = ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Items")).toLongLong();
    }
    ty3::closeConnection(QStringLiteral("count"));
    return n;
}

struct Round {
    bench::Took took;
    double peakMb = 0;
};

/// The renumbering copy into a new target on the engine.
Round copyOnce(ty3::Engine engine, const QString& folder, const QString& source)
{
    Round r;
    {
        QSqlDatabase target =
            bench::newDatabase(engine, folder, QStringLiteral("target"), QStringLiteral("target"));
        QSqlDatabase src = ty3::openSqlite(QStringLiteral("src"), source, true);
        bench::resetPeak();
        const long before = bench::statusKb("VmRSS");
        r.took = bench::timeOnce(
            [&] { ty3::transfer::Transfer(src, target).run(ty3::transfer::Method::Append); });
        r.peakMb = double(bench::statusKb("VmHWM") - before) / 1024.0;
    }
    ty3::closeConnection(QStringLiteral("target"));
    ty3::closeConnection(QStringLiteral("src"));
    return r;
}

/// ATTACH + INSERT ... SELECT of every table into a new SQLite target.
bench::Took attachOnce(const QString& folder, const QString& source)
{
    bench::Took took;
    {
        QSqlDatabase target = bench::newDatabase(
            ty3::Engine::Sqlite, folder, QStringLiteral("anchor"), QStringLiteral("anchor"));
        took = bench::timeOnce([&] {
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
        });
        ty3::sql::exec(target, QStringLiteral("DETACH DATABASE src"));
    }
    ty3::closeConnection(QStringLiteral("anchor"));
    return took;
}

/// For information: the same copy with the columns named and every record's ID moved, as a
/// renumbering copy must write it: the engine can then no longer move records between tables of
/// one shape without decoding them, and must check and index every row. The least the engine
/// itself does for a renumbering copy into SQLite.
bench::Took renumberedOnce(const QString& folder, const QString& source)
{
    bench::Took took;
    {
        QSqlDatabase target = bench::newDatabase(ty3::Engine::Sqlite, folder,
                                                 QStringLiteral("floor"), QStringLiteral("floor"));
        QStringList statements;
        for (const QString& table : kTables) {
            QStringList columns;
            QStringList values;
            for (const QSqlRecord& c : ty3::sql::rows(
                     target,
                     QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) {
                const QString name = QLatin1Char('"') + c.value(0).toString() + QLatin1Char('"');
                columns << name;
                values << (name == QLatin1String("\"ID\"") ? name + QStringLiteral(" + 1000000")
                                                           : name);
            }
            statements << QStringLiteral(
                              "INSERT INTO main.%1 (%2) SELECT %3 FROM src.%1 ORDER BY ID")
                              .arg(table, columns.join(u','), values.join(u','));
        }
        took = bench::timeOnce([&] {
            ty3::sql::exec(target, QStringLiteral("ATTACH DATABASE ? AS src"), {source});
            {
                ty3::Transaction work(target);
                for (const QString& statement : statements)
                    ty3::sql::exec(target, statement);
                work.commit();
            }
        });
        ty3::sql::exec(target, QStringLiteral("DETACH DATABASE src"));
    }
    ty3::closeConnection(QStringLiteral("floor"));
    return took;
}

/// The source tables as CSV files for psql (not timed).
QStringList exportCsv(const QString& folder, const QString& source)
{
    QStringList files;
    {
        QSqlDatabase src = ty3::openSqlite(QStringLiteral("export"), source, true);
        for (const QString& table : kTables) {
            const QString file = folder + QLatin1Char('/') + table + QStringLiteral(".csv");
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
                    if (r.isNull(i))
                        continue;
                    // Flags as 0 and 1, dates in ISO form: PostgreSQL reads both as they are.
                    QString text = r.value(i).toString();
                    out << '"' << text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) << '"';
                }
                out << '\n';
            }
            files.append(file);
        }
    }
    ty3::closeConnection(QStringLiteral("export"));
    return files;
}

/// psql \copy of the CSV files into a new PostgreSQL target, in one transaction.
bool psqlOnce(const QString& folder, const QStringList& csv, bench::Took* took)
{
    QString database;
    {
        QSqlDatabase target = bench::newDatabase(
            ty3::Engine::Postgres, folder, QStringLiteral("anchor"), QStringLiteral("anchor"));
        database = target.databaseName();
    }
    ty3::closeConnection(QStringLiteral("anchor"));
    QStringList commands;
    for (int i = 0; i < kTables.size(); ++i)
        commands << QStringLiteral("\\copy %1 FROM '%2' CSV").arg(kTables[i].toLower(), csv[i]);
    return bench::runPsql(database, commands, took);
}

void report(ty3::Engine target, qint64 records, int rounds, const std::vector<bench::Took>& anchors,
            const std::vector<bench::Took>& copies, const std::vector<double>& peaks,
            const std::vector<bench::Took>& floors, qint64 passwords,
            const std::vector<bench::Took>& passwordCopies)
{
    const bool server = target == ty3::Engine::Postgres;
    std::printf("\ntransfer of %lld records, SQLite -> %s; medians of %d interleaved rounds "
                "(range)\n",
                static_cast<long long>(records), bench::engineName(target), rounds);
    // Against psql the server does most of the work, which neither processor time counts: only
    // the wall times compare.
    bench::printAnchor(
        server ? "anchor, psql \\copy:" : "anchor, ATTACH + INSERT ... SELECT:", anchors, !server);
    bench::printRatio("renumbering copy:", copies, bench::median(anchors), server ? 1.2 : 2.5,
                      !server);
    if (!floors.empty()) {
        std::printf(
            "  for information: the engine's own renumbering copy (INSERT ... SELECT naming "
            "the columns, IDs moved)\n");
        bench::printRatio("against the anchor:", floors, bench::median(anchors), 0.0);
        bench::printRatio("the renumbering copy against it:", copies, bench::median(floors), 0.0);
    }
    std::printf("  peak memory of the copy: %.0f MB\n", bench::medianOf(peaks));
    if (!passwordCopies.empty()) {
        const bench::Took with = bench::median(passwordCopies);
        const bench::Took without = bench::median(copies);
        std::printf("  the same source with %lld passwords in the clear:\n",
                    static_cast<long long>(passwords));
        bench::printRatio("renumbering copy with them:", passwordCopies, bench::median(anchors),
                          0.0, !server);
        std::printf("  the passwords' share: %.1f s of %.1f s (%.0f %%), %.1f ms a password; "
                    "processor %.1f s, %.1f ms a password\n",
                    (with.wallMs - without.wallMs) / 1e3, with.wallMs / 1e3,
                    100.0 * (with.wallMs - without.wallMs) / with.wallMs,
                    (with.wallMs - without.wallMs) / double(passwords),
                    (with.cpuMs - without.cpuMs) / 1e3,
                    (with.cpuMs - without.cpuMs) / double(passwords));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // --passwords=N: individuals with a password in the clear in the second source.
    qint64 passwords = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--passwords=", 12) == 0) {
            passwords = std::max<qint64>(0, std::atoll(argv[i] + 12));
            for (int k = i; k < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    }
    const bench::Options options = bench::takeOptions(argc, argv, 3);
    QCoreApplication app(argc, argv);
    bench::printLoad("at the start");
    const qint64 wanted = options.sizes.value(0, 1000000);
    QTemporaryDir dir;
    const QString source = makeSource(dir.path(), wanted);
    const QString passwordSource = passwords > 0 ? withPasswords(source, passwords) : QString();
    const qint64 records = countRecords(source);
    for (ty3::Engine engine : options.engines) {
        std::vector<bench::Took> anchors;
        std::vector<bench::Took> copies;
        std::vector<double> peaks;
        std::vector<bench::Took> floors;
        std::vector<bench::Took> passwordCopies;
        const QStringList csv =
            engine == ty3::Engine::Postgres ? exportCsv(dir.path(), source) : QStringList();
        for (int i = 0; i < options.rounds; ++i) {
            bench::Took anchor;
            if (engine == ty3::Engine::Postgres) {
                if (!psqlOnce(dir.path(), csv, &anchor))
                    return 1;
            } else {
                anchor = attachOnce(dir.path(), source);
                floors.push_back(renumberedOnce(dir.path(), source));
            }
            anchors.push_back(anchor);
            const Round copy = copyOnce(engine, dir.path(), source);
            copies.push_back(copy.took);
            peaks.push_back(copy.peakMb);
            if (!passwordSource.isEmpty())
                passwordCopies.push_back(copyOnce(engine, dir.path(), passwordSource).took);
        }
        report(engine, records, options.rounds, anchors, copies, peaks, floors, passwords,
               passwordCopies);
    }
    bench::printLoad("at the end");
    return 0;
}
