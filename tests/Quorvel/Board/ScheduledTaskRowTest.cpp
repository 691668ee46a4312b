#include "Quorvel/Board/ScheduledTaskRow.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "../App/AppStateFixture.h"
#include "../Tasks/RecordingTaskTerminals.h"
#include "support/QStringPrinter.h"
#include "support/WidgetParts.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

using RowItem = ClaudeAdvice::ScheduleItem;

// An application state over a real project folder whose QUORVEL.md is scanned, a clock
// the test moves, and a recording terminal layer under the task runner.
struct ScheduledRowFixture {
    AppStateFixture app;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    AppState &state;
    RecordingTaskTerminals *terminals = nullptr;
    QUuid atlas;

    ScheduledRowFixture()
        : state(app.make())
    {
        state.setClock([this] { return now; });
        terminals = &RecordingTaskTerminals::installIn(state.taskRunner());
        state.taskRunner().setLoopInterval(1h);
        const QString folder = app.data.mkdir("atlas");
        atlas = app.library->addProject(folder).projectID;
        app.library->updateProject(atlas, [](Project &project) { project.name = QStringLiteral("Atlas & Co"); });
        writeTasks({"Write the docs", "Fix the build"}, {});
    }

    void writeTasks(const QStringList &next, const QStringList &done)
    {
        QByteArray text = "# Atlas\n\n## Next\n";
        for (const QString &task : next)
            text += "- [ ] " + task.toUtf8() + "\n";
        text += "\n## Done\n";
        for (const QString &task : done)
            text += "- [x] " + task.toUtf8() + "\n";
        QFile file(app.library->project(atlas)->folderPath + "/QUORVEL.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        ASSERT_TRUE(finish(state.scanInsights(*app.library->project(atlas), true)));
    }

    // The task as today's plan holds it, planned by hand.
    RowItem planned(const QString &task, bool today = true)
    {
        RowItem item;
        item.projectID = atlas;
        item.project = QStringLiteral("Atlas & Co");
        item.task = task;
        state.advice().addToSchedule(item, today);
        item.addedByYou = true;
        return item;
    }

    RecordingTaskTerminals::Tab *tabOf(const RowItem &item)
    {
        return terminals->find(state.taskRunner().runs().value(item.id()).tabID);
    }
    bool inPlan(const RowItem &item, bool today) const
    {
        const auto &schedule = state.advice().schedule();
        if (!schedule)
            return false;
        const QList<RowItem> &list = today ? schedule->plan.today : schedule->plan.week;
        return std::any_of(list.cbegin(), list.cend(), [&](const RowItem &entry) { return entry.id() == item.id(); });
    }
};

// Shown wide enough for every status line in full.
void showRow(ScheduledTaskRow &row)
{
    row.resize(900, 90);
    row.show();
}

QString statusOf(ScheduledTaskRow &row)
{
    row.flush();
    return widgetPart<QLabel>(row, "statusText")->text();
}

// The controls that show, left to right, as "title" or "[name]", with "(off)" when disabled.
QStringList controlsOf(ScheduledTaskRow &row)
{
    row.flush();
    QStringList shown;
    for (const char *name : {"show", "start", "takeOut", "stop"}) {
        auto *button = widgetPart<QAbstractButton>(row, name);
        if (!button || !button->isVisibleTo(&row))
            continue;
        const QString title = button->text().isEmpty() ? QStringLiteral("[") + name + "]" : button->text();
        shown << title + (button->isEnabled() ? "" : " (off)");
    }
    return shown;
}

QStringList menuOf(ScheduledTaskRow &row)
{
    std::unique_ptr<QMenu> menu(row.makeMenu(nullptr));
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("—") : action->text())
                + (action->isEnabled() ? "" : " (off)");
    return entries;
}

void triggerRowMenu(ScheduledTaskRow &row, const QString &title)
{
    std::unique_ptr<QMenu> menu(row.makeMenu(nullptr));
    for (QAction *action : menu->actions()) {
        if (action->text() == title) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
}

} // namespace

