// Today's projects, their ranking from cached facts only, and the background load of
// those facts.
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvel {

QList<Project> AppState::todayProjects() const
{
    QList<Project> projects;
    for (const Project &project : m_library->projects()) {
        if (m_pageLayout.todayStatuses.contains(project.status))
            projects.append(project);
    }
    return projects;
}

QList<TodayEntry> AppState::rankedToday(bool onlyNeedingAttention) const
{
    const QList<ProjectStatus> statusOrder = m_pageLayout.todayStatusOrder();
    const QDateTime now = this->now();
    QList<TodayEntry> entries;
    for (const Project &project : todayProjects()) {
        const GitSnapshot *snapshot = nullptr;
        if (const auto pulse = m_todayPulses.constFind(project.id); pulse != m_todayPulses.constEnd() && pulse->git)
            snapshot = pulse->git->snapshot();
        const std::optional<ProjectInsights> insights = m_insights->insights(project);
        const QuorvelFile *file = insights && insights->file ? &*insights->file : nullptr;
        const std::optional<QDateTime> lastCommit =
            snapshot && snapshot->lastCommit ? std::optional(snapshot->lastCommit->date) : std::nullopt;
        TodayEntry entry {project, Attention::evaluate(project.status, file, snapshot, lastCommit, now)};
        if (onlyNeedingAttention && entry.attention.score <= 0)
            continue;
        entries.append(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const TodayEntry &a, const TodayEntry &b) {
        if (a.attention.score != b.attention.score)
            return a.attention.score > b.attention.score;
        const qsizetype aStatus = statusOrder.indexOf(a.project.status);
        const qsizetype bStatus = statusOrder.indexOf(b.project.status);
        if (aStatus != bStatus)
            return aStatus < bStatus;
        return a.project.updatedAt > b.project.updatedAt;
    });
    return entries;
}

QFuture<void> AppState::loadToday()
{
    QList<Project> usable;
    for (const Project &project : todayProjects()) {
        if (isFolderUsable(project.id))
            usable.append(project);
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    if (usable.isEmpty()) {
        done->finish();
        return finished;
    }

    // The scans follow once every pulse is in, one project after another.
    auto scanFrom = std::make_shared<std::function<void(qsizetype)>>();
    *scanFrom = [this, usable, done, weakScan = std::weak_ptr(scanFrom)](qsizetype index) {
        if (index >= usable.size()) {
            done->finish();
            return;
        }
        const auto next = weakScan.lock();
        async::onFinished(scanInsights(usable.at(index), false), this, [next, index] { (*next)(index + 1); });
    };
    auto waiting = std::make_shared<qsizetype>(usable.size());
    for (const Project &project : usable) {
        // Three facts per project, each stored as soon as all three are in.
        struct Parts {
            TodayPulse pulse;
            int missing = 3;
        };
        auto parts = std::make_shared<Parts>();
        const QUuid id = project.id;
        auto arrived = [this, id, parts, waiting, scanFrom] {
            if (--parts->missing > 0)
                return;
            setTodayPulse(id, parts->pulse);
            if (--*waiting == 0)
                (*scanFrom)(0);
        };
        const QList<ProjectFolder> folders = m_library->usableFolders(project);
        QStringList paths;
        for (const ProjectFolder &folder : folders)
            paths.append(folder.path);
        async::onFinished(m_asyncGit.inspectCombined(folders, id), this, [parts, arrived](const GitInspection &git) {
            parts->pulse.git = git;
            arrived();
        });
        async::onFinished(m_asyncGit.latestVersionTag(project.folderPath), this,
                          [parts, arrived](const std::optional<ProjectVersion> &tag) {
                              parts->pulse.versionTag = tag;
                              arrived();
                          });
        auto newestChat = QtConcurrent::run(m_workers.get(), [history = m_claudeHistory, paths] {
            const QList<ClaudeSession> sessions = history->sessions(paths);
            return sessions.isEmpty() ? std::optional<ClaudeSession>() : std::optional(sessions.first());
        });
        async::onFinished(newestChat, this, [parts, arrived](const std::optional<ClaudeSession> &session) {
            parts->pulse.lastSession = session;
            arrived();
        });
    }
    return finished;
}

} // namespace quorvel
