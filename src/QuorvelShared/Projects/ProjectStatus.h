#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

// The status a user sets for a project in the library. Stored as its raw value.
enum class ProjectStatus { idea, planning, active, paused, shipped, archived };

// Every status, in the order pickers and filters show them.
const std::array<ProjectStatus, 6> &allProjectStatuses();

// "idea", "planning", …: the stored form, also the status's identity.
QString rawValue(ProjectStatus status);
// "Idea", "Planning", …: shown to the user.
QString label(ProjectStatus status);
// Exactly one of the six lower-case raw values; anything else gives nothing.
std::optional<ProjectStatus> projectStatusFromRawValue(const QString &text);

// Hashes the raw value.
size_t qHash(ProjectStatus status, size_t seed = 0) noexcept;

} // namespace quorvel
