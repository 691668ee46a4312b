// The advice store's view of the state, and where planned tasks stand in their projects.
#include "Quorvel/App/AppState.h"
#include "Quorvel/App/AppStateAdviceContext.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

namespace quorvel {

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

QTimeZone AppStateAdviceContext::timeZone() const { return QTimeZone::systemTimeZone(); }

std::optional<Project> AppState::project(const ClaudeAdvice::ScheduleItem &) const { return std::nullopt; }

ScheduleTaskState AppState::taskState(const ClaudeAdvice::ScheduleItem &) const { return ScheduleTaskState::open; }

} // namespace quorvel
