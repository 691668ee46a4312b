/*
 * Adapts an AppState to the AdviceContext interface, so code written against that interface needs
 * no AppState header.
 */
#pragma once

#include "Quorvel/Advice/AdviceContext.h"

namespace quorvel {

class AppState;

// The advice store's view of the application state.
class AppStateAdviceContext final : public AdviceContext {
public:
    explicit AppStateAdviceContext(AppState &state) : m_state(state) {}

    ProjectLibrary &library() const override;
    std::optional<ProjectInsights> insights(const Project &project) const override;
    QFuture<void> scanInsights(const Project &project, bool force) override;
    std::shared_ptr<GitInspecting> git() const override;
    ScheduleTaskState taskState(const ClaudeAdvice::ScheduleItem &item) const override;
    bool smartScheduleAutomatic() const override;
    QDateTime now() const override;
    QTimeZone timeZone() const override;

private:
    // Not owned, so the AppState must outlive this object. Being a reference, it also lets the
    // const overrides call non-const members.
    AppState &m_state;
};

} // namespace quorvel
