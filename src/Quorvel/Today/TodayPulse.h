#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelShared/Analysis/Attention.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// The slow facts about one Today project, gathered in the background: the combined Git
// state of its usable folders, its newest Claude Code chat and the newest version tag of
// its main folder's repository. Every field may be absent.
struct TodayPulse {
    std::optional<GitInspection> git;
    std::optional<ClaudeSession> lastSession;
    std::optional<ProjectVersion> versionTag;

    friend bool operator==(const TodayPulse &, const TodayPulse &) = default;
};

// One ranked row of Today: the project as it was when ranked, and its attention.
struct TodayEntry {
    Project project;
    Attention attention;

    friend bool operator==(const TodayEntry &, const TodayEntry &) = default;
};

struct PageLayout;
struct ProjectInsights;
namespace ClaudeAdvice {
struct Plan;
}

// Which projects Today shows and in what order, from cached facts only: no Git, no disk.
// Pure; any thread.
namespace TodayRanking {

// The projects whose status is among the layout's Today statuses, in library order; a
// project whose folder is missing stays.
QList<Project> todayProjects(const QList<Project> &projects, const PageLayout &layout);

// The Today projects among `projects` (todayProjects) ranked: each one's attention from
// its pulse's snapshot (a repository only) and its scanned QUORVEL.md (`insightsByPath`,
// keyed by the main folder's path); with `onlyNeedingAttention`, scores of 0 and below
// left out. The projects of the plan (`plan` may be null) come first in the order of their
// first item, today before week; the rest by higher score, then earlier status in the
// layout's Today order, then newer `updatedAt`. Ties keep library order.
QList<TodayEntry> ranked(const QList<Project> &projects, const QHash<QUuid, TodayPulse> &pulses,
                         const QHash<QString, ProjectInsights> &insightsByPath, const ClaudeAdvice::Plan *plan,
                         const PageLayout &layout, bool onlyNeedingAttention, const QDateTime &now);

} // namespace TodayRanking

} // namespace quorvel
