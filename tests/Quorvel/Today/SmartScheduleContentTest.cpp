/*
 * Checks the schedule's content as plain data: schedules are built in memory, and the rows, titles
 * and looks that come back are compared value by value, with no widget involved. The helpers fill
 * a store schedule with a chosen number of tasks for today, tasks for the week and waiting
 * projects. content() turns that into numbered rows and asks a callback for the state of a task,
 * so a test decides what is open, done or gone. rowLook() is tested apart from it, on rows built
 * by hand, so that run status, folder and project can vary freely.
 */
#include "Quorvel/Today/SmartScheduleContent.h"

#include <gtest/gtest.h>

using namespace quorvel;
using SmartScheduleContent::Row;
using SmartScheduleContent::RowLook;

namespace {

// Every item gets the same project name, which holds an ampersand. The tooltips expected further
// down contain a plain "&", so they also pin that the name goes in as it is, neither doubled nor
// turned into an entity.
ClaudeAdvice::ScheduleItem contentItem(const QString &task, QStringList reasons = {})
{
    ClaudeAdvice::ScheduleItem item;
    item.project = QStringLiteral("Atlas & Co");
    item.task = task;
    item.reasons = std::move(reasons);
    return item;
}

// Tasks are named by a zero-based index, so "today 2" is the third one. The test for the next task
// reads the last digit of the name back as a list index, so names must keep ending in it, and more
// than ten tasks for today would make indexes repeat.
ClaudeAdviceStore::Schedule contentSchedule(int today, int week, int waiting)
{
    ClaudeAdviceStore::Schedule schedule;
    for (int i = 0; i < today; ++i)
        schedule.plan.today << contentItem(QStringLiteral("today %1").arg(i));
    for (int i = 0; i < week; ++i)
        schedule.plan.week << contentItem(QStringLiteral("week %1").arg(i));
    for (int i = 0; i < waiting; ++i)
        schedule.waiting << ClaudeAdvice::Waiting{QStringLiteral("P%1").arg(i), QStringLiteral("review")};
    return schedule;
}

// Reduces rows to their numbers in row order, so one list comparison checks how many rows there
// are, their order and their numbering.
QList<int> numbersOf(const QList<Row> &rows)
{
    QList<int> numbers;
    for (const Row &row : rows)
        numbers << row.number;
    return numbers;
}

} // namespace

TEST(SmartScheduleContentTest, WeekTitleCountsTasksAndWaitingProjects)
{
    struct Case {
        int week, waiting;
        const char *title;
    };
    // Each count adds its part only when above zero, and the middle dot appears only between two
    // parts. A count of 1 drops the plural "s" of "tasks". With neither, this function gives an
    // empty text, while content() reports no title at all.
    const Case cases[] = {
        {4, 2, "This week: 4 more tasks \u00B7 2 waiting"},
        {1, 0, "This week: 1 more task"},
        {0, 3, "3 waiting"},
        {0, 1, "1 waiting"},
        {12, 0, "This week: 12 more tasks"},
        {0, 0, ""},
    };
    // Today's count stays at 2 throughout, which shows that today's tasks never enter the title:
    // the last case still expects an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(SmartScheduleContent::weekTitle(contentSchedule(2, c.week, c.waiting)),
                  QString::fromUtf8(c.title))
            << c.week << " " << c.waiting;
}

TEST(SmartScheduleContentTest, RowsNumberOnFromTodayIntoTheWeek)
{
    const auto allOpen = [](const ClaudeAdvice::ScheduleItem &) { return ScheduleTaskState::open; };
    struct Case {
        int today, week;
        QList<int> todayNumbers, weekNumbers;
    };
    // The week goes on from today's last number: 3 and 2 tasks give 1, 2, 3 and then 4, 5. With
    // nothing for today the week starts at 1.
    const Case cases[] = {
        {3, 2, {1, 2, 3}, {4, 5}},
        {0, 3, {}, {1, 2, 3}},
        {2, 0, {1, 2}, {}},
    };
    for (const Case &c : cases) {
        const auto content =
            SmartScheduleContent::content(contentSchedule(c.today, c.week, 0), false, false, allOpen);
        EXPECT_EQ(numbersOf(content.today), c.todayNumbers) << c.today << "+" << c.week;
        EXPECT_EQ(numbersOf(content.week), c.weekNumbers) << c.today << "+" << c.week;
        // No project waits in these schedules, so the title depends on the week's tasks alone.
        EXPECT_EQ(content.weekTitle.has_value(), c.week > 0);
        for (const Row &row : content.today)
            EXPECT_TRUE(row.showsReasons);
        // Week rows are never next, even in the case where today is empty and the first open task
        // is in the week.
        for (const Row &row : content.week) {
            EXPECT_FALSE(row.showsReasons);
            EXPECT_FALSE(row.isNext);
        }
    }
}

