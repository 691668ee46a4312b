#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

class QuorvelFile;

// A project's version number together with where it was found.
struct ProjectVersion {
    // A Git tag: its name as listed (at most 100 characters) and its creation time, when known.
    struct GitTag {
        QString name;
        std::optional<QDateTime> date;
        friend bool operator==(const GitTag &, const GitTag &) = default;
    };
    // A build or package file, as a path relative to the project folder.
    struct ProjectFile {
        QString path;
        friend bool operator==(const ProjectFile &, const ProjectFile &) = default;
    };
    // The `version` field of the project's QUORVEL.md.
    struct StatusFile {
        friend bool operator==(const StatusFile &, const StatusFile &) = default;
    };
    using Source = std::variant<GitTag, ProjectFile, StatusFile>;

    QString number;
    Source source;

    friend bool operator==(const ProjectVersion &, const ProjectVersion &) = default;

    // The valid version text, or absent: trimmed, a leading "v"/"V" before a digit dropped, then
    // it must begin with an ASCII digit, have at most 40 characters and hold only ASCII letters,
    // digits, ".", "-", "+" and "_".
    static std::optional<QString> normalize(const QString &text);

    // The newest version tag in the output of
    // `for-each-ref --sort=-v:refname --format=%(refname:short)%1f%(creatordate:unix) refs/tags`.
    static std::optional<ProjectVersion> latestTag(const QByteArray &forEachRef);

    // The version to show: the front-matter version of the parsed QUORVEL.md (`file`, may be
    // null), else the newest tag, else the project files' version.
    static std::optional<ProjectVersion> best(const QuorvelFile *file,
                                              const std::optional<ProjectVersion> &tag,
                                              const std::optional<ProjectVersion> &projectFile);

    // The normalized version that one build or package file declares; `fileName` is the file's
    // last path component.
    static std::optional<QString> versionInFile(const QString &fileName, const QString &text);
};

} // namespace quorvel
