// A 10,000-row list report (--rows=N) laid out and written as PDF, against the anchor of a bare
// QPdfWriter loop that draws the same texts (fonts, alignment) at the same places. Medians of
// interleaved rounds (--rounds=N, each round in another order), wall and processor time, their
// ratios and pages per second. The rows are in memory: --engine does not apply. Run offscreen:
//   QT_QPA_PLATFORM=offscreen bench/bench_report
// The Google Benchmark loops run only when asked for (--benchmark_filter=...).
#include "BenchSupport.h"
#include "platform/core/Money.h"
#include "platform/data/MemDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRender.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace ty3::report;

int kRows = 10000;

ty3::MemDataSet& rows()
{
    static std::unique_ptr<ty3::MemDataSet> ds = [] {
        auto d = std::make_unique<ty3::MemDataSet>(QStringLiteral("qryRows"), nullptr);
        d->addField(QStringLiteral("ID"), ty3::FieldType::Integer);
        d->addField(QStringLiteral("Description"), ty3::FieldType::Text);
        d->addField(QStringLiteral("Acquired"), ty3::FieldType::DateTime);
        d->addField(QStringLiteral("Price"), ty3::FieldType::Money);
        d->open();
        for (int i = 1; i <= kRows; ++i) {
            d->append();
            d->setValue(QStringLiteral("ID"), i);
            d->setValue(QStringLiteral("Description"), QStringLiteral("Machine %1").arg(i));
            d->setValue(QStringLiteral("Acquired"),
                        QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(9, 0)));
            d->setValue(QStringLiteral("Price"),
                        QVariant::fromValue(ty3::Money::fromUnits(qint64(i) * 123457)));
            d->post();
        }
        return d;
    }();
    return *ds;
}

ReportElement field(const QString& id, double x, double w, const QString& name,
                    const QString& format = {})
{
    ReportElement e;
    e.kind = ElementKind::Field;
    e.id = id;
    e.rect = QRectF(x, 0, w, 4);
    e.font.pointSize = 9;
    e.field = name;
    e.format = format;
    return e;
}

ReportLayout layout()
{
    ReportLayout l;
    l.pipeline = QStringLiteral("pipRows");
    ReportElement page;
    page.kind = ElementKind::SystemVar;
    page.rect = QRectF(140, 1, 60, 5);
    page.align = HAlign::Right;
    l.bands.append({BandKind::Detail,
                    4.6,
                    true,
                    {},
                    {field("id", 0, 20, "ID"), field("d", 25, 60, "Description"),
                     field("a", 90, 25, "Acquired", "dd-mmm-yy"),
                     field("p", 120, 40, "Price", "$#,0.00;-$#,0.00")}});
    l.bands.append({BandKind::PageFooter, 8, true, {}, {page}});
    return l;
}

ReportDocument& document()
{
    static ReportDocument doc = [] {
        ReportData data;
        data.add(QStringLiteral("pipRows"), &rows());
        return ReportEngine(layout(), data).run();
    }();
    return doc;
}

// The anchor: the same texts in their fonts and alignment at the same places, straight onto a
// QPdfWriter.
[[gnu::noinline]] void anchorOnce(const QString& folder)
{
    const ReportDocument& doc = document();
    QPdfWriter writer(QDir(folder).filePath(QStringLiteral("bare.pdf")));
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
            if (!(op.font == current)) {
                painter.setFont(toQFont(op.font));
                current = op.font;
            }
            const Qt::Alignment align =
                op.align == HAlign::Right
                    ? Qt::AlignRight
                    : (op.align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft);
            painter.drawText(QRectF(op.rect.left() * s, op.rect.top() * s, op.rect.width() * s,
                                    op.rect.height() * s),
                             int(align | Qt::AlignTop | Qt::TextDontClip), op.text);
        }
    }
    painter.end();
}

// The engine: lay the report out from the data set and write it.
[[gnu::noinline]] qsizetype reportOnce(const QString& folder)
{
    ReportData data;
    data.add(QStringLiteral("pipRows"), &rows());
    const ReportDocument doc = ReportEngine(layout(), data).run();
    writePdf(doc, QDir(folder).filePath(QStringLiteral("report.pdf")));
    return doc.pages.size();
}

void BM_BarePdfWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        anchorOnce(dir.path());
    state.counters["pages_per_s"] = benchmark::Counter(
        double(document().pages.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReportToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    qsizetype pages = 0;
    for (auto _ : state)
        pages = reportOnce(dir.path());
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv, 5);
    bool googleBenchmark = false;
    for (int i = 1; i < argc; ++i)
        googleBenchmark = googleBenchmark || QByteArray(argv[i]).startsWith("--benchmark_filter");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kRows = int(options.sizes.value(0, 10000));
    if (googleBenchmark)
        benchmark::RunSpecifiedBenchmarks();
    bench::printLoad("at the start");
    QTemporaryDir dir;
    const qsizetype pages = document().pages.size();
    // Once each before the rounds: fonts and the writer's first-use costs are not measured.
    anchorOnce(dir.path());
    reportOnce(dir.path());
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> reports;
    for (int i = 0; i < options.rounds; ++i) {
        // Each round in another order, so that a busy machine weighs on both alike.
        const auto anchor = [&] {
            anchors.push_back(bench::timeOnce([&] { anchorOnce(dir.path()); }));
        };
        const auto report = [&] {
            reports.push_back(bench::timeOnce([&] { reportOnce(dir.path()); }));
        };
        if (i % 2) {
            report();
            anchor();
        } else {
            anchor();
            report();
        }
    }
    const bench::Took anchor = bench::median(anchors);
    const bench::Took ours = bench::median(reports);
    std::printf("\nlist report of %d rows as PDF, %lld pages; medians of %d interleaved rounds "
                "(range)\n",
                kRows, static_cast<long long>(pages), options.rounds);
    bench::printAnchor("anchor, the same texts on a bare QPdfWriter:", anchors);
    bench::printRatio("report laid out and written:", reports, anchor, 0.0);
    std::printf("  pages per second: anchor %.0f, report %.0f\n",
                double(pages) / anchor.wallMs * 1e3, double(pages) / ours.wallMs * 1e3);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    return 0;
}
