#pragma once

#include <QList>

#include <functional>

namespace quorvel {

// Runs the git processes of operations that start many of them (a project's folders, the
// runs of one inspection that do not wait for each other) on one pool that keeps up to
// concurrency() of them going at once, across the whole application, so the cores stay busy
// without a flood of processes. A run is a function that runs one process and stores what
// it needs; it never waits for another run.
//
// The calls block until everything they were given has finished, so they are made on
// worker threads (the asynchronous face in Async/AsyncGit.h does that for pages). Called
// from one of the pool's own threads they run everything on that thread, one after
// another, rather than wait for threads they occupy themselves.
class GitRunScheduler {
public:
    using Run = std::function<void()>;

    // One job: stages one after another, the runs of one stage at once. `next` gives the
    // runs of the job's next stage, or none when the job is done; it is called again once
    // every run it gave has finished, so it may read what they stored. Runs of jobs with a
    // higher priority start first.
    struct Job {
        std::function<QList<Run>()> next;
        int priority = 0;
    };

    // Runs every job to its end.
    static void runAll(QList<Job> jobs);
    // Runs every run at once (as far as the pool allows) and returns when all are done.
    static void runAtOnce(QList<Run> runs, int priority = 0);

    // How many git processes run at once: the number of cores, at most 8.
    static int concurrency();

    GitRunScheduler() = delete;
};

} // namespace quorvel
