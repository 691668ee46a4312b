#include "QuorvelCore/Git/GitRunScheduler.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel {

namespace {

// Set on the pool's own threads while they run a run.
thread_local bool onPoolThread = false;

QThreadPool &pool()
{
    static QThreadPool *const instance = [] {
        auto *threads = new QThreadPool;
        threads->setObjectName(QStringLiteral("Quorvel Git runs"));
        threads->setMaxThreadCount(GitRunScheduler::concurrency());
        return threads;
    }();
    return *instance;
}

// The runs waiting for a thread of the pool, highest priority first, then in the order
// given. The pool's own priorities cannot be relied on: a run handed to a thread that was
// waiting for work is queued at priority 0, behind runs of lower priority that come later.
// So each run given to the pool takes whatever run comes first here when it starts.
class WaitingRuns {
public:
    void add(GitRunScheduler::Run run, int priority)
    {
        {
            std::lock_guard lock(m_mutex);
            m_runs.emplace(Key{-qint64(priority), m_next++}, std::move(run));
        }
        pool().start([this] { takeFirst()(); });
    }

private:
    using Key = std::pair<qint64, quint64>;

    GitRunScheduler::Run takeFirst()
    {
        std::lock_guard lock(m_mutex);
        auto first = m_runs.begin();
        GitRunScheduler::Run run = std::move(first->second);
        m_runs.erase(first);
        return run;
    }

    std::mutex m_mutex;
    std::map<Key, GitRunScheduler::Run> m_runs;
    quint64 m_next = 0;
};

WaitingRuns &waitingRuns()
{
    static WaitingRuns *const instance = new WaitingRuns;
    return *instance;
}

// What the caller waits for: the jobs that have not ended yet.
struct Batch {
    std::mutex mutex;
    std::condition_variable ended;
    int openJobs = 0;

    void jobEnded()
    {
        std::lock_guard lock(mutex);
        if (--openJobs == 0)
            ended.notify_all();
    }
};

struct JobState {
    GitRunScheduler::Job job;
    std::atomic<int> pendingRuns{0};
    std::shared_ptr<Batch> batch;
};

void startStage(const std::shared_ptr<JobState> &state)
{
    QList<GitRunScheduler::Run> runs = state->job.next();
    if (runs.isEmpty()) {
        state->batch->jobEnded();
        return;
    }
    state->pendingRuns = int(runs.size());
    for (GitRunScheduler::Run &run : runs) {
        waitingRuns().add(
            [state, run = std::move(run)] {
                onPoolThread = true;
                run();
                onPoolThread = false;
                if (--state->pendingRuns == 0)
                    startStage(state);
            },
            state->job.priority);
    }
}

} // namespace

int GitRunScheduler::concurrency()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

void GitRunScheduler::runAll(QList<Job> jobs)
{
    if (onPoolThread) {
        for (Job &job : jobs) {
            for (QList<Run> runs = job.next(); !runs.isEmpty(); runs = job.next()) {
                for (Run &run : runs)
                    run();
            }
        }
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->openJobs = int(jobs.size());
    if (batch->openJobs == 0)
        return;
    for (Job &job : jobs) {
        auto state = std::make_shared<JobState>();
        state->job = std::move(job);
        state->batch = batch;
        startStage(state);
    }
    std::unique_lock lock(batch->mutex);
    batch->ended.wait(lock, [&] { return batch->openJobs == 0; });
}

void GitRunScheduler::runAtOnce(QList<Run> runs, int priority)
{
    bool given = false;
    runAll({Job{[&] {
                    if (given)
                        return QList<Run>();
                    given = true;
                    return std::move(runs);
                },
                priority}});
}

} // namespace quorvel
