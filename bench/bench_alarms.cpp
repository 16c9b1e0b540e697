// The alarm check over 100,000 records (tasks, service logs, stock with its loans, machines,
// parts, software) against the anchor of a count(*) over the same tables, measured side by side
// in interleaved rounds on each engine (PostgreSQL when the test server's TY3_TEST_PG* variables
// are set: eval "$(bash scripts/pg-start.sh)"). The file engine runs with its write-ahead log, as
// the programs open it. Cases: 1% of the records due with their alarms in place, and nothing due;
// each on a quiet database (nothing written since the previous check: what most ticks meet), after
// this client edited a record the check reads, and after another client wrote to the database
// (the check cannot rely on anything the previous one read). Targets,
// for the check's work in the database, against the plain count(*) of the six tables measured
// beside it: at most 3x with 1% due, 1.5x with nothing due. Shown for information: the check that
// raises the alarms of the 1% (about a thousand rows written and committed, once), a count of the
// columns the conditions read, a count that reads every row, and the whole routine, which also
// writes "Last Checked Alarms" to the settings file (flushed to disk; it does not grow with the
// data).
#include "BenchSupport.h"
#include "api/AlarmProcedures.h"
#include "api/Connection.h"
#include "api/Schema.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_Constants.h"
#include "platform/data/Sql.h"
#include "tessaly/TY3_Alarms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

using bench::median;
using bench::timeOnce;
using bench::Took;

// --rows=N shares N records out as kShares shares 100,000.
double g_scale = 1.0;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// How the records are shared out, and which column makes each due.
struct Share {
    const char* table;
    int count;
};
const Share kShares[] = {{"Tasks", 20000},    {"Service", 15000}, {"Miscellany", 5000},
                         {"Machines", 30000}, {"Parts", 20000},   {"Software", 10000}};

const char* const kWords[] = {"Überprüfung", "Сервер", "サーバー", "Drucker", "Router", "Switch",
                              "Laptop",      "Ταμείο", "Backup",   "Lizenz",  "Monitor"};

// The flags as the program's main data module holds them: the Options row, read once when it
// opens. (Without a program the data layer reads each flag from the database when asked.)
class LoadedOptions final : public ty3::ProgramHooks {
public:
    void load(const QSqlDatabase& d)
    {
        m_row = ty3::sql::rows(d, S("SELECT * FROM Options")).value(0);
    }
    bool OptionFlag(const QString& name) override { return m_row.value(name).toBool(); }
    void NewServiceLog(std::unique_ptr<TServiceLog>) override {}

private:
    QSqlRecord m_row;
};

struct Engine {
    QString name;
    QString connection;
    QString dbType;
    QList<int> dueIds[6]; // per share: the 1% made due
    std::shared_ptr<LoadedOptions> options = std::make_shared<LoadedOptions>();
};

void use(const Engine& e)
{
    ty3::setMainConnectionName(e.connection);
    DBType = e.dbType;
    ty3::setProgramHooks(e.options.get());
}

QSqlDatabase db(const Engine& e)
{
    return QSqlDatabase::database(e.connection, false);
}

QString text(int i, const char* kind)
{
    return QStringLiteral("%1 %2 %3 №%4")
        .arg(S(kind), S(kWords[i % std::size(kWords)]), S(kWords[(i / 7) % std::size(kWords)]))
        .arg(i);
}

QString notes(int i)
{
    return QStringLiteral("Line one of %1\nzweite Zeile: Größe %2\r\n第三行 — ✓")
        .arg(i)
        .arg(i % 97);
}

int shareCount(int s)
{
    return std::max(1, int(double(kShares[s].count) * g_scale));
}

int recordCount()
{
    int n = 0;
    for (int s = 0; s < int(std::size(kShares)); ++s)
        n += shareCount(s);
    return n;
}

