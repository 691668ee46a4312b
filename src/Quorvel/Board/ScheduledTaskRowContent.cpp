/*
 * Turns a task's run status and a few facts about it into plain values that a row can draw or
 * compare. `look` gathers everything but the menu: it isolates the item's texts, then asks the
 * other functions for the mark, the status line and the buttons. `menuItems` stands apart and
 * chooses its entries from the list the task is in and from whether its run is live. No state is
 * kept between calls, so equal inputs and equal answers from the `ButtonFacts` callbacks give
 * equal results.
 */
#include "Quorvel/Board/ScheduledTaskRowContent.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel::ScheduledTaskRowContent {

namespace {

const QString scheduledOpenTerminalHelp = QStringLiteral("Open its terminal");

// Leaves `symbol` empty, which is what makes the row's control a text button instead of an icon
// button.
Button scheduledTextButton(Action action, const QString &title, const QString &help = QString(), bool enabled = true)
{
    return Button {action, title, QString(), QString(), help, enabled};
}

} // namespace

// The order of the tests is the rule: done comes before the number, so task 3 shows "3" until it
// is done and the check afterwards.
LeadingMark leadingMark(const std::optional<int> &number, const TaskRunStatus &status)
{
    if (status == TaskRunStatus::done)
        return {QStringLiteral("checkmark.circle.fill"), std::nullopt, Tint::green};
    if (number)
        return {QString(), number, Tint::secondary};
    return {QStringLiteral("circle.dashed"), std::nullopt, Tint::secondary};
}

StatusLine statusLine(const TaskRunStatus &status)
{
    switch (status.kind()) {
    case TaskRunStatus::notStarted:
        return {QStringLiteral("circle"), Tint::secondary, QStringLiteral("Not started")};
    case TaskRunStatus::waiting:
        return {QStringLiteral("hourglass"), Tint::secondary, QStringLiteral("Waiting in line")};
    case TaskRunStatus::starting:
        return {QStringLiteral("ellipsis.circle"), Tint::secondary, QStringLiteral("Starting Claude…")};
    case TaskRunStatus::working:
        return {QStringLiteral("circle.fill"), Tint::blue, QStringLiteral("Claude is working")};
    case TaskRunStatus::ready:
        return {QStringLiteral("circle.fill"), Tint::green, QStringLiteral("Claude answered and waits for you")};
    // The run's message follows the label only when there is one, so an empty message leaves no
    // dangling colon.
    case TaskRunStatus::needsYou:
        return {QStringLiteral("exclamationmark.circle.fill"), Tint::orange,
            status.message().isEmpty() ? QStringLiteral("Needs you")
                                       : QStringLiteral("Needs you: ") + status.message()};
    case TaskRunStatus::done:
        return {QStringLiteral("checkmark"), Tint::secondary, QStringLiteral("Done")};
    case TaskRunStatus::ended:
        return {QStringLiteral("stop.circle"), Tint::secondary, QStringLiteral("Ended before it was checked off")};
    case TaskRunStatus::stopped:
        return {QStringLiteral("stop.circle"), Tint::secondary, QStringLiteral("Stopped")};
    }
    // Reached only for a kind that no case names; the empty line has neither symbol nor text.
    return {};
}

