// The task runner over a day: with the clock moved 15 seconds a pass, 5,760 passes of the
// runner's loop (scans left out) in which 300 scheduled tasks of 400 projects start, work,
// are checked off and end through a terminal layer that records instead of starting shells.
// The timed part is one pass at the day's end, with 300 kept runs (three still working) and
// 100 tasks waiting. "bytes_per_run" is the growth of the heap in use between the end of the
// first hour and the end of the day, divided by the runs added meanwhile (the stand-in
// layer's record of each tab included); "heap_growth_kb" is that growth in all.
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "Quorvel/Tasks/RecordingTaskTerminals.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace quorvel;

namespace {

qint64 runnerBenchHeap()
{
    return qint64(::mallinfo2().uordblks);
}

QuorvelFile runnerBenchFile(const QString &task, bool done)
{
    return QuorvelFile::parse(
        (done ? QStringLiteral("## Done\n- [x] ") : QStringLiteral("## Next\n- [ ] ")) + task + QStringLiteral("\n"));
}

void TaskRunnerOverADay(benchmark::State &state)
{
    constexpr int projects = 400;
    constexpr int finishing = 297;
    constexpr int passesPerRun = 40;
    constexpr int passes = 5760;

    QTemporaryDir data;
    Settings settings(data.filePath(QStringLiteral("settings.ini")));
    ProjectLibrary library(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0));
    ClaudeHistory claudeHistory(data.filePath(QStringLiteral("claude/projects")));
    CodexHistory codexHistory(data.filePath(QStringLiteral("codex")));
    QList<ClaudeAdvice::ScheduleItem> items;
    QHash<QString, ProjectInsights> scans;
    for (int i = 0; i < projects; ++i) {
        const QString folder = data.filePath(QStringLiteral("project-%1").arg(i));
        QDir().mkpath(folder);
        const QUuid id = library.addProject(folder).projectID;
        const QString name = QStringLiteral("Project %1").arg(i);
        library.updateProject(id, [&](Project &project) { project.name = name; });
        const QString task = QStringLiteral("Finish part %1 of the importer and its tests").arg(i);
        items.append({id, name, task, false, {}, {}});
        ProjectInsights scanned;
        scanned.file = runnerBenchFile(task, false);
        scans.insert(library.project(id)->folderPath, scanned);
    }
    AppState::Services services;
    services.library = &library;
    services.git
        = std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
    services.defaults = &settings;
    services.claudeHistory = &claudeHistory;
    services.codexHistory = &codexHistory;
    AppState appState(services);
    QDateTime now(QDate(2026, 5, 4), QTime(6, 0), Qt::UTC);
    appState.setClock([&] { return now; });
    appState.insights().setByPath(scans);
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
                    library.project(run->projectID)->folderPath, runnerBenchFile(run->item.task, true));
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
