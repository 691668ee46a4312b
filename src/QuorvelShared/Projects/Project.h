#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"
#include "QuorvelShared/Projects/ProjectFolder.h"
#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QJsonObject;
class QUrl;

namespace quorvel {

class JsonReader;

// One entry of the project library. Paths are compared as stored, as text, exactly: the
// library standardizes them before it stores them.
struct Project {
    QUuid id;
    QString name;
    QString summary;
    ProjectStatus status = ProjectStatus::active;
    // Absolute path of the main folder.
    QString folderPath;
    std::optional<QByteArray> folderBookmark;
    // The repository linked to the main folder.
    std::optional<GitHubRepository> gitHubRepository;
    // A name the user gave the main folder; absent means the folder's own name.
    std::optional<QString> mainFolderName;
    // The other folders, in the order the user sees them; absent and empty mean the same.
    std::optional<QList<ProjectFolder>> extraFolders;
    QDateTime createdAt;
    QDateTime updatedAt;

    // A folder and the repository linked to it.
    struct LinkedRepository {
        ProjectFolder folder;
        GitHubRepository repository;
        friend bool operator==(const LinkedRepository &, const LinkedRepository &) = default;
    };

    // `folderPath` as a directory URL.
    QUrl folderURL() const;
    // The main folder as a folder record; its identifier is the project's.
    ProjectFolder mainFolder() const;
    // The main folder, then the extra folders in stored order; never empty.
    QList<ProjectFolder> folders() const;
    bool isMultiFolder() const;
    // One pair per repository (compared ignoring letter case), the earliest folder's.
    QList<LinkedRepository> linkedRepositories() const;
    // Whether any folder is linked to exactly this repository (letter case counts).
    bool isLinked(const GitHubRepository &repository) const;
    // The first folder with the identifier; the project's own identifier gives the main folder.
    std::optional<ProjectFolder> folder(const QUuid &folderID) const;
    // Whether the path lies inside one of the folders or holds one (the folder `ignoring`
    // left out); an identical path is no overlap.
    bool overlaps(const QString &path, const std::optional<QUuid> &ignoring = std::nullopt) const;
    // The path is the main folder or lies inside it.
    bool isInMainFolder(const QString &path) const;
    // The deepest folder that is the path or holds it; on equal length the earlier one.
    std::optional<ProjectFolder> folderContaining(const QString &path) const;

    // Whether `path` lies inside `folderPath`: it begins with the folder path and a "/"
    // (not added twice). A path never lies inside itself.
    static bool isPath(const QString &path, const QString &insideFolderPath);

    QJsonObject toJson() const;
    static Project fromJson(JsonReader &reader);

    friend bool operator==(const Project &, const Project &) = default;
};

size_t qHash(const Project &project, size_t seed = 0) noexcept;

} // namespace quorvel
