// Commands from the sync folder: each is named for the log, decided by the rules against
// this moment's Today, agents and switches, carried out with the state's own actions and
// logged once. Only a resume (gathering the project's sessions), an added task (the rescan
// and the send that follow it) and a moved reminder (the rescan before its check) wait;
// other work on the GUI thread may run meanwhile, so nothing read before a wait is trusted
// after it but the command's own project.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Phone/PhoneCommandRules.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelShared/Foundation/FutureContinuation.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

QString summaryPrefix(PhoneCommand::Action action)
{
    switch (action) {
    case PhoneCommand::Action::start:
        return QStringLiteral("Start Claude in ");
    case PhoneCommand::Action::resume:
        return QStringLiteral("Resume a Claude session in ");
    case PhoneCommand::Action::send:
        return QStringLiteral("Message to Claude in ");
    case PhoneCommand::Action::addTask:
        return QStringLiteral("New task in ");
    case PhoneCommand::Action::taskChat:
        return QStringLiteral("Claude about a task in ");
    case PhoneCommand::Action::addReminder:
        return QStringLiteral("New reminder in ");
    case PhoneCommand::Action::reminderDone:
        return QStringLiteral("Reminder done or deleted in ");
    case PhoneCommand::Action::snoozeReminder:
        return QStringLiteral("Reminder moved in ");
    case PhoneCommand::Action::sendReminder:
        return QStringLiteral("Reminder sent to Claude in ");
    }
    return {};
}

// The session ids a project's histories offer for resuming: every one, and those of Codex.
struct ResumableSessions {
    QSet<QString> all;
    QSet<QString> codex;
};

// The ids that are UUIDs, as lower-case text.
QSet<QString> sessionIDs(const QList<ClaudeSession> &sessions)
{
    QSet<QString> ids;
    for (const ClaudeSession &session : sessions) {
        if (const std::optional<QUuid> id = parseUuid(session.id))
            ids.insert(uuidText(*id).toLower());
    }
    return ids;
}

QString lowerSessionID(const QString &sessionID)
{
    const std::optional<QUuid> id = parseUuid(sessionID);
    return id ? uuidText(*id).toLower() : sessionID;
}

// Calls `then` on the state's thread once the future has ended, also when it was
// cancelled; nothing when the state has gone by then.
void afterEnd(AppState *state, const QFuture<void> &future, std::function<void()> then)
{
    continueOn(state, QFuture<void>(future).onCanceled([] {}), std::move(then));
}

} // namespace

