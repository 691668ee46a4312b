// The agents in the terminal tabs as the sync folder sees them: waiting messages delivered,
// one snapshot per session of Today's projects, and done and needs-you alerts while the user
// is away.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Phone/UserPresence.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeAlertRules.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Sync/ICloudSync.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvel {

namespace {

std::optional<ClaudeSnapshot::State> claudesState(const ClaudeSnapshot *snapshot)
{
    return snapshot ? std::optional(snapshot->state) : std::nullopt;
}

// The session's title in the agent's history of these folders; nothing when no folder's
// history holds the session. Reads transcripts: any thread.
std::optional<QString> claudesLookUpTitle(ClaudeHistory &claudeHistory, CodexHistory &codexHistory,
    const QString &sessionID, CodingAgent agent, const QStringList &paths)
{
    if (agent == CodingAgent::codex) {
        for (const ClaudeSession &session : codexHistory.sessions(paths)) {
            if (session.id == sessionID)
                return session.title;
        }
        return std::nullopt;
    }
    for (const QString &path : paths) {
        if (const std::optional<ClaudeSession> session = claudeHistory.session(sessionID, path))
            return session->title;
    }
    return std::nullopt;
}

} // namespace

void AppState::onClaudesChanged()
{
    const QList<RunningClaude> running = m_terminals->runningClaudes();
    rescanProjectsOfFinishedClaudes(running);
    advanceTasks();

    // Messages that waited for their agent; one that can't be pasted now is not kept. Either
    // way the log says so, after the entry that said it was waiting.
    const QDateTime now = this->now();
    for (const PhoneMessageQueue::Delivery &delivery : m_phoneMessages.takeReady(running, now)) {
        if (m_terminals->paste(delivery.text, delivery.tabID))
            logPhoneCommand(QStringLiteral("Message to Claude"),
                QStringLiteral("Pasted the message that was waiting into Claude."), true);
        else
            logPhoneCommand(QStringLiteral("Message to Claude"),
                QStringLiteral("Claude in that tab couldn’t take the message that was waiting."), false);
    }

    if (m_iPhoneSync && m_iPhoneSync->commandsAllowed()) {
        QHash<QUuid, Project> today;
        for (const Project &project : todayProjects()) {
            if (!today.contains(project.id))
                today.insert(project.id, project);
        }

        QHash<QString, ClaudeSnapshot> snapshots;
        for (const RunningClaude &claude : running) {
            // The first tab that runs a session speaks for it.
            if (snapshots.contains(claude.sessionID))
                continue;
            const auto project = today.constFind(claude.projectID);
            if (project == today.cend())
                continue;
            ClaudeTabState tab;
            tab.sessionID = claude.sessionID;
            tab.activity = claude.activity;
            tab.lastReply = m_terminals->lastReply(claude.tabID);
            std::optional<ClaudeSnapshot> snapshot = makeClaudeSnapshot(
                tab, claude.projectID, claudeTitle(claude.sessionID, claude.agent, *project), now, claude.agent);
            if (!snapshot)
                continue;
            // An unchanged session keeps its earlier time, so its record stays as it was.
            if (const auto sent = m_sentClaudes.constFind(claude.sessionID); sent != m_sentClaudes.cend()) {
                ClaudeSnapshot unchanged = *snapshot;
                unchanged.updatedAt = sent->updatedAt;
                if (unchanged == *sent)
                    snapshot = *sent;
            }
            snapshots.insert(claude.sessionID, *snapshot);
        }
        const QHash<QString, ClaudeSnapshot> previous = std::exchange(m_sentClaudes, snapshots);

        QList<ClaudeSnapshot> sorted = snapshots.values();
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        m_iPhoneSync->sendClaudes(sorted);

        QStringList sessions = snapshots.keys();
        std::sort(sessions.begin(), sessions.end());
        for (const QString &sessionID : std::as_const(sessions)) {
            const auto before = previous.constFind(sessionID);
            if (const std::optional<ClaudeAlert::Kind> kind = ClaudeAlertRules::kind(
                    claudesState(before == previous.cend() ? nullptr : &*before), snapshots.value(sessionID).state))
                alert(*kind, sessionID);
        }
    }
    emit claudesChanged();
}

std::optional<QString> AppState::claudeTitle(const QString &sessionID, CodingAgent agent, const Project &project)
{
    if (const auto title = m_claudeTitles.constFind(sessionID); title != m_claudeTitles.cend())
        return *title;
    // Transcripts grow while their agent works, so the history is read off the GUI thread;
    // a found title reaches the sync folder with the pass it starts.
    if (m_claudeTitleLookups.contains(sessionID))
        return std::nullopt;
    QStringList paths;
    for (const ProjectFolder &folder : m_library->usableFolders(project))
        paths.append(folder.path);
    m_claudeTitleLookups.insert(sessionID);
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sessionID] {
        watcher->deleteLater();
        m_claudeTitleLookups.remove(sessionID);
        const QFuture<std::optional<QString>> found = watcher->future();
        if (found.isCanceled() || found.resultCount() == 0 || !found.result())
            return;
        // A session keeps the first title found.
        if (m_claudeTitles.contains(sessionID))
            return;
        m_claudeTitles.insert(sessionID, *found.result());
        if (m_sentClaudes.contains(sessionID))
            onClaudesChanged();
    });
    watcher->setFuture(QtConcurrent::run(m_workers.get(),
        [claudeHistory = m_claudeHistory, codexHistory = m_codexHistory, sessionID, agent, paths] {
            return claudesLookUpTitle(*claudeHistory, *codexHistory, sessionID, agent, paths);
        }));
    return std::nullopt;
}

void AppState::alert(ClaudeAlert::Kind kind, const QString &sessionID)
{
    if (QTimer *pending = m_pendingQuestionAlerts.take(sessionID)) {
        pending->stop();
        pending->deleteLater();
    }
    if (kind == ClaudeAlert::Kind::done) {
        sendAlert(kind, sessionID);
        return;
    }
    // Needs you: only when the agent still waits for the user once the delay is over.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_questionAlertDelay);
    const QPointer<AppState> self(this);
    connect(timer, &QTimer::timeout, this, [self, timer, sessionID] {
        if (!self || self->m_pendingQuestionAlerts.value(sessionID) != timer)
            return;
        self->m_pendingQuestionAlerts.remove(sessionID);
        timer->deleteLater();
        const auto sent = self->m_sentClaudes.constFind(sessionID);
        if (sent != self->m_sentClaudes.cend() && sent->state == ClaudeSnapshot::State::needsYou)
            self->sendAlert(ClaudeAlert::Kind::needsYou, sessionID);
    });
    m_pendingQuestionAlerts.insert(sessionID, timer);
    timer->start();
}

void AppState::sendAlert(ClaudeAlert::Kind kind, const QString &sessionID)
{
    if (!m_iPhoneSync || !m_iPhoneSync->commandsAllowed())
        return;
    const auto snapshot = m_sentClaudes.constFind(sessionID);
    if (snapshot == m_sentClaudes.cend())
        return;
    const QList<Project> today = todayProjects();
    const auto project = std::find_if(
        today.cbegin(), today.cend(), [&](const Project &candidate) { return candidate.id == snapshot->projectID; });
    if (project == today.cend())
        return;
    // The desktop is asked last: only when an alert would go out.
    if (!(m_isAway ? m_isAway() : UserPresence::isAway()))
        return;
    const ClaudeAlert alert = ClaudeAlertRules::alert(kind, *snapshot, project->name, now());
    m_iPhoneSync->sendAlert(alert, now());
}

} // namespace quorvel
