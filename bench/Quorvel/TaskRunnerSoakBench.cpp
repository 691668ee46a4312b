// The task runner in real terminal tabs: 100 runs of a stub agent in a bash login shell,
// each started with startTask and stopped with stopTask once the agent holds its tab. After
// every stop the tab's session is gone and the descriptors and children are back to the
// baseline ("runsNotSettled" counts the stops after which they did not come back within
// ten seconds), taken after one run more before the hundred: the first terminal view opens
// what the X connection keeps for good. "residentMBAt10" and "residentMBAt100" are the
// resident memory after runs 10 and 100; "residentGrowthKB10To100" is the difference (the
// goal: under 5 MB). "descriptorGrowth" and "childGrowth" are the census after run 100
// against the baseline. The time is the whole soak.
#include "ResidentMemory.h"

#include "Quorvel/Tasks/RealTaskTabs.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

void TaskRunnerRealTabsSoak(benchmark::State &state)
{
    constexpr int runs = 100;
    QTemporaryDir folder;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    for (const auto &[name, value] : test::RealTaskTabs::environment(folder.path(), QStringLiteral("/bin/bash"))) {
        saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, QFile::encodeName(value));
    }
    {
        test::RealTaskTabs tabs(folder.path());
        AppState &appState = tabs.state();
        const ClaudeAdvice::ScheduleItem item = tabs.addProject(QStringLiteral("soak"), QStringLiteral("Tidy the parser"));
        // A first run before the baseline: the first terminal view opens what the X
        // connection then keeps for good (two descriptors).
        const std::optional<qint64> warmUp = tabs.startAndWait(item);
        appState.stopTask(item);
        if (warmUp)
            test::settleTabsUntil([&] { return test::livingInSession(*warmUp) == 0; });
        const test::ProcessCensus baseline = test::takeCensus();
        qint64 residentAt10 = 0;
        int notSettled = 0;
        for (auto _ : state) {
            for (int run = 1; run <= runs; ++run) {
                const std::optional<qint64> shell = tabs.startAndWait(item);
                if (!shell) {
                    state.SkipWithError("an agent never came");
                    break;
                }
                appState.stopTask(item);
                if (!test::RealTaskTabs::settlesTo(baseline, {*shell}))
                    ++notSettled;
                if (run == 10)
                    residentAt10 = bench::residentBytes();
            }
        }
        const qint64 residentAt100 = bench::residentBytes();
        const test::ProcessCensus end = test::takeCensus();
        state.counters["runsNotSettled"] = notSettled;
        state.counters["descriptorGrowth"] = end.descriptors - baseline.descriptors;
        state.counters["childGrowth"] = double(end.children.size() - baseline.children.size());
        state.counters["residentMBAt10"] = double(residentAt10) / (1024 * 1024);
        state.counters["residentMBAt100"] = double(residentAt100) / (1024 * 1024);
        state.counters["residentGrowthKB10To100"] = double(residentAt100 - residentAt10) / 1024;
    }
    for (const auto &[name, value] : saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}
BENCHMARK(TaskRunnerRealTabsSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