QFuture<void> AppState::handle(const PhoneCommand &command)
{
    const std::optional<Project> project = m_library->project(command.projectID);
    const QString summary = summaryPrefix(command.action) + (project ? project->name : QStringLiteral("an unknown project"));

    // Finished when the command has been carried out; cancelled when the state goes first.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QFuture<void> handled = done->future();
    const auto log = [this, summary, done](const QString &outcome, bool ran) {
        logPhoneCommand(summary, outcome, ran);
        done->finish();
    };
    const QString fileName = QString(QuorvelFile::fileName);

    const auto carryOut = [this, command, project, summary, done, log, fileName](const ResumableSessions &sessions) {
        PhoneCommandRules::Context context;
        context.isAllowed = m_iPhoneSync && m_iPhoneSync->commandsAllowed();
        context.now = now();
        for (const Project &today : todayProjects()) {
            if (m_library->availability(today.id).isUsable())
                context.projectIDs.insert(today.id);
        }
        context.claudes = m_terminals->runningClaudes();
        context.resumableSessions = [all = sessions.all, id = command.projectID](const QUuid &projectID) {
            return projectID == id ? all : QSet<QString>();
        };
        const PhoneCommandDecisionValue decision = PhoneCommandRules::decide(command, context);

        namespace D = PhoneCommandDecision;
        if (const auto *refuse = std::get_if<D::Refuse>(&decision)) {
            log(refuse->message, false);
        } else if (const auto *send = std::get_if<D::Send>(&decision)) {
            const bool pasted = m_terminals->paste(send->text, send->tabID);
            log(pasted ? QStringLiteral("Pasted into Claude.")
                       : QStringLiteral("Claude in that tab can’t take a message now."),
                pasted);
        } else if (const auto *wait = std::get_if<D::Wait>(&decision)) {
            const bool queued = m_phoneMessages.add(wait->text, wait->sessionID, now());
            log(queued ? QStringLiteral("Waiting until Claude is ready for a message.")
                       : QStringLiteral("Too many messages are already waiting for this Claude."),
                queued);
        } else if (const auto *removal = std::get_if<D::ReminderDone>(&decision)) {
            // A key no longer in the file changes nothing and still counts as done.
            const bool removed = reminderDone(removal->key, command.projectID);
            log(removed ? QStringLiteral("Removed from %1.").arg(fileName)
                        : QStringLiteral("%1 couldn’t be changed, or the project wasn’t found.").arg(fileName),
                removed);
        } else if (const auto *handOver = std::get_if<D::SendReminder>(&decision)) {
            const bool started = startClaude(handOver->key, command.projectID, false);
            log(started ? QStringLiteral("Started in a new terminal tab, with the reminder.")
                        : QStringLiteral("The reminder is gone, or Claude can’t be started in this project."),
                started);
        } else if (!project) {
            // Every other decision acts on the command's project; the rules give one only for
            // a project on Today, so this is a project removed in the meantime.
            done->finish();
        } else if (std::holds_alternative<D::Start>(decision)) {
            const Project current = currentProject(*project);
            m_terminals->addTab(current, std::nullopt);
            const QString line = m_codingAgent == CodingAgent::codex ? codexCommand(QString(), current)
                                                                     : claudeCommand(QString(), current);
            typeInTerminal(line, current, current.id);
            log(QStringLiteral("Started in a new terminal tab."), true);
        } else if (const auto *resume = std::get_if<D::Resume>(&decision)) {
            const Project current = currentProject(*project);
            m_terminals->addTab(current, std::nullopt);
            // Which agent resumes follows the history the session was found in.
            const QString sessionID = lowerSessionID(resume->sessionID);
            if (sessions.codex.contains(sessionID))
                runCodex(current, sessionID);
            else
                runClaude(current, resume->sessionID);
            log(QStringLiteral("Resumed in a new terminal tab."), true);
        } else if (const auto *chat = std::get_if<D::TaskChat>(&decision)) {
            // No prompt for the text: nothing is done and nothing logged.
            const std::optional<QString> prompt = TaskChat::prompt(chat->text, chat->section);
            if (!prompt) {
                done->finish();
                return;
            }
            // Quoted for the tabs' shell: fish reads backslashes inside single quotes.
            const QString argument = shellQuoted(*prompt, m_terminals->shellFamily());
            const Project current = currentProject(*project);
            m_terminals->addTab(current, std::nullopt);
            const QString line = m_codingAgent == CodingAgent::codex
                                     ? codexCommand(CodexHooks::promptArguments(argument), current)
                                     : claudeCommand(argument, current);
            m_terminals->run(line, current, std::nullopt);
            log(QStringLiteral("Started in a new terminal tab, with the task."), true);
        } else if (const auto *newReminder = std::get_if<D::AddReminder>(&decision)) {
            const bool added = addReminder(newReminder->reminder, currentProject(*project));
            log(added ? QStringLiteral("Added to Reminders in %1.").arg(fileName)
                      : QStringLiteral("%1 couldn’t be changed, or the project’s folder wasn’t found.").arg(fileName),
                added);
        } else if (const auto *task = std::get_if<D::AddTask>(&decision)) {
            const Project current = currentProject(*project);
            const Expected<QuorvelFile, QuorvelFileOnDisk::Error> added
                = QuorvelFileOnDisk::addTask(task->text, current.folderPath);
            if (added) {
                // Shown at once; a project never scanned gets its entry from the rescan.
                if (m_insights->byPath().contains(current.folderPath))
                    m_insights->modifyByPath([&](QHash<QString, ProjectInsights> &byPath) {
                        byPath[current.folderPath].file = *added;
                    });
                logPhoneCommand(summary, QStringLiteral("Added to Next in %1.").arg(fileName), true);
            } else {
                logPhoneCommand(summary, added.error().message(), false);
            }
            // Also after a failure: the cache and the sync folder follow what is on disk.
            afterEnd(this, scanInsights(current, true),
                [this, done] { afterEnd(this, sendToIPhone(), [done] { done->finish(); }); });
        } else if (const auto *snooze = std::get_if<D::SnoozeReminder>(&decision)) {
            // Read afresh first: the reminder may have been ticked off here a moment ago.
            afterEnd(this, scanInsights(currentProject(*project), true),
                [this, project, key = snooze->key, date = snooze->date, log, fileName] {
                    const Project current = currentProject(*project);
                    // The file itself decides: a rescan asked for while another one of the
                    // project runs ends at once, before the cache has read the file again.
                    const std::optional<QuorvelFile> file = QuorvelFileOnDisk::read(current.folderPath);
                    const QList<Reminder> reminders = file ? file->upcomingReminders() : QList<Reminder>();
                    const bool present = std::any_of(reminders.begin(), reminders.end(),
                        [&](const Reminder &reminder) { return reminder.key == key; });
                    if (!present) {
                        log(QStringLiteral("It was already done or moved."), false);
                        return;
                    }
                    const bool moved = reschedule(key, date, current);
                    log(moved ? QStringLiteral("Moved to %1.").arg(Reminder::stamp(date))
                              : QStringLiteral("%1 couldn’t be changed, or the project’s folder wasn’t found.")
                                    .arg(fileName),
                        moved);
                });
        }
    };

    if (command.action != PhoneCommand::Action::resume || !project) {
        carryOut(ResumableSessions());
        return handled;
    }
    // Reading the histories walks transcripts and rollouts: off the GUI thread.
    QStringList paths;
    for (const ProjectFolder &folder : m_library->usableFolders(*project))
        paths.append(folder.path);
    const QFuture<ResumableSessions> gathered
        = QtConcurrent::run(m_workers.get(), [claude = m_claudeHistory, codex = m_codexHistory, paths] {
              ResumableSessions sessions;
              sessions.codex = sessionIDs(codex->sessions(paths));
              sessions.all = sessionIDs(claude->sessions(paths)) + sessions.codex;
              return sessions;
          });
    continueOn(this, gathered, carryOut);
    return handled;
}

void AppState::logPhoneCommand(const QString &summary, const QString &outcome, bool ran)
{
    m_phoneCommandLog.insert(0, PhoneCommandLogEntry{QUuid::createUuid(), now(), summary, outcome, ran});
    emit phoneCommandLogChanged();
    if (m_phoneCommandLog.size() > phoneCommandLogLength) {
        m_phoneCommandLog.removeLast();
        emit phoneCommandLogChanged();
    }
}

} // namespace quorvel