// Either callback may be unset. Without `projectIsBusy` the project counts as busy, so Start Now
// is disabled; without `hasOpenTerminal` the terminal counts as closed, so Show is left out.
QList<Button> buttons(const TaskRunStatus &status, const QString &project, const ButtonFacts &facts)
{
    switch (status.kind()) {
    case TaskRunStatus::notStarted:
        return {scheduledTextButton(Action::start, QStringLiteral("Start"),
            QStringLiteral("Start Claude with this task in a new terminal of ") + project)};
    case TaskRunStatus::waiting: {
        // The project may be busy with another task, or gone from the library.
        const bool busy = !facts.projectIsBusy || facts.projectIsBusy();
        // An icon button has no title, so the same sentence serves as its help and as its name for
        // assistive tools.
        const QString takeOut = QStringLiteral("Take it out of the line");
        return {scheduledTextButton(Action::start, QStringLiteral("Start Now"),
                    busy ? QStringLiteral("Another task of ") + project + QStringLiteral(" is running")
                         : QStringLiteral("Start it now, without waiting in line"),
                    !busy),
            Button {Action::removeFromLine, QString(), QStringLiteral("xmark.circle.fill"), takeOut, takeOut, true}};
    }
    // These four kinds share their buttons: a run that is under way can be shown or stopped, but
    // not started a second time.
    case TaskRunStatus::starting:
    case TaskRunStatus::working:
    case TaskRunStatus::ready:
    case TaskRunStatus::needsYou:
        return {scheduledTextButton(Action::show, QStringLiteral("Show"), scheduledOpenTerminalHelp),
            scheduledTextButton(
                Action::stop, QStringLiteral("Stop"), QStringLiteral("Stop Claude and close its terminal"))};
    case TaskRunStatus::done:
        // A done task offers no way to start it again; once its terminal is closed the row has no
        // buttons at all.
        if (facts.hasOpenTerminal && facts.hasOpenTerminal())
            return {scheduledTextButton(Action::show, QStringLiteral("Show"), scheduledOpenTerminalHelp)};
        return {};
    case TaskRunStatus::ended:
    case TaskRunStatus::stopped: {
        QList<Button> shown;
        // Show joins only while there is a terminal to open, and it stands before Start Again,
        // which is offered either way.
        if (facts.hasOpenTerminal && facts.hasOpenTerminal())
            shown.append(scheduledTextButton(Action::show, QStringLiteral("Show")));
        shown.append(scheduledTextButton(Action::start, QStringLiteral("Start Again")));
        return shown;
    }
    }
    return {};
}

QList<MenuItem> menuItems(const std::optional<bool> &inToday, const TaskRunStatus &status)
{
    // An item outside the plan has no list to move to or be removed from. `look` sets `hasMenu` by
    // the same test, so the menu button and these entries appear together.
    if (!inToday)
        return {};
    QList<MenuItem> items;
    if (*inToday)
        items.append({MenuEntry::moveToThisWeek, QStringLiteral("Move to This Week"), true});
    else
        items.append({MenuEntry::moveToToday, QStringLiteral("Move to Today"), true});
    items.append({MenuEntry::divider, QString(), true});
    // A live run is stopped before its task leaves the plan.
    const bool live = status.isRunning();
    // For a live run the entry stays in place but disabled, and the entry added after it, disabled
    // as well, tells the user why.
    items.append({MenuEntry::removeFromSchedule, QStringLiteral("Remove from Schedule"), !live});
    if (live)
        items.append({MenuEntry::stopFirst, QStringLiteral("Stop it first to remove it."), false});
    return items;
}

Look look(const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item, const std::optional<bool> &inToday,
    const TaskRunStatus &status, const std::optional<QString> &problem, const ButtonFacts &facts)
{
    Look shown;
    shown.mark = leadingMark(number, status);
    // The plan's names, tasks and reasons come from project files and from Claude: their
    // direction controls show and each lays out on its own.
    const QString project = isolatedText(item.project);
    shown.project = project;
    shown.task = isolatedText(item.task);
    shown.taskIsDone = status == TaskRunStatus::done;
    shown.addedByYou = item.addedByYou.value_or(false);
    // The break goes in front of a reason once there is text before it, so "a" and "b" give two
    // lines with none trailing. Each reason is isolated separately, so one can't affect the
    // direction of the next.
    for (const QString &reason : item.reasons)
        shown.reasons += (shown.reasons.isEmpty() ? QString() : QStringLiteral("\n")) + isolatedText(reason);
    shown.status = statusLine(status);
    if (problem)
        shown.problem = QStringLiteral("Can’t start: ") + isolatedText(*problem);
    // Gets the isolated name, since the help texts set it inside sentences of their own.
    shown.buttons = buttons(status, project, facts);
    shown.hasMenu = inToday.has_value();
    return shown;
}

} // namespace quorvel::ScheduledTaskRowContent
