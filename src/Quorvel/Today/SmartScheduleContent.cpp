/*
 * Turns a stored schedule into what the card draws: numbered rows for today and the week, a note,
 * a week title and the waiting lines. content() builds the rows and marks the first open one of
 * today. rowLook() then takes one such row with its task state and run status and settles its
 * mark, tooltips and control. No state is kept between calls.
 */
#include "Quorvel/Today/SmartScheduleContent.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel::SmartScheduleContent {

// Only parts with something to count are joined, so the dot appears just when there are both week
// tasks and waiting projects.
QString weekTitle(const ClaudeAdviceStore::Schedule &schedule)
{
    QStringList parts;
    const qsizetype weekCount = schedule.plan.week.size();
    if (weekCount > 0)
        parts << QStringLiteral("This week: %1 more %2")
                     .arg(weekCount)
                     .arg(weekCount == 1 ? QStringLiteral("task") : QStringLiteral("tasks"));
    if (!schedule.waiting.isEmpty())
        parts << QStringLiteral("%1 waiting").arg(schedule.waiting.size());
    return parts.join(QStringLiteral(" \u00B7 "));
}

Content content(const ClaudeAdviceStore::Schedule &schedule, bool todayIsDone, bool automatic,
                const std::function<ScheduleTaskState(const ClaudeAdvice::ScheduleItem &)> &taskState)
{
    Content result;
    const ClaudeAdvice::Plan &plan = schedule.plan;
    result.planIsEmpty = plan.isEmpty();
    if (!result.planIsEmpty) {
        bool nextFound = false;
        for (qsizetype i = 0; i < plan.today.size(); ++i) {
            // taskState is asked only until an open task turns up. With the states done, open,
            // open, row 2 gets isNext and row 3 does not.
            const bool isNext = !nextFound && taskState(plan.today.at(i)) == ScheduleTaskState::open;
            nextFound = nextFound || isNext;
            result.today.append(Row{int(i + 1), plan.today.at(i), isNext, true});
        }
        if (todayIsDone)
            result.doneNote = automatic
                ? QStringLiteral("Today\u2019s tasks are done. A new plan comes in a moment.")
                : QStringLiteral("Today\u2019s tasks are done. Press Plan Again for more.");
    }
    // Returning here leaves weekTitle unset. An empty plan with waiting projects goes on, so those
    // projects are still listed.
    if (plan.week.isEmpty() && schedule.waiting.isEmpty())
        return result;
    result.weekTitle = weekTitle(schedule);
    // Numbers run on across both lists: with 3 tasks today, the week's first row is 3 + 0 + 1 = 4.
    const qsizetype todayCount = plan.today.size();
    for (qsizetype i = 0; i < plan.week.size(); ++i)
        result.week.append(Row{int(todayCount + i + 1), plan.week.at(i), false, false});
    for (const ClaudeAdvice::Waiting &waiting : schedule.waiting)
        result.waiting << isolatedText(waiting.project) + QStringLiteral(": ") + isolatedText(waiting.reason);
    return result;
}

bool canStartIn(const FolderAvailability &availability)
{
    return availability.kind() == FolderAvailability::Kind::available
        || availability.kind() == FolderAvailability::Kind::moved;
}

namespace {

// A done, ended or stopped run can be started again, so these share the start controls with a task
// not yet started; isNext only picks which of the two forms is used.
RowLook::Control controlFor(TaskRunStatus status, bool isNext)
{
    switch (status) {
    case TaskRunStatus::waiting:
        return RowLook::Control::waitingInLine;
    case TaskRunStatus::notStarted:
    case TaskRunStatus::done:
    case TaskRunStatus::ended:
    case TaskRunStatus::stopped:
        return isNext ? RowLook::Control::startProminent : RowLook::Control::startIcon;
    case TaskRunStatus::starting:
    case TaskRunStatus::working:
    case TaskRunStatus::ready:
    case TaskRunStatus::needsYou:
        return RowLook::Control::show;
    }
    return RowLook::Control::none;
}

} // namespace

RowLook rowLook(const Row &row, bool projectFound, ScheduleTaskState state, TaskRunStatus runStatus,
                bool folderUsable)
{
    const bool open = state == ScheduleTaskState::open;
    const QString project = isolatedText(row.item.project);
    RowLook look;
    look.mark = state == ScheduleTaskState::done ? RowLook::Mark::done
        : open                                   ? RowLook::Mark::openNumber
                                                 : RowLook::Mark::goneNumber;
    look.struck = !open;
    look.nameIsLink = projectFound;
    look.showsReasons = row.showsReasons && open;
    // Filled before the early return below, so a week row keeps its reasons even when it gets no
    // control.
    if (!row.showsReasons)
        for (const QString &reason : row.item.reasons)
            look.textToolTip += (look.textToolTip.isEmpty() ? QString() : QStringLiteral("\n")) + isolatedText(reason);
    // Any one of these leaves the control at none with no tooltip, whatever runStatus says: a task
    // at work loses its show control too once the folder is unusable.
    if (!projectFound || !open || !folderUsable)
        return look;
    look.control = controlFor(runStatus, row.isNext);
    switch (look.control) {
    case RowLook::Control::waitingInLine:
        look.controlToolTip = QStringLiteral("Another Claude is busy in ") + project
            + QStringLiteral(". This task starts when it\u2019s done.");
        break;
    case RowLook::Control::startProminent:
        look.controlToolTip =
            QStringLiteral("Open ") + project + QStringLiteral(" and start Claude with this task");
        break;
    case RowLook::Control::startIcon:
        look.controlToolTip = QStringLiteral("Start Claude with this task");
        break;
    case RowLook::Control::show:
        look.controlToolTip = QStringLiteral("Open its terminal");
        break;
    case RowLook::Control::none:
        break;
    }
    return look;
}

} // namespace quorvel::SmartScheduleContent
