#pragma once

#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelCore/Phone/RunningClaude.h"
#include "QuorvelCore/Tasks/TaskRunRules.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Projects/Project.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class TerminalSessions;

// What the task runner reads and does of the terminal tabs: a run's tab and what its agent
// reports, adding a task's tab, typing into it, bringing it forward and closing it. The
// application's layer is the terminal sessions (`over`); tests and benchmarks give their
// own. `changed` follows every change of the tabs, their ended shells and agent states.
// GUI thread.
class TaskTerminals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The layer over the sessions; it holds them weakly.
    static std::unique_ptr<TaskTerminals> over(TerminalSessions &sessions);

    virtual bool isOpen(const QUuid &tabID, const QUuid &projectID) const = 0;
    virtual bool hasEnded(const QUuid &tabID) const = 0;
    virtual std::optional<ClaudeActivity> claudeActivity(const QUuid &tabID) const = 0;
    virtual bool isRunningProgram(const QUuid &tabID) const = 0;
    virtual QList<RunningClaude> runningClaudes() const = 0;
    // The quoting of the tabs' login shell.
    virtual ShellFamily shellFamily() const = 0;

    // A new unselected tab of the project's main folder named after the task (the list made
    // when the project has none); gives its identifier.
    virtual QUuid addTaskTab(const QString &task, const Project &project) = 0;
    // Types the line and one carriage return into the tab, starting its shell first.
    virtual void type(const QString &line, const QUuid &tabID, const Project &project) = 0;
    virtual void select(const QUuid &tabID, const QUuid &projectID) = 0;
    // Ends the tab's shell, then takes the tab out of the project's list.
    virtual void close(const QUuid &tabID, const QUuid &projectID) = 0;

signals:
    void changed();
};

// The state of the scheduled tasks' runs: the latest run of each started task, the waiting
// line, the tasks the user stopped, why launches failed, and the loop that wakes every 15
// seconds while a run is busy or a task waits. The task actions on AppState
// (AppStateTasks.cpp) decide; this object keeps what they decided and says when it changed,
// one signal per member, each only on a real change. Nothing is saved: it starts empty at
// every launch. GUI thread.
class TaskRunner : public QObject {
    Q_OBJECT
public:
    struct Run {
        // The plan item as it was when launched.
        ClaudeAdvice::ScheduleItem item;
        QUuid projectID;
        QUuid tabID;
        QDateTime startedAt;
        // An agent activity was seen in its tab; set once, never cleared.
        bool claudeSeen = false;

        friend bool operator==(const Run &, const Run &) = default;
    };

    static constexpr std::chrono::milliseconds loopInterval = std::chrono::seconds(15);

    explicit TaskRunner(QObject *parent = nullptr);
    ~TaskRunner() override;

    // By plan-item identifier.
    const QHash<QString, Run> &runs() const { return m_runs; }
    // Front first; no two entries share an identifier.
    const QList<ClaudeAdvice::ScheduleItem> &line() const { return m_line; }
    const QSet<QString> &stopped() const { return m_stopped; }
    // Per plan-item identifier, why its last launch failed.
    const QHash<QString, QString> &problems() const { return m_problems; }
    // Raised at every pass of the loop, so that statuses that age (the start grace) redraw.
    qint64 tick() const { return m_tick; }

    bool isInLine(const ClaudeAdvice::ScheduleItem &item) const;
    // Drops the project's runs and the waiting items that pass the test; the stop marks and
    // problems stay, and no terminal is touched.
    void forget(const QUuid &projectID, const std::function<bool(const ClaudeAdvice::ScheduleItem &)> &items);
    // Drops every run, the line, the stop marks and the problems; the tick and the loop stay.
    void reset();

    // The edits the task actions make.
    void setRun(const QString &id, const Run &run);
    std::optional<Run> takeRun(const QString &id);
    void markSeen(const QString &id);
    // Removes every entry with the identifier.
    void removeFromLine(const QString &id);
    // Puts the item at the front or the back of the line, taking out any entry it had.
    void putInLine(const ClaudeAdvice::ScheduleItem &item, bool atFront);
    void clearLine();
    void setStopped(const QString &id, bool stopped);
    void setProblem(const QString &id, const std::optional<QString> &problem);

    // The loop: `pass` runs one interval after it starts and then one interval after each
    // `passEnded(true)`, until a pass ends it with `passEnded(false)`. Starting it while it
    // exists does nothing.
    bool isLooping() const { return m_looping; }
    void startLoop(std::function<void()> pass);
    void passEnded(bool goOn);
    void raiseTick();
    // Tests and benchmarks: a shorter wait between passes.
    void setLoopInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

    // The terminal layer the task actions use; none until one is set.
    TaskTerminals *terminals() const { return m_terminals.get(); }
    void setTerminals(std::unique_ptr<TaskTerminals> terminals);

signals:
    void runsChanged();
    void lineChanged();
    void stoppedChanged();
    void problemsChanged();
    void tickChanged();
    // The terminal layer reported a change of tabs, shells or agents.
    void terminalsChanged();

private:
    void setLine(QList<ClaudeAdvice::ScheduleItem> line);

    QHash<QString, Run> m_runs;
    QList<ClaudeAdvice::ScheduleItem> m_line;
    // The identifiers of the line's entries, asked for every status shown.
    QSet<QString> m_lineIDs;
    QSet<QString> m_stopped;
    QHash<QString, QString> m_problems;
    qint64 m_tick = 0;
    bool m_looping = false;
    std::function<void()> m_pass;
    QTimer m_timer;
    std::unique_ptr<TaskTerminals> m_terminals;
};

} // namespace quorvel
