#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// Finds the display name that a project's own build and package files declare.
class ProjectNameSearch {
public:
    ProjectNameSearch() = delete;

    // The name declared by the project files of a folder or of its immediate subfolders: the
    // folder first, then each subfolder; within a folder the Xcode projects, then
    // project.yml, Info.plist and package.json. The first usable name wins.
    static std::optional<QString> inProjectFiles(const QString &folder);
};

} // namespace quorvel
