// A 10,000-row list report laid out and written as PDF, against the anchor of a bare QPdfWriter
// loop that draws the same texts at the same places. Prints pages per second for both and the
// ratio. Run offscreen: QT_QPA_PLATFORM=offscreen bench/bench_report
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

constexpr int kRows = 10000;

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

double g_anchorNs = 0;

// The anchor: the same texts at the same places, straight onto a QPdfWriter.
void BM_BarePdfWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    const ReportDocument& doc = document();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QPdfWriter writer(QDir(dir.path()).filePath(QStringLiteral("bare.pdf")));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double s = writer.resolution() / 25.4;
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        painter.setFont(font);
        for (qsizetype p = 0; p < doc.pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const DrawOp& op : doc.pages.at(p).ops)
                painter.drawText(QRectF(op.rect.left() * s, op.rect.top() * s, op.rect.width() * s,
                                        op.rect.height() * s),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, op.text);
        }
        painter.end();
        g_anchorNs = double(clock.nsecsElapsed());
    }
    state.counters["pages_per_s"] = benchmark::Counter(
        double(doc.pages.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The engine: lay the report out from the data set and write it.
void BM_ReportToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    ReportData data;
    data.add(QStringLiteral("pipRows"), &rows());
    qsizetype pages = 0;
    double totalNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const ReportDocument doc = ReportEngine(layout(), data).run();
        writePdf(doc, QDir(dir.path()).filePath(QStringLiteral("report.pdf")));
        totalNs += double(clock.nsecsElapsed());
        pages = doc.pages.size();
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    if (g_anchorNs > 0)
        state.counters["x_anchor"] = totalNs / double(state.iterations()) / g_anchorNs;
}

BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
