// The diagrams of a project: one diagram drawn at the bitmap cap, and the Diagrams tab over
// 30 diagrams refreshed with its file unchanged, which must draw nothing.
#include "Quorvel/Diagrams/DiagramImage.h"
#include "Quorvel/Diagrams/DiagramsView.h"
#include "Quorvel/Diagrams/MermaidPicture.h"

#include "Quorvel/ResidentMemory.h"
#include "Quorvel/TaskBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A sequence diagram tall enough that its bitmap at two pixels a point would pass the cap:
// it is drawn at the largest scale within it. "rss_growth_mb" is the resident memory the
// drawn diagram holds beyond what was there before, the largest of the runs.
void DiagramImageDrawAtTheCap(benchmark::State &state)
{
    QString source = QStringLiteral("sequenceDiagram\n");
    for (int i = 0; i < 700; ++i)
        source += QStringLiteral("A->>B: m%1\n").arg(i);
    double growth = 0;
    double scale = 0;
    for (auto _ : state) {
        const qint64 before = bench::residentBytes();
        const auto drawn = DiagramImage::draw(source, mermaid::MermaidTheme::defaultTheme);
        growth = std::max(growth, double(bench::residentBytes() - before));
        if (!drawn) {
            state.SkipWithError(qPrintable(drawn.error().message));
            break;
        }
        scale = drawn->image.devicePixelRatio();
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["rss_growth_mb"] = growth / 1e6;
    state.counters["pixels_per_point"] = scale;
}
BENCHMARK(DiagramImageDrawAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

bool diagramsBenchWait(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// "gui_ms" is the GUI thread's work for one refresh (applying the read's result), "draws" the
// draws a refresh started: none.
void DiagramsPageRefreshUnchanged(benchmark::State &state)
{
    bench::TaskBenchProjects projects(1, QDateTime(QDate(2030, 5, 1), QTime(10, 3), Qt::UTC));
    const Project project = projects.library.projects().first();
    QByteArray text;
    for (int i = 0; i < 30; ++i) {
        text += "## Flow " + QByteArray::number(i) + "\nWhat happens in this flow.\n```mermaid\nsequenceDiagram\n"
            + "App->>Store" + QByteArray::number(i) + ": load\nStore" + QByteArray::number(i) + "-->>App: data\n```\n";
    }
    QFile file(project.folderPath + QStringLiteral("/ARCHITECTURE.md"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    file.close();
    DiagramsView page(*projects.state, project, projects.state->shownFolder(project));
    page.resize(1200, 900);
    page.show();
    const auto drawsStarted = [&] {
        int draws = 0;
        for (const DiagramSection *section : page.sections())
            draws += section->picture()->drawsStarted();
        return draws;
    };
    const auto settled = [&] {
        if (page.sections().size() != 30)
            return false;
        for (const DiagramSection *section : page.sections()) {
            const MermaidPicture *picture = section->picture();
            if (!picture->isDeferred() && (picture->isDrawing() || !picture->drawing()))
                return false;
        }
        return true;
    };
    // Settled: as pictures replace their busy indicators, more sections come near the view
    // and draw; the page is settled once that has stopped.
    int lastDraws = -1;
    QElapsedTimer quiet;
    quiet.start();
    const bool calm = diagramsBenchWait([&] {
        if (!settled() || drawsStarted() != lastDraws) {
            lastDraws = drawsStarted();
            quiet.restart();
            return false;
        }
        return quiet.elapsed() > 500;
    });
    if (!calm) {
        state.SkipWithError("the page did not settle");
        return;
    }
    const int drawsBefore = drawsStarted();
    double gui = 0;
    int reads = 0;
    QElapsedTimer applying;
    QObject::connect(&page, &DiagramsView::loadedChanged, &page, [&] {
        gui += double(applying.nsecsElapsed());
        ++reads;
    });
    for (auto _ : state) {
        const int target = reads + 1;
        projects.state->raiseRefreshGeneration();
        // The read runs on a worker; the clock runs from the moment its result reaches the
        // GUI thread's queue, approximated by starting it just before the delivering events.
        while (reads < target) {
            applying.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    state.counters["gui_ms"] = gui / 1e6 / double(state.iterations());
    state.counters["draws"] = drawsStarted() - drawsBefore;
}
BENCHMARK(DiagramsPageRefreshUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
