#pragma once

#include "QuorvelCore/Git/GitInspection.h"
#include "QuorvelShared/Analysis/Attention.h"
#include "QuorvelShared/Projects/Project.h"

#include <optional>

namespace quorvel {

// The slow facts about one Today project, gathered in the background: the Git state of
// its main folder. Every field may be absent.
struct TodayPulse {
    std::optional<GitInspection> git;

    friend bool operator==(const TodayPulse &, const TodayPulse &) = default;
};

// One ranked row of Today: the project as it was when ranked, and its attention.
struct TodayEntry {
    Project project;
    Attention attention;

    friend bool operator==(const TodayEntry &, const TodayEntry &) = default;
};

} // namespace quorvel
