// The Reminders card of a project whose file holds 50 reminders (a file's reader keeps at
// most that many), half of them past, a fifth for Claude: the card built, laid out and
// painted as the Dashboard first shows it, and its redraw at a minute boundary.
// 10× gives it 500, more than any file can hold, to show how the cost grows.
#include "Quorvel/Reminders/RemindersCard.h"

#include "Quorvel/TaskBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QDateTime remindersCardBenchNow(QDate(2030, 5, 1), QTime(10, 3), Qt::UTC);

// One project whose cached file holds `count` reminders around now.
struct RemindersCardBenchProject {
    bench::TaskBenchProjects projects {1, remindersCardBenchNow};
    Project project;

    explicit RemindersCardBenchProject(int count)
    {
        project = projects.library.projects().first();
        QuorvelFile file = bench::TaskBenchProjects::file(QStringLiteral("x"), false);
        for (int i = 0; i < count; ++i)
            file.reminders.append(Reminder(remindersCardBenchNow.addSecs((i - count / 2) * 1800),
                                           QStringLiteral("Reminder %1: check the nightly build and the release notes").arg(i),
                                           i % 5 == 0));
        projects.state->insights().setFile(project.folderPath, file);
    }
};

// Built, laid out at the Dashboard's width and painted as a window first shows it: the
// part a window of 900 pixels shows. The counters split the time: "build_ms" (the card and
// its rows), "layout_ms", "paint_ms", and "paint_all_ms", painting every row (a card of 50
// is about 3,400 pixels tall, more than a window shows).
void RemindersCardBuild(benchmark::State &state)
{
    const int count = int(state.range(0));
    RemindersCardBenchProject bench(count);
    QPixmap window(480, 900);
    QPixmap all(480, 80 * count + 400);
    double built = 0, laidOut = 0, painted = 0, paintedAll = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RemindersCard card(*bench.projects.state, bench.project);
        built += double(timer.nsecsElapsed());
        timer.restart();
        card.resize(480, std::max(card.heightForWidth(480), card.sizeHint().height()));
        // What the event loop does before the first paint: the layout's requests.
        QCoreApplication::sendPostedEvents();
        laidOut += double(timer.nsecsElapsed());
        timer.restart();
        card.render(&window, {}, QRegion(0, 0, 480, 900));
        painted += double(timer.nsecsElapsed());
        state.PauseTiming();
        timer.restart();
        card.render(&all);
        paintedAll += double(timer.nsecsElapsed());
        if (card.rows().size() != count)
            state.SkipWithError("the card does not list every reminder");
        state.ResumeTiming();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double runs = double(state.iterations()) * 1e6;
    state.counters["rows"] = count;
    state.counters["build_ms"] = built / runs;
    state.counters["layout_ms"] = laidOut / runs;
    state.counters["paint_ms"] = painted / runs;
    state.counters["paint_all_ms"] = paintedAll / runs;
}
BENCHMARK(RemindersCardBuild)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A minute passes while the card shows: every row words its date again, and what changed
// is painted again.
void RemindersCardMinute(benchmark::State &state)
{
    const int count = int(state.range(0));
    RemindersCardBenchProject bench(count);
    RemindersCard card(*bench.projects.state, bench.project);
    card.resize(480, card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        bench.projects.now = bench.projects.now.addSecs(60);
        card.refresh();
        // Only what changed is painted again.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = count;
}
BENCHMARK(RemindersCardMinute)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
