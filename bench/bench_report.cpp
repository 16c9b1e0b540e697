// A list report of 10,000 rows (--rows=N): the alarms report, printed by its own plug-in
// (VR3_Alarms.so, as Tessaly's Reports menu and Vellumar call it) over the alarms of a database.
// The plug-in opens its connection, reads the alarms with the descriptions of the records they
// are about, lays its layout out (a row a line: the kind of alarm, the record's description, the
// reminder's date and time) and the PDF is written. Against the anchor of a bare QPdfWriter loop
// that draws the same elements (texts in the same fonts and alignment, lines, the heading's
// picture) at the same places. Medians of interleaved rounds (--rounds=N, each round in another
// order), wall and processor time, their ratios and pages per second. SQLite, and PostgreSQL when
// the test server is set up (--engine=...):
//   QT_QPA_PLATFORM=offscreen bench/bench_report
// The time zone's share: the same with --zone-unsettled, under
//   strace -f -c -e trace=stat,newfstatat,statx bench/bench_report --rounds=1 --engine=sqlite
// The Google Benchmark loops run only when asked for (--benchmark_filter=...). TY3_BENCH_KEEP=1
// keeps the database and both PDFs (the folder is printed).
#include "BenchAnchorPdf.h"
#include "BenchSupport.h"
#include "api/Connection.h"
#include "api/Data_Reports.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace ty3::report;

int kRows = 10000;

// Names of many shapes: Latin, Greek, Cyrillic, Japanese, with accents.
QString nameOf(int i)
{
    static const QStringList first{"Workstation", "Notebook", "Server", "Drucker", "Φορητός",
                                   "Сервер",      "端末",     "Router", "Scanner", "Monitor"};
    static const QStringList second{"Accounts", "Sales", "Lager", "Empfang", "Λογιστήριο",
                                    "Склад",    "受付",  "Lab",   "Office",  "Help desk"};
    return QStringLiteral("%1 %2 #%3").arg(first.at(i % 10), second.at((i / 10) % 10)).arg(i);
}

const char* const kAlarmTypes[] = {"Alarm_NoWarranty_Machine", "Alarm_Overdue_Service",
                                   "Alarm_NoWarranty_Machine", "Alarm_Overdue_Task",
                                   "Alarm_ContractExpired"};

// A machine for every alarm; the alarms' reminders over four years, at times of day.
void fill(const QSqlDatabase& db)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    ty3::Transaction tx(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO Items (ItemType) VALUES ('MACHINE') RETURNING ID"));
    QSqlQuery machine(db);
    machine.prepare(
        QStringLiteral("INSERT INTO Machines (ID, Description, Type) VALUES (?, ?, ?)"));
    QSqlQuery alarm(db);
    alarm.prepare(QStringLiteral(
        "INSERT INTO Alarms (ItemID, AlarmTime, RemindMe, AlarmType) VALUES (?, ?, ?, ?)"));
    const QDateTime start(QDate(2021, 1, 1), QTime(8, 0));
    for (int i = 0; i < kRows; ++i) {
        item.exec();
        item.next();
        const int id = item.value(0).toInt();
        item.finish();
        machine.addBindValue(id);
        machine.addBindValue(nameOf(i));
        machine.addBindValue(QStringLiteral("Desktop"));
        machine.exec();
        alarm.addBindValue(id);
        alarm.addBindValue(d.dateTimeValue(start.addDays(i % 1461)));
        alarm.addBindValue(d.dateTimeValue(start.addDays(i % 1461 + 7).addSecs((i * 37) % 36000)));
        alarm.addBindValue(QString::fromLatin1(kAlarmTypes[i % 5]));
        alarm.exec();
    }
    tx.commit();
}

struct Engine {
    QString name;
    QString connection;
    bool server = false;
    QString location; // the file, or the database on the server
};

std::unique_ptr<QTemporaryDir> g_dir;
std::vector<Engine> g_engines;

