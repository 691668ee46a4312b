// The advice store's view of the state, and where planned tasks stand in their projects.
#include "Quorvel/App/AppState.h"
#include "Quorvel/App/AppStateAdviceContext.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

// Answers the advice store's questions by passing them to the AppState behind the context, and
// works out where a scheduled task stands. For the latter, a schedule item is first resolved to a
// project, then its text is searched in the project file held by that project's latest insights.
// When the project or its file isn't known, the task counts as open, so missing data doesn't make
// it look finished or dropped.
ProjectLibrary &AppStateAdviceContext::library() const { return m_state.library(); }

std::optional<ProjectInsights> AppStateAdviceContext::insights(const Project &project) const
{
    return m_state.insights().insights(project);
}

QFuture<void> AppStateAdviceContext::scanInsights(const Project &project, bool force)
{
    return m_state.scanInsights(project, force);
}

std::shared_ptr<GitInspecting> AppStateAdviceContext::git() const { return m_state.git(); }

ScheduleTaskState AppStateAdviceContext::taskState(const ClaudeAdvice::ScheduleItem &item) const
{
    return m_state.taskState(item);
}

bool AppStateAdviceContext::smartScheduleAutomatic() const { return m_state.pageLayout().smartScheduleAutomatic; }

QDateTime AppStateAdviceContext::now() const { return m_state.now(); }

QTimeZone AppStateAdviceContext::timeZone() const { return userTimeZone(); }

std::optional<Project> AppState::project(const ClaudeAdvice::ScheduleItem &item) const
{
    // An item with an ID is looked up by that ID alone; there is no second try by name if the
    // lookup finds nothing.
    if (item.projectID)
        return m_library->project(*item.projectID);
    const QList<Project> &projects = m_library->projects();
    // Names needn't be unique: with two projects of the same name, the first in library order is
    // taken.
    const auto found = std::find_if(projects.cbegin(), projects.cend(),
                                    [&](const Project &project) { return canonicallyEqual(project.name, item.project); });
    return found == projects.cend() ? std::nullopt : std::optional(*found);
}

ScheduleTaskState AppState::taskState(const ClaudeAdvice::ScheduleItem &item) const
{
    const std::optional<Project> found = project(item);
    if (!found)
        return ScheduleTaskState::open;
    const std::optional<ProjectInsights> insights = m_insights->insights(*found);
    if (!insights || !insights->file)
        return ScheduleTaskState::open;
    const QuorvelFile &file = *insights->file;
    const auto hasTask = [&](const QList<QuorvelFile::Item> &items, bool done) {
        return std::any_of(items.cbegin(), items.cend(), [&](const QuorvelFile::Item &entry) {
            return entry.isDone == done && canonicallyEqual(entry.text, item.task);
        });
    };
    // Open entries are tested before done ones, so a text that stands in both counts as open.
    // “Write docs” unticked in upcoming and ticked in done gives open.
    if (hasTask(file.ongoing(), false) || hasTask(file.upcoming(), false))
        return ScheduleTaskState::open;
    // A ticked entry still standing under now or next counts as done, before it has moved to the
    // done list.
    if (hasTask(file.now, true) || hasTask(file.next, true) || hasTask(file.done, true))
        return ScheduleTaskState::done;
    // Reached with a file at hand but no match, for instance after the task was reworded there.
    return ScheduleTaskState::gone;
}

} // namespace quorvel