TEST(ScheduledTaskRowTest, ButtonsStartShowAndStopTheRun)
{
    ScheduledRowFixture f;
    // The row names Claude whichever agent runs the task.
    f.state.setCodingAgent(CodingAgent::codex);
    const RowItem item = f.planned("Write the docs");
    ScheduledTaskRow row(f.state, 1, item, true);
    showRow(row);

    EXPECT_EQ(widgetPart<QLabel>(row, "mark")->text(), "1");
    EXPECT_EQ(widgetPart<QLabel>(row, "project")->text(), "Atlas & Co");
    EXPECT_EQ(widgetPart<QLabel>(row, "project")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(widgetPartShows(row, "addedByYou"));
    EXPECT_FALSE(widgetPartShows(row, "problem"));
    EXPECT_EQ(statusOf(row), "Not started");
    EXPECT_EQ(controlsOf(row), QStringList {"Start"});
    EXPECT_EQ(widgetPart<QPushButton>(row, "start")->toolTip(),
        plainToolTip("Start Claude with this task in a new terminal of Atlas & Co"));

    widgetPart<QPushButton>(row, "start")->click();
    ASSERT_EQ(f.terminals->tabs.size(), 1);
    EXPECT_EQ(f.terminals->tabs[0].task, "Write the docs");
    EXPECT_EQ(statusOf(row), "Starting Claude…");
    EXPECT_EQ(controlsOf(row), (QStringList {"Show", "Stop"}));

    f.state.setSelection(SidebarItem::today());
    widgetPart<QPushButton>(row, "show")->click();
    EXPECT_EQ(f.terminals->selected, f.terminals->tabs[0].id);
    EXPECT_EQ(f.state.selection(), SidebarItem::project(f.atlas));

    f.terminals->change(f.tabOf(item)->id, [](auto &tab) { tab.activity = ClaudeActivity::working(); });
    EXPECT_EQ(statusOf(row), "Claude is working");
    f.terminals->change(f.tabOf(item)->id, [](auto &tab) { tab.activity = ClaudeActivity::needsYou("Allow Bash?"); });
    EXPECT_EQ(statusOf(row), "Needs you: Allow Bash?");
    // A live run stays in the plan until it is stopped.
    EXPECT_EQ(menuOf(row),
        (QStringList {"Move to This Week", "—", "Remove from Schedule (off)", "Stop it first to remove it. (off)"}));

    widgetPart<QPushButton>(row, "stop")->click();
    EXPECT_FALSE(f.terminals->tabs[0].open);
    EXPECT_EQ(statusOf(row), "Stopped");
    EXPECT_EQ(controlsOf(row), QStringList {"Start Again"});

    widgetPart<QPushButton>(row, "start")->click();
    ASSERT_EQ(f.terminals->tabs.size(), 2);
    EXPECT_EQ(statusOf(row), "Starting Claude…");
}

// A second task of a busy project waits: Start Now is held back until the project frees
// up, the cross takes it out of the line, and Start Now then starts it at once.
TEST(ScheduledTaskRowTest, WaitingRowFollowsItsProjectAndTheLine)
{
    ScheduledRowFixture f;
    const RowItem first = f.planned("Write the docs");
    const RowItem second = f.planned("Fix the build");
    f.state.startTask(first);
    ScheduledTaskRow row(f.state, 2, second, true);
    showRow(row);

    widgetPart<QPushButton>(row, "start")->click();
    EXPECT_TRUE(f.state.taskRunner().isInLine(second));
    EXPECT_EQ(statusOf(row), "Waiting in line");
    EXPECT_EQ(controlsOf(row), (QStringList {"Start Now (off)", "[takeOut]"}));
    EXPECT_EQ(widgetPart<QPushButton>(row, "start")->toolTip(), plainToolTip("Another task of Atlas & Co is running"));
    EXPECT_EQ(widgetPart<QToolButton>(row, "takeOut")->accessibleName(), "Take it out of the line");

    widgetPart<QToolButton>(row, "takeOut")->click();
    EXPECT_FALSE(f.state.taskRunner().isInLine(second));
    EXPECT_EQ(statusOf(row), "Not started");

    widgetPart<QPushButton>(row, "start")->click();
    EXPECT_EQ(statusOf(row), "Waiting in line");
    // The first run's tab goes away: its project is free, and the same row says so.
    f.terminals->change(f.tabOf(first)->id, [](auto &tab) {
        tab.open = false;
        tab.program = false;
    });
    EXPECT_EQ(controlsOf(row), (QStringList {"Start Now", "[takeOut]"}));
    EXPECT_EQ(widgetPart<QPushButton>(row, "start")->toolTip(), plainToolTip("Start it now, without waiting in line"));

    widgetPart<QPushButton>(row, "start")->click();
    ASSERT_EQ(f.terminals->tabs.size(), 2);
    EXPECT_EQ(f.terminals->tabs[1].task, "Fix the build");
    EXPECT_EQ(statusOf(row), "Starting Claude…");
}

TEST(ScheduledTaskRowTest, MenuMovesAndRemovesThroughThePlan)
{
    ScheduledRowFixture f;
    const RowItem item = f.planned("Write the docs");
    ScheduledTaskRow row(f.state, 1, item, true);
    showRow(row);
    EXPECT_TRUE(widgetPartShows(row, "menuButton"));
    EXPECT_EQ(widgetPart<QToolButton>(row, "menuButton")->accessibleName(), "Move or remove this task");

    triggerRowMenu(row, "Move to This Week");
    EXPECT_TRUE(f.inPlan(item, false));
    EXPECT_FALSE(f.inPlan(item, true));
    // The page hands the row its new place; the menu follows it.
    row.setItem(4, item, false);
    EXPECT_EQ(widgetPart<QLabel>(row, "mark")->text(), "4");
    EXPECT_EQ(menuOf(row), (QStringList {"Move to Today", "—", "Remove from Schedule"}));
    triggerRowMenu(row, "Move to Today");
    EXPECT_TRUE(f.inPlan(item, true));

    // Removing a waiting task takes it out of the line too.
    f.state.taskRunner().putInLine(item, false);
    EXPECT_EQ(statusOf(row), "Waiting in line");
    triggerRowMenu(row, "Remove from Schedule");
    EXPECT_FALSE(f.state.taskRunner().isInLine(item));
    EXPECT_FALSE(f.inPlan(item, true));
    EXPECT_FALSE(f.inPlan(item, false));

    // A run of an earlier plan: a dashed circle, no menu button and an empty menu.
    row.setItem(std::nullopt, item, std::nullopt);
    EXPECT_FALSE(widgetPartShows(row, "menuButton"));
    EXPECT_TRUE(menuOf(row).isEmpty());
    EXPECT_EQ(row.look().mark.symbol, "circle.dashed");
    EXPECT_FALSE(widgetPart<QLabel>(row, "mark")->pixmap().isNull());
}

TEST(ScheduledTaskRowTest, DoneProblemAndTickRedrawTheRow)
{
    ScheduledRowFixture f;
    const RowItem item = f.planned("Write the docs");
    ScheduledTaskRow row(f.state, 1, item, true);
    showRow(row);
    widgetPart<QPushButton>(row, "start")->click();

    // The grace ends without any change but the runner's tick.
    f.terminals->change(f.tabOf(item)->id, [](auto &tab) { tab.program = false; });
    EXPECT_EQ(statusOf(row), "Starting Claude…");
    f.now = f.now.addSecs(21);
    f.state.taskRunner().raiseTick();
    EXPECT_EQ(statusOf(row), "Ended before it was checked off");
    EXPECT_EQ(controlsOf(row), (QStringList {"Show", "Start Again"}));

    // Checked off in the file: a green check, the task struck through, Show while its tab is open.
    f.writeTasks({"Fix the build"}, {"Write the docs"});
    EXPECT_EQ(statusOf(row), "Done");
    EXPECT_EQ(row.look().mark.symbol, "checkmark.circle.fill");
    EXPECT_EQ(widgetPart<QLabel>(row, "mark")->accessibleName(), "Done");
    EXPECT_TRUE(widgetPart<QLabel>(row, "task")->font().strikeOut());
    EXPECT_EQ(controlsOf(row), QStringList {"Show"});
    f.terminals->change(f.tabOf(item)->id, [](auto &tab) { tab.open = false; });
    EXPECT_TRUE(controlsOf(row).isEmpty());

    // A task whose project left the library cannot start; the row says why.
    RowItem gone = item;
    gone.projectID = QUuid::createUuid();
    ScheduledTaskRow goneRow(f.state, 2, gone, true);
    showRow(goneRow);
    widgetPart<QPushButton>(goneRow, "start")->click();
    goneRow.flush();
    EXPECT_TRUE(widgetPartShows(goneRow, "problem"));
    EXPECT_EQ(widgetPart<QLabel>(goneRow, "problemText")->text(), "Can’t start: Its project folder wasn’t found.");
}
