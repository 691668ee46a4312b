#pragma once

#include "QuorvelCore/Git/GitCommitFile.h"
#include "QuorvelCore/Git/GitFileDiff.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// What one commit, or the uncommitted work of a working copy, changed.
struct GitCommitDetail {
    // The full message without white space and line breaks at either end; empty for
    // uncommitted changes.
    QString message;
    // The changed files in Git's order; empty for uncommitted changes.
    QList<GitCommitFile> files;
    // The whole patch as shown, after the size cap.
    QString patch;
    // The patch cut per file.
    QList<GitFileDiff> diffs;
    // The patch was cut at the cap.
    bool isTruncated = false;

    GitCommitDetail() = default;
    // Without `diffs`, they are cut from the patch with no group.
    GitCommitDetail(QString message, QList<GitCommitFile> files, QString patch,
                    std::optional<QList<GitFileDiff>> diffs, bool isTruncated);

    friend bool operator==(const GitCommitDetail &, const GitCommitDetail &) = default;

    struct NameStatus {
        QString message;
        QList<GitCommitFile> files;
        friend bool operator==(const NameStatus &, const NameStatus &) = default;
    };
    // The output of `git show -z --name-status --format=%B%x00`.
    static NameStatus parse(const QByteArray &nameStatus);
};

} // namespace quorvel
