#pragma once

#include "QuorvelShared/Projects/ProjectStatus.h"

#include <array>

namespace quorvel {

// The overview record sent to the phone with every send.
struct SyncOverview {
    // The statuses Today lists until the user chooses others, in this order. The desktop's
    // page settings and the phone start from this one list.
    static constexpr std::array<ProjectStatus, 4> defaultTodayStatuses {
        ProjectStatus::active, ProjectStatus::planning, ProjectStatus::paused, ProjectStatus::idea};
};

} // namespace quorvel
