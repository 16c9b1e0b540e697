// Building the explorer tree from 10,000 flat rows with parents, against the anchor of merely
// indexing the same rows by key in a hash (the least any build must do).
#include "platform/widgets/TreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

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
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
