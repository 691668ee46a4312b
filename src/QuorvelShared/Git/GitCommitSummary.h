#pragma once

#include <QDateTime>
#include <QString>

namespace quorvel {

// The newest commit on HEAD, as shown beside a working copy's status.
struct GitCommitSummary {
    // The abbreviated hash as Git prints it.
    QString shortHash;
    // The first line of the message, at most 200 characters.
    QString subject;
    // The committer time.
    QDateTime date;

    friend bool operator==(const GitCommitSummary &, const GitCommitSummary &) = default;
};

} // namespace quorvel