TEST(SmartScheduleContentTest, NextIsTheFirstOpenTaskOfToday)
{
    const auto schedule = contentSchedule(3, 1, 0);
    // The returned callback keeps its own copy of the list, as it is used after this call has
    // ended. It maps "today 1" to list.at(1), so each case needs one state for each of today's
    // three tasks.
    const auto states = [](QList<ScheduleTaskState> list) {
        return [list](const ClaudeAdvice::ScheduleItem &item) {
            return list.at(item.task.back().digitValue());
        };
    };
    using S = ScheduleTaskState;
    struct Case {
        QList<S> states;
        QList<bool> next;
    };
    // Done and gone tasks are both passed over: gone, done, open marks the third row. With no open
    // task left, no row is marked.
    const Case cases[] = {
        {{S::open, S::open, S::open}, {true, false, false}},
        {{S::done, S::open, S::open}, {false, true, false}},
        {{S::gone, S::done, S::open}, {false, false, true}},
        {{S::done, S::gone, S::done}, {false, false, false}},
    };
    for (const Case &c : cases) {
        const auto content = SmartScheduleContent::content(schedule, false, false, states(c.states));
        QList<bool> next;
        for (const Row &row : content.today)
            next << row.isNext;
        EXPECT_EQ(next, c.next);
    }
}

TEST(SmartScheduleContentTest, EmptyPlanDoneNoteAndWaitingList)
{
    const auto allDone = [](const ClaudeAdvice::ScheduleItem &) { return ScheduleTaskState::done; };

    // Emptiness is about tasks only. Two waiting projects leave the plan empty, yet they still
    // fill the week title and the waiting list.
    const auto onlyWaiting = SmartScheduleContent::content(contentSchedule(0, 0, 2), true, true, allDone);
    EXPECT_TRUE(onlyWaiting.planIsEmpty);
    EXPECT_FALSE(onlyWaiting.doneNote) << "an empty plan shows its own sentence, not the done note";
    EXPECT_EQ(onlyWaiting.weekTitle, QStringLiteral("2 waiting"));
    EXPECT_TRUE(onlyWaiting.week.isEmpty());
    EXPECT_EQ(onlyWaiting.waiting, (QStringList{QStringLiteral("P0: review"), QStringLiteral("P1: review")}));

    // A project's name and its reason each lay out on their own, with direction controls shown.
    ClaudeAdviceStore::Schedule spoofed = contentSchedule(0, 0, 0);
    spoofed.waiting = {{QString::fromUtf8("\u05D0\u05D1"), QString::fromUtf8("the account \u202Elive")}};
    // Each part sits in its own pair of isolates, U+2068 and U+2069, so the right-to-left name
    // can't reorder the colon or the reason. The override inside the reason turns into visible
    // text. The plain names above come back without isolates.
    EXPECT_EQ(SmartScheduleContent::content(spoofed, false, false, allDone).waiting,
              QStringList{QString::fromUtf8("\u2068\u05D0\u05D1\u2069: \u2068the account \u27E8U+202E\u27E9live\u2069")});

    const auto nothing = SmartScheduleContent::content(contentSchedule(0, 0, 0), false, false, allDone);
    EXPECT_TRUE(nothing.planIsEmpty);
    EXPECT_FALSE(nothing.weekTitle);

    // The first flag decides whether the note appears at all, and the second only picks its
    // ending: a plan that comes by itself, or the button to press.
    EXPECT_EQ(SmartScheduleContent::content(contentSchedule(2, 0, 0), true, true, allDone).doneNote,
              QStringLiteral("Today\u2019s tasks are done. A new plan comes in a moment."));
    EXPECT_EQ(SmartScheduleContent::content(contentSchedule(2, 0, 0), true, false, allDone).doneNote,
              QStringLiteral("Today\u2019s tasks are done. Press Plan Again for more."));
    EXPECT_FALSE(SmartScheduleContent::content(contentSchedule(2, 0, 0), false, true, allDone).doneNote);
}

