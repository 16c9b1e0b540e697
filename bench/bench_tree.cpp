// Building the explorer tree from 10,000 flat rows with parents (--rows=N), against the anchor of
// merely indexing the same rows by key in a hash (the least any build must do). Medians of
// interleaved rounds (--rounds=N). The rows are in memory: --engine does not apply.
// The Google Benchmark loops run only when asked for (--benchmark_filter=...).
#include "BenchSupport.h"
#include "platform/widgets/TreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

namespace {

int kRows = 10000;

// A realistic explorer: 100 top-level records, each with a few levels below, in ID order.
const ty3::ListTreeRows& rows()
{
    static const ty3::ListTreeRows r = [] {
        ty3::ListTreeRows list({QStringLiteral("ID"), QStringLiteral("ParentID"),
                                QStringLiteral("Description"), QStringLiteral("ImageIndex")});
        for (int i = 1; i <= kRows; ++i) {
            const QVariant parent = i <= 100 ? QVariant() : QVariant((i * 7919) % (i - 1) + 1);
            list.append({i, parent, QStringLiteral("Machine %1").arg(i), i % 53});
        }
        return list;
    }();
    return r;
}

int indexRowsByKey(const ty3::ListTreeRows& r)
{
    QHash<QString, int> byKey;
    byKey.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        byKey.insert(r.value(i, QStringLiteral("ID")).toString(), i);
    return int(byKey.size());
}

void BM_IndexRowsByKey(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(indexRowsByKey(rows()));
}

void BM_BuildTree(benchmark::State& state)
{
    const ty3::ListTreeRows& r = rows();
    ty3::TreeModel model;
    model.setDisplayField(QStringLiteral("ID; Description"));
    QElapsedTimer clock;
    clock.start();
    constexpr int anchorRuns = 20;
    for (int i = 0; i < anchorRuns; ++i)
        benchmark::DoNotOptimize(indexRowsByKey(r));
    const double anchorNs = double(clock.nsecsElapsed()) / anchorRuns;

    qint64 buildNs = 0;
    for (auto _ : state) {
        clock.restart();
        model.build(r);
        buildNs += clock.nsecsElapsed();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["x_anchor"] = double(buildNs) / double(state.iterations()) / anchorNs;
}

BENCHMARK(BM_IndexRowsByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options = bench::takeOptions(argc, argv, 21);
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
    const ty3::ListTreeRows& r = rows();
    ty3::TreeModel model;
    model.setDisplayField(QStringLiteral("ID; Description"));
    std::vector<bench::Took> anchors;
    std::vector<bench::Took> builds;
    int indexed = 0;
    for (int i = 0; i < options.rounds; ++i) {
        // Each round in another order, so that a busy machine weighs on both alike.
        const auto anchor = [&] {
            anchors.push_back(bench::timeOnce([&] { indexed = indexRowsByKey(r); }));
        };
        const auto build = [&] { builds.push_back(bench::timeOnce([&] { model.build(r); })); };
        if (i % 2) {
            build();
            anchor();
        } else {
            anchor();
            build();
        }
    }
    std::printf("\nexplorer tree of %d rows (%d keys); medians of %d interleaved rounds (range)\n",
                kRows, indexed, options.rounds);
    bench::printAnchor("anchor, the rows indexed by key:", anchors);
    bench::printRatio("tree built:", builds, bench::median(anchors), 0.0);
    bench::printLoad("at the end");
    benchmark::Shutdown();
    return 0;
}