// Record i of a share: 1% due; of the others some long closed or archived with past dates (as
// real data has), some due later, some without a date.
void fill(Engine& e)
{
    QSqlDatabase d = db(e);
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(d);
    const QDateTime now = QDateTime::currentDateTime();
    const auto date = [&](int days) { return dialect.dateTimeValue(now.addDays(days)); };
    const QVariant none = dialect.dateTimeValue(QDateTime());
    ty3::Transaction tx(d);
    int id = 1;
    for (int s = 0; s < int(std::size(kShares)); ++s) {
        const QString table = S(kShares[s].table);
        QSqlQuery q(d);
        if (table == QLatin1String("Tasks")) {
            q.prepare(S("INSERT INTO Tasks (ID, Description, Archive, Priority, ActivationDate, "
                        "DateDue, EstimatedHours, Closed, DateClosed, Notes) "
                        "VALUES (?, ?, ?, 'Normal', ?, ?, 2.5, ?, ?, ?)"));
        } else if (table == QLatin1String("Service")) {
            q.prepare(S("INSERT INTO Service (ID, Description, Archive, ServiceDate, DatePromised, "
                        "LaborHours, Closed, DateCompleted, Notes) "
                        "VALUES (?, ?, ?, ?, ?, 1.5, ?, ?, ?)"));
        } else if (table == QLatin1String("Miscellany")) {
            q.prepare(S("INSERT INTO Miscellany (ID, Description, Archive, Total, Minimum, Notes) "
                        "VALUES (?, ?, ?, ?, ?, ?)"));
        } else if (table == QLatin1String("Software")) {
            q.prepare(S("INSERT INTO Software (ID, Description, Archive, Product, Version, "
                        "Platform, ContractExpirey, Notes) VALUES (?, ?, ?, ?, '7.2', 'Linux', ?, "
                        "?)"));
        } else {
            q.prepare(QStringLiteral("INSERT INTO %1 (ID, Description, Archive, Type, Make, Model, "
                                     "SerialNumber, DateAcquired, PurchasePrice, WarrantyExpires, "
                                     "WarrantyDetails, Notes) VALUES (?, ?, ?, 'Desktop', 'Make', "
                                     "?, ?, ?, 1234.5, ?, '3 years on site', ?)")
                          .arg(table));
        }
        QSqlQuery loan(d);
        loan.prepare(S("INSERT INTO MiscUses (Description, MiscID, UsageCount, ReturnDate) "
                       "VALUES (?, ?, 1, ?)"));
        for (int i = 0; i < shareCount(s); ++i, ++id) {
            const int kind = i % 100; // 0: due; 1-49: old; 50-89: later; 90-99: no date
            const bool due = kind == 0;
            const bool old = kind >= 1 && kind < 50;
            if (due)
                e.dueIds[s].append(id);
            const QVariant at = due         ? date(-2)
                                : old       ? date(-400 - i % 300)
                                : kind < 90 ? date(200)
                                            : none;
            q.addBindValue(id);
            q.addBindValue(text(i, kShares[s].table));
            if (table == QLatin1String("Tasks") || table == QLatin1String("Service")) {
                q.addBindValue(false);
                q.addBindValue(date(-500));
                q.addBindValue(at);
                q.addBindValue(old); // long closed
                q.addBindValue(old ? date(-300) : none);
            } else if (table == QLatin1String("Miscellany")) {
                q.addBindValue(old && i % 2 == 0); // half of the old ones archived
                q.addBindValue(due ? 1 : 20);
                q.addBindValue(5);
            } else if (table == QLatin1String("Software")) {
                q.addBindValue(old); // a lapsed contract on a product no longer used
                q.addBindValue(text(i, "Suite"));
                q.addBindValue(at);
            } else {
                q.addBindValue(old); // out of warranty and gone
                q.addBindValue(QStringLiteral("Model %1").arg(i % 300));
                q.addBindValue(QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0')));
                q.addBindValue(date(-1000));
                q.addBindValue(at);
            }
            q.addBindValue(notes(i));
            if (!q.exec())
                qFatal("fill: %s", qPrintable(ty3::sql::errorText(q.lastError())));
            if (table == QLatin1String("Miscellany")) {
                // Two loans per stock; one of the due ones is overdue.
                for (int l = 0; l < 2; ++l) {
                    loan.addBindValue(text(i + l, "Loan"));
                    loan.addBindValue(id);
                    loan.addBindValue(due && l == 0 ? date(-3) : date(30 + l));
                    if (!loan.exec())
                        qFatal("loan: %s", qPrintable(ty3::sql::errorText(loan.lastError())));
                }
            }
        }
    }
    tx.commit();
    // As the server's autovacuum would have by the time anyone checks.
    if (dialect.engine() == ty3::Engine::Postgres) {
        for (const char* t : {"Tasks", "Service", "Miscellany", "MiscUses", "Machines", "Parts",
                              "Software", "Alarms"})
            ty3::sql::exec(d, S("ANALYZE ") + S(t));
    }
}

// Moves the due records out of (or back into) their due state.
void setDue(const Engine& e, bool due)
{
    QSqlDatabase d = db(e);
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(d);
    const QVariant at = dialect.dateTimeValue(QDateTime::currentDateTime().addDays(due ? -2 : 200));
    ty3::Transaction tx(d);
    const char* const columns[] = {"DateDue",         "DatePromised",    nullptr,
                                   "WarrantyExpires", "WarrantyExpires", "ContractExpirey"};
    for (int s = 0; s < int(std::size(kShares)); ++s) {
        for (const int id : e.dueIds[s]) {
            if (columns[s]) {
                ty3::sql::exec(d,
                               QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?")
                                   .arg(S(kShares[s].table), S(columns[s])),
                               {at, id});
            } else {
                ty3::sql::exec(d, S("UPDATE Miscellany SET Total = ? WHERE ID = ?"),
                               {due ? 1 : 20, id});
                ty3::sql::exec(d,
                               S("UPDATE MiscUses SET ReturnDate = ? WHERE MiscID = ? AND "
                                 "Description LIKE 'Loan%'"),
                               {at, id});
            }
        }
    }
    tx.commit();
}

// The anchor: count(*) of each table. On the file engine it only counts the entries of the
// table's smallest index, page by page.
qint64 anchorOnce(const Engine& e, const char* what = "*")
{
    qint64 n = 0;
    for (const Share& s : kShares) {
        n += ty3::sql::scalar(db(e),
                              QStringLiteral("SELECT count(%1) FROM %2").arg(S(what), S(s.table)))
                 .toLongLong();
    }
    return n;
}

// For information: a count of the columns the conditions read (the date, or the stock level) of
// every row, from whichever index or table the engine picks.
qint64 conditionColumnsOnce(const Engine& e)
{
    const char* const columns[] = {"DateDue",         "DatePromised",    "Minimum",
                                   "WarrantyExpires", "WarrantyExpires", "ContractExpirey"};
    qint64 n = 0;
    for (int i = 0; i < int(std::size(kShares)); ++i) {
        n += ty3::sql::scalar(
                 db(e),
                 QStringLiteral("SELECT count(%1) FROM %2").arg(S(columns[i]), S(kShares[i].table)))
                 .toLongLong();
    }
    return n;
}

// For perspective: a count that reads every row.
qint64 passOnce(const Engine& e)
{
    return anchorOnce(e, "Notes");
}

// The whole routine, as the main window's timer runs it.
bool checkOnce(const Engine& e)
{
    use(e);
    return TY3_Alarms_NewAlarms();
}

// Its work in the database: what the routine asks of runCheck(). The path the check took must be
// the one the case is about.
bool checkDatabaseOnce(const Engine& e, ty3::alarms::CheckPath expected)
{
    use(e);
    const QVariant last = TY3_Alarms_GetLastChecked();
    const ty3::alarms::CheckResult result = ty3::alarms::runCheck(
        db(e), [&e](const QString& f) { return e.options->OptionFlag(f); },
        last.isNull() ? QDateTime() : last.toDateTime());
    if (result.path != expected)
        qFatal("the check took path %d, not %d", int(result.path), int(expected));
    return result.newAlarms;
}

// The path of a check when nothing was written since the previous one: the file engine then only
// reads what time can have changed; the server engine reads the whole state each time.
ty3::alarms::CheckPath quietPath(const Engine& e)
{
    return e.dbType == QLatin1String("SQL") ? ty3::alarms::CheckPath::Read
                                            : ty3::alarms::CheckPath::ReadSinceLast;
}

// An edit by this client between two ticks, of a record the check reads (a due task's notes,
// and a setting): the file engine's check then looks at that record and at what time changed.
void editRecord(const Engine& e)
{
    ty3::sql::exec(db(e), S("UPDATE Tasks SET Notes = Notes WHERE ID = ?"), {e.dueIds[0].first()});
    ty3::sql::exec(db(e), S("UPDATE Options SET Refresh_Interval = Refresh_Interval"));
}

// A write by another client (a second connection) between two ticks: the check cannot rely on
// anything the previous one read.
void otherClientWrites(const Engine& e)
{
    // A value that differs from the one before: the file engine skips rewriting what is the same.
    static int interval = 30;
    interval = interval == 30 ? 31 : 30;
    ty3::sql::exec(QSqlDatabase::database(e.connection + S("_other"), false),
                   S("UPDATE Options SET Refresh_Interval = ?"), {interval});
}

void clearAlarms(const Engine& e)
{
    ty3::sql::exec(db(e), S("DELETE FROM Alarms"));
}

// Run once untimed, then timed: each side is measured with its own pages in the connection's
// cache. (The file engine's default cache barely holds what count(*) reads; whatever ran just
// before would otherwise decide how much of it has to be read again.)
Took timeWarm(const std::function<void()>& f)
{
    f();
    return bench::timeOnce(f);
}

QList<Engine>& engines()
{
    static QList<Engine> list;
    return list;
}

void setUpServer();

void setUp(const QList<ty3::Engine>& wanted)
{
    if (!wanted.contains(ty3::Engine::Sqlite))
        return setUpServer();
    Engine lite{S("file engine (SQLite)"), S("alarms_sqlite"), S("Access"), {}};
    {
        QSqlDatabase d =
            ty3::openSqlite(lite.connection, folder().path() + S("/alarms.mdb"), false, false);
        ty3::schema::createDatabase(d);
    }
    fill(lite);
    lite.options->load(db(lite));
    ty3::useWriteAheadLog(db(lite));
    engines().append(lite);
    if (wanted.contains(ty3::Engine::Postgres))
        setUpServer();
}

void setUpServer()
{
    ty3::ServerLogin login = bench::serverLogin(S("postgres"));
    const QString name =
        QStringLiteral("ty3bench_alarms_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = ty3::openPostgres(S("admin"), login);
        ty3::sql::exec(admin, S("DROP DATABASE IF EXISTS ") + name);
        ty3::sql::exec(admin, S("CREATE DATABASE ") + name);
    }
    ty3::closeConnection(S("admin"));
    login.database = name;
    Engine pg{S("server engine (PostgreSQL)"), S("alarms_pg"), S("SQL"), {}};
    {
        QSqlDatabase d = ty3::openPostgres(pg.connection, login);
        ty3::schema::createDatabase(d);
    }
    fill(pg);
    pg.options->load(db(pg));
    engines().append(pg);
}

void tearDown()
{
    for (const Engine& e : engines())
        ty3::closeConnection(e.connection);
    if (std::any_of(engines().begin(), engines().end(),
                    [](const Engine& e) { return e.dbType == QLatin1String("SQL"); })) {
        ty3::ServerLogin login = bench::serverLogin(S("postgres"));
        {
            QSqlDatabase admin = ty3::openPostgres(S("admin"), login);
            ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ty3bench_alarms_%1")
                                      .arg(QCoreApplication::applicationPid()));
        }
        ty3::closeConnection(S("admin"));
    }
}

