#include "QuorvelCore/Git/ProjectGit.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

// Runs work(0) … work(count - 1), at most eight at once, the calling thread among them.
template<typename Work>
void forEachInParallel(qsizetype count, Work &&work)
{
    std::atomic<qsizetype> next{0};
    auto worker = [&] {
        for (qsizetype index = next++; index < count; index = next++)
            work(index);
    };
    std::vector<std::thread> threads;
    const qsizetype extra = std::min<qsizetype>(count, ProjectGit::maximumParallelRuns) - 1;
    for (qsizetype i = 0; i < extra; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error &) {
            break; // fewer threads do the same work
        }
    }
    worker();
    for (std::thread &thread : threads)
        thread.join();
}

QString prefixed(const QString &name, const QString &path)
{
    return name + u'/' + path;
}

GitChangedFile withPrefix(GitChangedFile file, const QString &name)
{
    file.path = prefixed(name, file.path);
    if (auto *renamed = std::get_if<GitChangedFile::Renamed>(&file.kind))
        renamed->from = prefixed(name, renamed->from);
    return file;
}

} // namespace

GitInspection ProjectGit::combine(const QList<FolderInspection> &inspections)
{
    const auto main = std::find_if(inspections.begin(), inspections.end(),
                                   [](const FolderInspection &entry) { return entry.isMain; });
    if (main != inspections.end() && main->inspection.isFailed())
        return main->inspection;

    QList<const FolderInspection *> repositories;
    for (const FolderInspection &entry : inspections) {
        if (entry.inspection.isRepository())
            repositories.append(&entry);
    }
    if (repositories.isEmpty()) {
        if (main != inspections.end())
            return main->inspection;
        return inspections.isEmpty() ? GitInspection::notARepository() : inspections.first().inspection;
    }

    const auto primaryIt = std::find_if(repositories.begin(), repositories.end(),
                                        [](const FolderInspection *entry) { return entry->isMain; });
    const FolderInspection &primary = primaryIt != repositories.end() ? **primaryIt : *repositories.first();

    GitSnapshot combined = *primary.inspection.snapshot();
    if (!primary.isMain) {
        for (GitChangedFile &file : combined.changedFiles)
            file = withPrefix(std::move(file), primary.folder.name);
    }

    QSet<QString> folded;
    if (!primary.gitFolder.isEmpty())
        folded.insert(primary.gitFolder);
    for (const FolderInspection *entry : repositories) {
        if (entry == &primary || entry->folder.id == primary.folder.id)
            continue;
        // A second folder of a working copy already folded in would count everything twice.
        if (!entry->gitFolder.isEmpty()) {
            if (folded.contains(entry->gitFolder))
                continue;
            folded.insert(entry->gitFolder);
        }
        const GitSnapshot &snapshot = *entry->inspection.snapshot();
        combined.ahead += snapshot.ahead;
        combined.behind += snapshot.behind;
        combined.stagedCount += snapshot.stagedCount;
        combined.unstagedCount += snapshot.unstagedCount;
        combined.untrackedCount += snapshot.untrackedCount;
        combined.conflictCount += snapshot.conflictCount;
        combined.changedFiles.reserve(combined.changedFiles.size() + snapshot.changedFiles.size());
        for (const GitChangedFile &file : snapshot.changedFiles)
            combined.changedFiles.append(withPrefix(file, entry->folder.name));
        if (snapshot.lastCommit && (!combined.lastCommit || snapshot.lastCommit->date > combined.lastCommit->date))
            combined.lastCommit = snapshot.lastCommit;
    }
    return GitInspection::repository(std::move(combined));
}

QList<GitCommit> ProjectGit::merged(const QList<QList<GitCommit>> &lists, int limit)
{
    QList<GitCommit> all;
    for (const QList<GitCommit> &list : lists)
        all += list;
    std::stable_sort(all.begin(), all.end(),
                     [](const GitCommit &a, const GitCommit &b) { return a.date > b.date; });
    QList<GitCommit> result;
    QSet<QString> seen;
    for (GitCommit &commit : all) {
        if (result.size() >= limit)
            break;
        if (seen.contains(commit.hash))
            continue;
        seen.insert(commit.hash);
        result.append(std::move(commit));
    }
    return result;
}

QList<ProjectGit::FolderInspection> inspect(const GitInspecting &git, const QList<ProjectFolder> &folders,
                                            const QUuid &mainID)
{
    std::vector<std::optional<ProjectGit::FolderInspection>> answers(folders.size());
    forEachInParallel(folders.size(), [&](qsizetype index) {
        const ProjectFolder &folder = folders[index];
        GitInspection inspection = git.inspect(folder.path);
        QString gitFolder;
        if (inspection.isRepository())
            gitFolder = git.commonGitFolder(folder.path).value_or(QString());
        answers[index] = ProjectGit::FolderInspection{folder, folder.id == mainID, std::move(inspection),
                                                      std::move(gitFolder)};
    });
    QList<ProjectGit::FolderInspection> result;
    result.reserve(folders.size());
    for (std::optional<ProjectGit::FolderInspection> &answer : answers)
        result.append(std::move(*answer));
    return result;
}

GitInspection inspectCombined(const GitInspecting &git, const QList<ProjectFolder> &folders, const QUuid &mainID)
{
    if (folders.isEmpty())
        return GitInspection::notARepository();
    if (folders.size() == 1)
        return git.inspect(folders.first().path);
    return ProjectGit::combine(inspect(git, folders, mainID));
}

GitHistoryResult<QList<GitCommit>> recentCommits(const GitInspecting &git, const QStringList &folders, int limit)
{
    if (folders.isEmpty())
        return QList<GitCommit>();
    if (folders.size() == 1)
        return git.recentCommits(folders.first(), limit, false);
    QList<QList<GitCommit>> lists(folders.size());
    forEachInParallel(folders.size(), [&](qsizetype index) {
        lists[index] = git.recentCommits(folders[index], limit, false).valueOr(QList<GitCommit>());
    });
    return ProjectGit::merged(lists, limit);
}

GitHistoryResult<QList<QDateTime>> commitDates(const GitInspecting &git, const QStringList &folders,
                                               const QDateTime &since)
{
    if (folders.isEmpty())
        return QList<QDateTime>();
    if (folders.size() == 1)
        return git.commitDates(folders.first(), since);
    struct Answer {
        QString gitFolder;
        QList<QDateTime> dates;
    };
    std::vector<Answer> answers(folders.size());
    forEachInParallel(folders.size(), [&](qsizetype index) {
        answers[index] = {git.commonGitFolder(folders[index]).value_or(QString()),
                          git.commitDates(folders[index], since).valueOr(QList<QDateTime>())};
    });
    // Each repository once, however many of the folders lie in it.
    QList<QDateTime> dates;
    QSet<QString> seen;
    for (Answer &answer : answers) {
        if (!answer.gitFolder.isEmpty()) {
            if (seen.contains(answer.gitFolder))
                continue;
            seen.insert(answer.gitFolder);
        }
        dates += answer.dates;
    }
    std::stable_sort(dates.begin(), dates.end(), [](const QDateTime &a, const QDateTime &b) { return a > b; });
    return dates;
}

} // namespace quorvel
