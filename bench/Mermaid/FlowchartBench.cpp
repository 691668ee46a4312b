// A generated flowchart of 200 nodes (300 edges, 30 of them labelled, ten subgraphs) from
// source to a bitmap at scale 2, each stage on its own, and the same stages at five times the
// size. Memory is reported beside time: the heap a whole draw needs at its peak besides the
// image, and the image itself.
#include "HeapCounter.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Flowchart/FlowchartLayout.h"
#include "Mermaid/Flowchart/FlowchartLayoutLayered.h"
#include "Mermaid/Flowchart/FlowchartParser.h"
#include "Mermaid/Flowchart/FlowchartRenderer.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace mermaid;

namespace {

// A flowchart of n nodes and 1.5 n edges in rows of fourteen: every node leads to the node below
// it, and half of them also to a neighbour of that one; the first ten nodes of each of the first
// n / 20 rows form a subgraph. One edge in ten is labelled; shapes and arrows vary.
QString generatedSource(int n)
{
    std::mt19937 random(20240601u + unsigned(n));
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    static const char *const shapes[][2] = {{"[", "]"}, {"(", ")"}, {"([", "])"}, {"[[", "]]"}, {"[(", ")]"},
                                            {"((", "))"}, {"{", "}"}, {"{{", "}}"}, {"[/", "/]"}, {">", "]"}};
    static const char *const arrows[] = {"-->", "-.->", "==>", "---", "--o", "--x", "<-->", "-->"};
    constexpr int row = 14;
    constexpr int grouped = 10;
    const int subgraphs = std::max(1, n / 20);
    QString source = QStringLiteral("flowchart TB\n");
    for (int i = 0; i < n; ++i) {
        const int r = i / row;
        const int c = i % row;
        if (c == 0 && r < subgraphs)
            source += QStringLiteral("subgraph group%1 [Group %1]\n").arg(r);
        const auto &shape = shapes[i % 10];
        source += QStringLiteral("n%1%2n%1%3\n").arg(i).arg(QLatin1String(shape[0]), QLatin1String(shape[1]));
        if (c == grouped - 1 && r < subgraphs)
            source += QStringLiteral("end\n");
    }
    const int edges = n * 3 / 2;
    int count = 0;
    const auto edge = [&](int from, int to) {
        const QString arrow = QLatin1String(arrows[count % 8]);
        if (count % 10 == 0)
            source += QStringLiteral("n%1 %2|label %3| n%4\n").arg(from).arg(arrow).arg(count).arg(to);
        else
            source += QStringLiteral("n%1 %2 n%3\n").arg(from).arg(arrow).arg(to);
        ++count;
    };
    for (int i = 0; i + row < n && count < edges; ++i)
        edge(i, i + row);
    while (count < edges) {
        const int from = between(0, n - row - 1);
        const int column = std::clamp(from % row + (between(0, 1) ? 1 : -1), 0, row - 1);
        edge(from, std::min(n - 1, from - from % row + row + column));
    }
    return source;
}

FlowchartAST parsed(const QString &source)
{
    return FlowchartParser::parse(DiagramPreprocessor::process(source, MermaidTheme::defaultTheme).body);
}

PositionedFlowchart placed(const FlowchartAST &chart, bool layered)
{
    return layered ? FlowchartLayoutLayered::layout(chart) : FlowchartLayout::layout(chart);
}

void BM_Parse(benchmark::State &state)
{
    const QString source = generatedSource(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed(source));
    state.counters["characters"] = double(source.size());
}

void BM_LayoutLayered(benchmark::State &state)
{
    const FlowchartAST chart = parsed(generatedSource(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowchartLayoutLayered::layout(chart));
}

void BM_LayoutBuiltin(benchmark::State &state)
{
    const FlowchartAST chart = parsed(generatedSource(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowchartLayout::layout(chart));
}

void BM_Scene(benchmark::State &state)
{
    const PositionedFlowchart chart = placed(parsed(generatedSource(int(state.range(0)))), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowchartRenderer::render(chart, MermaidTheme::defaultTheme));
    state.counters["width"] = chart.size.width();
    state.counters["height"] = chart.size.height();
}

// Allocating and clearing the bitmap alone, as cgImage does before it draws.
void BM_ImageAllocation(benchmark::State &state)
{
    const MermaidScene scene =
        FlowchartRenderer::render(placed(parsed(generatedSource(200)), state.range(0) != 0), MermaidTheme::defaultTheme);
    const QSize pixels(int(std::ceil(scene.size.width() * 2)), int(std::ceil(scene.size.height() * 2)));
    for (auto _ : state) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = double(pixels.width()) * pixels.height();
}

// Allocation and drawing: the drawing's own cost is this less BM_ImageAllocation.
void BM_Image(benchmark::State &state)
{
    const MermaidScene scene =
        FlowchartRenderer::render(placed(parsed(generatedSource(200)), state.range(0) != 0), MermaidTheme::defaultTheme);
    for (auto _ : state) {
        if (!scene.cgImage(2)) {
            state.SkipWithError("no image");
            break;
        }
    }
    state.counters["elements"] = double(scene.elements.size());
}

// Source to bitmap through the entry, as the application draws. Memory: the heap the draw needs at
// its peak besides the image, whether that peak comes while the scene is made (parse, layout,
// scene) or while it is drawn (the scene is still held then).
void BM_WholeRoad(benchmark::State &state)
{
    const QString source = generatedSource(200);
    const auto layout = state.range(0) != 0 ? Mermaid::LayoutBackend::layered : Mermaid::LayoutBackend::builtin;
    double besidesImage = 0;
    double imageBytes = 0;
    for (auto _ : state) {
        bench::resetHeapPeak();
        const std::ptrdiff_t start = bench::heapInUse();
        const MermaidScene scene = Mermaid::render(source, MermaidTheme::defaultTheme, layout);
        const std::ptrdiff_t making = bench::heapPeak() - start;
        bench::resetHeapPeak();
        const std::optional<QImage> image = scene.cgImage(2);
        if (!image) {
            state.SkipWithError("no image");
            break;
        }
        imageBytes = double(image->sizeInBytes());
        const double drawing = double(bench::heapPeak() - start) - imageBytes;
        besidesImage = std::max(double(making), drawing);
    }
    state.counters["heap_MB_besides_image"] = besidesImage / (1024 * 1024);
    state.counters["image_MB"] = imageBytes / (1024 * 1024);
}

} // namespace

BENCHMARK(BM_Parse)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutLayered)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutBuiltin)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scene)->Args({200, 1})->Args({1000, 1})->Args({200, 0})->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageAllocation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Image)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
