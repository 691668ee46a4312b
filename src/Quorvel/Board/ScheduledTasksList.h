#pragma once

#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorvel {

// What the Scheduled page lists and counts: the plan's numbered rows for today and the
// week, the runs left from an earlier plan, how many tasks run and wait, the ones Start All
// may start, and the summary line. The project filter is a test the caller makes from the
// project lookup. Pure; any thread.
namespace ScheduledTasksList {

// One row of a section: plan rows carry their number, runs of an earlier plan none.
struct Row {
    std::optional<int> number;
    ClaudeAdvice::ScheduleItem item;

    friend bool operator==(const Row &, const Row &) = default;
};

// Whether an item belongs on the page.
using Match = std::function<bool(const ClaudeAdvice::ScheduleItem &)>;
// The identifier of the item's project, none when no project of the library is its own.
using ProjectOf = std::function<std::optional<QUuid>(const ClaudeAdvice::ScheduleItem &)>;
using StatusOf = std::function<TaskRunStatus(const ClaudeAdvice::ScheduleItem &)>;

// Without a filter every item matches; with one, the items whose project is found and is
// the filter's. `projectOf` is asked only under a filter.
Match projectMatch(const std::optional<QUuid> &filter, ProjectOf projectOf);

// Numbers the items from `from` in list order, then keeps the matching ones: a row shows
// the same number with and without a filter.
QList<Row> numbered(const QList<ClaudeAdvice::ScheduleItem> &items, int from, const Match &matches);

// The items of the runs (`runItems`, in the runs' order) that the plan no longer holds
// (all of them without a schedule), matching ones only, stably sorted by project name in
// code-point order.
QList<ClaudeAdvice::ScheduleItem> earlier(const QList<ClaudeAdvice::ScheduleItem> &runItems,
    const std::optional<ClaudeAdvice::Plan> &plan, const Match &matches);

// The page's three sections.
struct Lists {
    QList<Row> today;
    // Numbered on from the whole of today's list, filtered or not.
    QList<Row> week;
    QList<ClaudeAdvice::ScheduleItem> earlier;

    // Today's items, then the week's, then the earlier ones.
    QList<ClaudeAdvice::ScheduleItem> all() const;
    bool isEmpty() const { return today.isEmpty() && week.isEmpty() && earlier.isEmpty(); }

    friend bool operator==(const Lists &, const Lists &) = default;
};
Lists lists(const std::optional<ClaudeAdvice::Plan> &plan, const QList<ClaudeAdvice::ScheduleItem> &runItems,
    const Match &matches);

struct Counts {
    // Items of the lists whose run is starting, working, ready or needs the user.
    qsizetype running = 0;
    // Entries of the waiting line that match.
    qsizetype waiting = 0;
    // Today's items that have not started, ended or were stopped, in today's order.
    QList<ClaudeAdvice::ScheduleItem> startable;

    friend bool operator==(const Counts &, const Counts &) = default;
};
// Asks each item's status once.
Counts counts(
    const Lists &lists, const QList<ClaudeAdvice::ScheduleItem> &line, const Match &matches, const StatusOf &statusOf);

// "2 running · 1 waiting · up to 3 at a time, one per project", the zero counts left out,
// the first letter upper-cased.
QString summary(qsizetype running, qsizetype waiting);

} // namespace ScheduledTasksList

} // namespace quorvel
