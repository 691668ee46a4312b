/*
 * Ties each project's tabs to their shells and to the state of the coding agents running in them.
 * Tab lists are kept by project, while views, exit observers, ended shells and agent states are
 * kept by tab ID, so a tab can exist before its shell starts or after it is stopped.
 * terminalView() starts a shell the first time a tab's view is asked for, and stop() takes it down
 * together with what was kept for that tab. Agent state comes from event files that the hooks
 * write, read when the folder watcher reports a change. Signals announce each change, while
 * onClaudeChange is held back during a batch.
 */
#include "Quorvel/Terminal/TerminalSessions.h"

#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"
#include "QuorvelCore/Watch/FolderWatcher.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

namespace quorvel {

namespace {

// Milliseconds between the end of a pasted message and the Return that submits it.
constexpr int pasteReturnDelayMilliseconds = 300;
constexpr double hooksWatchLatency = 0.3;

// The application's own variables the shell gets, each when set, in this order.
const char *const copiedVariables[] = {"LOGNAME", "USER", "DISPLAY", "LC_TYPE", "USER", "HOME",
                                       "PATH", "SHELL", "TMPDIR", "SSH_AUTH_SOCK",
                                       // What a Linux session needs too: agent logins and keyrings.
                                       "LC_ALL", "LC_CTYPE", "WAYLAND_DISPLAY", "XAUTHORITY",
                                       "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
                                       "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

} // namespace

// Queued, so onExit runs after the caller has returned and may safely change the sessions. The
// observer is the context object, so a call still waiting when the observer is deleted is dropped.
void ExitObserver::processTerminated(int)
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onExit)
                onExit();
        },
        Qt::QueuedConnection);
}

// Without a hooks folder nothing is watched, shells get no hook variables and no agent events are
// read; tabs and shells work the same.
TerminalSessions::TerminalSessions(std::optional<QString> hooksFolder, QObject *parent)
    : QObject(parent)
    , m_claudeFolder(std::move(hooksFolder))
    , m_shell(LoginShell::choose())
{
    if (!m_claudeFolder)
        return;
    m_claudeWatch = FolderWatcher::changes(*m_claudeFolder, hooksWatchLatency);
    connect(m_claudeWatch.get(), &FolderWatcher::changed, this, &TerminalSessions::readClaudeEvents);
}

TerminalSessions::~TerminalSessions()
{
    // The views are created without a parent, so they are deleted here by hand. The delegate and
    // the close-tab callback are cleared first, so that ending a process cannot call back into a
    // half-destroyed object.
    for (ProjectTerminalView *view : std::as_const(m_views)) {
        view->setProcessDelegate(nullptr);
        view->closeTab = {};
        view->terminateProcess();
        delete view;
    }
}

// ---- Tabs and views ------------------------------------------------------------------

ProjectTerminalView *TerminalSessions::terminalView(const QUuid &tabID, const Project &project)
{
    // An existing view is returned even when its shell has ended. A fresh shell needs stop()
    // first, which takes the old view out of the map.
    if (ProjectTerminalView *view = m_views.value(tabID))
        return view;
    auto *view = new ProjectTerminalView;
    view->resize(600, 400);
    view->setShellDialect(m_shell.dialect);

    auto *observer = new ExitObserver(this);
    // The callbacks below hold a guarded pointer and the IDs rather than references, as they can
    // run long after this call has returned.
    const QPointer<TerminalSessions> self(this);
    observer->onExit = [self, tabID] {
        if (self)
            self->shellEnded(tabID);
    };
    view->setProcessDelegate(observer);

    const QUuid projectID = project.id;
    view->closeTab = [self, projectID, tabID] {
        // The last tab of a project stays: with two tabs the chord closes one and answers true,
        // with one left it answers false. A project without a list counts as having no tabs.
        if (!self || !self->m_tabs.contains(projectID) || self->m_tabs.value(projectID).tabs().size() <= 1)
            return false;
        self->stop(tabID);
        self->removeTab(tabID, projectID);
        return true;
    };
    m_observers.insert(tabID, observer);
    m_views.insert(tabID, view);

    // The shell starts in the folder of its tab; when the project does not know that folder, it
    // starts in the project's main folder.
    QString directory = project.folderPath;
    if (const auto folder = project.folder(folderID(tabID, project)))
        directory = folder->path;
    start(view, tabID, directory);
    return view;
}

