// Pie charts from source to scene through the entry, as the application draws them: a typical
// chart of 8 slices, and 1,000 slices (about 20,000 characters, the picture's limit) with a tenth
// of it. Beside the time: the texts measured, the heap a draw needs at its peak and the heap its
// scene keeps; and the typical chart as a bitmap at scale 2.
#include "CountingMetrics.h"
#include "HeapCounter.h"

#include "Mermaid/Core/Mermaid.h"

#include <QImage>

#include <benchmark/benchmark.h>

using namespace mermaid;

namespace {

// A titled chart of `slices` slices with whole and fractional values, about 20 characters a slice.
QString pieBenchSource(int slices)
{
    QString source = QStringLiteral("pie showData title Pets adopted by volunteers\n");
    for (int i = 0; i < slices; ++i)
        source += QStringLiteral("    Slice %1 : %2\n").arg(i).arg(i % 3 == 0 ? 12.5 + i : double(10 + i % 90));
    return source;
}

MermaidScene pieBenchRender(const QString &source)
{
    return Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
}

void BM_PieRender(benchmark::State &state)
{
    const QString source = pieBenchSource(int(state.range(0)));
    // Fonts cached, and the measuring counted, outside the timed loop.
    {
        bench::CountingMetrics counting;
        pieBenchRender(source);
        state.counters["measure_calls"] = double(counting.calls());
    }
    bench::resetHeapPeak();
    const std::ptrdiff_t start = bench::heapInUse();
    MermaidScene kept = pieBenchRender(source);
    state.counters["heap_peak_KB"] = double(bench::heapPeak() - start) / 1024;
    state.counters["scene_KB"] = double(bench::heapInUse() - start) / 1024;
    state.counters["elements"] = double(kept.elements.size());
    state.counters["characters"] = double(source.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(pieBenchRender(source));
}

void BM_PieImage(benchmark::State &state)
{
    const MermaidScene scene = pieBenchRender(pieBenchSource(8));
    for (auto _ : state) {
        const std::optional<QImage> image = scene.cgImage(2);
        if (!image) {
            state.SkipWithError("no image");
            break;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

} // namespace

BENCHMARK(BM_PieRender)->Arg(8)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieImage)->Unit(benchmark::kMillisecond);
