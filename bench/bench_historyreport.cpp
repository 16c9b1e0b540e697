// The machine service history over 10,000 service logs (1,000 machines, ten logs each, with
// names in several scripts and notes over several lines), laid out from the database and
// written as PDF, against the anchor of a bare QPdfWriter loop that draws the same texts in the
// same fonts at the same places. Interleaved rounds, medians of wall and CPU time, the ratio.
// Target: at most 1.5 times the anchor. File engine; the server engine too when the test
// server's TY3_TEST_PG* variables are set.
//   QT_QPA_PLATFORM=offscreen bench/bench_historyreport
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

constexpr int kMachines = 1000;
constexpr int kLogsPerMachine = 10;

// Names of many shapes: Latin, Greek, Cyrillic, Japanese, with accents.
QString nameOf(int i)
{
    static const QStringList first{"Replace", "Clean",    "Check", "Swap",   "Ölwechsel",
                                   "Πρόληψη", "Проверка", "点検",  "Repair", "Upgrade"};
    static const QStringList second{"fan",   "disk",   "keyboard", "screen", "Netzteil",
                                    "μνήμη", "кабель", "電源",     "board",  "firmware"};
    return QStringLiteral("%1 %2 #%3").arg(first.at(i % 10), second.at((i / 10) % 10)).arg(i);
}

void fill(const QSqlDatabase& db)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    ty3::Transaction tx(db);
    QSqlQuery item(db);
    item.prepare(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"));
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
            const int n = m * kLogsPerMachine + k;
            log.addBindValue(newId("SERVICE"));
            log.addBindValue(nameOf(n));
            log.addBindValue(id);
            log.addBindValue(vendors.at(n % vendors.size()));
            log.addBindValue(technicians.at(n % technicians.size()));
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500)));
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500 + 3)));
            log.addBindValue(d.dateTimeValue(start.addDays(n % 1500 + 2).addSecs(n % 36000)));
            log.addBindValue(0.25 * (n % 17));
            log.addBindValue(d.moneyValue(ty3::Money::fromUnits(qint64(n % 997) * 12345)));
            log.addBindValue(d.moneyValue(ty3::Money::fromUnits(qint64(n % 991) * 12211)));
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

struct Engine {
    QString name;
    QString connection;
    QString dbType;
};

std::unique_ptr<QTemporaryDir> g_dir;
std::vector<Engine> g_engines;

void use(const Engine& e)
{
    DBType = e.dbType;
    ty3::setMainConnectionName(e.connection);
}

// The report: the window's queries over the database, laid out, written as PDF.
ReportDocument layOutReport()
{
    HistoryDesign design{
        QStringLiteral("frmReport_MachineHistory"), QStringLiteral("Machine Service History"),
        QStringLiteral("Select * From MachineDetails ORDER BY ID"), QStringLiteral("MachineID")};
    auto window = createReportWindow<TfrmHistoryReport>(design);
    return window->repMain->layOut();
}

int reportOnce(const QString& pdf)
{
    const ReportDocument doc = layOutReport();
    writePdf(doc, pdf);
    return int(doc.pages.size());
}

// The anchor: the same texts, fonts and places, straight onto a QPdfWriter.
void anchorOnce(const ReportDocument& doc, const QString& pdf)
{
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double s = writer.resolution() / 25.4;
    ReportFont current;
    current.pointSize = 0;
    for (qsizetype p = 0; p < doc.pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const DrawOp& op : doc.pages.at(p).ops) {
            if (op.kind != DrawOp::Kind::Text || op.text.isEmpty())
                continue;
            if (!(op.font == current)) {
                painter.setFont(toQFont(op.font));
                current = op.font;
            }
            painter.drawText(QRectF(op.rect.left() * s, op.rect.top() * s, op.rect.width() * s,
                                    op.rect.height() * s),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, op.text);
        }
    }
    painter.end();
}

void BM_AnchorBarePdfWriter(benchmark::State& state)
{
    const Engine& e = g_engines.front();
    use(e);
    const ReportDocument doc = layOutReport();
    for (auto _ : state)
        anchorOnce(doc, g_dir->filePath(QStringLiteral("anchor.pdf")));
    state.counters["pages"] = double(doc.pages.size());
}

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

struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename F> Times timed(F f)
{
    QElapsedTimer wall;
    const std::clock_t cpu = std::clock();
    wall.start();
    f();
    return {double(wall.nsecsElapsed()) / 1e6,
            double(std::clock() - cpu) * 1000.0 / double(CLOCKS_PER_SEC)};
}

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void compare(const Engine& e)
{
    use(e);
    const ReportDocument doc = layOutReport();
    const QString anchorPdf = g_dir->filePath(e.name + QStringLiteral("-anchor.pdf"));
    const QString reportPdf = g_dir->filePath(e.name + QStringLiteral("-report.pdf"));
    // Interleaved, so that a busy machine weighs on both alike.
    std::vector<double> anchorWall, anchorCpu, reportWall, reportCpu;
    for (int round = 0; round < 5; ++round) {
        const Times a = timed([&] { anchorOnce(doc, anchorPdf); });
        const Times r = timed([&] { reportOnce(reportPdf); });
        anchorWall.push_back(a.wallMs);
        anchorCpu.push_back(a.cpuMs);
        reportWall.push_back(r.wallMs);
        reportCpu.push_back(r.cpuMs);
    }
    const double aw = median(anchorWall);
    const double rw = median(reportWall);
    std::printf("\nmachine service history, %d service logs, %lld pages (%s engine)\n",
                kMachines * kLogsPerMachine, qlonglong(doc.pages.size()), qPrintable(e.name));
    std::printf("  anchor, bare QPdfWriter loop:      wall %8.1f ms  cpu %8.1f ms\n", aw,
                median(anchorCpu));
    std::printf("  report from the database to PDF:   wall %8.1f ms  cpu %8.1f ms\n", rw,
                median(reportCpu));
    std::printf(
        "  ratio report/anchor:               wall %8.2f     cpu %8.2f     (target <= 1.50)\n",
        rw / aw, median(reportCpu) / median(anchorCpu));
}

void setUp()
{
    g_dir = std::make_unique<QTemporaryDir>();
    QSqlDatabase file = ty3::openSqlite(
        QStringLiteral("file"), g_dir->filePath(QStringLiteral("history.mdb")), false, false);
    ty3::schema::createDatabase(file);
    ty3::installDataSetSupport();
    fill(file);
    g_engines.push_back({QStringLiteral("file"), QStringLiteral("file"), QStringLiteral("Access")});

    if (qEnvironmentVariableIsEmpty("TY3_TEST_PGHOST"))
        return;
    ty3::ServerLogin login;
    login.server = qEnvironmentVariable("TY3_TEST_PGHOST") + QLatin1Char(':') +
                   qEnvironmentVariable("TY3_TEST_PGPORT");
    login.user = qEnvironmentVariable("TY3_TEST_PGUSER");
    login.password = qEnvironmentVariable("TY3_TEST_PGPASSWORD");
    login.database = QStringLiteral("postgres");
    const QString name =
        QStringLiteral("ty3bench_history_%1").arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = ty3::openPostgres(QStringLiteral("admin"), login);
        ty3::sql::exec(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        ty3::sql::exec(admin, QStringLiteral("CREATE DATABASE ") + name);
    }
    ty3::closeConnection(QStringLiteral("admin"));
    login.database = name;
    QSqlDatabase server = ty3::openPostgres(QStringLiteral("server"), login);
    ty3::schema::createDatabase(server);
    fill(server);
    g_engines.push_back(
        {QStringLiteral("server"), QStringLiteral("server"), QStringLiteral("SQL")});
}

void tearDown()
{
    for (const Engine& e : g_engines)
        ty3::closeConnection(e.connection);
    if (g_engines.size() > 1) {
        ty3::ServerLogin login;
        login.server = qEnvironmentVariable("TY3_TEST_PGHOST") + QLatin1Char(':') +
                       qEnvironmentVariable("TY3_TEST_PGPORT");
        login.user = qEnvironmentVariable("TY3_TEST_PGUSER");
        login.password = qEnvironmentVariable("TY3_TEST_PGPASSWORD");
        login.database = QStringLiteral("postgres");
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const Engine& e : g_engines)
        compare(e);
    benchmark::Shutdown();
    tearDown();
    return 0;
}
