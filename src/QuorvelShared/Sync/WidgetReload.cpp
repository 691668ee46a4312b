#include "QuorvelShared/Sync/WidgetReload.h"

#include "QuorvelShared/Foundation/NumberText.h"
#include "QuorvelShared/Foundation/ReferenceDate.h"

#include <algorithm>
#include <chrono>

namespace quorvel::WidgetReload {

namespace {

// Whether more than `limit` passed from `from` to `to`; a moment that is not valid counts as
// long ago.
bool widgetReloadIsLater(const QDateTime &from, const QDateTime &to, std::chrono::seconds limit)
{
    if (!from.isValid() || !to.isValid())
        return true;
    return from.msecsTo(to) > std::chrono::milliseconds(limit).count();
}

// How far a newer overview may be ahead of the one the widget shows before it draws again.
constexpr std::chrono::seconds widgetReloadOverviewStep {10800};

} // namespace

QStringList claudesShown(const QList<ClaudeSnapshot> &claudes)
{
    qsizetype working = 0;
    QStringList waiting;
    for (const ClaudeSnapshot &claude : claudes) {
        if (claude.state == ClaudeSnapshot::State::working) {
            ++working;
            continue;
        }
        waiting.append(claude.id + u' ' + ClaudeSnapshot::rawValue(claude.state) + u' '
            + numberText(referenceSeconds(claude.updatedAt)) + u' ' + claude.question.value_or(QString()));
    }
    std::sort(waiting.begin(), waiting.end());
    QStringList shown {QStringLiteral("working ") + numberText(qint64(working))};
    shown.append(waiting);
    return shown;
}

bool isNeeded(const std::optional<SyncedProjects> &from, const SyncedProjects &to, const QDateTime &now)
{
    if (!from)
        return true;
    if (from->projects != to.projects)
        return true;
    if (!from->overview && !to.overview)
        return false;
    if (!from->overview || !to.overview)
        return true;
    const SyncOverview &before = *from->overview;
    const SyncOverview &after = *to.overview;
    if (before.todayStatuses != after.todayStatuses)
        return true;
    if (widgetReloadIsLater(before.sentAt, after.sentAt, widgetReloadOverviewStep))
        return true;
    return before.isStale(now);
}

} // namespace quorvel::WidgetReload
