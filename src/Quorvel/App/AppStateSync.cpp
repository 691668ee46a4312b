// The sync folder: Today's projects as snapshots handed to the sync service, the recent
// agent sessions they carry, and the loop that keeps the folder current.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Agents/ClaudeAlertRules.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Async/RunCoalescer.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelShared/Foundation/ClockTimer.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <type_traits>

namespace quorvel {

namespace {

// Calls `function` on `context`'s thread once the future has ended, also when it was
// cancelled: with the result when there is one (std::nullopt otherwise), nothing for a
// QFuture<void>. Dropped when `context` goes first.
template<typename T, typename Function>
void appStateSyncWhenEnded(const QFuture<T> &future, QObject *context, Function function)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, function = std::move(function)]() mutable {
            watcher->deleteLater();
            const QFuture<T> ended = watcher->future();
            if constexpr (std::is_void_v<T>) {
                function();
            } else {
                std::optional<T> result;
                if (!ended.isCanceled() && ended.resultCount() > 0)
                    result = ended.result();
                function(std::move(result));
            }
        });
    watcher->setFuture(future);
}

} // namespace

// One build of the snapshots: the projects still to do, what was gathered once for all of
// them, and the snapshots so far.
struct AppState::IPhoneSnapshotBuild {
    QList<Project> projects;
    QHash<QUuid, ProjectWeek> weeks;
    bool signedIn = false;
    qsizetype next = 0;
    QList<ProjectSnapshot> snapshots;
    QPromise<QList<ProjectSnapshot>> promise;
};

QFuture<void> AppState::sendToIPhone()
{
    if (!m_iPhoneSync || !m_iPhoneSync->isEnabled())
        return QtFuture::makeReadyFuture();
    if (!m_iPhoneSends)
        m_iPhoneSends
            = std::make_unique<RunCoalescer>([this](RunCoalescer::End end) { sendIPhoneSnapshots(std::move(end)); });
    return m_iPhoneSends->request();
}

void AppState::sendIPhoneSnapshots(std::function<void()> end)
{
    // Sync may have gone off while this send waited in the queue.
    if (!m_iPhoneSync || !m_iPhoneSync->isEnabled()) {
        end();
        return;
    }
    ++m_iPhoneSendBuilds;
    appStateSyncWhenEnded(iPhoneSnapshots(), this, [this, end](std::optional<QList<ProjectSnapshot>> snapshots) {
        if (!snapshots || !m_iPhoneSync || !m_iPhoneSync->isEnabled()) {
            end();
            return;
        }
        // The overview's inputs as they are now, after the build.
        const QFuture<void> sent = m_iPhoneSync->send(
            *snapshots, m_pageLayout.todayStatusOrder(), m_iPhoneSync->commandsAllowed(), m_codingAgent, now());
        appStateSyncWhenEnded(sent, this, end);
    });
}

QFuture<QList<ProjectSnapshot>> AppState::iPhoneSnapshots()
{
    auto build = std::make_shared<IPhoneSnapshotBuild>();
    build->promise.start();
    QFuture<QList<ProjectSnapshot>> future = build->promise.future();
    appStateSyncWhenEnded(loadToday(), this, [this, build] {
        // Two library projects with one id would give two records of one name: the first wins.
        QSet<QUuid> seen;
        for (const Project &project : todayProjects()) {
            if (!seen.contains(project.id)) {
                seen.insert(project.id);
                build->projects.append(project);
            }
        }
        appStateSyncWhenEnded(
            loadWeeks(build->projects), this, [this, build](std::optional<QHash<QUuid, ProjectWeek>> weeks) {
                build->weeks = weeks.value_or(QHash<QUuid, ProjectWeek>());
                build->signedIn = m_gitHub && !m_gitHub->logins().isEmpty();
                buildIPhoneSnapshot(build);
            });
    });
    return future;
}

void AppState::buildIPhoneSnapshot(const std::shared_ptr<IPhoneSnapshotBuild> &build)
{
    if (build->next >= build->projects.size()) {
        build->promise.addResult(build->snapshots);
        build->promise.finish();
        return;
    }
    const Project project = build->projects.at(build->next++);
    // The cached facts as they are before the waits below.
    const std::optional<TodayPulse> pulse
        = m_todayPulses.contains(project.id) ? std::optional(m_todayPulses.value(project.id)) : std::nullopt;
    const std::optional<ProjectInsights> insights = m_insights->byPath().contains(project.folderPath)
        ? std::optional(m_insights->byPath().value(project.folderPath))
        : std::nullopt;

    auto withActivity = [this, build, project, pulse, insights](std::optional<GitHubActivity> activity) {
        const bool folderMissing = !m_library->availability(project.id).isUsable();
        appStateSyncWhenEnded(recentSessions(project), this,
            [this, build, project, pulse, insights, activity, folderMissing](
                std::optional<std::optional<QList<ProjectSnapshot::RecentSession>>> sessions) {
                const QuorvelFile *file = insights && insights->file ? &*insights->file : nullptr;
                const GitSnapshot *git = pulse && pulse->git ? pulse->git->snapshot() : nullptr;
                const std::optional<ProjectVersion> versionTag = pulse ? pulse->versionTag : std::nullopt;
                const std::optional<ProjectVersion> fileVersion
                    = insights ? insights->projectFileVersion : std::nullopt;
                const auto week = build->weeks.constFind(project.id);
                build->snapshots.append(ProjectSnapshot::make(project, file, git, versionTag, fileVersion, activity,
                    week != build->weeks.constEnd() ? std::optional(*week) : std::nullopt, folderMissing,
                    sessions.value_or(std::nullopt), now(), m_clock));
                buildIPhoneSnapshot(build);
            });
    };

    const QList<Project::LinkedRepository> linked = project.linkedRepositories();
    if (linked.isEmpty() || !build->signedIn) {
        withActivity(std::nullopt);
        return;
    }
    appStateSyncWhenEnded(gitHubActivity(linked.first().repository), this,
        [withActivity](std::optional<GitHubResult<GitHubActivity>> result) {
            // A failed fetch leaves this snapshot without its GitHub part.
            withActivity(result && result->hasValue() ? std::optional(**result) : std::nullopt);
        });
}

