/*
 * Checks the rules that derive a task's status from its flags and terminal, decide whether the
 * task keeps its project busy, and pick the waiting entries to start next. Most checks are tables:
 * a row pairs inputs with one expected answer, and a failure prints the row's name. The terminals
 * start from one live tab and differ only in the facts a row changes. Time is passed in as a value
 * counted from a fixed launch instant, so no result depends on the clock.
 */
#include "QuorvelCore/Tasks/TaskRunRules.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using Terminal = TaskRunRules::Terminal;

namespace quorvel {
// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const TaskRunStatus &status, std::ostream *out)
{
    *out << "status " << int(status.kind());
    if (status.kind() == TaskRunStatus::needsYou)
        *out << " \"" << status.message().toStdString() << '"';
}
} // namespace quorvel

namespace {

const QDateTime launchedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// A live tab launched at `launchedAt`, with nothing reported and no program running.
Terminal liveTab()
{
    // The values are positional and follow the field order of Terminal, so reordering its fields
    // means changing this line too.
    return Terminal {true, false, std::nullopt, false, false, launchedAt};
}

// Takes the terminal by value, so the caller's own is untouched and agentBusy below can be the
// base of many rows.
Terminal with(Terminal terminal, const std::function<void(Terminal &)> &change)
{
    change(terminal);
    return terminal;
}

} // namespace

