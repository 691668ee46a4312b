#pragma once

#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace quorvel {

class JsonReader;

// What the phone holds of the desktop's Today: the project snapshots read from the zone and
// the overview, absent until one has been read. Coded like a payload (keys "projects" and
// "overview", see SyncSchema), so the phone can keep it as it keeps the records. A plain value.
struct SyncedProjects {
    QList<ProjectSnapshot> projects;
    std::optional<SyncOverview> overview;

    SyncedProjects() = default;
    SyncedProjects(QList<ProjectSnapshot> projects, std::optional<SyncOverview> overview);

    QJsonObject payload() const;
    static SyncedProjects fromPayload(JsonReader &reader);

    friend bool operator==(const SyncedProjects &, const SyncedProjects &) = default;
};

} // namespace quorvel
