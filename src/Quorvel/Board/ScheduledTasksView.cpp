#include "Quorvel/Board/ScheduledTasksView.h"

#include "Quorvel/App/AppState.h"

namespace quorvel {

ScheduledTasksView::ScheduledTasksView(AppState &state, const std::optional<QUuid> &projectFilter, QWidget *parent)
    : QWidget(parent), m_state(state), m_projectFilter(projectFilter)
{
}

ScheduledTasksView::~ScheduledTasksView() = default;

void ScheduledTasksView::setProjectFilter(const std::optional<QUuid> &projectFilter)
{
    m_projectFilter = projectFilter;
}

} // namespace quorvel