QStringList TerminalSessions::shellEnvironment(const QUuid &tabID) const
{
    QStringList environment{QStringLiteral("TERM=xterm-256color"), QStringLiteral("COLORTERM=truecolor")};
    // An unset and an empty LANG are treated alike: both become C.UTF-8, so the shell has a UTF-8
    // locale.
    const QByteArray language = qgetenv("LANG");
    environment << QStringLiteral("LANG=") + (language.isEmpty() ? QStringLiteral("C.UTF-8") : QString::fromLocal8Bit(language));
    for (const char *name : copiedVariables) {
        if (const char *value = std::getenv(name))
            environment << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLocal8Bit(value);
    }
    environment << QStringLiteral("TERM_PROGRAM=Quorvel");
    // These variables carry the tab's ID to the hooks, which is how events written by an agent
    // find their way back to the tab it runs in.
    if (m_claudeFolder) {
        for (const auto &[name, value] : ClaudeHooks::environment(*m_claudeFolder, tabID))
            environment << QString::fromLatin1(name) + QLatin1Char('=') + value;
    }
    return environment;
}

void TerminalSessions::start(ProjectTerminalView *view, const QUuid &tabID, const QString &workingDirectory)
{
    if (!view->startProcess(m_shell.executable, {}, shellEnvironment(tabID), m_shell.processName(), workingDirectory)) {
        // No pseudo-terminal: the tab ends as a shell that ended at once would.
        const QPointer<TerminalSessions> self(this);
        // Waits a turn of the event loop, so terminalView() has handed out the view before the tab
        // is reported as ended. If the tab was stopped in between, its view is gone from the map
        // and nothing is reported.
        QTimer::singleShot(0, this, [self, tabID] {
            if (self && self->m_views.contains(tabID))
                self->shellEnded(tabID);
        });
    }
}

// Marks the tab as ended but keeps its view, so the last output can still be read. run() looks at
// this mark to decide whether the tab needs a new shell.
void TerminalSessions::shellEnded(const QUuid &tabID)
{
    m_ended.insert(tabID);
    emit endedChanged();
    // The agent in a tab whose shell ended is not running any more: its activity goes
    // (its session and last reply stay), and the owner hears of it.
    auto state = m_claude.find(tabID);
    if (state != m_claude.end() && state->activity) {
        state->activity.reset();
        emit claudeChanged();
        if (!m_isClosing)
            callClaudeChange();
    }
}

TerminalTabs TerminalSessions::tabs(const QUuid &projectID) const
{
    return m_tabs.value(projectID);
}

bool TerminalSessions::isOpen(const QUuid &tabID, const QUuid &projectID) const
{
    const auto list = m_tabs.find(projectID);
    if (list == m_tabs.end())
        return false;
    return std::any_of(list->tabs().cbegin(), list->tabs().cend(), [&](const auto &tab) { return tab.id == tabID; });
}

bool TerminalSessions::hasOpenedTerminal(const QUuid &projectID) const
{
    return m_tabs.contains(projectID);
}

bool TerminalSessions::isRunningProgram(const QUuid &tabID) const
{
    const ProjectTerminalView *view = m_views.value(tabID);
    return view && view->isRunningProgram();
}

// A tab that stores no folder belongs to the project's main folder, whose ID is the project's own.
// An unknown tab gets the same answer.
QUuid TerminalSessions::folderID(const QUuid &tabID, const Project &project) const
{
    const auto list = m_tabs.find(project.id);
    if (list != m_tabs.end()) {
        for (const auto &tab : list->tabs()) {
            if (tab.id == tabID)
                return tab.folderID.value_or(project.id);
        }
    }
    return project.id;
}

