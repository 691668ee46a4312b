#pragma once

#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include <variant>

namespace quorvel {

// One record of the zone as the phone reads it (SyncSchema::decodeRecord): a project
// snapshot, the overview or an agent session. Two records are equal when they hold the same
// kind of value and the values are equal. A plain value.
struct SyncedRecord {
    std::variant<ProjectSnapshot, SyncOverview, ClaudeSnapshot> value;

    friend bool operator==(const SyncedRecord &, const SyncedRecord &) = default;
};

} // namespace quorvel
