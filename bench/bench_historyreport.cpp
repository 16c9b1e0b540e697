// The machine service history over 10,000 service logs (1,000 machines, ten logs each, --rows=N
// logs; names in several scripts and notes over several lines), laid out from the database and
// written as PDF, against the anchor of a bare QPdfWriter loop that draws the same elements (texts
// in the same fonts, lines, boxes, check boxes) at the same places. Medians of interleaved rounds
// (--rounds=N, each round in another order), wall and processor time, the ratio. Target: at most
// 1.5 times the anchor. SQLite, and PostgreSQL when the test server is set up (--engine=...):
//   QT_QPA_PLATFORM=offscreen bench/bench_historyreport
// The Google Benchmark loops run only when asked for (--benchmark_filter=...). For a profiler or
// to compare the two PDFs: TY3_BENCH_KEEP=1 keeps them and the database (the folder is printed).
#include "BenchAnchorPdf.h"
#include "BenchSupport.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportRender.h"
#include "reports/HistoryReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace ty3::report;

// Set from --rows in main as the logs asked for divided by kLogsPerMachine, rounded down and at
// least one: --rows=25 gives 2 machines and 20 logs, --rows=5 gives 1 machine.
int kMachines = 1000;
constexpr int kLogsPerMachine = 10;

// Names of many shapes: Latin, Greek, Cyrillic, Japanese, with accents.
QString nameOf(int i)
{
    static const QStringList first{"Replace", "Clean",    "Check", "Swap",   "Ölwechsel",
                                   "Πρόληψη", "Проверка", "点検",  "Repair", "Upgrade"};
    static const QStringList second{"fan",   "disk",   "keyboard", "screen", "Netzteil",
                                    "μνήμη", "кабель", "電源",     "board",  "firmware"};
    // The first word is chosen by i % 10 and the second by (i / 10) % 10, so the words repeat
    // every 100 and only the number tells names apart; i = 13 gives "Swap disk #13".
    return QStringLiteral("%1 %2 #%3").arg(first.at(i % 10), second.at((i / 10) % 10)).arg(i);
}

// Runs in one transaction, committed at the end. There are 50 vendors, 100 technicians, and
// kMachines machines with kLogsPerMachine service logs each. Every row first gets an Items row,
// and that row's returned ID becomes the row's own ID.
void fill(const QSqlDatabase& db)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    ty3::Transaction tx(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"));
    // Binds the item type, runs the insert and reads the RETURNING ID. finish() releases the
    // result so the same prepared query can run again on the next call.
    auto newId = [&](const char* word) {
        item.addBindValue(QString::fromLatin1(word));
        item.exec();
        item.next();
        const int id = item.value(0).toInt();
        item.finish();
        return id;
    };
    QList<int> vendors;
    QList<int> technicians;
    QSqlQuery org(db);
    org.prepare(QStringLiteral(
        "INSERT INTO Organisations (ID, Description, ServiceVendor) VALUES (?, ?, ?)"));
    for (int i = 0; i < 50; ++i) {
        const int id = newId("ORGANISATION");
        org.addBindValue(id);
        org.addBindValue(QStringLiteral("Vendor %1 Ltd").arg(i));
        org.addBindValue(true);
        org.exec();
        vendors << id;
    }
    QSqlQuery person(db);
    person.prepare(
        QStringLiteral("INSERT INTO Contacts (ID, Description, Technician) VALUES (?, ?, ?)"));
    for (int i = 0; i < 100; ++i) {
        const int id = newId("CONTACT");
        person.addBindValue(id);
        person.addBindValue(QStringLiteral("Technician %1").arg(nameOf(i * 7)));
        person.addBindValue(true);
        person.exec();
        technicians << id;
    }
    QSqlQuery machine(db);
    machine.prepare(
        QStringLiteral("INSERT INTO Machines (ID, Description, Type) VALUES (?, ?, ?)"));
    QSqlQuery log(db);
    log.prepare(QStringLiteral(
        "INSERT INTO Service (ID, Description, MachineID, VendorID, TechnicianID, ServiceDate, "
        "DatePromised, DateCompleted, LaborHours, EstimatedCost, ActualCost, Closed, Notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
    for (int m = 0; m < kMachines; ++m) {
        const int id = newId("MACHINE");
        machine.addBindValue(id);
        machine.addBindValue(QStringLiteral("Workstation %1 – %2").arg(m).arg(nameOf(m * 3)));
        machine.addBindValue(QStringLiteral("Desktop"));
        machine.exec();
        for (int k = 0; k < kLogsPerMachine; ++k) {
            // n numbers the logs across all machines from 0, and every log value below is derived
            // from it. Vendor is n % 50 and technician is n % 100.
            const int n = m * kLogsPerMachine + k;
            log.addBindValue(newId("SERVICE"));
            log.addBindValue(nameOf(n));
            log.addBindValue(id);
            log.addBindValue(vendors.at(n % vendors.size()));
            log.addBindValue(technicians.at(n % technicians.size()));
            // Service dates cycle every 1500 days from the start. The promise is 3 days later.
            // Completion is 2 days later plus n % 36000 seconds, which is under ten hours. For n =
            // 1501: served on day 1, completed on day 3 plus 1501 seconds.
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500)));
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500 + 3)));
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500 + 2).addSecs(n % 36000)));
            // Labor hours come in quarter steps from 0 to 4 (n % 17 runs 0..16).
            log.addBindValue(0.25 * (n % 17));
            // Money and dates go through the Dialect, so each engine gets the value in its own
            // form.
            log.addBindValue(d.moneyValue(ty3::Money::fromUnits(qint64(n % 997) * 12345)));
            log.addBindValue(d.moneyValue(ty3::Money::fromUnits(qint64(n % 991) * 12211)));
            // Every third log is closed. Every fourth log has a three-line note; the others have
            // an empty note.
            log.addBindValue(n % 3 == 0);
            log.addBindValue(n % 4 == 0 ? QStringLiteral("Parts ordered.\nCalled back on %1.\n"
                                                         "Πελάτης ενημερώθηκε.")
                                              .arg(n)
                                        : QString());
            log.exec();
        }
    }
    tx.commit();
}