// Runs the change on the stored list itself and then emits tabsChanged(), whether or not the
// change altered anything. The result tells only whether there was a list to work on.
bool TerminalSessions::changeTabs(const QUuid &projectID, const std::function<void(TerminalTabs &)> &change, bool create)
{
    auto list = m_tabs.find(projectID);
    if (list == m_tabs.end()) {
        if (!create)
            return false;
        list = m_tabs.insert(projectID, TerminalTabs());
    }
    change(*list);
    emit tabsChanged();
    return true;
}

TerminalTabs::Tab TerminalSessions::addTab(const Project &project, const std::optional<ProjectFolder> &folder)
{
    std::optional<TerminalTabs::Folder> tabFolder;
    // The project's main folder is stored as no folder at all, the form folderID() turns back into
    // the project's ID.
    if (folder && folder->id != project.id)
        tabFolder = TerminalTabs::Folder{folder->id, folder->name};
    TerminalTabs::Tab added;
    changeTabs(project.id, [&](TerminalTabs &list) { added = list.add(std::nullopt, true, tabFolder); }, true);
    return added;
}

void TerminalSessions::selectTab(const QUuid &tabID, const QUuid &projectID)
{
    changeTabs(projectID, [&](TerminalTabs &list) { list.select(tabID); });
}

void TerminalSessions::removeTab(const QUuid &tabID, const QUuid &projectID)
{
    changeTabs(projectID, [&](TerminalTabs &list) { list.remove(tabID); });
}

// ---- Ending tabs -----------------------------------------------------------------------

void TerminalSessions::stop(const QUuid &tabID)
{
    // Ends the shell and forgets its state but leaves the tab in its list, so the next
    // terminalView() with this ID starts afresh. Taking the view out of the map first means
    // lookups made by signal handlers no longer find it.
    if (ProjectTerminalView *view = m_views.take(tabID)) {
        // Its close-tab callback stays: this may run inside it.
        view->setProcessDelegate(nullptr);
        view->terminateProcess();
        // It may still sit in the panel's host until the panel is rebuilt.
        view->deleteLater();
    }
    if (ExitObserver *observer = m_observers.take(tabID))
        observer->deleteLater();
    m_ended.remove(tabID);
    emit endedChanged();
    const bool hadState = m_claude.remove(tabID) > 0;
    emit claudeChanged();
    // The read offset and the events file go together: a new shell in this tab writes a new file,
    // which must be read from 0 and not from the old position.
    m_claudeOffsets.remove(tabID);
    if (m_claudeFolder)
        QFile::remove(ClaudeHooks::eventsFile(*m_claudeFolder, tabID));
    if (hadState && !m_isClosing)
        callClaudeChange();
}

// Holds back onClaudeChange while the work runs, then calls it once, even if nothing changed.
// Batches nest: closeAll() over three projects runs three inner close() batches, which see the
// flag already set and stay quiet, and the outermost one makes the single call.
void TerminalSessions::batch(const std::function<void()> &work)
{
    const bool wasClosing = m_isClosing;
    m_isClosing = true;
    work();
    if (!wasClosing) {
        m_isClosing = false;
        callClaudeChange();
    }
}

void TerminalSessions::close(const QUuid &projectID)
{
    batch([&] {
        // A copy, so the loop stays valid whatever the handlers of the signals from stop() do to
        // the stored list.
        const TerminalTabs list = m_tabs.value(projectID);
        for (const auto &tab : list.tabs())
            stop(tab.id);
        m_tabs.remove(projectID);
        emit tabsChanged();
    });
}

void TerminalSessions::closeTerminals(const QUuid &folderID, const QUuid &projectID)
{
    batch([&] {
        const TerminalTabs list = m_tabs.value(projectID);
        for (const auto &tab : list.tabs()) {
            // Tabs of the project's main folder store no folder ID, so they differ from every ID
            // passed here and are kept.
            if (tab.folderID != folderID)
                continue;
            stop(tab.id);
            removeTab(tab.id, projectID);
        }
    });
}

void TerminalSessions::closeAll()
{
    batch([&] {
        // keys() returns a separate list, so close() can remove projects from the map during the
        // loop.
        for (const QUuid &projectID : m_tabs.keys())
            close(projectID);
    });
}

