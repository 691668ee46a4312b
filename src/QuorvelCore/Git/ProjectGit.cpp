/*
 * Treats the folders of one project as a whole: it inspects them, reads their history and folds
 * the answers into one. Working copies are looked up first, so that folders sharing one are
 * inspected a single time and shared history is not counted twice in the commit dates. The Git
 * work goes through GitRunScheduler, whose calls block until the runs end, and each parallel run
 * writes to a slot of its own, so no lock is needed. The slots are then read in folder order,
 * which keeps the result independent of which run ended first. A single folder skips the folding
 * and goes straight to `git`.
 */
#include "QuorvelCore/Git/ProjectGit.h"

#include "QuorvelCore/Git/GitRunScheduler.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace quorvel {

namespace {

// Runs work(0) … work(count - 1) through the scheduler, each one run.
template<typename Work>
void forEachAtOnce(qsizetype count, Work &&work)
{
    QList<GitRunScheduler::Run> runs;
    runs.reserve(count);
    // `work` is captured by reference, which holds because `runAtOnce` returns after the last run
    // has ended. `index` is copied, since the loop changes it.
    for (qsizetype index = 0; index < count; ++index)
        runs.append([&work, index] { work(index); });
    GitRunScheduler::runAtOnce(std::move(runs));
}

// Where each folder's working copy keeps its Git data, looked up all at once.
std::vector<std::optional<GitWorkingCopy>> workingCopies(const GitInspecting &git, const QStringList &folders)
{
    // Sized up front: the runs assign to separate elements at the same time, so the vector must
    // not grow meanwhile.
    std::vector<std::optional<GitWorkingCopy>> copies(size_t(folders.size()));
    forEachAtOnce(folders.size(), [&](qsizetype index) { copies[size_t(index)] = git.workingCopy(folders[index]); });
    return copies;
}

QString prefixed(const QString &name, const QString &path)
{
    return name + u'/' + path;
}

GitChangedFile withPrefix(GitChangedFile file, const QString &name)
{
    file.path = prefixed(name, file.path);
    // A rename carries its old path in the kind. In a folder named "api", a.txt renamed to b.txt
    // becomes api/a.txt and api/b.txt.
    if (auto *renamed = std::get_if<GitChangedFile::Renamed>(&file.kind))
        renamed->from = prefixed(name, renamed->from);
    return file;
}

} // namespace

// Starts from the snapshot of a primary folder and adds the others to it; what the loop does not
// touch stays as the primary has it. The primary is the main folder when that is a repository,
// otherwise the first repository in the list.
GitInspection ProjectGit::combine(const QList<FolderInspection> &inspections)
{
    const auto main = std::find_if(inspections.begin(), inspections.end(),
                                   [](const FolderInspection &entry) { return entry.isMain; });
    // A failure in the main folder outweighs what the others found. A failure elsewhere is left
    // out as soon as one folder is a repository.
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
    // Files of the main folder keep their bare paths. Another folder standing in as primary gets
    // its name in front, like those added below.
    if (!primary.isMain) {
        for (GitChangedFile &file : combined.changedFiles)
            file = withPrefix(std::move(file), primary.folder.name);
    }

    QSet<QString> folded;
    if (!primary.gitFolder.isEmpty())
        folded.insert(primary.gitFolder);
    for (const FolderInspection *entry : repositories) {
        // The id check also skips a repeated entry of the primary folder when its Git folder is
        // unknown.
        if (entry == &primary || entry->folder.id == primary.folder.id)
            continue;
        // A second folder of a working copy already folded in would count everything twice.
        if (!entry->gitFolder.isEmpty()) {
            // An empty Git folder means unknown and is never compared; otherwise two unknown ones
            // would pass for the same working copy.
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
        // On equal dates the commit already held stays, so the primary wins a tie.
        if (snapshot.lastCommit && (!combined.lastCommit || snapshot.lastCommit->date > combined.lastCommit->date))
            combined.lastCommit = snapshot.lastCommit;
    }
    return GitInspection::repository(std::move(combined));
}

// Merges the lists newest first. The sort is stable, so commits with equal dates keep the order of
// their lists, and of several with one hash the first is kept. A limit of zero or less gives an
// empty list.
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
        // Duplicates don't use up the limit: hashes a, a, b with a limit of 2 give a and b.
        if (seen.contains(commit.hash))
            continue;
        seen.insert(commit.hash);
        result.append(std::move(commit));
    }
    return result;
}

