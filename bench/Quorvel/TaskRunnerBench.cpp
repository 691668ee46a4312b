// The task runner over a day: with the clock moved 15 seconds a pass, 5,760 passes of the
// runner's loop (scans left out) in which 300 scheduled tasks of 400 projects start, work,
// are checked off and end through a terminal layer that records instead of starting shells.
// The timed part is one pass at the day's end, with 300 kept runs (three still working) and
// 100 tasks waiting. "bytes_per_run" is the growth of the heap in use between the end of the
// first hour and the end of the day, divided by the runs added meanwhile (the stand-in
// layer's record of each tab included); "heap_growth_kb" is that growth in all.
#include "Quorvel/Tasks/TaskRunner.h"

#include "Quorvel/TaskBenchSupport.h"
#include "Quorvel/Tasks/RecordingTaskTerminals.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace quorvel;

namespace {

qint64 runnerBenchHeap()
{
    return qint64(::mallinfo2().uordblks);
}

void TaskRunnerOverADay(benchmark::State &state)
{
    constexpr int projectCount = 400;
    constexpr int finishing = 297;
    constexpr int passesPerRun = 40;
    constexpr int passes = 5760;

    bench::TaskBenchProjects projects(projectCount, QDateTime(QDate(2026, 5, 4), QTime(6, 0), Qt::UTC));
    AppState &appState = *projects.state;
    const ProjectLibrary &library = projects.library;
    QDateTime &now = projects.now;
    const QList<ClaudeAdvice::ScheduleItem> &items = projects.items;
    TaskRunner &runner = appState.taskRunner();
    test::RecordingTaskTerminals &terminals = test::RecordingTaskTerminals::installIn(runner);

    appState.startAllTasks(items);
    // Which pass each task started at, by item identifier.
    QHash<QString, int> startedAt;
    QHash<QString, int> order;
    qint64 hourHeap = 0;
    qsizetype hourRuns = 0;
    for (int pass = 0; pass < passes; ++pass) {
        now = now.addSecs(15);
        for (auto run = runner.runs().cbegin(); run != runner.runs().cend(); ++run) {
            if (!startedAt.contains(run.key())) {
                startedAt.insert(run.key(), pass);
                order.insert(run.key(), int(order.size()));
            }
            const int age = pass - startedAt.value(run.key());
            const QUuid tab = run->tabID;
            if (age == 1)
                terminals.change(tab, [](auto &record) { record.activity = ClaudeActivity::working(); });
            if (order.value(run.key()) >= finishing)
                continue;
            if (age == passesPerRun) {
                // The agent checks the task off and answers.
                appState.insights().setFile(
                    library.project(run->projectID)->folderPath, bench::TaskBenchProjects::file(run->item.task, true));
                terminals.change(tab, [](auto &record) { record.activity = ClaudeActivity::ready(); });
            } else if (age == passesPerRun + 1) {
                // The user quits it.
                terminals.change(tab, [](auto &record) {
                    record.activity.reset();
                    record.program = false;
                });
            }
        }
        runner.raiseTick();
        appState.advanceTasks();
        if (pass == 239) {
            hourHeap = runnerBenchHeap();
            hourRuns = runner.runs().size();
        }
    }
    const qint64 dayHeap = runnerBenchHeap();
    const qsizetype dayRuns = runner.runs().size();
    if (dayRuns != 300 || runner.line().size() != 100) {
        state.SkipWithError("the day did not end with 300 runs and 100 waiting");
        return;
    }

    for (auto _ : state) {
        runner.raiseTick();
        appState.advanceTasks();
    }
    state.counters["runs"] = double(dayRuns);
    state.counters["waiting"] = double(runner.line().size());
    state.counters["bytes_per_run"] = double(dayHeap - hourHeap) / double(dayRuns - hourRuns);
    state.counters["heap_growth_kb"] = double(dayHeap - hourHeap) / 1024.0;
}
BENCHMARK(TaskRunnerOverADay)->Unit(benchmark::kMillisecond)->Iterations(500);

} // namespace
