#pragma once

#include "Quorvel/Advice/AdviceContext.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

template<typename T> class QPromise;

namespace quorvel {

class AppState;
class DebounceTimer;
struct Project;
namespace ClaudeAdvice {
struct Plan;
struct ScheduleItem;
}

// Automatic planning: one cycle at a time, each 60 s after the previous one ended (the
// first at once). While planning by itself is on, a cycle rescans the distinct projects of
// today's plan whose main folder is usable, in library order, when the last rescan is 300 s
// or more behind (the time set before the scans), then hands the advice store whether
// today's tasks are all done and the time, and the store decides whether to ask Claude.
// Both waits count time the computer spent suspended (the boot clock). Made by
// AppState::runSmartSchedule(); tests make one of their own and drive its cycles.
// GUI thread.
class SmartScheduleLoop : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds sleepTime {60};
    static constexpr double rescanSeconds = 300;

    using TaskState = std::function<ScheduleTaskState(const ClaudeAdvice::ScheduleItem &)>;
    // Whether every item of today's plan is done or gone; false without a plan or with an
    // empty today list, and at the first open item. Pure.
    static bool todayIsDone(const ClaudeAdvice::Plan *plan, const TaskState &taskState);

    // Unforced scans and the advice store of `state`, the boot clock and a boot-clock timer.
    explicit SmartScheduleLoop(AppState &state, QObject *parent = nullptr);
    ~SmartScheduleLoop() override;

    // Runs the first cycle now and keeps cycling; a second call does nothing.
    void start();
    // One cycle at the given wall-clock and boot-clock times; during a cycle, that cycle's
    // future.
    QFuture<void> runCycle(const QDateTime &now, double bootSeconds);
    bool isCycleRunning() const { return m_cycle.has_value(); }
    // The boot-clock time of the last rescan; none before the first.
    std::optional<double> lastRescan() const { return m_lastRescan; }

    // Tests: what a cycle calls instead of the state's scans and the advice store, and the
    // clocks and sleep timer of the running loop.
    using Scan = std::function<QFuture<void>(const Project &project)>;
    using PlanIfDue = std::function<QFuture<void>(bool todayIsDone, const QDateTime &now)>;
    void setScan(Scan scan) { m_scan = std::move(scan); }
    void setPlanIfDue(PlanIfDue planIfDue) { m_planIfDue = std::move(planIfDue); }
    void setClocks(std::function<QDateTime()> wall, std::function<double()> boot);
    void setSleepTimer(std::unique_ptr<DebounceTimer> timer);

private:
    // Today's planned projects whose main folder is usable, each once, in library order.
    QList<Project> projectsToRescan() const;
    void scanFrom(const QList<Project> &projects, qsizetype index, const QDateTime &now);
    void plan(const QDateTime &now);
    void cycleEnded();

    AppState &m_state;
    Scan m_scan;
    PlanIfDue m_planIfDue;
    std::function<QDateTime()> m_wallClock;
    std::function<double()> m_bootClock;
    std::unique_ptr<DebounceTimer> m_sleep;
    bool m_started = false;
    std::optional<double> m_lastRescan;
    std::optional<QFuture<void>> m_cycle;
    std::shared_ptr<QPromise<void>> m_cycleDone;
};

} // namespace quorvel
