#include "RealTaskTabs.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Real task tabs over a bash login shell, in a temporary folder and environment.
struct RealTabsFixture {
    TempDir folder;
    EnvironmentGuard environment;
    std::unique_ptr<RealTaskTabs> tabs;

    RealTabsFixture()
    {
        for (const auto &[name, value] : RealTaskTabs::environment(folder.path(), QStringLiteral("/bin/bash")))
            environment.set(name, value);
        tabs = std::make_unique<RealTaskTabs>(folder.path());
    }
};

// Where a census that did not come back differs from the baseline.
std::string censusDifference(const ProcessCensus &baseline)
{
    const ProcessCensus now = takeCensus();
    QStringList children;
    for (qint64 pid : now.children)
        children << QString::number(pid);
    QStringList descriptors;
    const QFileInfoList entries = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QFileInfo &entry : entries)
        descriptors << entry.fileName() + QLatin1Char('>') + entry.symLinkTarget();
    return QStringLiteral("descriptors %1 (baseline %2: %5), children [%3] (baseline %4)")
        .arg(now.descriptors)
        .arg(baseline.descriptors)
        .arg(children.join(QLatin1Char(' ')))
        .arg(baseline.children.size())
        .arg(descriptors.join(QLatin1Char(' ')))
        .toStdString();
}

} // namespace

TEST(TaskRunnerRealTabs, StoppedRunsLeaveNoChildAndNoDescriptor)
{
    RealTabsFixture fixture;
    RealTaskTabs &tabs = *fixture.tabs;
    AppState &state = tabs.state();
    const ClaudeAdvice::ScheduleItem item = tabs.addProject(QStringLiteral("soak"), QStringLiteral("Tidy the parser"));
    const ProcessCensus baseline = takeCensus();

    // Twenty runs of the agent, each stopped while it holds its tab: after every stop the
    // tab's shell and agent are gone and this process holds what it held before the first.
    for (int run = 1; run <= 20; ++run) {
        const std::optional<qint64> shell = tabs.startAndWait(item);
        ASSERT_TRUE(shell) << "run " << run;
        const QUuid tab = tabs.tabOf(item);
        EXPECT_EQ(state.runStatus(item), TaskRunStatus::starting);
        state.stopTask(item);
        EXPECT_EQ(state.runStatus(item), TaskRunStatus::stopped);
        EXPECT_FALSE(state.terminals().isOpen(tab, *item.projectID));
        ASSERT_TRUE(RealTaskTabs::settlesTo(baseline, {*shell})) << "run " << run << ": " << censusDifference(baseline);
    }

    // Stop All over three running agents and one task waiting for a slot: none of them
    // starts another, and nothing of them stays.
    QList<ClaudeAdvice::ScheduleItem> items;
    for (const char *name : {"one", "two", "three", "four"})
        items << tabs.addProject(QString::fromLatin1(name), QStringLiteral("Write the notes"));
    state.startAllTasks(items);
    QList<qint64> shells;
    for (const ClaudeAdvice::ScheduleItem &running : items.mid(0, 3)) {
        const std::optional<qint64> shell = tabs.waitForAgent(running);
        ASSERT_TRUE(shell) << running.project.toStdString();
        shells << *shell;
    }
    ASSERT_TRUE(state.taskRunner().isInLine(items[3]));
    state.stopAllTasks();
    EXPECT_TRUE(state.taskRunner().runs().isEmpty());
    EXPECT_TRUE(state.taskRunner().line().isEmpty());
    ASSERT_TRUE(RealTaskTabs::settlesTo(baseline, shells)) << censusDifference(baseline);
}
