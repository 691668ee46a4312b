#pragma once

#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

class QJsonObject;
class QUrl;

namespace quorvel {

class JsonReader;

// One folder of a project. The main folder is not stored as one: `Project::mainFolder()`
// makes it on demand with the project's own identifier.
struct ProjectFolder {
    QUuid id;
    // Short display name.
    QString name;
    // Absolute path, standardized by the library before it is stored.
    QString path;
    // Our record of the folder on disk, used to find it after it moved.
    std::optional<QByteArray> bookmark;
    std::optional<GitHubRepository> gitHubRepository;
    // True for a folder the library added by itself for a Git repository found inside the
    // project's main folder; absent for folders the user added and for the main folder.
    std::optional<bool> isInside;

    // The path as a directory file URL.
    QUrl url() const;

    // The last component of a folder path, a trailing "/" ignored ("/a/app/" gives "app").
    static QString directoryName(const QString &path);

    // Keys "id", "name", "path" (required), "bookmark" (Base64), "gitHubRepository",
    // "isInside" (optional; absent ones are not written).
    QJsonObject toJson() const;
    static ProjectFolder fromJson(JsonReader &reader);

    friend bool operator==(const ProjectFolder &, const ProjectFolder &) = default;
};

size_t qHash(const ProjectFolder &folder, size_t seed = 0) noexcept;

namespace projectrecords {
// Base64 with padding, read strictly; nothing when the text is not Base64.
std::optional<QByteArray> readBase64(JsonReader &reader, const QString &key);
size_t hashOptional(const std::optional<QByteArray> &bytes, size_t seed) noexcept;
} // namespace projectrecords

} // namespace quorvel