// name is what is printed, connection is the Qt connection name, and dbType is written into the
// global DBType.
struct Engine {
    QString name;
    QString connection;
    QString dbType;
};

std::unique_ptr<QTemporaryDir> g_dir;
std::vector<Engine> g_engines;

// Switches the global DBType and the main connection name, so what runs after it uses this
// engine's database.
void use(const Engine& e)
{
    DBType = e.dbType;
    ty3::setMainConnectionName(e.connection);
}

// The report: the window's queries over the database, laid out, written as PDF.
ReportDocument layOutReport()
{
    // Form name, title, the machines query ordered by ID, and MachineID as the field that ties
    // logs to machines.
    HistoryDesign design{
        QStringLiteral("frmReport_MachineHistory"), QStringLiteral("Machine Service History"),
        QStringLiteral("Select * From MachineDetails ORDER BY ID"), QStringLiteral("MachineID")};
    auto window = createReportWindow<TfrmHistoryReport>(design);
    return window->repMain->layOut();
}

// `laidOut`: the part of the time spent before the PDF is written.
int reportOnce(const QString& pdf, bench::Took* laidOut = nullptr)
{
    ReportDocument doc;
    // Only the layout goes into laidOut; writing the PDF is counted only by a timer around the
    // whole call.
    const bench::Took layout = bench::timeOnce([&] { doc = layOutReport(); });
    if (laidOut)
        *laidOut = layout;
    writePdf(doc, pdf);
    // Returns the page count, which BM_MachineHistoryToPdf reports as a counter.
    return int(doc.pages.size());
}

/// How many elements of each kind the document draws (texts, lines, boxes, check boxes).
QString elementCounts(const ReportDocument& doc)
{
    int texts = 0, lines = 0, boxes = 0, checks = 0;
    for (const ReportPage& page : doc.pages) {
        for (const DrawOp& op : page.ops) {
            // Ops that bench::shows rejects are left out of every count.
            if (!bench::shows(op))
                continue;
            // Each comparison adds 0 or 1, so an op raises at most one counter.
            texts += op.kind == DrawOp::Kind::Text;
            lines += op.kind == DrawOp::Kind::Line;
            boxes += op.kind == DrawOp::Kind::Rect;
            checks += op.kind == DrawOp::Kind::CheckBox;
        }
    }
    return QStringLiteral("%1 texts, %2 lines, %3 boxes, %4 check boxes")
        .arg(texts)
        .arg(lines)
        .arg(boxes)
        .arg(checks);
}

// The document is laid out once, outside the loop, so each iteration times only the drawing on the
// bare writer.
void BM_AnchorBarePdfWriter(benchmark::State& state)
{
    const Engine& e = g_engines.front();
    use(e);
    const ReportDocument doc = layOutReport();
    for (auto _ : state)
        bench::anchorOnce(doc, g_dir->filePath(QStringLiteral("anchor.pdf")));
    state.counters["pages"] = double(doc.pages.size());
}

// Each iteration lays out from the database and writes the PDF; only the last page count is kept.
void BM_MachineHistoryToPdf(benchmark::State& state)
{
    use(g_engines.front());
    int pages = 0;
    for (auto _ : state)
        pages = reportOnce(g_dir->filePath(QStringLiteral("report.pdf")));
    state.counters["pages"] = pages;
}

