/*
 * Turns the held projects and overview into one JSON object and back, leaving each part's coding
 * to its own type. fromPayload returns a value even when reading failed, so a caller must check
 * reader.ok() before using it, as SyncSchema::decode does.
 */
#include "QuorvelShared/Sync/SyncedProjects.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonArray>

#include <utility>

namespace quorvel {

SyncedProjects::SyncedProjects(QList<ProjectSnapshot> projects, std::optional<SyncOverview> overview)
    : projects(std::move(projects))
    , overview(std::move(overview))
{
}

QJsonObject SyncedProjects::payload() const
{
    QJsonArray array;
    for (const ProjectSnapshot &project : projects)
        array.append(project.payload());
    QJsonObject object {{QStringLiteral("projects"), array}};
    if (overview)
        object.insert(QStringLiteral("overview"), overview->payload());
    return object;
}

SyncedProjects SyncedProjects::fromPayload(JsonReader &reader)
{
    SyncedProjects synced;
    const QList<JsonReader> projects = reader.requiredObjectArray(QStringLiteral("projects"));
    synced.projects.reserve(projects.size());
    for (JsonReader element : projects) {
        // Ends the loop at the first failure the reader reports; the projects read before it stay
        // in the returned value.
        if (!reader.ok())
            break;
        synced.projects.append(ProjectSnapshot::fromPayload(element));
    }
    if (std::optional<JsonReader> overview = reader.optionalObject(QStringLiteral("overview")))
        synced.overview = SyncOverview::fromPayload(*overview);
    return synced;
}

} // namespace quorvel
