#pragma once

// Scheduled task runs in real terminal tabs, for the runner's soak (its test and its
// benchmark): an application state over a library in a folder of its own, the real terminal
// sessions with their hooks folder, a login shell whose PATH finds a stub `claude` that holds
// its tab until it is stopped, and a census of this process's descriptors and children.
// Header-only, so that the benchmarks can use it without the test support library.

#include "Quorvel/App/AppState.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/ProjectTerminalView.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <unistd.h>

namespace quorvel::test {

// What this process holds of the system: its open descriptors and its child processes
// (zombies not yet reaped included).
struct ProcessCensus {
    int descriptors = 0;
    QList<qint64> children;
    bool operator==(const ProcessCensus &) const = default;
};

// One line of /proc/<pid>/stat: the fields the census needs.
struct ProcessStat {
    qint64 pid = 0;
    char state = '?';
    qint64 parent = 0;
    qint64 session = 0;
};

inline QList<ProcessStat> processTable()
{
    QList<ProcessStat> table;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp session …": the name may hold spaces and parentheses.
        const QByteArray line = file.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 4 || fields[0].isEmpty())
            continue;
        table.append({pid, fields[0][0], fields[1].toLongLong(), fields[3].toLongLong()});
    }
    return table;
}

inline ProcessCensus takeCensus()
{
    ProcessCensus census;
    census.descriptors =
        int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
    const qint64 self = ::getpid();
    for (const ProcessStat &process : processTable()) {
        if (process.parent == self)
            census.children.append(process.pid);
    }
    std::sort(census.children.begin(), census.children.end());
    return census;
}

// Living processes of the session (a tab's shell leads its own): the shell, the agent it
// runs and what that started. Zombies left to the system's init are not this process's.
inline qsizetype livingInSession(qint64 session)
{
    const QList<ProcessStat> table = processTable();
    return std::count_if(table.cbegin(), table.cend(),
        [&](const ProcessStat &process) { return process.session == session && process.state != 'Z'; });
}

// Runs the event loop, deferred deletes included (there is no loop of its own to return
// to), until the condition holds or the time is up; whether it held.
inline bool settleTabsUntil(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

class RealTaskTabs {
public:
    // The environment the tabs' login shells need, each variable with its value: the caller
    // sets them before making the state (and restores them after).
    static QList<std::pair<const char *, QString>> environment(const QString &folder, const QString &shell)
    {
        return {{"HOME", folder + QStringLiteral("/home")}, {"XDG_CONFIG_HOME", folder + QStringLiteral("/home/.config")},
            {"SHELL", shell}, {"QUORVEL_DATA_DIR", folder + QStringLiteral("/quorvel")}};
    }

    // Over an empty folder, whose environment() is set.
    explicit RealTaskTabs(const QString &folder)
        : m_folder(folder)
        , m_settings(folder + QStringLiteral("/settings.ini"))
        , m_library(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0))
        , m_claudeHistory(folder + QStringLiteral("/claude/projects"))
        , m_codexHistory(folder + QStringLiteral("/codex"))
    {
        QDir root(folder);
        for (const char *path : {"bin", "home/.config/fish", "quorvel", "projects"})
            root.mkpath(QString::fromLatin1(path));
        // The agent notes its pid, then holds its tab until it is ended.
        write(QStringLiteral("bin/claude"),
            "#!/bin/sh\necho $$ >> '" + QFile::encodeName(folder) + "/agents.log'\nwhile :; do sleep 1; done\n");
        QFile::setPermissions(folder + QStringLiteral("/bin/claude"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Login shells take PATH from the system's profile before they read the user's.
        const QByteArray bin = QFile::encodeName(folder + QStringLiteral("/bin"));
        write(QStringLiteral("home/.profile"), "PATH='" + bin + "':$PATH\nexport PATH\n");
        write(QStringLiteral("home/.config/fish/config.fish"), "set -gx PATH '" + bin + "' $PATH\n");

        AppState::Services services;
        services.library = &m_library;
        services.git = std::make_shared<GitInspector>(
            std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
        services.defaults = &m_settings;
        services.claudeHistory = &m_claudeHistory;
        services.codexHistory = &m_codexHistory;
        services.hooksFolder = ClaudeHooks::prepareHooksFolder();
        m_state = std::make_unique<AppState>(services);
        m_state->taskRunner().setLoopInterval(std::chrono::hours(1));
        // What the state starts on its own at first (descriptors it opens once) is done
        // before anyone takes a census.
        QDeadlineTimer startUp(1000);
        settleTabsUntil([&] { return startUp.hasExpired(); });
    }

    AppState &state() const { return *m_state; }

    // A project of that name in its own folder, and a task of it to run.
    ClaudeAdvice::ScheduleItem addProject(const QString &name, const QString &task)
    {
        const QString folder = m_folder + QStringLiteral("/projects/") + name;
        QDir().mkpath(folder);
        const QUuid id = m_library.addProject(folder).projectID;
        m_library.updateProject(id, [&](Project &project) { project.name = name; });
        ClaudeAdvice::ScheduleItem item;
        item.projectID = id;
        item.project = name;
        item.task = task;
        return item;
    }

    // The run's tab, none without a run.
    QUuid tabOf(const ClaudeAdvice::ScheduleItem &item) const
    {
        return m_state->taskRunner().runs().value(item.id()).tabID;
    }

    // Waits until the run's agent runs in its tab; the pid of the tab's shell, which leads
    // the tab's session (none when the agent never came).
    std::optional<qint64> waitForAgent(const ClaudeAdvice::ScheduleItem &item, int milliseconds = 30000) const
    {
        const QUuid tab = tabOf(item);
        if (tab.isNull() || !settleTabsUntil([&] { return m_state->terminals().isRunningProgram(tab); }, milliseconds))
            return std::nullopt;
        const ProjectTerminalView *view = m_state->terminals().existingView(tab);
        return view ? std::optional(view->processId()) : std::nullopt;
    }

    // Starts the task and waits for its agent, as waitForAgent().
    std::optional<qint64> startAndWait(const ClaudeAdvice::ScheduleItem &item)
    {
        m_state->startTask(item);
        return waitForAgent(item);
    }

    // Waits until nothing of the stopped tabs' sessions lives and the census is back to
    // the baseline; whether it came back.
    static bool settlesTo(const ProcessCensus &baseline, const QList<qint64> &sessions, int milliseconds = 10000)
    {
        return settleTabsUntil(
            [&] {
                return std::none_of(sessions.cbegin(), sessions.cend(), [](qint64 session) { return livingInSession(session) > 0; })
                    && takeCensus() == baseline;
            },
            milliseconds);
    }

private:
    void write(const QString &path, const QByteArray &text) const
    {
        QFile file(m_folder + QLatin1Char('/') + path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }

    QString m_folder;
    Settings m_settings;
    ProjectLibrary m_library;
    ClaudeHistory m_claudeHistory;
    CodexHistory m_codexHistory;
    std::unique_ptr<AppState> m_state;
};

} // namespace quorvel::test
