// Reminders: the answers of their notifications, the edits of a project's reminders
// (add, done or delete, a new time, a snooze), sending one to Claude Code, and rescanning a
// project when one of its agents has just finished, so that reminders the agent wrote get
// scheduled. Every edit goes through the text-preserving file operations; the cached scan
// and the notifications follow at once, and a forced rescan and a send to the sync folder
// follow later. GUI thread.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/ProjectFile/ReminderDelivery.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvel {

namespace {

// The reminders of the project's cached QUORVEL.md, sorted by date with past ones; none
// before the first scan or without a file.
QList<Reminder> reminderCachedList(const InsightsStore &insights, const Project &project)
{
    const std::optional<ProjectInsights> result = insights.insights(project);
    return result && result->file ? result->file->upcomingReminders() : QList<Reminder>();
}

std::optional<Reminder> reminderCached(const InsightsStore &insights, const Project &project, const QString &key)
{
    const QList<Reminder> reminders = reminderCachedList(insights, project);
    const auto found = std::find_if(
        reminders.begin(), reminders.end(), [&](const Reminder &reminder) { return reminder.key == key; });
    return found != reminders.end() ? std::optional(*found) : std::nullopt;
}

// What a failed edit says. A key that is no longer in the file, or a file another program
// changed meanwhile, reads as the reminder having changed: the error's own text speaks of
// the Board, which may never have been open.
QString reminderFailureMessage(const QuorvelFileOnDisk::Error &error)
{
    const QString start = QStringLiteral("Quorvel couldn’t update %1. ").arg(QuorvelFile::fileName);
    if (error.is(QuorvelFile::MoveError::changed))
        return start + QStringLiteral("The reminder was changed or removed in the meantime.");
    QString message = start + error.message();
    if (const QString suggestion = error.recoverySuggestion(); !suggestion.isEmpty())
        message += QLatin1Char(' ') + suggestion;
    return message;
}

// After an edit: the forced rescan, then Today sent to the sync folder, so that the other
// device shows the edit now rather than at the loop's next send.
void reminderRescanAndSend(AppState &state, const Project &project)
{
    QTimer::singleShot(0, &state, [state = &state, project] {
        async::onFinished(state->scanInsights(project, true), state, [state] { state->sendToIPhone(); });
    });
}

void reminderShowMainWindow()
{
    if (AppDelegate *delegate = AppDelegate::shared(); delegate && delegate->showMainWindow)
        delegate->showMainWindow();
}

} // namespace

void AppState::setUpReminders()
{
    ReminderAnswers answers = reminderAnswers();
    m_reminderNotifications->setUp(std::move(answers.onDone), std::move(answers.onSnooze),
        std::move(answers.onSendToClaude), std::move(answers.onOpen));
}

AppState::ReminderAnswers AppState::reminderAnswers()
{
    const QPointer<AppState> self(this);
    ReminderAnswers answers;
    answers.onDone = [self](const QUuid &projectID, const QString &key) {
        if (self && self->reminderFolderUsable(projectID))
            self->reminderDone(key, projectID);
    };
    answers.onSnooze = [self](const QUuid &projectID, const QString &key) {
        if (self && self->reminderFolderUsable(projectID))
            self->snoozeReminder(key, projectID);
    };
    answers.onSendToClaude = [self](const QUuid &projectID, const QString &key) {
        if (self && self->reminderFolderUsable(projectID))
            self->startClaude(key, projectID, true);
    };
    answers.onOpen = [self](const QUuid &projectID) {
        if (self)
            self->openReminderProject(projectID);
    };
    return answers;
}

bool AppState::reminderFolderUsable(const QUuid &projectID)
{
    // A project the library no longer holds is left to the operation, which does nothing.
    if (!m_library->project(projectID) || isFolderUsable(projectID))
        return true;
    // The notification is gone and the reminder, now past, would never notify again: say
    // so, and show the project where its folder can be located.
    setAlert(AlertContent {QStringLiteral("The project folder can’t be found."),
        QStringLiteral("Locate the folder first, then try again.")});
    openReminderProject(projectID);
    return false;
}

void AppState::openReminderProject(const QUuid &projectID)
{
    if (!m_library->project(projectID))
        return;
    reminderShowMainWindow();
    setSelection(SidebarItem::project(projectID));
    showTab(WorkspaceTab::overview);
}

void AppState::remindersChanged(const Project &project)
{
    const std::optional<ProjectInsights> result = m_insights->insights(project);
    m_reminderNotifications->update(
        project.id, project.name, result && result->file ? result->file->reminders : QList<Reminder>());
}