void BM_AnchorCount(benchmark::State& state)
{
    const Engine& e = engines().at(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(anchorOnce(e));
}

void BM_AlarmCheckDatabase(benchmark::State& state)
{
    const Engine& e = engines().at(int(state.range(0)));
    checkOnce(e);
    for (auto _ : state)
        benchmark::DoNotOptimize(checkDatabaseOnce(e, quietPath(e)));
}

void BM_AlarmCheckRoutine(benchmark::State& state)
{
    const Engine& e = engines().at(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(checkOnce(e));
}

// A target of 0 is for information only.
// Processor times are compared on the file engine only: on the server most of the work is the
// server's, which neither side's counts.
bool g_compareCpu = true;

void report(const char* what, const Took& t, const Took& anchor, double target)
{
    std::printf("  %-40s %8.2f ms  ratio %5.2f", what, t.wallMs, t.wallMs / anchor.wallMs);
    if (g_compareCpu)
        std::printf("   cpu %8.2f ms  ratio %5.2f", t.cpuMs, t.cpuMs / anchor.cpuMs);
    if (target > 0)
        std::printf("   (target <= %.2f)", target);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // --rounds=N (default 9), --engine=..., --rows=N (records, 100,000 by default).
    const bench::Options options = bench::takeOptions(argc, argv, 9);
    const int rounds = options.rounds;
    if (!options.sizes.isEmpty())
        g_scale = double(options.sizes.first()) / 100000.0;
    // The check keeps "Last Checked Alarms" in the settings: never the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().path() + S("/config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::printLoad("at the start");
    setUp(options.engines);

    for (int i = 0; i < engines().size(); ++i) {
        benchmark::RegisterBenchmark("BM_AnchorCount", BM_AnchorCount)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AlarmCheckDatabase", BM_AlarmCheckDatabase)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AlarmCheckRoutine", BM_AlarmCheckRoutine)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    using ty3::alarms::CheckPath;
    for (const Engine& e : engines()) {
        use(e);
        g_compareCpu = e.dbType != QLatin1String("SQL");
        const CheckPath quiet = quietPath(e);

        // Each case against the anchor measured beside it in the same rounds, both warm; the
        // order within a round alternates, so that neither profits from what ran before it.
        struct Case {
            std::vector<Took> anchor, check;
        };
        const auto measure = [&](Case& c, const std::function<void()>& before, CheckPath path) {
            for (int r = 0; r < rounds; ++r) {
                // The anchor meets what the check meets: after another client's write, the file
                // engine reads the file's pages afresh for both.
                const auto anchor = [&] {
                    before();
                    anchorOnce(e);
                    before();
                    c.anchor.push_back(timeOnce([&] { anchorOnce(e); }));
                };
                const auto check = [&] {
                    before();
                    checkDatabaseOnce(e, path);
                    before();
                    c.check.push_back(timeOnce([&] { checkDatabaseOnce(e, path); }));
                };
                if (r % 2 == 0) {
                    anchor();
                    check();
                } else {
                    check();
                    anchor();
                }
            }
        };
        const auto nothing = [] {};
        const auto edited = [&] { editRecord(e); };
        const auto otherWrote = [&] { otherClientWrites(e); };
        ty3::openCopy(e.connection + S("_other"), db(e));

        setDue(e, true);
        checkOnce(e);
        const qint64 raised =
            ty3::sql::scalar(db(e), S("SELECT count(*) FROM Alarms")).toLongLong();
        Case dueQuiet, dueEdited, dueOther;
        measure(dueQuiet, nothing, quiet);
        measure(dueEdited, edited, quiet);
        measure(dueOther, otherWrote, CheckPath::Read);

        // Apart from the rounds above: reading every row would leave the caches cold for them.
        std::vector<Took> columns, passes, steadyRoutine;
        for (int r = 0; r < rounds; ++r) {
            columns.push_back(timeOnce([&] { conditionColumnsOnce(e); }));
            passes.push_back(timeOnce([&] { passOnce(e); }));
            steadyRoutine.push_back(timeOnce([&] { checkOnce(e); }));
        }
        std::vector<Took> firstAnchors, first;
        for (int r = 0; r < rounds; ++r) {
            clearAlarms(e);
            firstAnchors.push_back(timeWarm([&] { anchorOnce(e); }));
            first.push_back(timeOnce([&] { checkDatabaseOnce(e, CheckPath::Written); }));
        }

        setDue(e, false);
        checkOnce(e); // the alarms of the records no longer due go
        Case noneQuiet, noneEdited, noneOther;
        measure(noneQuiet, nothing, quiet);
        measure(noneEdited, edited, quiet);
        measure(noneOther, otherWrote, CheckPath::Read);
        ty3::closeConnection(e.connection + S("_other"));
        std::vector<Took> noneRoutine;
        for (int r = 0; r < rounds; ++r)
            noneRoutine.push_back(timeOnce([&] { checkOnce(e); }));

        std::printf("\nalarm check over %d records, %s, %d rounds (%lld alarms when 1%% due)\n",
                    recordCount(), qPrintable(e.name), rounds, raised);
        std::printf("  each against the plain count(*) of the six tables beside it (the goal):\n");
        const auto show = [](const char* what, const Case& c, double target) {
            const Took anchor = median(c.anchor);
            report("  anchor", anchor, anchor, 0.0);
            report(what, median(c.check), anchor, target);
        };
        show("1% due, quiet (every tick)", dueQuiet, 3.0);
        show("1% due, after this client's edit", dueEdited, 3.0);
        show("1% due, after another client's write", dueOther, 3.0);
        show("nothing due, quiet (every tick)", noneQuiet, 1.5);
        show("nothing due, after this client's edit", noneEdited, 1.5);
        show("nothing due, after another client's", noneOther, 1.5);
        const Took anchor = median(dueQuiet.anchor);
        std::printf("  once: raising the alarms of the 1%% due (about a thousand rows written and "
                    "committed):\n");
        report("  anchor", median(firstAnchors), median(firstAnchors), 0.0);
        report("1% due, raising them", median(first), median(firstAnchors), 0.0);
        std::printf("  for information, against the anchor of the first case:\n");
        report("count of the columns the conditions read", median(columns), anchor, 0.0);
        report("count(Notes), reading every row", median(passes), anchor, 0.0);
        std::printf("  whole routine, with the settings file written and flushed:\n");
        report("1% due, quiet", median(steadyRoutine), anchor, 0.0);
        report("nothing due, quiet", median(noneRoutine), median(noneQuiet.anchor), 0.0);
    }
    benchmark::Shutdown();
    tearDown();
    bench::printLoad("at the end");
    return 0;
}