QFuture<std::optional<QList<ProjectSnapshot::RecentSession>>> AppState::recentSessions(const Project &project)
{
    using Sessions = std::optional<QList<ProjectSnapshot::RecentSession>>;
    if (!m_iPhoneSync || !m_iPhoneSync->commandsAllowed())
        return QtFuture::makeReadyFuture(Sessions());
    QStringList paths;
    for (const ProjectFolder &folder : m_library->usableFolders(project))
        paths.append(folder.path);
    return QtConcurrent::run(m_workers.get(), [claude = m_claudeHistory, codex = m_codexHistory, paths]() -> Sessions {
        QList<ProjectSnapshot::RecentSession> result;
        if (paths.isEmpty())
            return result;
        QList<std::pair<ClaudeSession, CodingAgent>> listed;
        for (const ClaudeSession &session : claude->sessions(paths))
            listed.append({session, CodingAgent::claude});
        for (const ClaudeSession &session : codex->sessions(paths))
            listed.append({session, CodingAgent::codex});
        std::stable_sort(listed.begin(), listed.end(),
            [](const auto &a, const auto &b) { return a.first.lastActivityAt > b.first.lastActivityAt; });
        // A session that is no record is dropped, not replaced by the next one.
        const qsizetype count = std::min(listed.size(), ProjectSnapshot::maxRecentSessions);
        for (qsizetype index = 0; index < count; ++index) {
            if (std::optional<ProjectSnapshot::RecentSession> session
                = recentSession(listed.at(index).first, listed.at(index).second))
                result.append(std::move(*session));
        }
        return result;
    });
}

void AppState::setIPhoneSyncClock(std::function<double()> seconds, std::unique_ptr<DebounceTimer> timer)
{
    m_iPhoneSyncLoop.seconds = std::move(seconds);
    m_iPhoneSyncLoop.timer = std::move(timer);
}

void AppState::runIPhoneSync()
{
    IPhoneSyncLoop &loop = m_iPhoneSyncLoop;
    if (!m_iPhoneSync || loop.running)
        return;
    loop.running = true;
    if (!loop.seconds)
        loop.seconds = &bootClockSeconds;
    if (!loop.timer)
        loop.timer = std::make_unique<BootClockTimer>();
    loop.timer->setAction([this] { passIPhoneSync(); });
    const double start = loop.seconds();
    loop.lastFetch = start;
    loop.lastSend = start;
    loop.nothingSent = true;
    loop.lastSentGeneration = 0;
    passIPhoneSync();
}

void AppState::passIPhoneSync()
{
    // The send, after any fetch.
    const auto send = [this] {
        IPhoneSyncLoop &loop = m_iPhoneSyncLoop;
        auto pause = [this] { m_iPhoneSyncLoop.timer->start(std::chrono::seconds(iPhoneSyncPassSeconds)); };
        const double sinceSend = loop.seconds() - loop.lastSend;
        if (!m_iPhoneSync->isEnabled()) {
            pause();
            return;
        }
        const qint64 generation = m_refreshGeneration;
        if (!loop.nothingSent && generation == loop.lastSentGeneration && sinceSend < double(iPhoneResendSeconds)) {
            pause();
            return;
        }
        loop.lastSentGeneration = generation;
        loop.lastSend = loop.seconds();
        appStateSyncWhenEnded(sendToIPhone(), this, [this, pause] {
            m_iPhoneSyncLoop.nothingSent = false;
            pause();
        });
    };
    IPhoneSyncLoop &loop = m_iPhoneSyncLoop;
    updatePhoneCommands();
    // Commands are fetched here, at most every iPhoneFetchSeconds, once an inbox exists; the
    // rest of the pass waits for the fetch, whose failure is dropped.
    if (m_phoneInbox && loop.seconds() - loop.lastFetch >= double(iPhoneFetchSeconds)) {
        loop.lastFetch = loop.seconds();
        appStateSyncWhenEnded(m_phoneInbox->fetchChanges(), this, [send](const auto &) { send(); });
        return;
    }
    send();
}

} // namespace quorvel
