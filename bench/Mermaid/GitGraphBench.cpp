// gitGraph diagrams from source to scene through the entry, with the font cache warm: a typical
// history of 20 commits on 4 branches, one of about 20,000 characters (800 commits on 20
// branches, the picture's limit) and a tenth of that. Beside the time: the texts measured, the
// heap a draw needs at its peak and the heap the finished scene keeps; and the typical scene
// rasterised at scale 2.
#include "CountingMetrics.h"
#include "HeapCounter.h"

#include "Mermaid/Core/Mermaid.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <optional>

using namespace mermaid;

namespace {

// n commits with ids, every tenth tagged, in runs of three on one branch after another; a new
// branch is declared the first time its turn comes, and every later switch merges the branch left
// behind.
QString gitGraphBenchSource(int commits, int branches)
{
    QString source = QStringLiteral("gitGraph\n");
    int declared = 1;
    int current = 0;
    const auto name = [](int lane) { return lane == 0 ? QStringLiteral("main") : QStringLiteral("b%1").arg(lane); };
    for (int i = 0; i < commits; ++i) {
        if (i > 0 && i % 3 == 0) {
            const int lane = (i / 3) % branches;
            const int previous = current;
            if (lane >= declared) {
                source += QStringLiteral("branch %1\n").arg(name(lane));
                ++declared;
            } else if (lane != current) {
                source += QStringLiteral("checkout %1\nmerge %2\n").arg(name(lane), name(previous));
            }
            current = lane;
        }
        source += QStringLiteral("commit id: \"c%1\"").arg(i);
        if (i % 10 == 0)
            source += QStringLiteral(" tag: \"v%1\"").arg(i / 10);
        source += QLatin1Char('\n');
    }
    return source;
}

MermaidScene gitGraphBenchRender(const QString &source)
{
    return Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
}

void BM_GitGraphRender(benchmark::State &state)
{
    const QString source = gitGraphBenchSource(int(state.range(0)), int(state.range(1)));
    std::optional<MermaidScene> scene = gitGraphBenchRender(source);
    {
        bench::CountingMetrics counting;
        gitGraphBenchRender(source);
        state.counters["measure_calls"] = double(counting.calls());
    }
    scene.reset();
    bench::resetHeapPeak();
    const std::ptrdiff_t start = bench::heapInUse();
    scene = gitGraphBenchRender(source);
    state.counters["heap_peak_KiB"] = double(bench::heapPeak() - start) / 1024;
    state.counters["scene_KiB"] = double(bench::heapInUse() - start) / 1024;
    state.counters["elements"] = double(scene->elements.size());
    state.counters["characters"] = double(source.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(gitGraphBenchRender(source));
}

void BM_GitGraphImage(benchmark::State &state)
{
    const MermaidScene scene = gitGraphBenchRender(gitGraphBenchSource(20, 4));
    for (auto _ : state) {
        if (!scene.cgImage(2)) {
            state.SkipWithError("no image");
            break;
        }
    }
    state.counters["width"] = scene.size.width();
    state.counters["height"] = scene.size.height();
}

} // namespace

BENCHMARK(BM_GitGraphRender)->Args({20, 4})->Args({80, 20})->Args({800, 20})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitGraphImage)->Unit(benchmark::kMillisecond);
