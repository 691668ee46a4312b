// Automatic planning: whether today's plan is finished, and the loop that keeps its
// projects scanned and lets the advice store plan again.
#include "Quorvel/App/SmartScheduleLoop.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/ClockTimer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

// Calls `then` on `context`'s thread once the future has ended, cancelled or not, unless
// `context` has gone by then.
void whenSmartScheduleStepEnds(const QFuture<void> &future, QObject *context, std::function<void()> then)
{
    // The watcher is a child of `context`, so when `context` is destroyed the watcher goes with it
    // and `then` is dropped.
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    // Set after the connection, so a future that has already ended is still reported. The report
    // arrives through the event loop, so `then` does not run inside this call.
    watcher->setFuture(future);
}

} // namespace

bool SmartScheduleLoop::todayIsDone(const ClaudeAdvice::Plan *plan, const TaskState &taskState)
{
    // none_of is true for an empty list, so without this check a missing or empty plan would count
    // as finished.
    if (!plan || plan->today.isEmpty())
        return false;
    return std::none_of(plan->today.cbegin(), plan->today.cend(), [&](const ClaudeAdvice::ScheduleItem &item) {
        return taskState(item) == ScheduleTaskState::open;
    });
}

bool AppState::smartScheduleTodayIsDone() const
{
    const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_advice->schedule();
    return SmartScheduleLoop::todayIsDone(schedule ? &schedule->plan : nullptr,
                                          [this](const ClaudeAdvice::ScheduleItem &item) { return taskState(item); });
}

void AppState::runSmartSchedule()
{
    if (!m_smartScheduleLoop)
        m_smartScheduleLoop = new SmartScheduleLoop(*this, this);
    m_smartScheduleLoop->start();
}

SmartScheduleLoop::SmartScheduleLoop(AppState &state, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_scan([&state](const Project &project) { return state.scanInsights(project, false); }),
      m_planIfDue([&state](bool todayIsDone, const QDateTime &now) {
          return state.advice().planIfDue(state.adviceContext(), todayIsDone, now);
      }),
      m_wallClock([&state] { return state.now(); }),
      m_bootClock(&bootClockSeconds)
{
}

SmartScheduleLoop::~SmartScheduleLoop() = default;

void SmartScheduleLoop::setClocks(std::function<QDateTime()> wall, std::function<double()> boot)
{
    m_wallClock = std::move(wall);
    m_bootClock = std::move(boot);
}

void SmartScheduleLoop::setSleepTimer(std::unique_ptr<DebounceTimer> timer)
{
    m_sleep = std::move(timer);
}

void SmartScheduleLoop::start()
{
    if (m_started)
        return;
    // Set before the first cycle, as the timer is below: with automatic planning off, that cycle
    // ends inside runCycle, and cycleEnded needs both to arm the next one.
    m_started = true;
    // QTimer's clock stops during a suspend; the boot clock does not.
    if (!m_sleep)
        m_sleep = std::make_unique<BootClockTimer>();
    m_sleep->setAction([this] { runCycle(m_wallClock(), m_bootClock()); });
    runCycle(m_wallClock(), m_bootClock());
}

QFuture<void> SmartScheduleLoop::runCycle(const QDateTime &now, double bootSeconds)
{
    if (m_cycle)
        return *m_cycle;
    m_cycleDone = std::make_shared<QPromise<void>>();
    m_cycleDone->start();
    // A local copy is returned because cycleEnded can reset m_cycle before this method returns.
    const QFuture<void> cycle = m_cycleDone->future();
    m_cycle = cycle;
    if (!m_state.pageLayout().smartScheduleAutomatic) {
        // A switched-off cycle ends at once but still arms the timer, so switching planning on is
        // noticed by a later cycle.
        cycleEnded();
    } else if (!m_lastRescan || bootSeconds - *m_lastRescan >= rescanSeconds) {
        // Stamped before the scans, so their length does not push the next rescan back. With a
        // stamp of 1000, a cycle at 1240 only plans and one at 1300 rescans.
        m_lastRescan = bootSeconds;
        scanFrom(projectsToRescan(), 0, now);
    } else {
        plan(now);
    }
    return cycle;
}

QList<Project> SmartScheduleLoop::projectsToRescan() const
{
    // The set folds several items of one project into one entry; walking the library afterwards
    // gives the order.
    QSet<QUuid> planned;
    if (const std::optional<ClaudeAdviceStore::Schedule> &schedule = m_state.advice().schedule()) {
        for (const ClaudeAdvice::ScheduleItem &item : schedule->plan.today) {
            if (const std::optional<Project> project = m_state.project(item))
                planned.insert(project->id);
        }
    }
    QList<Project> projects;
    for (const Project &project : m_state.library().projects()) {
        if (planned.contains(project.id) && m_state.library().availability(project.id).isUsable())
            projects.append(project);
    }
    return projects;
}

// Scans one project at a time: the end of each scan, even a cancelled one, starts the next index.
// An index past the end, at once for an empty list, moves on to planning. The list is carried
// along by value, so library changes during the scans do not shift the indexes.
void SmartScheduleLoop::scanFrom(const QList<Project> &projects, qsizetype index, const QDateTime &now)
{
    if (index >= projects.size()) {
        plan(now);
        return;
    }
    whenSmartScheduleStepEnds(m_scan(projects.at(index)), this,
                              [this, projects, index, now] { scanFrom(projects, index + 1, now); });
}

void SmartScheduleLoop::plan(const QDateTime &now)
{
    // After the scans, so that it sees the files as just read.
    const bool done = m_state.smartScheduleTodayIsDone();
    whenSmartScheduleStepEnds(m_planIfDue(done, now), this, [this] { cycleEnded(); });
}

void SmartScheduleLoop::cycleEnded()
{
    // The promise is taken out and m_cycle cleared before finish(), so a continuation that runs
    // inside it can begin a new cycle instead of being handed this ended one.
    const std::shared_ptr<QPromise<void>> done = std::exchange(m_cycleDone, nullptr);
    m_cycle.reset();
    done->finish();
    // Cycles driven without start() do not repeat, and m_sleep may still be null for them.
    if (m_started)
        m_sleep->start(sleepTime);
}

} // namespace quorvel