bool AppState::changeReminders(const Project &project, const QString &failure,
    const std::function<Expected<QuorvelFile, QuorvelFileOnDisk::Error>()> &edit)
{
    if (!isFolderUsable(project.id))
        return false;
    const Expected<QuorvelFile, QuorvelFileOnDisk::Error> changed = edit();
    if (changed) {
        m_insights->setFile(project.folderPath, *changed);
        remindersChanged(project);
    } else {
        setAlert(AlertContent {failure, reminderFailureMessage(changed.error())});
    }
    // Also after a failure: the cached file, the notifications and the sync folder follow
    // what is on disk.
    reminderRescanAndSend(*this, project);
    return bool(changed);
}

bool AppState::addReminder(const Reminder &reminder, const Project &project)
{
    return changeReminders(project, QStringLiteral("The reminder couldn’t be added."),
        [&] { return QuorvelFileOnDisk::addReminder(reminder, project.folderPath); });
}

bool AppState::reminderDone(const QString &key, const QUuid &projectID)
{
    const std::optional<Project> project = m_library->project(projectID);
    if (!project)
        return false;
    return changeReminders(*project, QStringLiteral("The reminder couldn’t be removed."),
        [&] { return QuorvelFileOnDisk::removeReminder(key, project->folderPath); });
}

bool AppState::reschedule(const QString &key, const QDateTime &date, const Project &project)
{
    return changeReminders(project, QStringLiteral("The reminder couldn’t be moved."),
        [&] { return QuorvelFileOnDisk::rescheduleReminder(key, date, project.folderPath); });
}

void AppState::snoozeReminder(const QString &key, const QUuid &projectID)
{
    const std::optional<Project> project = m_library->project(projectID);
    if (!project)
        return;
    if (const std::optional<Reminder> reminder = reminderCached(*m_insights, *project, key))
        reschedule(key, reminder->snoozed(now()), *project);
}

bool AppState::startClaude(const QString &key, const QUuid &projectID, bool bringToFront)
{
    const std::optional<Project> project = m_library->project(projectID);
    if (!project || !isFolderUsable(projectID))
        return false;
    const std::optional<Reminder> reminder = reminderCached(*m_insights, *project, key);
    if (!reminder)
        return false;
    // The text becomes Claude's first prompt, which must not run a shell or slash command:
    // the file may come from someone else's repository.
    if (Reminder::startsAsCommand(reminder->text)) {
        if (bringToFront)
            setAlert(AlertContent {QStringLiteral("Claude can’t be started with this reminder."),
                Reminder::startsAsCommandMessage()});
        return false;
    }
    // Quoted for the tabs' shell: fish reads backslashes inside single quotes.
    const std::optional<QString> argument = ReminderDelivery::shellArgument(*reminder, m_terminals->shellFamily());
    if (!argument) {
        if (bringToFront)
            setAlert(AlertContent {QStringLiteral("Claude can’t be started with this reminder."),
                QStringLiteral("Its text starts with a dash, or has a hidden character in it. "
                               "Start Claude and paste the reminder instead.")});
        return false;
    }
    // The reminder leaves the file before the agent starts, so it is never sent twice.
    const auto removed = QuorvelFileOnDisk::removeReminder(key, project->folderPath);
    if (!removed || std::any_of(removed->reminders.begin(), removed->reminders.end(), [&](const Reminder &left) {
            return left.key == key;
        }))
        return false;
    m_insights->setFile(project->folderPath, *removed);
    remindersChanged(*project);
    if (bringToFront) {
        reminderShowMainWindow();
        setSelection(SidebarItem::project(projectID));
    }
    setShowsTerminalPanel(true);
    m_terminals->addTab(*project, std::nullopt);
    // Always Claude Code, whichever coding agent is chosen.
    m_terminals->run(claudeCommand(*argument, *project), *project, std::nullopt);
    reminderRescanAndSend(*this, *project);
    return true;
}

void AppState::rescanProjectsOfFinishedClaudes(const QList<RunningClaude> &runningClaudes)
{
    QSet<QUuid> finished;
    QHash<QUuid, ClaudeActivity> activities;
    for (const RunningClaude &claude : runningClaudes) {
        const auto last = m_lastClaudeActivity.constFind(claude.tabID);
        if (last != m_lastClaudeActivity.constEnd() && last->kind() == ClaudeActivity::Kind::working
            && claude.activity.kind() != ClaudeActivity::Kind::working)
            finished.insert(claude.projectID);
        activities.insert(claude.tabID, claude.activity);
    }
    m_lastClaudeActivity = activities;
    for (const QUuid &projectID : std::as_const(finished)) {
        if (const std::optional<Project> project = m_library->project(projectID))
            QTimer::singleShot(0, this, [this, scanned = *project] { scanInsights(scanned, true); });
    }
}

} // namespace quorvel
