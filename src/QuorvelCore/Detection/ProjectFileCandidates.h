#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// The folders and files that name and version detection look at, in the order they look.
class ProjectFileCandidates {
public:
    ProjectFileCandidates() = delete;

    // The folder itself, then its subfolders as the project scan lists them.
    static QStringList searchFolders(const QString &folder);

    // The names of a folder's entries, hidden ones included, in code-point order; empty when
    // the folder cannot be listed.
    static QStringList sortedEntryNames(const QString &folder);

    // For every entry name ending in ".xcodeproj", that name followed by "/project.pbxproj".
    static QStringList xcodeProjectFiles(const QStringList &entryNames);
};

} // namespace quorvel
