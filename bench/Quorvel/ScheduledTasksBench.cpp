// The Scheduled page with 300 rows on screen: a plan of 100 tasks for today and 200 for the
// week over 300 projects in real temporary folders (each task open in its project's file
// as the insights store holds it), Start All pressed, so that three tasks run (one working, one needing the
// user, one starting) and 97 wait, under a terminal layer that records instead of starting
// shells. The timed part is one tick of the runner's loop as the page meets it: the tick,
// the page's coalesced recount and every row's redraw, and what they paint, with the clock
// moved 15 seconds. "rows" is the page's rows; "widgets_created" and "objects_created" are
// how many widgets (in the whole application) and objects (under the page) the ticks left
// behind in all, which must be none.
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Board/ScheduledTaskRow.h"
#include "Quorvel/Board/ScheduledTasksView.h"
#include "Quorvel/Tasks/TaskRunner.h"

#include "Quorvel/TaskBenchSupport.h"
#include "Quorvel/Tasks/RecordingTaskTerminals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvel;

namespace {

void ScheduledPageTick(benchmark::State &state)
{
    constexpr int projectCount = 300;
    constexpr int today = 100;

    bench::TaskBenchProjects projects(projectCount, QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC));
    AppState &appState = *projects.state;
    QDateTime &now = projects.now;
    TaskRunner &runner = appState.taskRunner();
    runner.setLoopInterval(std::chrono::hours(1));
    test::RecordingTaskTerminals &terminals = test::RecordingTaskTerminals::installIn(runner);
    for (int i = 0; i < projectCount; ++i)
        appState.advice().addToSchedule(projects.items.at(i), i < today);

    ScheduledTasksView page(appState, std::nullopt);
    page.resize(1200, 900);
    page.show();
    page.flush();
    QCoreApplication::processEvents();
    appState.startAllTasks(page.counts().startable);
    terminals.change(terminals.tabs.at(0).id, [](auto &tab) { tab.activity = ClaudeActivity::working(); });
    terminals.change(terminals.tabs.at(1).id, [](auto &tab) { tab.activity = ClaudeActivity::needsYou("Allow?"); });
    page.flush();
    QCoreApplication::processEvents();
    const qsizetype rows = page.findChildren<ScheduledTaskRow *>().size();
    if (rows != projectCount || page.counts().running != 3 || page.counts().waiting != today - 3) {
        state.SkipWithError("the page does not show 300 rows with 3 running and 97 waiting");
        return;
    }

    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    const qsizetype objectsBefore = page.findChildren<QObject *>().size();
    for (auto _ : state) {
        now = now.addSecs(15);
        runner.raiseTick();
        QCoreApplication::processEvents();
        page.flush();
    }
    state.counters["rows"] = double(rows);
    state.counters["widgets_created"] = double(QApplication::allWidgets().size() - widgetsBefore);
    state.counters["objects_created"] = double(page.findChildren<QObject *>().size() - objectsBefore);
}
BENCHMARK(ScheduledPageTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
