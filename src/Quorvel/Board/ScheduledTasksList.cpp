/*
 * Sorts the plan and the runs into the page's three sections and counts what runs, waits and can
 * start. `lists` builds the sections with `numbered` and `earlier`; its result then goes to
 * `counts`, whose two totals feed `summary`. The same `Match` should go to `lists` and `counts`,
 * or the waiting total would cover other items than the rows do.
 */
#include "Quorvel/Board/ScheduledTasksList.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace quorvel::ScheduledTasksList {

// The returned test owns its copy of the filter and of the lookup, so it may outlive the
// arguments. Whatever `projectOf` itself refers to must still live as long as the test is used.
Match projectMatch(const std::optional<QUuid> &filter, ProjectOf projectOf)
{
    if (!filter)
        return [](const ClaudeAdvice::ScheduleItem &) { return true; };
    return [filter = *filter, projectOf = std::move(projectOf)](const ClaudeAdvice::ScheduleItem &item) {
        const std::optional<QUuid> project = projectOf(item);
        return project && *project == filter;
    };
}

// The number comes from the position in the full list: from 4, with items a, b and c of which only
// b and c match, the rows carry 5 and 6.
QList<Row> numbered(const QList<ClaudeAdvice::ScheduleItem> &items, int from, const Match &matches)
{
    QList<Row> rows;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (matches(items.at(i)))
            rows.append({from + int(i), items.at(i)});
    }
    return rows;
}

QList<ClaudeAdvice::ScheduleItem> earlier(const QList<ClaudeAdvice::ScheduleItem> &runItems,
    const std::optional<ClaudeAdvice::Plan> &plan, const Match &matches)
{
    // The plan's identifiers as Plan::contains compares them, looked up once per run.
    QSet<QString> planned;
    // Without a plan the set stays empty, so each matching run counts as earlier.
    if (plan) {
        for (const QList<ClaudeAdvice::ScheduleItem> *list : {&plan->today, &plan->week}) {
            for (const ClaudeAdvice::ScheduleItem &item : *list)
                planned.insert(canonicalKey(item.id()));
        }
    }
    QList<ClaudeAdvice::ScheduleItem> items;
    for (const ClaudeAdvice::ScheduleItem &item : runItems) {
        if (!planned.contains(canonicalKey(item.id())) && matches(item))
            items.append(item);
    }
    // Being stable, the sort leaves runs of one project in the order `runItems` gave them.
    std::stable_sort(
        items.begin(), items.end(), [](const auto &a, const auto &b) { return codePointLess(a.project, b.project); });
    return items;
}

QList<ClaudeAdvice::ScheduleItem> Lists::all() const
{
    QList<ClaudeAdvice::ScheduleItem> items;
    items.reserve(today.size() + week.size() + earlier.size());
    for (const Row &row : today)
        items.append(row.item);
    for (const Row &row : week)
        items.append(row.item);
    items.append(earlier);
    return items;
}

Lists lists(const std::optional<ClaudeAdvice::Plan> &plan, const QList<ClaudeAdvice::ScheduleItem> &runItems,
    const Match &matches)
{
    Lists lists;
    // The week's start uses the size of the unfiltered list: with three tasks today the week
    // begins at 4, even if the filter leaves just one of them visible.
    if (plan) {
        lists.today = numbered(plan->today, 1, matches);
        lists.week = numbered(plan->week, int(plan->today.size()) + 1, matches);
    }
    lists.earlier = earlier(runItems, plan, matches);
    return lists;
}

Counts counts(
    const Lists &lists, const QList<ClaudeAdvice::ScheduleItem> &line, const Match &matches, const StatusOf &statusOf)
{
    Counts counts;
    for (const Row &row : lists.today) {
        // Held in a variable so that all the tests below judge the same answer. A waiting or done
        // item falls through them and is counted neither as running nor as startable.
        const TaskRunStatus status = statusOf(row.item);
        if (status.isRunning())
            ++counts.running;
        else if (status == TaskRunStatus::notStarted || status == TaskRunStatus::ended
            || status == TaskRunStatus::stopped)
            counts.startable.append(row.item);
    }
    for (const Row &row : lists.week) {
        if (statusOf(row.item).isRunning())
            ++counts.running;
    }
    for (const ClaudeAdvice::ScheduleItem &item : lists.earlier) {
        if (statusOf(item).isRunning())
            ++counts.running;
    }
    // Counted from the line itself and not from the lists' statuses, so a matching entry counts
    // even when no section holds it.
    counts.waiting = std::count_if(line.cbegin(), line.cend(), matches);
    return counts;
}

QString summary(qsizetype running, qsizetype waiting)
{
    QStringList parts;
    if (running > 0)
        parts << QString::number(running) + QStringLiteral(" running");
    if (waiting > 0)
        parts << QString::number(waiting) + QStringLiteral(" waiting");
    parts << QStringLiteral("up to %1 at a time, one per project").arg(TaskRunRules::maxRunning);
    QString text = parts.join(QStringLiteral(" · "));
    // The limit is always added, so the text is never empty and has a first character. With both
    // counts zero "up to" becomes "Up to"; a leading digit stays as it is.
    text[0] = text.at(0).toUpper();
    return text;
}

} // namespace quorvel::ScheduledTasksList