void TerminalSessions::callClaudeChange()
{
    if (onClaudeChange)
        onClaudeChange();
}

// ---- Agents ------------------------------------------------------------------------------

QString TerminalSessions::claudeCommand(const QString &extra, const QStringList &directories) const
{
    return ClaudeHooks::command(extra, directories, m_claudeFolder.has_value(), shellFamily());
}

QString TerminalSessions::codexCommand(const QString &extra, const QStringList &directories) const
{
    return CodexHooks::command(extra, directories, m_claudeFolder.has_value(), shellFamily());
}

// Reads what was added to each open tab's events file since the last offset and applies it to the
// tab's state in order. The owner is called at most once per pass, after all tabs are read.
void TerminalSessions::readClaudeEvents()
{
    if (!m_claudeFolder)
        return;
    bool changed = false;
    for (auto list = m_tabs.cbegin(); list != m_tabs.cend(); ++list) {
        for (const auto &tab : list->tabs()) {
            const auto read = ClaudeHooks::readEvents(ClaudeHooks::eventsFile(*m_claudeFolder, tab.id),
                                                      m_claudeOffsets.value(tab.id, 0));
            m_claudeOffsets.insert(tab.id, read.offset);
            if (read.events.isEmpty())
                continue;
            const auto before = m_claude.find(tab.id);
            const std::optional<ClaudeTabState> previous =
                before == m_claude.end() ? std::nullopt : std::optional<ClaudeTabState>(*before);
            ClaudeTabState state = previous.value_or(ClaudeTabState{});
            for (const ClaudeHookEvent &event : read.events)
                state.apply(event);
            // Events that leave the state equal to what it was do not count as a change for the
            // owner, though claudeChanged() is still emitted below. A tab's first events do count.
            if (!previous || !(*previous == state))
                changed = true;
            m_claude.insert(tab.id, state);
            emit claudeChanged();
        }
    }
    if (changed)
        callClaudeChange();
}

