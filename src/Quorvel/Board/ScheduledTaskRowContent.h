#pragma once

#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

// What one row of the Scheduled page shows for its planned task: the leading mark, the
// text column, the status line, the start problem, the buttons with their help texts and
// enabled states, and its menu entries, all chosen from the task's run status, the
// runner's problem for it and the few facts the buttons ask for. The texts name Claude
// whichever coding agent runs the task. Pure; any thread.
namespace ScheduledTaskRowContent {

// How a mark, symbol or text is coloured; the row turns it into the palette's colour.
enum class Tint { primary, secondary, tertiary, blue, green, orange };

// The leading mark: a symbol, or the row's number when `symbol` is empty.
struct LeadingMark {
    QString symbol;
    std::optional<int> number;
    Tint tint = Tint::secondary;

    friend bool operator==(const LeadingMark &, const LeadingMark &) = default;
};
// A check once done, else the number, else a dashed circle.
LeadingMark leadingMark(const std::optional<int> &number, const TaskRunStatus &status);

struct StatusLine {
    QString symbol;
    // The symbol's colour; the text is always secondary.
    Tint tint = Tint::secondary;
    QString text;

    friend bool operator==(const StatusLine &, const StatusLine &) = default;
};
StatusLine statusLine(const TaskRunStatus &status);

enum class Action { start, removeFromLine, show, stop };

// One control of the row: a text button, or an icon button when `symbol` is set.
struct Button {
    Action action = Action::start;
    QString title;
    QString symbol;
    // The icon button's label for assistive tools.
    QString accessibleName;
    // Empty for none.
    QString help;
    bool enabled = true;

    friend bool operator==(const Button &, const Button &) = default;
};

// What the buttons ask of the state, read only for the statuses that need it.
struct ButtonFacts {
    // The run's terminal tab is still open (done, ended and stopped rows).
    std::function<bool()> hasOpenTerminal;
    // The task's project is missing or has a run that keeps it busy ("Start Now").
    std::function<bool()> projectIsBusy;
};
// Left to right; `project` is the item's project name.
QList<Button> buttons(const TaskRunStatus &status, const QString &project, const ButtonFacts &facts);

enum class MenuEntry { moveToToday, moveToThisWeek, divider, removeFromSchedule, stopFirst };

struct MenuItem {
    MenuEntry entry = MenuEntry::divider;
    QString title;
    bool enabled = true;

    friend bool operator==(const MenuItem &, const MenuItem &) = default;
};
// The same for the menu button and the context menu; none for a row outside the plan.
QList<MenuItem> menuItems(const std::optional<bool> &inToday, const TaskRunStatus &status);

// Everything the row shows but its menu, so that it redraws only what changed.
struct Look {
    LeadingMark mark;
    QString project;
    QString task;
    // Struck through and secondary once done.
    bool taskIsDone = false;
    bool addedByYou = false;
    // The text column's help: the reasons, one per line.
    QString reasons;
    StatusLine status;
    // "Can’t start: " and the runner's problem.
    std::optional<QString> problem;
    QList<Button> buttons;
    // The menu button shows (the row is in today's list or the week's).
    bool hasMenu = false;

    friend bool operator==(const Look &, const Look &) = default;
};

Look look(const std::optional<int> &number, const ClaudeAdvice::ScheduleItem &item, const std::optional<bool> &inToday,
    const TaskRunStatus &status, const std::optional<QString> &problem, const ButtonFacts &facts);

} // namespace ScheduledTaskRowContent

} // namespace quorvel