// The user's settings for the database, which the plug-in reads, and the login a program hands
// it.
void use(const Engine& e)
{
    TY3_ClearConnectionGlobals();
    ty3::setMainConnectionName(e.connection);
    if (e.server) {
        const ty3::ServerLogin login = bench::serverLogin(e.location);
        DBType = QStringLiteral("SQL");
        DBServer = login.server;
        DBName = login.database;
        DBUserID = login.user;
        DBPassword = login.password;
    } else {
        DBType = QStringLiteral("Access");
        DBLocation = e.location;
    }
    ty3::Settings reg;
    reg.writeString(QStringLiteral("Database Type"), DBType);
    reg.writeString(QStringLiteral("Database Location"), DBLocation);
    reg.writeString(QStringLiteral("Database Server"), DBServer);
    reg.writeString(QStringLiteral("Database Name"), DBName);
    reg.writeBool(QStringLiteral("Integrated Seurity"), false);
    reg.sync();
}

// Keeps what the plug-in prints and writes it as a PDF, as printing to a file does.
class PdfCapture final : public PrintTarget {
public:
    PrinterPaper defaultPaper() override
    {
        return {QStringLiteral("Letter"), QSizeF(215.9, 279.401)};
    }
    bool print(const ReportDocument& document, bool, QWidget*) override
    {
        writing = bench::timeOnce([&] { writePdf(document, file); });
        last = document;
        return true;
    }
    QString file;
    std::optional<ReportDocument> last;
    bench::Took writing;
};

