// Today's projects, their ranking from cached facts only, and the background load of
// those facts.
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvel {

namespace TodayRanking {

// Keeps the library's order and filters by status only; with no statuses chosen the list is empty.
QList<Project> todayProjects(const QList<Project> &projects, const PageLayout &layout)
{
    QList<Project> today;
    for (const Project &project : projects) {
        if (layout.todayStatuses.contains(project.status))
            today.append(project);
    }
    return today;
}

// Evaluates each project into a small key, sorts the keys, then builds the entries. Missing git
// facts, insights or plan don't drop a project: they are passed on as null or as no rank.
QList<TodayEntry> ranked(const QList<Project> &projects, const QHash<QUuid, TodayPulse> &pulses,
                         const QHash<QString, ProjectInsights> &insightsByPath, const ClaudeAdvice::Plan *plan,
                         const PageLayout &layout, bool onlyNeedingAttention, const QDateTime &now)
{
    const QList<ProjectStatus> statusOrder = layout.todayStatusOrder();
    // What the order compares, worked out once per project; the sort moves these small keys,
    // and each entry is made once, in its place.
    struct SortKey {
        std::optional<qsizetype> rank;
        qint64 score = 0;
        qsizetype statusIndex = 0;
        QDateTime updatedAt;
        // Positions in `projects` and in `attentions`. They drift apart once a project is skipped:
        // if the second of three is left out, the third has project 2 but attention 1.
        qsizetype project = 0;
        qsizetype attention = 0;
    };
    QList<SortKey> keys;
    keys.reserve(projects.size());
    QList<Attention> attentions;
    attentions.reserve(projects.size());
    for (qsizetype index = 0; index < projects.size(); ++index) {
        const Project &project = projects.at(index);
        if (!layout.todayStatuses.contains(project.status))
            continue;
        // Points into the caller's hash, which outlives the call, so no snapshot is copied.
        const GitSnapshot *snapshot = nullptr;
        if (const auto pulse = pulses.constFind(project.id); pulse != pulses.constEnd() && pulse->git)
            snapshot = pulse->git->snapshot();
        const QuorvelFile *file = nullptr;
        // Insights are keyed by the main folder's path, while pulses are keyed by the project's
        // identifier.
        if (const auto insights = insightsByPath.constFind(project.folderPath);
            insights != insightsByPath.constEnd() && insights->file)
            file = &*insights->file;
        const std::optional<QDateTime> lastCommit =
            snapshot && snapshot->lastCommit ? std::optional(snapshot->lastCommit->date) : std::nullopt;
        Attention attention = Attention::evaluate(project.status, file, snapshot, lastCommit, now);
        if (onlyNeedingAttention && attention.score <= 0)
            continue;
        // The size is read before the append below, so it is the index that this project's
        // attention is about to get. Keep the two appends together.
        keys.append({plan ? plan->rank(project.id, project.name) : std::nullopt, attention.score,
                     statusOrder.indexOf(project.status), project.updatedAt, index, attentions.size()});
        attentions.append(std::move(attention));
    }
    keys = ClaudeAdvice::ordered(
        std::move(keys), [](const SortKey &key) { return key.rank; },
        [](const SortKey &a, const SortKey &b) {
            // Compares score, then status, then age: a score of 5 goes before 3; with equal
            // scores, status index 0 goes before 1; if those are equal too, the project updated
            // last comes first.
            if (a.score != b.score)
                return a.score > b.score;
            if (a.statusIndex != b.statusIndex)
                return a.statusIndex < b.statusIndex;
            return a.updatedAt > b.updatedAt;
        });
    QList<TodayEntry> result;
    result.reserve(keys.size());
    // Each attention can be moved out because exactly one key refers to it.
    for (const SortKey &key : std::as_const(keys))
        result.append(TodayEntry {projects.at(key.project), std::move(attentions[key.attention])});
    return result;
}

} // namespace TodayRanking

QList<Project> AppState::todayProjects() const
{
    return TodayRanking::todayProjects(m_library->projects(), m_pageLayout);
}

QList<TodayEntry> AppState::rankedToday(bool onlyNeedingAttention) const
{
    const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_advice->schedule();
    // Without a schedule the plan is null and no project has a rank. The pointer into the store is
    // used only during this call.
    return TodayRanking::ranked(m_library->projects(), m_todayPulses, m_insights->byPath(), schedule ? &schedule->plan : nullptr,
                                m_pageLayout, onlyNeedingAttention, now());
}

// One load of the pulses: its number, its projects, how far it has got and whom it answers.
struct AppState::TodayLoad {
    // Later loads have higher numbers, which lets todayProjectLoaded tell an older result from a
    // newer one.
    quint64 generation = 0;
    QList<Project> projects;
    // Also the index of the next project to start. It runs ahead of `finished` by the number of
    // projects still loading.
    qsizetype started = 0;
    qsizetype finished = 0;
    RunCoalescer::End end;
};

QFuture<void> AppState::loadToday()
{
    // Created on first use. Calls go through the coalescer and not to startTodayLoad, so that
    // requests made during a load can share the next one.
    if (!m_todayLoads)
        m_todayLoads = std::make_unique<RunCoalescer>([this](RunCoalescer::End end) { startTodayLoad(std::move(end)); });
    return m_todayLoads->request();
}

// A load runs in two stages: the pulses, a limited number of projects at a time, then the insight
// scans. Its state is shared by the callbacks and lives until the last of them is gone.
void AppState::startTodayLoad(RunCoalescer::End end)
{
    auto load = std::make_shared<TodayLoad>();
    load->generation = ++m_todayLoadGeneration;
    load->end = std::move(end);
    for (const Project &project : todayProjects()) {
        if (isFolderUsable(project.id))
            load->projects.append(project);
    }
    // An empty load has no callback that could end it, so it must be ended here or its callers
    // would go on waiting.
    if (load->projects.isEmpty()) {
        todayLoadEnded(load);
        return;
    }
    // Fills the first places only; each finished project then starts one more. With a limit of
    // three and five projects, three start here and the first to finish starts the fourth.
    while (load->started < std::min(load->projects.size(), todayProjectsAtOnce))
        loadTodayProject(load, load->projects.at(load->started++));
}

void AppState::loadTodayProject(const std::shared_ptr<TodayLoad> &load, const Project &project)
{
    // Three facts, gathered at once and stored together when the last is in.
    struct Parts {
        TodayPulse pulse;
        // Must equal the number of onFinished calls below. If it is too high, the project never
        // finishes and neither does the load.
        int missing = 3;
    };
    auto parts = std::make_shared<Parts>();
    const QUuid id = project.id;
    auto arrived = [this, load, id, parts] {
        if (--parts->missing == 0)
            todayProjectLoaded(load, id, parts->pulse);
    };
    const QList<ProjectFolder> folders = m_library->usableFolders(project);
    QStringList paths;
    for (const ProjectFolder &folder : folders)
        paths.append(folder.path);
    // Git facts combine all usable folders, while the version tag below is read from the main
    // folder alone.
    async::onFinished(m_asyncGit.inspectCombined(folders, id), this, [parts, arrived](const GitInspection &git) {
        parts->pulse.git = git;
        arrived();
    });
    async::onFinished(m_asyncGit.latestVersionTag(project.folderPath), this,
                      [parts, arrived](const std::optional<ProjectVersion> &tag) {
                          parts->pulse.versionTag = tag;
                          arrived();
                      });
    // The worker gets its own copies of the history pointer and the paths, and doesn't touch this
    // object. Taking the first session relies on sessions() listing the newest first; no sessions
    // gives an empty value, which still counts as arrived.
    auto newestChat = QtConcurrent::run(m_workers.get(), [history = m_claudeHistory, paths] {
        const QList<ClaudeSession> sessions = history->sessions(paths);
        return sessions.isEmpty() ? std::optional<ClaudeSession>() : std::optional(sessions.first());
    });
    async::onFinished(newestChat, this, [parts, arrived](const std::optional<ClaudeSession> &session) {
        parts->pulse.lastSession = session;
        arrived();
    });
}

void AppState::todayProjectLoaded(const std::shared_ptr<TodayLoad> &load, const QUuid &projectID,
                                  const TodayPulse &pulse)
{
    // A pulse never replaces one that a newer load stored.
    quint64 &stored = m_todayPulseGenerations[projectID];
    // An unknown project starts at 0, so its first pulse is stored. If load 3 has stored one, a
    // late result of load 2 is dropped, yet still counted below so that load 2 can end.
    if (stored <= load->generation) {
        stored = load->generation;
        setTodayPulse(projectID, pulse);
    }
    ++load->finished;
    // When nothing is left to start, others may still be loading. With three projects, the second
    // to finish sees started 3 and finished 2 and does nothing; the third begins the scans.
    if (load->started < load->projects.size())
        loadTodayProject(load, load->projects.at(load->started++));
    else if (load->finished == load->projects.size())
        scanTodayProjects(load);
}

void AppState::scanTodayProjects(const std::shared_ptr<TodayLoad> &load)
{
    // Every scan is asked for at once: the scanners' own pools bound how many run together.
    auto left = std::make_shared<qsizetype>(load->projects.size());
    // The counter holds the full number before the first scan is asked for, so it reaches zero
    // only with the last one. The list is never empty here, since startTodayLoad ends an empty
    // load itself.
    for (const Project &project : std::as_const(load->projects)) {
        // The project is looked up again because it may have changed since the load copied it.
        async::onFinished(scanInsights(currentProject(project), false), this, [this, load, left] {
            if (--*left == 0)
                todayLoadEnded(load);
        });
    }
}

void AppState::todayLoadEnded(const std::shared_ptr<TodayLoad> &load)
{
    // The calls made during this load share the one that follows it.
    load->end();
}

} // namespace quorvel
