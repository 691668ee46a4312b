#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

namespace quorvel {

class AppState;

// The Board's Scheduled page: the Smart Schedule's tasks and the runs left from an earlier
// plan, with their run state, the add bar, the summary and Start All / Stop All. It keeps
// nothing of its own; it re-derives from the plan, the runner and the terminals.
class ScheduledTasksView : public QWidget {
    Q_OBJECT
public:
    ScheduledTasksView(AppState &state, const std::optional<QUuid> &projectFilter, QWidget *parent = nullptr);
    ~ScheduledTasksView() override;

    const std::optional<QUuid> &projectFilter() const { return m_projectFilter; }
    // The Board's project picker changed.
    void setProjectFilter(const std::optional<QUuid> &projectFilter);

private:
    AppState &m_state;
    std::optional<QUuid> m_projectFilter;
};

} // namespace quorvel
