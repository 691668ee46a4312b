#pragma once

#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Process/ProcessRunning.h"

#include <QByteArray>
#include <QSet>

#include <memory>

namespace quorvel {

// The one component that runs `git`: a fixed executable, fixed leading arguments, an exact
// environment and a time-out per process, with the repository's own content filters switched
// off for the subcommands that would run them.
class GitInspector final : public GitInspecting {
public:
    GitInspector(std::shared_ptr<ProcessRunning> runner, QString gitExecutable, double timeoutSeconds);

    const std::shared_ptr<ProcessRunning> &runner() const { return m_runner; }
    const QString &gitExecutable() const { return m_gitExecutable; }
    double timeout() const { return m_timeout; }

    // The subcommands for which the invocation adds filter overrides and
    // "--ignore-submodules=all": "status" and "diff".
    static const QSet<QString> &commandsRunningFilters();

    // Runs git in `folder` with `arguments` (the subcommand first). For "status" and "diff",
    // `filters` (or, when absent, the overrides read now) and "--ignore-submodules=all" are
    // added; when a filter cannot be switched off, git is not started and the result has exit
    // code 128 and says why. `options` are git options placed before the subcommand.
    // `outputLimit` caps the standard output kept (see ProcessRunning).
    ProcessOutcome git(const QString &folder, const QStringList &arguments,
                       const std::optional<QStringList> &filters = std::nullopt, const QStringList &options = {},
                       std::optional<qint64> outputLimit = std::nullopt) const;

    // The arguments that switch off the filters of the repository's own configuration; absent
    // when one cannot be switched off and git must not run. Git is asked only when the
    // repository's own files do not show plainly that it sets no filter.
    Expected<std::optional<QStringList>, ProcessRunError> filterOverrides(const QString &folder) const;
    // The same from the bytes of `git config -z --show-scope --includes --get-regexp ^filter\.`.
    static std::optional<QStringList> filterOverrides(const QByteArray &configList);

    // Exactly the variables git runs with.
    static ProcessEnvironment environment();

    // A failed run (exit code not 0) as an inspection.
    static GitInspection classifyFailure(const ProcessResult &result);

    // One Unix time per line to dates; lines that do not read are skipped.
    static QList<QDateTime> parse(const QByteArray &timestamps);

    using GitInspecting::recentCommits;

    // Runs inspectionRuns(folder, the working copy found on disk) through GitRunScheduler.
    GitInspection inspect(const QString &folder) const override;
    // The status run alone (after the filter query when one is needed).
    GitInspection workingTreeStatus(const QString &folder) const override;
    GitHistoryResult<QList<GitCommit>> recentCommits(const QString &folder, int limit,
                                                     bool allBranches) const override;
    GitHistoryResult<GitCommitDetail> commitDetail(const QString &folder, const QString &hash) const override;
    GitHistoryResult<GitCommitDetail> uncommittedChanges(const QString &folder) const override;
    GitHistoryResult<QList<QDateTime>> commitDates(const QString &folder, const QDateTime &since) const override;
    // Runs no git when the repository's files show it has no tag.
    std::optional<ProjectVersion> latestVersionTag(const QString &folder) const override;
    std::optional<QString> committedText(const QString &folder, const QString &path,
                                         const QDateTime &before) const override;
    // Defined with the local exclude file's code.
    Expected<GitLocalExclude::Outcome, GitLocalExclude::Error>
    keepStatusFileOutOfGit(const QString &folder) const override;
    // GitWorkingCopy::find: no git run.
    std::optional<GitWorkingCopy> workingCopy(const QString &folder) const override;
    // The filter query first; then the status and the remotes at once, with the last commit
    // when the working copy is known to have one; the last commit after the status when
    // only the status can tell.
    std::unique_ptr<GitInspectionRuns>
    inspectionRuns(const QString &folder, const std::optional<GitWorkingCopy> &known = std::nullopt) const override;

    // Caps of the patch text and of a committed file's text, in bytes.
    static constexpr qint64 patchLimit = 400000;
    static constexpr qint64 committedTextLimit = 1000000;
    // Caps of the runs that print texts a repository may make any length (subjects,
    // messages, names) of which only the start is kept, in bytes. The last commit's run;
    // a log's run, per commit asked for; a run that reads one field of one commit; the
    // commit message of a commit's details, which is kept cut at the cap and ends in "…".
    static constexpr qint64 lastCommitLimit = 64 * 1024;
    static constexpr qint64 logLimitPerCommit = 16 * 1024;
    static constexpr qint64 commitFieldLimit = 64 * 1024;
    static constexpr qint64 messageLimit = 1024 * 1024;

    // The last commit from the output of `git log -1 --format=%h%x00%ct%x00%s`; absent when
    // the run failed or its output does not read. A run cut at its cap keeps the whole
    // characters of its subject.
    static std::optional<GitCommitSummary> lastCommit(const ProcessOutcome &log);

private:

    std::shared_ptr<ProcessRunning> m_runner;
    QString m_gitExecutable;
    double m_timeout;
};

} // namespace quorvel