BENCHMARK(BM_AnchorBarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MachineHistoryToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void compare(const Engine& e, int rounds)
{
    use(e);
    // The document laid out here feeds the anchor and the printed element counts; the report
    // rounds lay out their own.
    const ReportDocument doc = layOutReport();
    const QString anchorPdf = g_dir->filePath(e.name + QStringLiteral("-anchor.pdf"));
    const QString reportPdf = g_dir->filePath(e.name + QStringLiteral("-report.pdf"));
    // Once each before the rounds: fonts and the writer's first-use costs are not measured.
    bench::anchorOnce(doc, anchorPdf);
    reportOnce(reportPdf);
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> reports;
    std::vector<bench::Took> layouts;
    for (int round = 0; round < rounds; ++round) {
        // Each round in another order, so that a busy machine weighs on both alike.
        const auto anchor = [&] {
            anchors.push_back(bench::timeOnce([&] { bench::anchorOnce(doc, anchorPdf); }));
        };
        const auto report = [&] {
            bench::Took layout;
            reports.push_back(bench::timeOnce([&] { reportOnce(reportPdf, &layout); }));
            layouts.push_back(layout);
        };
        // Odd rounds run the report first. With 5 rounds, the anchor leads in rounds 0, 2 and 4
        // and the report leads in 1 and 3.
        if (round % 2) {
            report();
            anchor();
        } else {
            anchor();
            report();
        }
    }
    std::printf("\nmachine service history, %d service logs, %lld pages (%s), %s; medians of %d "
                "interleaved rounds (range)\n",
                kMachines * kLogsPerMachine, qlonglong(doc.pages.size()),
                qPrintable(elementCounts(doc)), qPrintable(e.name), rounds);
    bench::printAnchor("anchor, the same elements on a bare QPdfWriter:", anchors);
    // Both the full report and its layout share are set against the same anchor median; 1.5 is the
    // target for the full report.
    bench::printRatio("report from the database to PDF:", reports, bench::median(anchors), 1.5);
    bench::printRatio("  of which laid out from the database:", layouts, bench::median(anchors),
                      0.0);
}

// The SQLite database is always created and filled, but it is listed as an engine only when asked
// for.
void setUp(const QList<ty3::Engine>& engines)
{
    g_dir = std::make_unique<QTemporaryDir>();
    // TY3_BENCH_KEEP: the database and both PDFs are kept, to compare the PDFs or to profile.
    if (qEnvironmentVariableIsSet("TY3_BENCH_KEEP")) {
        g_dir->setAutoRemove(false);
        std::printf("kept in %s\n", qPrintable(g_dir->path()));
    }
    QSqlDatabase file = ty3::openSqlite(
        QStringLiteral("file"), g_dir->filePath(QStringLiteral("history.mdb")), false, false);
    ty3::schema::createDatabase(file);
    ty3::installDataSetSupport();
    fill(file);
    if (engines.contains(ty3::Engine::Sqlite))
        g_engines.push_back(
            {QStringLiteral("SQLite"), QStringLiteral("file"), QStringLiteral("Access")});

    if (!engines.contains(ty3::Engine::Postgres))
        return;
    // The database name carries the process ID. It is dropped first, so a leftover of that name
    // does not make CREATE fail.
    ty3::ServerLogin login = bench::serverLogin(QStringLiteral("postgres"));
    const QString name =
        QStringLiteral("ty3bench_history_%1").arg(QCoreApplication::applicationPid());
    {
        // The admin handle lives in an inner scope, so it is gone before its connection is closed.
        QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"), login);
        ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        ty3::sql::exec(admin, QStringLiteral("CREATE DATABASE ") + name);
    }
    ty3::closeConnection(QStringLiteral("admin"));
    // From here the login points at the new database rather than the server's default one.
    login.database = name;
    QSqlDatabase server = ty3::openPostgres(QStringLiteral("server"), login);
    ty3::schema::createDatabase(server);
    fill(server);
    g_engines.push_back(
        {QStringLiteral("PostgreSQL"), QStringLiteral("server"), QStringLiteral("SQL")});
}

// Both fill calls and the report work ran on these connections, so they are closed before the
// server database is dropped.
void tearDown()
{
    ty3::closeConnection(QStringLiteral("file"));
    for (const Engine& e : g_engines)
        ty3::closeConnection(e.connection);
    // PostgreSQL is always pushed last, so checking back() is enough to tell whether a server
    // database was made.
    if (!g_engines.empty() && g_engines.back().connection == QLatin1String("server")) {
        ty3::ServerLogin login = bench::serverLogin(QStringLiteral("postgres"));
        {
            QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"), login);
            ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ty3bench_history_%1")
                                      .arg(QCoreApplication::applicationPid()));
        }
        ty3::closeConnection(QStringLiteral("admin"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::takeOptions(argc, argv, 5);
    bool googleBenchmark = false;
    // The flag is looked for before QApplication and benchmark::Initialize see argv.
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    QApplication app(argc, argv);
    // --rows gives the total log count, 10,000 when not given.
    kMachines = std::max(1, int(options.sizes.value(0, 10000) / kLogsPerMachine));
    setUp(options.engines);
    benchmark::Initialize(&argc, argv);
    // The Google Benchmark loops run only when a filter is given and an engine was set up; they
    // use the first engine.
    if (googleBenchmark && !g_engines.empty())
        benchmark::RunSpecifiedBenchmarks();
    bench::printLoad("at the start");
    // The interleaved comparison runs for every engine, whether or not the Google loops ran.
    for (const Engine& e : g_engines)
        compare(e, options.rounds);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    // Runs after benchmark::Shutdown, once all timing is done.
    tearDown();
    return 0;
}
