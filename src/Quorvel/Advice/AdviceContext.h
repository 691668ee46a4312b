#pragma once

#include <QDateTime>
#include <QFuture>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace quorvel {

class GitInspecting;
class ProjectLibrary;
struct Project;
struct ProjectInsights;

namespace ClaudeAdvice {
struct ScheduleItem;
}

// Where a planned task stands in its project's QUORVEL.md, as last scanned.
enum class ScheduleTaskState { open, done, gone };

// What the advice store needs of the application: the library, the scans, Git, the
// planned tasks' states, the page settings and the clock. AppState gives it
// (AppState::adviceContext()); tests give a fake over real services. GUI thread.
class AdviceContext {
public:
    virtual ~AdviceContext() = default;

    virtual ProjectLibrary &library() const = 0;
    // The project's cached scan; nothing before its first scan.
    virtual std::optional<ProjectInsights> insights(const Project &project) const = 0;
    // Rescans unless the folder was scanned less than 60 s ago (or `force`).
    virtual QFuture<void> scanInsights(const Project &project, bool force) = 0;
    virtual std::shared_ptr<GitInspecting> git() const = 0;
    virtual ScheduleTaskState taskState(const ClaudeAdvice::ScheduleItem &item) const = 0;
    virtual bool smartScheduleAutomatic() const = 0;
    virtual QDateTime now() const = 0;
    // The zone whose calendar days count ("today's removals", the morning).
    virtual QTimeZone timeZone() const = 0;
};

} // namespace quorvel
