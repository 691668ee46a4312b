#pragma once

#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

// What the Smart Schedule card shows of a stored schedule, and how each planned task's
// row looks: pure functions of the schedule, the task states and the run statuses, so
// the card only draws them.
namespace SmartScheduleContent {

// The week disclosure's title: "This week: 4 more tasks · 2 waiting", "This week: 1 more
// task", "3 waiting"; empty when both lists are empty.
QString weekTitle(const ClaudeAdviceStore::Schedule &schedule);

// One planned task's row.
struct Row {
    int number = 0;
    ClaudeAdvice::ScheduleItem item;
    // The first open task of today.
    bool isNext = false;
    // Today's rows show reasons; the week's do not.
    bool showsReasons = false;

    friend bool operator==(const Row &, const Row &) = default;
};

struct Content {
    // Neither today nor the week holds a task.
    bool planIsEmpty = false;
    QList<Row> today;
    // The note under today's rows once every task of today is finished.
    std::optional<QString> doneNote;
    // The week disclosure's title; none when there is no week and nothing waits.
    std::optional<QString> weekTitle;
    // Numbered on after today's rows.
    QList<Row> week;
    // "<project>: <reason>" for each waiting project, in stored order.
    QStringList waiting;
};

inline const QString emptyPlanText =
    QStringLiteral("Nothing to plan: every project is done, waiting, or not in progress.");

Content content(const ClaudeAdviceStore::Schedule &schedule, bool todayIsDone, bool automatic,
                const std::function<ScheduleTaskState(const ClaudeAdvice::ScheduleItem &)> &taskState);

// How a row looks.
struct RowLook {
    enum class Mark {
        // The number, secondary.
        openNumber,
        // The number, tertiary.
        goneNumber,
        // A green check mark.
        done,
    };
    enum class Control { none, waitingInLine, startProminent, startIcon, show };

    Mark mark = Mark::openNumber;
    // The task's text is struck through and secondary.
    bool struck = false;
    // The project's name opens the project.
    bool nameIsLink = false;
    // The reasons stand as bullets under the text.
    bool showsReasons = false;
    // The text column's tooltip: a week row's reasons, one per line; none for today's.
    QString textToolTip;
    Control control = Control::none;
    QString controlToolTip;

    friend bool operator==(const RowLook &, const RowLook &) = default;
};

// Whether a project's folder lets a task start there.
bool canStartIn(const FolderAvailability &availability);

RowLook rowLook(const Row &row, bool projectFound, ScheduleTaskState state, TaskRunStatus runStatus,
                bool folderUsable);

} // namespace SmartScheduleContent

} // namespace quorvel
