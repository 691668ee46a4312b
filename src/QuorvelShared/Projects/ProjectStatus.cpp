/*
 * Maps each project status to its stored text and its label, and stored text back to the status.
 * The way back has no table of its own: it walks allProjectStatuses and compares each rawValue. A
 * new status therefore needs an entry in that array and a case in both switches.
 */
#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QHashFunctions>

namespace quorvel {

const std::array<ProjectStatus, 6> &allProjectStatuses()
{
    // A status left out here could still be written through rawValue but not be read back.
    static const std::array<ProjectStatus, 6> all = {ProjectStatus::idea,   ProjectStatus::planning,
                                                     ProjectStatus::active, ProjectStatus::paused,
                                                     ProjectStatus::shipped, ProjectStatus::archived};
    return all;
}

// Project::toJson writes these texts and Project::fromJson accepts no others, so changing one
// makes stored projects that hold the old text fail to read.
QString rawValue(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::idea:
        return QStringLiteral("idea");
    case ProjectStatus::planning:
        return QStringLiteral("planning");
    case ProjectStatus::active:
        return QStringLiteral("active");
    case ProjectStatus::paused:
        return QStringLiteral("paused");
    case ProjectStatus::shipped:
        return QStringLiteral("shipped");
    case ProjectStatus::archived:
        return QStringLiteral("archived");
    }
    // Reached only by a value outside the six cases.
    return {};
}

QString label(ProjectStatus status)
{
    switch (status) {
    case ProjectStatus::idea:
        return QStringLiteral("Idea");
    case ProjectStatus::planning:
        return QStringLiteral("Planning");
    case ProjectStatus::active:
        return QStringLiteral("Active");
    case ProjectStatus::paused:
        return QStringLiteral("Paused");
    case ProjectStatus::shipped:
        return QStringLiteral("Shipped");
    case ProjectStatus::archived:
        return QStringLiteral("Archived");
    }
    return {};
}

std::optional<ProjectStatus> projectStatusFromRawValue(const QString &text)
{
    for (ProjectStatus status : allProjectStatuses()) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

size_t qHash(ProjectStatus status, size_t seed) noexcept
{
    // The argument is a QString, so this calls Qt's string overload and not itself.
    return qHash(rawValue(status), seed);
}

} // namespace quorvel