void TerminalSessions::focus(ProjectTerminalView *view)
{
    if (view && view->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

void TerminalSessions::run(const QString &commandLine, const Project &project, const std::optional<QUuid> &folderID)
{
    std::optional<QUuid> candidate;
    if (const auto list = m_tabs.find(project.id); list != m_tabs.end())
        candidate = list->selectedID();
    // The selected tab is reused only if it belongs to the wanted folder. For example, a tab
    // without a stored folder matches when the project's own ID is asked for, and is passed over
    // for any other folder.
    if (folderID && candidate && this->folderID(*candidate, project) != *folderID)
        candidate.reset();
    if (!candidate) {
        std::optional<ProjectFolder> folder;
        if (folderID) {
            // A folder the project does not know leaves this empty, and the new tab then opens in
            // the main folder.
            if (const auto found = project.folder(*folderID); found && found->id != project.id)
                folder = found;
        }
        candidate = addTab(project, folder).id;
    }
    // An ended shell would not read the command; stopping it makes terminalView() below start a
    // new one under the same tab ID.
    if (m_ended.contains(*candidate))
        stop(*candidate);
    ProjectTerminalView *view = terminalView(*candidate, project);
    // The carriage return is what the Return key sends. A shell that has just been started gets
    // the line once it has settled.
    view->sendWhenSettled((commandLine + QLatin1Char('\r')).toUtf8());
    focus(view);
}

void TerminalSessions::run(const RunCommand &command, const Project &project, const QUuid &folderID)
{
    const std::optional<QUuid> tabFolder = folderID == project.id ? std::nullopt : std::optional<QUuid>(folderID);
    TerminalTabs::Tab tab;
    changeTabs(project.id, [&](TerminalTabs &list) { tab = list.showRunTab(command.name(), command.command(), tabFolder); },
               true);
    // Ends the shell this tab may still have, so the command runs in a new one and not as input to
    // an earlier run.
    stop(tab.id);
    ProjectTerminalView *view = terminalView(tab.id, project);
    view->sendWhenSettled((command.command() + QLatin1Char('\r')).toUtf8());
    focus(view);
}

QList<RunningClaude> TerminalSessions::runningClaudes() const
{
    QList<RunningClaude> running;
    for (auto list = m_tabs.cbegin(); list != m_tabs.cend(); ++list) {
        for (const auto &tab : list->tabs()) {
            const auto state = m_claude.find(tab.id);
            // A session ID alone is not enough: it stays after the agent or its shell has ended,
            // while the activity is cleared then.
            if (state == m_claude.end() || !state->sessionID || !state->activity)
                continue;
            running.append({tab.id, list.key(), *state->sessionID, *state->activity, state->agent});
        }
    }
    return running;
}

std::optional<ClaudeActivity> TerminalSessions::claudeActivity(const QUuid &tabID) const
{
    const auto state = m_claude.find(tabID);
    return state == m_claude.end() ? std::nullopt : state->activity;
}

std::optional<CodingAgent> TerminalSessions::agent(const QUuid &tabID) const
{
    const auto state = m_claude.find(tabID);
    if (state == m_claude.end() || !state->activity)
        return std::nullopt;
    return state->agent;
}

// Still answers after the shell has ended, since shellEnded() clears the activity alone; stop() is
// what drops the reply.
std::optional<QString> TerminalSessions::lastReply(const QUuid &tabID) const
{
    const auto state = m_claude.find(tabID);
    return state == m_claude.end() ? std::nullopt : state->lastReply;
}

// Submits a message to the agent in a tab, and refuses unless the agent is ready, its shell is
// alive, a program holds the terminal and that program takes bracketed pastes. False means that
// nothing was sent.
bool TerminalSessions::paste(const QString &message, const QUuid &tabID)
{
    const auto state = m_claude.find(tabID);
    if (state == m_claude.end())
        return false;
    if (state->activity != ClaudeActivity::ready())
        return false;
    if (m_ended.contains(tabID))
        return false;
    ProjectTerminalView *view = m_views.value(tabID);
    if (!view)
        return false;
    if (!view->isRunningProgram()) {
        // The agent has gone: the shell is back at its prompt.
        state->activity.reset();
        emit claudeChanged();
        const QPointer<TerminalSessions> self(this);
        // The owner is told on the next turn of the event loop, so its callback does not run
        // inside its own call to paste().
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->callClaudeChange();
        });
        return false;
    }
    // Without paste marks each line break in the message could act as a Return and submit it in
    // pieces.
    if (!view->isBracketedPasteMode())
        return false;
    view->send(QByteArray(TerminalSurface::pasteStart.data(), TerminalSurface::pasteStart.size())
               + TerminalSurface::filteredPasteText(message)
               + QByteArray(TerminalSurface::pasteEnd.data(), TerminalSurface::pasteEnd.size()));
    // Set at once, without waiting for the agent's own event, so a second paste() before that
    // event fails the ready check above.
    state->activity = ClaudeActivity::working();
    emit claudeChanged();
    const QPointer<ProjectTerminalView> target(view);
    // Return goes separately and later, so the program can finish taking in the paste and does not
    // count it as part of the text. The view may be deleted during the wait, hence the guarded
    // pointer; the owner is called either way.
    QTimer::singleShot(pasteReturnDelayMilliseconds, this, [this, target] {
        if (target)
            target->send(QByteArray("\r"));
        callClaudeChange();
    });
    return true;
}

// Types the text without a Return, so the user can still edit it before submitting. Unlike
// paste(), it needs no agent and also works at a plain shell prompt, where the text goes without
// paste marks if the program did not ask for them.
void TerminalSessions::typeDictation(const QString &text, const QUuid &tabID)
{
    ProjectTerminalView *view = m_views.value(tabID);
    if (!view || m_ended.contains(tabID))
        return;
    const QByteArray clean = TerminalSurface::filteredPasteText(text);
    if (view->isBracketedPasteMode()) {
        view->send(QByteArray(TerminalSurface::pasteStart.data(), TerminalSurface::pasteStart.size()));
        view->send(clean);
        view->send(QByteArray(TerminalSurface::pasteEnd.data(), TerminalSurface::pasteEnd.size()));
    } else {
        view->send(clean);
    }
    focus(view);
}

} // namespace quorvel
