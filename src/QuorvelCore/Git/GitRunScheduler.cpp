#include "QuorvelCore/Git/GitRunScheduler.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
        pool().start(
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
