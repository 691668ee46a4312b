/*
 * Turns a project's file, Git snapshot and last commit date into a score and the reasons for it.
 * The file's rules come first and run for every status; a status gate then ends the evaluation
 * early for projects that are neither planned nor active. Reasons keep the order of the rules and
 * are not sorted by weight.
 */
#include "QuorvelShared/Analysis/Attention.h"

#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

namespace quorvel {

namespace {

// "1 commit to pull", "2 commits to pull": the count, the noun in the singular or plural,
// then the rest.
QString counted(qint64 count, const char *noun, const char *rest)
{
    return QString::number(count) + u' ' + QLatin1String(noun) + QLatin1String(count == 1 ? "" : "s")
        + QLatin1String(rest);
}

} // namespace

Attention Attention::evaluate(ProjectStatus status, const QuorvelFile *file, const GitSnapshot *git,
    const std::optional<QDateTime> &lastCommit, const QDateTime &now)
{
    Attention attention;
    // An empty reason still moves the score, which is how low priority lowers it silently.
    const auto add = [&](qint64 weight, const QString &reason) {
        attention.score += weight;
        if (!reason.isEmpty())
            attention.reasons.append(reason);
    };

    if (file) {
        // Several open blockers add 40 once, and only the first one's text is shown.
        const QList<QuorvelFile::Item> blockers = file->openBlockers();
        if (!blockers.isEmpty())
            add(40, QStringLiteral("Blocked: ") + blockers.front().text);
        if (file->priority == QuorvelFile::Priority::high)
            add(20, QStringLiteral("High priority"));
        else if (file->priority == QuorvelFile::Priority::low)
            add(-10, QString());
    }

    if (status != ProjectStatus::planning && status != ProjectStatus::active)
        return attention;
    if (lastCommit) {
        // Whole periods of 86,400 seconds, truncated; a commit in the future never counts.
        const qint64 days = lastCommit->msecsTo(now) / (86'400 * 1000);
        // 13 days and 23 hours truncate to 13 and add nothing; exactly 14 days add 15.
        if (days >= 14)
            add(15, QStringLiteral("No commits in %1 days").arg(days));
    }
    if (git) {
        if (!git->changedFiles.isEmpty())
            add(10, counted(git->changedFiles.size(), "uncommitted file", ""));
        if (git->ahead > 0)
            add(10, counted(git->ahead, "commit", " not pushed"));
        if (git->behind > 0)
            add(5, counted(git->behind, "commit", " to pull"));
    }
    return attention;
}

} // namespace quorvel