// Returns one entry per folder, in the order given, even where several folders share an
// inspection.
QList<ProjectGit::FolderInspection> inspect(const GitInspecting &git, const QList<ProjectFolder> &folders,
                                            const QUuid &mainID)
{
    QStringList paths;
    for (const ProjectFolder &folder : folders)
        paths.append(folder.path);
    const std::vector<std::optional<GitWorkingCopy>> copies = workingCopies(git, paths);

    // One inspection per working copy, made in the first of its folders; a folder whose
    // working copy is unknown (no repository, Git failed) gets one of its own.
    struct Inspection {
        std::shared_ptr<GitInspectionRuns> runs;
        qint64 indexSize = 0;
    };
    QList<Inspection> inspections;
    QList<qsizetype> inspectionOfFolder(folders.size());
    QHash<QString, qsizetype> byGitFolder;
    // With folders A, B and C, where A and C lie in one working copy, two inspections are made and
    // `inspectionOfFolder` becomes 0, 1, 0. The key is the working copy's own Git folder, not the
    // shared one, because linked worktrees each have their own status.
    for (qsizetype index = 0; index < folders.size(); ++index) {
        const std::optional<GitWorkingCopy> &copy = copies[size_t(index)];
        if (copy) {
            const auto found = byGitFolder.constFind(copy->gitFolder);
            if (found != byGitFolder.cend()) {
                inspectionOfFolder[index] = *found;
                continue;
            }
            // The current size is the index that the inspection appended below will get, so this
            // has to come before the append.
            byGitFolder.insert(copy->gitFolder, inspections.size());
        }
        inspectionOfFolder[index] = inspections.size();
        inspections.append({git.inspectionRuns(paths[index], copy), copy ? copy->indexSize : 0});
    }

    // Largest first: the higher the rank, the earlier its runs start.
    QList<qsizetype> order(inspections.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return inspections[a].indexSize > inspections[b].indexSize; });
    QList<GitRunScheduler::Job> jobs;
    for (qsizetype rank = 0; rank < order.size(); ++rank) {
        const std::shared_ptr<GitInspectionRuns> runs = inspections[order[rank]].runs;
        // Three inspections get the priorities 3, 2 and 1. The job holds a share of the runs
        // object, and `inspections` keeps it alive for reading the result later.
        jobs.append({[runs] { return runs->next(); }, int(order.size() - rank)});
    }
    GitRunScheduler::runAll(std::move(jobs));

    QList<ProjectGit::FolderInspection> result;
    result.reserve(folders.size());
    for (qsizetype index = 0; index < folders.size(); ++index) {
        const ProjectFolder &folder = folders[index];
        // Read after `runAll` has returned, when the stages of each job are done. Folders that
        // share an inspection each ask the same object.
        GitInspection inspection = inspections[inspectionOfFolder[index]].runs->result();
        QString gitFolder = inspection.isRepository() && copies[size_t(index)] ? copies[size_t(index)]->gitFolder
                                                                                 : QString();
        result.append({folder, folder.id == mainID, std::move(inspection), std::move(gitFolder)});
    }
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
    // Each folder is asked for the full limit, because the newest commits may all lie in one of
    // them.
    QList<QList<GitCommit>> lists(folders.size());
    forEachAtOnce(folders.size(), [&](qsizetype index) {
        // With several folders a failure counts as no commits, so the others still show; with a
        // single folder the error reaches the caller.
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
    // Each repository once, however many of the folders lie in it: the folders are folded
    // before any history is read.
    const std::vector<std::optional<GitWorkingCopy>> copies = workingCopies(git, folders);
    QStringList readFolders;
    QSet<QString> seen;
    for (qsizetype index = 0; index < folders.size(); ++index) {
        // Compared by the shared folder, since linked worktrees have one history. A folder whose
        // working copy is unknown is still read, as nothing shows that it repeats another.
        if (const std::optional<GitWorkingCopy> &copy = copies[size_t(index)]) {
            if (seen.contains(copy->commonGitFolder))
                continue;
            seen.insert(copy->commonGitFolder);
        }
        readFolders.append(folders[index]);
    }
    QList<QList<QDateTime>> answers(readFolders.size());
    forEachAtOnce(readFolders.size(), [&](qsizetype index) {
        answers[index] = git.commitDates(readFolders[index], since).valueOr(QList<QDateTime>());
    });
    QList<QDateTime> dates;
    for (const QList<QDateTime> &answer : std::as_const(answers))
        dates += answer;
    // Newest first. Equal dates are all kept, because two commits may bear the same time.
    std::stable_sort(dates.begin(), dates.end(), [](const QDateTime &a, const QDateTime &b) { return a > b; });
    return dates;
}

} // namespace quorvel
