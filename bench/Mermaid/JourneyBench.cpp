// Journey diagrams through the entry, source to scene with the font cache warm: a typical one
// (three sections of five tasks with actors) and the largest the picture takes (about 20,000
// characters: 1,000 tasks in 20 sections) with a tenth of it, then the typical scene as a bitmap
// at scale 2. Beside the time: the texts measured in one draw, the heap the scene keeps and the
// heap's peak during a draw.
#include "CountingMetrics.h"
#include "HeapCounter.h"

#include "Mermaid/Core/Mermaid.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

using namespace mermaid;

namespace {

// `tasks` tasks spread evenly over `sections` sections, each with a score and up to three of
// eight actors; every ninth name is long enough to wrap.
QString journeyBenchSource(int tasks, int sections)
{
    static const char *const actors[] = {"Me", "Cat", "Dog", "Ann", "Bob", "Boss", "Cy", "Di"};
    QString source = QStringLiteral("journey\ntitle A working day\n");
    for (int i = 0; i < tasks; ++i) {
        if (i * sections / tasks != (i - 1) * sections / tasks || i == 0)
            source += QStringLiteral("section Part %1\n").arg(i * sections / tasks + 1);
        source
            += i % 9 == 3 ? QStringLiteral("Task %1 with a longer name: ").arg(i) : QStringLiteral("Task %1: ").arg(i);
        source += QString::number(i % 6);
        QStringList who;
        for (int j = 0; j < i % 4; ++j)
            who.append(QLatin1String(actors[(i + 3 * j) % 8]));
        if (!who.isEmpty())
            source += QStringLiteral(": ") + who.join(QStringLiteral(", "));
        source += u'\n';
    }
    return source;
}

MermaidScene journeyBenchDraw(const QString &source)
{
    return Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
}

void BM_JourneyScene(benchmark::State &state)
{
    const QString source = journeyBenchSource(int(state.range(0)), int(state.range(1)));
    std::optional<MermaidScene> scene = journeyBenchDraw(source);
    {
        bench::CountingMetrics counting;
        benchmark::DoNotOptimize(journeyBenchDraw(source));
        state.counters["measured"] = double(counting.calls());
    }
    scene.reset();
    const std::ptrdiff_t before = bench::heapInUse();
    bench::resetHeapPeak();
    scene = journeyBenchDraw(source);
    state.counters["sceneBytes"] = double(bench::heapInUse() - before);
    state.counters["peakBytes"] = double(bench::heapPeak() - before);
    state.counters["characters"] = double(source.size());
    state.counters["width"] = scene->size.width();
    for (auto _ : state)
        benchmark::DoNotOptimize(journeyBenchDraw(source));
}

void BM_JourneyBitmap(benchmark::State &state)
{
    const MermaidScene scene = journeyBenchDraw(journeyBenchSource(15, 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.cgImage(2));
    state.counters["pixels"] = std::ceil(scene.size.width() * 2) * std::ceil(scene.size.height() * 2);
}

} // namespace

BENCHMARK(BM_JourneyScene)->Args({15, 3})->Args({100, 20})->Args({1000, 20})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JourneyBitmap)->Unit(benchmark::kMillisecond);
