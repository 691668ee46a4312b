#pragma once

#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QString>

#include <optional>

namespace quorvel {

// Finds the version that a project's own build and package files declare.
class ProjectVersionSearch {
public:
    ProjectVersionSearch() = delete;

    // The version declared by the project files of a folder or of its immediate subfolders,
    // with the file's path relative to `folder` as its source ("web/package.json").
    static std::optional<ProjectVersion> inProjectFiles(const QString &folder);

private:
    // The first version found in one folder, with the candidate path it came from.
    struct Found {
        QString version;
        QString path;
    };
    static std::optional<Found> inSingleFolder(const QString &folder);
};

} // namespace quorvel