// Nobody answers: a message goes to standard error, a question takes what Escape gives.
class Quiet final : public ty3::Prompter {
protected:
    void doMessage(const QString& text, const QString&, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    QMessageBox::StandardButton doQuestion(const QString& text, const QString&,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton, Icon) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return escapeButton(buttons);
    }
    std::optional<QString> doInput(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString doOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString doSaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void doBeep() override { ++beeps; }

public:
    int beeps = 0;
};

PdfCapture* g_capture = nullptr;
Quiet* g_quiet = nullptr;

// The report as a user asks for it: the plug-in prints it, the PDF is written. `writing`: the
// part of the time the PDF took.
const ReportDocument& reportOnce(const QString& pdf, bench::Took* writing = nullptr)
{
    g_capture->file = pdf;
    g_capture->last.reset();
    const int beeps = g_quiet->beeps;
    Data_Reports_Report(QStringLiteral("Alarms"), rmPrint, QString());
    if (!g_capture->last || g_capture->last->pages.isEmpty() || g_quiet->beeps != beeps) {
        std::fprintf(stderr, "the alarms report printed nothing\n");
        std::exit(1);
    }
    if (writing)
        *writing = g_capture->writing;
    return *g_capture->last;
}

/// How many elements of each kind the document draws.
QString elementCounts(const ReportDocument& doc)
{
    int texts = 0, lines = 0, images = 0;
    for (const ReportPage& page : doc.pages) {
        for (const DrawOp& op : page.ops) {
            if (!bench::shows(op))
                continue;
            texts += op.kind == DrawOp::Kind::Text;
            lines += op.kind == DrawOp::Kind::Line;
            images += op.kind == DrawOp::Kind::Image;
        }
    }
    return QStringLiteral("%1 texts, %2 lines, %3 pictures").arg(texts).arg(lines).arg(images);
}

void BM_AnchorBarePdfWriter(benchmark::State& state)
{
    use(g_engines.front());
    const ReportDocument doc = reportOnce(g_dir->filePath(QStringLiteral("report.pdf")));
    for (auto _ : state)
        bench::anchorOnce(doc, g_dir->filePath(QStringLiteral("anchor.pdf")));
    state.counters["pages"] = double(doc.pages.size());
}

void BM_AlarmsReportToPdf(benchmark::State& state)
{
    use(g_engines.front());
    qsizetype pages = 0;
    for (auto _ : state)
        pages = reportOnce(g_dir->filePath(QStringLiteral("report.pdf"))).pages.size();
    state.counters["pages"] = double(pages);
}

BENCHMARK(BM_AnchorBarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AlarmsReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void compare(const Engine& e, int rounds)
{
    use(e);
    const QString anchorPdf = g_dir->filePath(e.name + QStringLiteral("-anchor.pdf"));
    const QString reportPdf = g_dir->filePath(e.name + QStringLiteral("-report.pdf"));
    // Once each before the rounds: the plug-in's loading, fonts and the writer's first-use costs
    // are not measured.
    const ReportDocument doc = reportOnce(reportPdf);
    bench::anchorOnce(doc, anchorPdf);
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> reports;
    std::vector<bench::Took> writings;
    for (int round = 0; round < rounds; ++round) {
        // Each round in another order, so that a busy machine weighs on both alike.
        const auto anchor = [&] {
            anchors.push_back(bench::timeOnce([&] { bench::anchorOnce(doc, anchorPdf); }));
        };
        const auto report = [&] {
            bench::Took writing;
            reports.push_back(bench::timeOnce([&] { reportOnce(reportPdf, &writing); }));
            writings.push_back(writing);
        };
        if (round % 2) {
            report();
            anchor();
        } else {
            anchor();
            report();
        }
    }
    const bench::Took anchor = bench::median(anchors);
    const bench::Took ours = bench::median(reports);
    std::printf("\nlist report of %d rows (the alarms report, by its plug-in, from the database) "
                "as PDF, %lld pages (%s), %s; medians of %d interleaved rounds (range)\n",
                kRows, static_cast<long long>(doc.pages.size()), qPrintable(elementCounts(doc)),
                qPrintable(e.name), rounds);
    bench::printAnchor("anchor, the same elements on a bare QPdfWriter:", anchors);
    bench::printRatio("report read, laid out and written:", reports, anchor, 0.0);
    std::vector<bench::Took> before;
    for (std::size_t i = 0; i < reports.size(); ++i)
        before.push_back(
            {reports[i].wallMs - writings[i].wallMs, reports[i].cpuMs - writings[i].cpuMs});
    bench::printRatio("  of which read and laid out:", before, anchor, 0.0);
    std::printf("  pages per second: anchor %.0f, report %.0f\n",
                double(doc.pages.size()) / anchor.wallMs * 1e3,
                double(doc.pages.size()) / ours.wallMs * 1e3);
    std::fflush(stdout);
}

void setUp(const QList<ty3::Engine>& engines)
{
    g_dir = std::make_unique<QTemporaryDir>();
    if (qEnvironmentVariableIsSet("TY3_BENCH_KEEP")) {
        g_dir->setAutoRemove(false);
        std::printf("kept in %s\n", qPrintable(g_dir->path()));
    }
    TY3_SetProgramFolder(QStringLiteral(TY3_BIN_DIR));
    if (engines.contains(ty3::Engine::Sqlite)) {
        const QString file = g_dir->filePath(QStringLiteral("alarms.mdb"));
        QSqlDatabase db = ty3::openSqlite(QStringLiteral("file"), file, false, false);
        ty3::schema::createDatabase(db);
        fill(db);
        g_engines.push_back({QStringLiteral("SQLite"), QStringLiteral("file"), false, file});
    }
    if (!engines.contains(ty3::Engine::Postgres))
        return;
    const QString name =
        QStringLiteral("ty3bench_report_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"),
                                               bench::serverLogin(QStringLiteral("postgres")));
        ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        ty3::sql::exec(admin, QStringLiteral("CREATE DATABASE ") + name);
    }
    ty3::closeConnection(QStringLiteral("admin"));
    QSqlDatabase server = ty3::openPostgres(QStringLiteral("server"), bench::serverLogin(name));
    ty3::schema::createDatabase(server);
    fill(server);
    g_engines.push_back({QStringLiteral("PostgreSQL"), QStringLiteral("server"), true, name});
}

void tearDown()
{
    for (const Engine& e : g_engines)
        ty3::closeConnection(e.connection);
    for (const Engine& e : g_engines) {
        if (!e.server)
            continue;
        {
            QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"),
                                                   bench::serverLogin(QStringLiteral("postgres")));
            ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + e.location);
        }
        ty3::closeConnection(QStringLiteral("admin"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv, 5);
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The plug-in reads and writes no settings but in a folder of the run's own.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    kRows = std::max(1, int(options.sizes.value(0, 10000)));
    setUp(options.engines);
    PdfCapture capture;
    const ScopedPrintTarget printing(capture);
    Quiet quiet;
    const ty3::ScopedPrompter prompting(quiet);
    g_capture = &capture;
    g_quiet = &quiet;
    benchmark::Initialize(&argc, argv);
    if (googleBenchmark && !g_engines.empty())
        benchmark::RunSpecifiedBenchmarks();
    bench::printLoad("at the start");
    for (const Engine& e : g_engines)
        compare(e, options.rounds);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    tearDown();
    return 0;
}
