// Architecture diagrams through the entry, source to scene: a typical diagram (12 services in 3
// groups with 14 edges), one of about 20,000 characters (the picture's limit: 400 services and
// 400 edges in 40 groups nested 4 deep) and a tenth of it; and the typical scene drawn at scale 2.
// Beside the time: the texts measured (an untimed run), the heap a draw needs at its peak and the
// heap the finished scene keeps.
#include "CountingMetrics.h"
#include "HeapCounter.h"

#include "Mermaid/Core/Mermaid.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <random>

using namespace mermaid;

namespace {

// Services spread over the groups, each group inside the one before it except every fourth, and
// edges mostly along rows and columns with some random ones that make the placement search.
QString architectureBenchSource(int services, int edges, int groups)
{
    std::mt19937 random(20261217u + unsigned(services));
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    static const char *const icons[] = {"cloud", "database", "disk", "internet", "server", "generic"};
    static const char *const sides = "LRTB";
    static const char *const arrows[] = {"--", "-->", "<--", "<-->"};
    QString source = QStringLiteral("architecture-beta\n");
    for (int g = 0; g < groups; ++g) {
        source += QStringLiteral("group g%1(cloud)[Group %1]").arg(g);
        if (g % 4 != 0)
            source += QStringLiteral(" in g%1").arg(g - 1);
        source += QLatin1Char('\n');
    }
    for (int s = 0; s < services; ++s) {
        source += QStringLiteral("service s%1(%2)[S%1]").arg(s).arg(QLatin1String(icons[s % 6]));
        if (groups > 0)
            source += QStringLiteral(" in g%1").arg(s % groups);
        source += QLatin1Char('\n');
    }
    for (int e = 0; e < edges; ++e) {
        const int from = between(0, services - 1);
        const int to = e % 3 == 2 ? between(0, services - 1) : (from + 1) % services;
        const int side = between(0, 3);
        const int opposite = side ^ 1;
        source += QStringLiteral("s%1:%2 %3 %4:s%5\n")
                      .arg(from)
                      .arg(QLatin1Char(sides[side]))
                      .arg(QLatin1String(arrows[e % 4]))
                      .arg(QLatin1Char(sides[opposite]))
                      .arg(to);
    }
    return source;
}

QString architectureBenchCase(const benchmark::State &state)
{
    return architectureBenchSource(int(state.range(0)), int(state.range(1)), int(state.range(2)));
}

MermaidScene architectureBenchRender(const QString &source)
{
    return Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
}

void BM_ArchitectureRender(benchmark::State &state)
{
    const QString source = architectureBenchCase(state);
    architectureBenchRender(source);
    double measured = 0;
    {
        bench::CountingMetrics counting;
        architectureBenchRender(source);
        measured = double(counting.calls());
    }
    bench::resetHeapPeak();
    const std::ptrdiff_t start = bench::heapInUse();
    std::optional<MermaidScene> kept = architectureBenchRender(source);
    const double peak = double(bench::heapPeak() - start);
    const double growth = double(bench::heapInUse() - start);
    for (auto _ : state)
        benchmark::DoNotOptimize(architectureBenchRender(source));
    state.counters["characters"] = double(source.size());
    state.counters["elements"] = double(kept->elements.size());
    state.counters["text_measure_calls"] = measured;
    state.counters["heap_peak_MB"] = peak / (1024 * 1024);
    state.counters["scene_MB"] = growth / (1024 * 1024);
}

void BM_ArchitectureImage(benchmark::State &state)
{
    const MermaidScene scene = architectureBenchRender(architectureBenchCase(state));
    for (auto _ : state) {
        if (!scene.cgImage(2)) {
            state.SkipWithError("no image");
            break;
        }
    }
    state.counters["pixels"] = scene.size.width() * scene.size.height() * 4;
}

} // namespace

// Typical, a tenth of the largest, the largest.
BENCHMARK(BM_ArchitectureRender)
    ->Args({12, 14, 3})
    ->Args({40, 40, 4})
    ->Args({400, 400, 40})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchitectureImage)->Args({12, 14, 3})->Unit(benchmark::kMillisecond);