TEST(SmartScheduleContentTest, RowLookOverStateRunStatusFolderAndNext)
{
    using S = ScheduleTaskState;
    using R = TaskRunStatus;
    using M = RowLook::Mark;
    using C = RowLook::Control;
    struct Case {
        S state;
        R run;
        bool found, usable, isNext;
        M mark;
        bool struck, reasons;
        C control;
        const char *controlTip;
    };
    const char *prominentTip = "Open Atlas & Co and start Claude with this task";
    // Mark, strike-through and reasons follow the task's state alone. The control needs an open
    // task, a known project and a usable folder, and then follows the run: a run that ended,
    // stopped or is done can be started again, a waiting one explains the queue, and a live one
    // leads to its terminal. Being next only chooses between the prominent button and the icon.
    const Case cases[] = {
        {S::open, R::notStarted, true, true, true, M::openNumber, false, true, C::startProminent, prominentTip},
        {S::open, R::notStarted, true, true, false, M::openNumber, false, true, C::startIcon,
         "Start Claude with this task"},
        {S::open, R::ended, true, true, true, M::openNumber, false, true, C::startProminent, prominentTip},
        {S::open, R::stopped, true, true, false, M::openNumber, false, true, C::startIcon,
         "Start Claude with this task"},
        {S::open, R::done, true, true, true, M::openNumber, false, true, C::startProminent, prominentTip},
        {S::open, R::waiting, true, true, true, M::openNumber, false, true, C::waitingInLine,
         "Another Claude is busy in Atlas & Co. This task starts when it\u2019s done."},
        {S::open, R::starting, true, true, false, M::openNumber, false, true, C::show, "Open its terminal"},
        {S::open, R::working, true, true, true, M::openNumber, false, true, C::show, "Open its terminal"},
        {S::open, R::ready, true, true, true, M::openNumber, false, true, C::show, "Open its terminal"},
        {S::open, R::needsYou, true, true, true, M::openNumber, false, true, C::show, "Open its terminal"},
        // No control without a usable folder or a known project, or once the task is finished.
        {S::open, R::notStarted, true, false, true, M::openNumber, false, true, C::none, ""},
        {S::open, R::working, false, true, true, M::openNumber, false, true, C::none, ""},
        {S::done, R::notStarted, true, true, false, M::done, true, false, C::none, ""},
        {S::gone, R::working, true, true, false, M::goneNumber, true, false, C::none, ""},
    };
    for (const Case &c : cases) {
        // The row itself allows reasons, as today's rows do, so where they are expected to be
        // hidden it is rowLook() that hides them.
        const Row row{1, contentItem(QStringLiteral("Ship it"), {QStringLiteral("soon")}), c.isNext, true};
        const RowLook look = SmartScheduleContent::rowLook(row, c.found, c.state, c.run, c.usable);
        const auto where = ::testing::Message() << "state " << int(c.state) << " run " << int(c.run) << " found "
                                                << c.found << " usable " << c.usable << " next " << c.isNext;
        EXPECT_EQ(look.mark, c.mark) << where;
        EXPECT_EQ(look.struck, c.struck) << where;
        EXPECT_EQ(look.showsReasons, c.reasons) << where;
        // The link needs only a known project: it stays when the folder can't be used or the task
        // is finished.
        EXPECT_EQ(look.nameIsLink, c.found) << where;
        EXPECT_EQ(look.control, c.control) << where;
        EXPECT_EQ(look.controlToolTip, QString::fromUtf8(c.controlTip)) << where;
        EXPECT_TRUE(look.textToolTip.isEmpty()) << "today's rows carry no tooltip";
    }
}

TEST(SmartScheduleContentTest, WeekRowsKeepReasonsAsTheirToolTip)
{
    // A week row has its own reasons flag off, so the two reasons move to the tooltip, one on each
    // line. It is open and startable but not next, hence the icon.
    const Row week{4, contentItem(QStringLiteral("Ship it"), {QStringLiteral("one"), QStringLiteral("two")}), false,
                   false};
    const RowLook look =
        SmartScheduleContent::rowLook(week, true, ScheduleTaskState::open, TaskRunStatus::notStarted, true);
    EXPECT_FALSE(look.showsReasons);
    EXPECT_EQ(look.textToolTip, QStringLiteral("one\ntwo"));
    EXPECT_EQ(look.control, RowLook::Control::startIcon);
}

TEST(SmartScheduleContentTest, OnlyAvailableOrMovedFoldersLetATaskStart)
{
    EXPECT_TRUE(SmartScheduleContent::canStartIn(FolderAvailability::available()));
    EXPECT_TRUE(SmartScheduleContent::canStartIn(FolderAvailability::moved(QStringLiteral("/elsewhere"))));
    EXPECT_FALSE(SmartScheduleContent::canStartIn(FolderAvailability::missing()));
    // A path that exists isn't enough: a file in the folder's place and a folder that can't be
    // read are refused like a missing one.
    EXPECT_FALSE(SmartScheduleContent::canStartIn(FolderAvailability::notADirectory()));
    EXPECT_FALSE(SmartScheduleContent::canStartIn(FolderAvailability::unreadable(QStringLiteral("Permission denied"))));
}
