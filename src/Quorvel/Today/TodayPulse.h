#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelShared/Analysis/Attention.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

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

} // namespace quorvel
