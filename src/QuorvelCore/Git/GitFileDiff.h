#pragma once

#include "QuorvelCore/Git/GitCommitFile.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One file's part of a patch.
struct GitFileDiff {
    QString path;
    GitCommitFile::Change change = GitCommitFile::Change::modified;
    // "Staged" or "Not staged" for uncommitted changes; absent for a commit.
    std::optional<QString> group;
    // From the file's "diff --git " line (or the line that opens a conflicted file's part) to
    // the line before the next one, without line breaks at either end.
    QString patch;

    // The group (or nothing), "|" and the path.
    QString id() const { return group.value_or(QString()) + u'|' + path; }

    friend bool operator==(const GitFileDiff &, const GitFileDiff &) = default;

    // A patch cut into one diff per "diff --git " line, and per "diff --cc " or
    // "* Unmerged path " line of a file with merge conflicts; text before the first is dropped.
    static QList<GitFileDiff> parse(const QString &patch, const std::optional<QString> &group);

    // The path named by one "diff --git " line, read as "a/P b/P".
    static QString headerPath(const QString &line);
};

inline size_t qHash(const GitFileDiff &diff, size_t seed = 0) noexcept
{
    return qHashMulti(seed, diff.path, static_cast<int>(diff.change), diff.group.value_or(QString()),
                      diff.group.has_value(), diff.patch);
}

} // namespace quorvel