TEST(TaskRunRules, StatusTable)
{
    const auto working = [](Terminal &t) { t.activity = ClaudeActivity::working(); };
    const auto seen = [](Terminal &t) { t.claudeSeen = true; };
    const auto program = [](Terminal &t) { t.programRunning = true; };
    const auto ready = [](Terminal &t) { t.activity = ClaudeActivity::ready(); };
    const auto asks = [](Terminal &t) { t.activity = ClaudeActivity::needsYou("Allow edits to main.cpp?"); };
    const auto closed = [](Terminal &t) { t.isOpen = false; };
    const auto shellGone = [](Terminal &t) { t.shellEnded = true; };
    const TaskRunStatus asking(TaskRunStatus::needsYou, QStringLiteral("Allow edits to main.cpp?"));
    // Begins with a fresh live tab and applies the changes in order. Working, ready and asks all
    // set activity, so the last would win if a row named two.
    const auto tab = [&](std::initializer_list<std::function<void(Terminal &)>> changes) {
        Terminal terminal = liveTab();
        for (const auto &change : changes)
            change(terminal);
        return terminal;
    };
    struct Case {
        const char *name;
        bool open, inLine, stopped;
        std::optional<Terminal> terminal;
        qint64 elapsedMs;
        TaskRunStatus expected;
    };
    using S = TaskRunStatus;
    // Precedence comes first: a task that isn't open is done, then a place in line gives waiting,
    // and a stop mark counts only without a run. After that the tab decides. With no program and
    // nothing seen, it is starting until just before 20 s: 19,900 ms gives starting, 20,000 ms
    // gives ended. A running program lifts that limit, as at 300,000 ms. Having been seen cancels
    // the grace, so no program then means ended after only 1,000 ms.
    const Case cases[] = {
        {"done beats the line", false, true, false, std::nullopt, 0, S::done},
        {"done beats a working agent", false, false, false, tab({working, seen, program}), 1000, S::done},
        {"the line beats a working agent", true, true, false, tab({working, seen, program}), 1000, S::waiting},
        {"no run", true, false, false, std::nullopt, 0, S::notStarted},
        {"no run, stop mark", true, false, true, std::nullopt, 0, S::stopped},
        {"stop mark with a run: the tab decides", true, false, true, tab({working, seen, program}), 1000, S::working},
        {"19.9 s, nothing yet", true, false, false, liveTab(), 19'900, S::starting},
        {"20.0 s, nothing yet", true, false, false, liveTab(), 20'000, S::ended},
        {"5 min with a program, never seen", true, false, false, tab({program}), 300'000, S::starting},
        {"seen, program, no activity", true, false, false, tab({seen, program}), 1000, S::ended},
        {"seen, no program, in the grace", true, false, false, tab({seen, working}), 1000, S::ended},
        {"ready", true, false, false, tab({seen, program, ready}), 1000, S::ready},
        {"needs you with a program", true, false, false, tab({seen, program, asks}), 60'000, asking},
        {"needs you without a program", true, false, false, tab({seen, asks}), 60'000, S::ended},
        {"tab closed while working", true, false, false, tab({working, seen, program, closed}), 1000, S::ended},
        {"shell ended", true, false, false, tab({program, shellGone}), 1000, S::ended},
    };
    for (const Case &c : cases) {
        const QDateTime now = launchedAt.addMSecs(c.elapsedMs);
        EXPECT_EQ(TaskRunRules::status(c.open, c.inLine, c.stopped, c.terminal, now), c.expected) << c.name;
    }
}

TEST(TaskRunRules, StatusEqualityAndRunningGroup)
{
    const TaskRunStatus a(TaskRunStatus::needsYou, QStringLiteral("one"));
    EXPECT_EQ(a, TaskRunStatus(TaskRunStatus::needsYou, QStringLiteral("one")));
    EXPECT_NE(a, TaskRunStatus(TaskRunStatus::needsYou, QStringLiteral("two")));
    // The bare kind converts to a status with an empty message, so it differs from one that
    // carries text.
    EXPECT_NE(a, TaskRunStatus::needsYou);
    // Only needs-you keeps a message.
    EXPECT_EQ(TaskRunStatus(TaskRunStatus::working, QStringLiteral("ignored")), TaskRunStatus::working);

    const QList<TaskRunStatus::Kind> running {
        TaskRunStatus::starting, TaskRunStatus::working, TaskRunStatus::ready, TaskRunStatus::needsYou};
    // Walks the enum by number, so it relies on notStarted being the first kind and stopped the
    // last; a kind outside that range would go unchecked.
    for (int kind = TaskRunStatus::notStarted; kind <= TaskRunStatus::stopped; ++kind)
        EXPECT_EQ(TaskRunStatus(TaskRunStatus::Kind(kind)).isRunning(), running.contains(TaskRunStatus::Kind(kind)))
            << kind;
}

TEST(TaskRunRules, KeepsProjectBusyTable)
{
    const Terminal agentBusy = with(liveTab(), [](Terminal &t) {
        t.programRunning = true;
        t.claudeSeen = true;
        t.activity = ClaudeActivity::working();
    });
    struct Case {
        const char *name;
        TaskRunStatus status;
        std::optional<Terminal> terminal;
        bool busy;
    };
    // Waiting and ended are not busy even beside a working agent, so there the status decides
    // alone. A done task stays busy only while its tab is open, its shell lives, a program runs
    // and the agent is working or asking: the false done rows with a terminal each spoil one of
    // these.
    const Case cases[] = {
        {"starting", TaskRunStatus::starting, liveTab(), true},
        {"working", TaskRunStatus::working, agentBusy, true},
        {"ready", TaskRunStatus::ready, agentBusy, true},
        {"needs you", TaskRunStatus(TaskRunStatus::needsYou, "?"), agentBusy, true},
        {"done without a run", TaskRunStatus::done, std::nullopt, false},
        {"done, agent still working", TaskRunStatus::done, agentBusy, true},
        {"done, agent asking", TaskRunStatus::done,
            with(agentBusy, [](Terminal &t) { t.activity = ClaudeActivity::needsYou("?"); }), true},
        {"done, agent ready", TaskRunStatus::done,
            with(agentBusy, [](Terminal &t) { t.activity = ClaudeActivity::ready(); }), false},
        {"done, no activity", TaskRunStatus::done, with(agentBusy, [](Terminal &t) { t.activity.reset(); }), false},
        {"done, no program", TaskRunStatus::done, with(agentBusy, [](Terminal &t) { t.programRunning = false; }),
            false},
        {"done, tab closed", TaskRunStatus::done, with(agentBusy, [](Terminal &t) { t.isOpen = false; }), false},
        {"done, shell ended", TaskRunStatus::done, with(agentBusy, [](Terminal &t) { t.shellEnded = true; }), false},
        {"not started", TaskRunStatus::notStarted, std::nullopt, false},
        {"waiting", TaskRunStatus::waiting, agentBusy, false},
        {"ended", TaskRunStatus::ended, agentBusy, false},
        {"stopped", TaskRunStatus::stopped, std::nullopt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TaskRunRules::keepsProjectBusy(c.status, c.terminal), c.busy) << c.name;
}

TEST(TaskRunRules, NextToStartTable)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid(),
                e = QUuid::createUuid();
    using Entry = TaskRunRules::LineEntry<QString>;
    struct Case {
        const char *name;
        QList<Entry> line;
        QSet<QUuid> busy;
        qsizetype running, limit;
        QStringList expected;
    };
    const QList<Entry> fiveProjects {{"1", a}, {"2", b}, {"3", c}, {"4", d}, {"5", e}};
    const QList<Entry> twoOfA {{"A1", a}, {"A2", a}, {"B1", b}};
    // Free places are limit minus running: 3 − 2 leaves one, so only "1" starts. The line is taken
    // in order, and a project chosen in this pass is closed to later entries: with three places,
    // A1 is taken, A2 passed over and B1 taken.
    const Case cases[] = {
        {"empty line", {}, {}, 0, 3, {}},
        {"running at the limit", fiveProjects, {}, 3, 3, {}},
        {"running over the limit", fiveProjects, {}, 5, 3, {}},
        {"five idle projects", fiveProjects, {}, 0, 3, {"1", "2", "3"}},
        {"limit minus running", fiveProjects, {}, 2, 3, {"1"}},
        {"one per project per pass", twoOfA, {}, 0, 3, {"A1", "B1"}},
        {"a busy project is passed over", twoOfA, {a}, 1, 3, {"B1"}},
        {"a skipped entry does not count", twoOfA, {b}, 0, 1, {"A1"}},
    };
    for (const Case &test : cases)
        EXPECT_EQ(TaskRunRules::nextToStart(test.line, test.busy, test.running, test.limit), test.expected)
            << test.name;
}
