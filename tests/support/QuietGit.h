#pragma once

#include "QuorvelCore/Git/GitInspecting.h"

namespace quorvel::test {

// A Git service that finds nothing: no repository, no commits, no files. Fakes derive from
// it and answer only the calls their test is about. (Header only: for tests of modules
// that link QuorvelCore.)
class QuietGit : public GitInspecting {
public:
    GitInspection inspect(const QString &) const override { return GitInspection::notARepository(); }
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &, int, bool) const override
    {
        return QList<GitCommit>();
    }
    GitHistoryResult<GitCommitDetail> commitDetail(const QString &, const QString &) const override
    {
        return GitCommitDetail();
    }
    GitHistoryResult<GitCommitDetail> uncommittedChanges(const QString &) const override { return GitCommitDetail(); }
    GitHistoryResult<QList<QDateTime>> commitDates(const QString &, const QDateTime &) const override
    {
        return QList<QDateTime>();
    }
    std::optional<ProjectVersion> latestVersionTag(const QString &) const override { return std::nullopt; }
    std::optional<QString> committedText(const QString &, const QString &, const QDateTime &) const override
    {
        return std::nullopt;
    }
    Expected<GitLocalExclude::Outcome, GitLocalExclude::Error> keepStatusFileOutOfGit(const QString &) const override
    {
        return GitLocalExclude::Outcome::notARepository;
    }
    std::optional<GitWorkingCopy> workingCopy(const QString &) const override { return std::nullopt; }
};

} // namespace quorvel::test
