// Sequence, class and ER diagrams from seeded generated sources, at full size (60 participants
// and 500 messages, 100 classes and 150 relations, 150 tables and 200 relationships) and at half
// size (range 0). Each stage apart: parsing, measuring the boxes, the layout (boxes measured and
// then placed by the layered layout; the placement's share is the layout less the measuring),
// drawing the scene, and the whole entry with the font cache warm; then rasterising the scene
// beside filling an empty bitmap of the same size. Counters: the source's characters, the texts
// measured in one whole draw (counted outside the timed loop), and for the bitmaps the scene's
// size in points, the pixels, the scale and the peak heap.
#include "Mermaid/Class/ClassLayout.h"
#include "Mermaid/Class/ClassParser.h"
#include "Mermaid/Class/ClassRenderer.h"
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/ER/ERLayout.h"
#include "Mermaid/ER/ERParser.h"
#include "Mermaid/ER/ERRenderer.h"
#include "Mermaid/GeneratedDiagrams.h"
#include "Mermaid/Sequence/SequenceParser.h"
#include "Mermaid/Sequence/SequenceRenderer.h"

#include "CountingMetrics.h"
#include "HeapCounter.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace mermaid;

namespace {

constexpr std::uint32_t seqClassERBenchSeed = 1;

QString seqClassERBenchSequence(bool full)
{
    return full ? test::generatedSequenceDiagram(seqClassERBenchSeed, 60, 500)
                : test::generatedSequenceDiagram(seqClassERBenchSeed, 30, 250);
}

QString seqClassERBenchClass(bool full)
{
    return full ? test::generatedClassDiagram(seqClassERBenchSeed, 100, 150)
                : test::generatedClassDiagram(seqClassERBenchSeed, 50, 75);
}

QString seqClassERBenchER(bool full)
{
    return full ? test::generatedERDiagram(seqClassERBenchSeed, 150, 200)
                : test::generatedERDiagram(seqClassERBenchSeed, 75, 100);
}

QString seqClassERBenchSource(int kind, bool full)
{
    switch (kind) {
    case 0:
        return seqClassERBenchSequence(full);
    case 1:
        return seqClassERBenchClass(full);
    default:
        return seqClassERBenchER(full);
    }
}

bool seqClassERBenchFull(const benchmark::State &state)
{
    return state.range(0) != 0;
}

void BM_SequenceParse(benchmark::State &state)
{
    const QString source = seqClassERBenchSequence(seqClassERBenchFull(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(SequenceParser::parse(source));
    state.counters["characters"] = double(source.size());
}

// Columns and rows only: the first half of the drawing.
void BM_SequenceLayout(benchmark::State &state)
{
    const SequenceAST ast = SequenceParser::parse(seqClassERBenchSequence(seqClassERBenchFull(state)));
    SequenceRenderer::layout(ast);
    for (auto _ : state)
        benchmark::DoNotOptimize(SequenceRenderer::layout(ast));
}

void BM_SequenceRender(benchmark::State &state)
{
    const SequenceAST ast = SequenceParser::parse(seqClassERBenchSequence(seqClassERBenchFull(state)));
    SequenceRenderer::render(ast, MermaidTheme::defaultTheme);
    for (auto _ : state)
        benchmark::DoNotOptimize(SequenceRenderer::render(ast, MermaidTheme::defaultTheme));
}

void BM_ClassParse(benchmark::State &state)
{
    const QString source = seqClassERBenchClass(seqClassERBenchFull(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClassParser::parse(source));
    state.counters["characters"] = double(source.size());
}

void BM_ClassMeasureBoxes(benchmark::State &state)
{
    const ClassDiagramAST ast = ClassParser::parse(seqClassERBenchClass(seqClassERBenchFull(state)));
    for (auto _ : state) {
        for (const QString &id : ast.classOrder)
            benchmark::DoNotOptimize(ClassBoxMetrics::measure(ast.classes.value(id)));
    }
}

void BM_ClassLayout(benchmark::State &state)
{
    const ClassDiagramAST ast = ClassParser::parse(seqClassERBenchClass(seqClassERBenchFull(state)));
    ClassLayout::layout(ast);
    for (auto _ : state)
        benchmark::DoNotOptimize(ClassLayout::layout(ast));
}

void BM_ClassRender(benchmark::State &state)
{
    const PositionedClassDiagram placed
        = ClassLayout::layout(ClassParser::parse(seqClassERBenchClass(seqClassERBenchFull(state))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ClassRenderer::render(placed, MermaidTheme::defaultTheme));
}

void BM_ERParse(benchmark::State &state)
{
    const QString source = seqClassERBenchER(seqClassERBenchFull(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(ERParser::parse(source));
    state.counters["characters"] = double(source.size());
}

void BM_ERMeasureTables(benchmark::State &state)
{
    const ERDiagramAST ast = ERParser::parse(seqClassERBenchER(seqClassERBenchFull(state)));
    for (auto _ : state) {
        for (const QString &id : ast.entityOrder)
            benchmark::DoNotOptimize(EREntityMetrics::measure(ast.entities.value(id)));
    }
}

void BM_ERLayout(benchmark::State &state)
{
    const ERDiagramAST ast = ERParser::parse(seqClassERBenchER(seqClassERBenchFull(state)));
    ERLayout::layout(ast);
    for (auto _ : state)
        benchmark::DoNotOptimize(ERLayout::layout(ast));
}

void BM_ERRender(benchmark::State &state)
{
    const PositionedERDiagram placed = ERLayout::layout(ERParser::parse(seqClassERBenchER(seqClassERBenchFull(state))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ERRenderer::render(placed, MermaidTheme::defaultTheme));
}

// The whole entry, source to scene. range(1): 0 sequence, 1 class, 2 ER.
void BM_SequenceClassERWhole(benchmark::State &state)
{
    const QString source = seqClassERBenchSource(int(state.range(1)), seqClassERBenchFull(state));
    {
        const bench::CountingMetrics counting;
        Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
        state.counters["measures"] = double(counting.calls());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered));
    state.counters["characters"] = double(source.size());
}

// Scale 2, or the largest scale (in thousandths) whose bitmap the back end still makes.
double seqClassERBenchScale(const QSizeF &size)
{
    const auto fits = [&size](double scale) {
        const double w = std::ceil(size.width() * scale);
        const double h = std::ceil(size.height() * scale);
        return w <= maximumImageSide && h <= maximumImageSide && w * h <= double(maximumImagePixels);
    };
    double scale = 2;
    while (scale > 0.001 && !fits(scale))
        scale = std::floor(scale * 1000 - 1) / 1000;
    return scale;
}

// range(2): 0 rasterises the scene, 1 fills an empty bitmap of the same size.
void BM_SequenceClassERRaster(benchmark::State &state)
{
    const MermaidScene scene = Mermaid::render(seqClassERBenchSource(int(state.range(1)), seqClassERBenchFull(state)),
        MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
    const double scale = seqClassERBenchScale(scene.size);
    const bool fillOnly = state.range(2) != 0;
    const QSize pixels(int(std::ceil(scene.size.width() * scale)), int(std::ceil(scene.size.height() * scale)));
    const auto draw = [&] {
        if (fillOnly) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            benchmark::DoNotOptimize(image.constBits());
            return !image.isNull();
        }
        const std::optional<QImage> image = scene.cgImage(scale);
        benchmark::DoNotOptimize(image);
        return image.has_value();
    };

    const std::ptrdiff_t before = bench::heapInUse();
    bench::resetHeapPeak();
    if (!draw()) {
        state.SkipWithError("no bitmap at this scale");
        return;
    }
    state.counters["peakMiB"] = double(bench::heapPeak() - before) / (1024.0 * 1024.0);
    for (auto _ : state)
        draw();
    state.counters["scale"] = scale;
    state.counters["widthPt"] = scene.size.width();
    state.counters["heightPt"] = scene.size.height();
    state.counters["megapixels"] = double(pixels.width()) * pixels.height() / 1e6;
}

// The half-size sequence scene at scales around one pixel a point (range(0) in thousandths): its
// dashed lifelines and messages cost far more once a pen is wider than a pixel.
void BM_SequenceRasterScale(benchmark::State &state)
{
    const MermaidScene scene
        = Mermaid::render(seqClassERBenchSequence(false), MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered);
    const double scale = double(state.range(0)) / 1000;
    for (auto _ : state) {
        const std::optional<QImage> image = scene.cgImage(scale);
        if (!image) {
            state.SkipWithError("no bitmap at this scale");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    state.counters["scale"] = scale;
}

// The class layout from the moment the layered placement starts to its return: the placement,
// reading the routes back and finishing, without measuring the boxes.
std::chrono::steady_clock::time_point seqClassERBenchLayeredStart;

void BM_ClassLayeredStage(benchmark::State &state)
{
    const ClassDiagramAST ast = ClassParser::parse(seqClassERBenchClass(seqClassERBenchFull(state)));
    const auto mark = [] { seqClassERBenchLayeredStart = std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClassLayout::layout(ast, mark));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - seqClassERBenchLayeredStart).count());
    }
}

} // namespace

BENCHMARK(BM_SequenceRasterScale)->Arg(500)->Arg(1000)->Arg(1120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassLayeredStage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassMeasureBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERMeasureTables)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ERRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceClassERWhole)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"full", "kind"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceClassERRaster)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"full", "kind", "fill"})
    ->Unit(benchmark::kMillisecond);
