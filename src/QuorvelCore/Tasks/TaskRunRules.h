#pragma once

#include "QuorvelCore/Agents/ClaudeTabState.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

// What a scheduled task is doing, as shown to the user. `needsYou` carries the agent's
// message; two statuses are equal when their cases are, and two needs-you statuses only
// when their messages are too. A bare case converts to a status (a needs-you one without a
// message) and a status to its case, so a status can be switched over. A plain value.
class TaskRunStatus {
public:
    enum Kind {
        // Open in its project file, not waiting, no run, not stopped.
        notStarted,
        // In the runner's waiting line.
        waiting,
        // Launched; its agent has not reported yet.
        starting,
        working,
        // The agent finished its turn and waits for input.
        ready,
        // The agent needs the user: message().
        needsYou,
        // No longer open in its project file (checked off or gone).
        done,
        // The run's tab, shell or agent has gone away.
        ended,
        // The user stopped it and it has no run now.
        stopped,
    };

    TaskRunStatus(Kind kind = notStarted)
        : m_kind(kind)
    {
    }
    // The message is kept for needsYou only.
    TaskRunStatus(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    operator Kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    // starting, working, ready and needsYou: the runs Stop All stops.
    bool isRunning() const;

    friend bool operator==(const TaskRunStatus &, const TaskRunStatus &) = default;
    friend bool operator==(const TaskRunStatus &status, Kind kind) { return status == TaskRunStatus(kind); }

private:
    Kind m_kind;
    QString m_message;
};

// The three decisions of the task runner that stand apart from it: the status a scheduled
// task shows, whether a run keeps its project busy, and which waiting tasks start next.
// Everything comes in as arguments, the time included, so the runner and every view that
// shows a task's status share them. Pure; any thread.
namespace TaskRunRules {

// Busy runs up to which starting by itself fills.
inline constexpr qsizetype maxRunning = 3;
// Seconds after its launch during which a run counts as starting although neither its
// agent has reported nor a program holds its tab.
inline constexpr double startGrace = 20.0;

// A run's terminal tab, as the caller saw it just before asking.
struct Terminal {
    // The project's tab list still holds the tab.
    bool isOpen = false;
    // The tab's login shell has ended.
    bool shellEnded = false;
    // What the agent's hooks last reported in the tab; none without one.
    std::optional<ClaudeActivity> activity;
    // An agent activity was seen in the tab at least once.
    bool claudeSeen = false;
    // A program other than the login shell holds the tab's foreground.
    bool programRunning = false;
    QDateTime startedAt;

    friend bool operator==(const Terminal &, const Terminal &) = default;
};

// Done wins over everything, the line over a live terminal; the stop mark counts only
// without a run. Before the agent is first seen a run lives through the grace or while a
// program holds its tab; after, only while a program does.
TaskRunStatus status(
    bool taskIsOpen, bool inLine, bool stopped, const std::optional<Terminal> &terminal, const QDateTime &now);

// Running statuses keep the project busy; so does a done task whose agent still works or
// asks for the user in a live tab.
bool keepsProjectBusy(const TaskRunStatus &status, const std::optional<Terminal> &terminal);

template<typename ID> struct LineEntry {
    ID id;
    QUuid project;
};

// The waiting entries to start now, in line order: at most one per project and none of a
// busy project, tasks of other projects overtaking a skipped one, and no more than
// `limit - running`.
template<typename ID>
QList<ID> nextToStart(const QList<LineEntry<ID>> &line, QSet<QUuid> busyProjects, qsizetype running, qsizetype limit)
{
    QList<ID> result;
    for (const LineEntry<ID> &entry : line) {
        if (result.size() + running >= limit)
            break;
        if (busyProjects.contains(entry.project))
            continue;
        busyProjects.insert(entry.project);
        result.append(entry.id);
    }
    return result;
}

} // namespace TaskRunRules

} // namespace quorvel
