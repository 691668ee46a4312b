/*
 * Sets up what the Git benchmarks run against: an inspector over the real git, a way to run git
 * with fixed settings, a runner that counts overlapping processes, and a large synthetic
 * repository. The repository is described as one fast-import stream in memory and handed to git on
 * its standard input, then kept for the rest of the process. Setup goes through runGit and
 * writeFile, which end the process on failure, so a benchmark never measures a half-made folder.
 * The counting runner forwards to the real one and keeps its totals in atomics, so runs started
 * from several threads can be counted together.
 */
#pragma once

#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <memory>

#include <sys/resource.h>

namespace quorvel::bench {

// The runner and inspector the application uses, with a generous time-out for large folders.
inline GitInspector &benchInspector()
{
    // Being a static of an inline function, this is one object for the whole program, made on the
    // first call; benchmarks in different sources share it and whatever state it holds.
    static GitInspector inspector(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 600);
    return inspector;
}

// Runs git in `folder` with a pinned identity and no user configuration; aborts on failure.
inline QByteArray runGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {})
{
    // System and global configuration are switched off, so settings of the machine such as hooks
    // or signing can't change the result. Git then has no identity to commit with, which is why
    // author and committer are given here.
    ProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ada Bench"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ada@example.com"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Ada Bench"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("ada@example.com"));
    SystemProcessRunner runner;
    // The -C option belongs to git itself and has to stand before the subcommand in `arguments`.
    const ProcessOutcome outcome =
        runner.run(QStringLiteral("/usr/bin/git"), QStringList{QStringLiteral("-C"), folder} + arguments, environment,
                   folder, input, 600);
    // The outcome is tested before it is dereferenced, as it holds no result when the process
    // could not be run. Any non-zero exit code is fatal, so commands that answer through their
    // exit code can't be run this way.
    if (!outcome || outcome->exitCode != 0) {
        qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')),
               outcome ? outcome->standardError.constData() : "not started");
    }
    return outcome->standardOutput;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file doesn't create its parent folders, so they are made first. An existing file
    // is truncated and replaced.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The runner the application uses, counting how many runs go on at once.
class CountingRunner final : public ProcessRunning {
public:
    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        // The guard needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the run starts. As a local it lives until the result of the run has
        // been made, and it also counts down if the run throws.
        const Counted counted(*this);
        return m_real.run(executable, arguments, environment, workingFolder, timeoutSeconds, outputLimit);
    }
    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, const QByteArray &input, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        const Counted counted(*this);
        return m_real.run(executable, arguments, environment, workingFolder, input, timeoutSeconds, outputLimit);
    }

    // The most runs at once since the last reset.
    int mostAtOnce() const { return m_most; }
    // The runs' durations added up since the last reset, in seconds.
    double runSeconds() const { return double(m_runNanoseconds) / 1e9; }
    // m_running stays as it is, because runs still going on will count themselves down later. With
    // two runs active at a reset, the most is 0 until another run starts, which then records 3.
    void reset()
    {
        m_most = 0;
        m_runNanoseconds = 0;
    }

private:
    struct Counted {
        explicit Counted(CountingRunner &runner) : runner(runner), started(std::chrono::steady_clock::now())
        {
            // Raises the maximum without a lock. A failed exchange loads the current maximum into
            // `seen`, so the loop tries again or gives up: with now = 3 and seen = 2, if another
            // thread has just stored 4, `seen` becomes 4 and the loop ends.
            const int now = ++runner.m_running;
            int seen = runner.m_most;
            while (now > seen && !runner.m_most.compare_exchange_weak(seen, now)) {
            }
        }
        ~Counted()
        {
            // Each run adds its own full duration, so overlapping runs add up to more than the
            // elapsed time: two parallel runs of one second give 2 seconds.
            runner.m_runNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count();
            --runner.m_running;
        }
        CountingRunner &runner;
        std::chrono::steady_clock::time_point started;
    };

    SystemProcessRunner m_real;
    std::atomic<int> m_running{0};
    std::atomic<int> m_most{0};
    std::atomic<qint64> m_runNanoseconds{0};
};

// The CPU time, in seconds, of every child process reaped so far.
inline double childrenCpuSeconds()
{
    // The figure is a running total of user and system time for the whole process, so a caller
    // measures a piece of work by the difference between two calls.
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A repository shaped like Git's own: 82,000 commits on a main line that merges a topic
// branch of one to three commits every fourth commit, topics forked up to 200 commits back,
// three more branches and 820 tags, 4,300 files in 100 folders, one file changed per commit.
// Git's own history cannot be fetched here; this has its size and shape.
inline QString gitLikeRepository()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return dir.path();
    // Setting this before the work is enough, since a failing git command ends the process and no
    // later call can see an unfinished repository.
    made = true;
    runGit(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("master")});
    constexpr int commits = 82000;
    constexpr int files = 100 * 43;
    QByteArray stream;
    stream.reserve(40 * 1024 * 1024);
    // Spreads file numbers over 100 folders: file 1234 becomes src34/file12.c, and the 4,300
    // numbers give 43 files in each folder.
    auto path = [](int file) {
        return "src" + QByteArray::number(file % 100) + "/file" + QByteArray::number(file / 100) + ".c";
    };
    // Writes a commit up to its message. The stream format wants the "from" line, then "merge",
    // then file changes after this, so callers append them in that order. The data count covers
    // the subject's bytes but not the line break after it.
    auto commitHeader = [&](const QByteArray &ref, int mark, qint64 time, const QByteArray &subject) {
        const QByteArray who = "Ada Bench <ada@example.com> " + QByteArray::number(time) + " +0000\n";
        stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\nauthor " + who + "committer " + who
            + "data " + QByteArray::number(subject.size()) + "\n" + subject + "\n";
    };
    auto change = [&](int file, int version) {
        const QByteArray content = "int v" + QByteArray::number(version) + " = " + QByteArray::number(file) + ";\n";
        stream += "M 100644 inline " + path(file) + "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
    };
    // Every commit takes the next mark, so `mark` is also the number of commits so far. A merge
    // round adds two to four of them, so the total may end slightly above the limit.
    int mark = 0;
    qint64 time = 1100000000;
    commitHeader("refs/heads/master", ++mark, time, "Initial revision");
    for (int file = 0; file < files; ++file)
        change(file, 0);
    int master = mark;
    std::vector<int> mainLine{master};
    while (mark < commits) {
        time += 600;
        // The size check keeps the index below in range: the fork lies 0 to 199 places behind the
        // newest main-line commit, so at the first possible size, 203, the lowest index is 202 -
        // 199 = 3.
        if (mainLine.size() % 4 == 3 && mainLine.size() > 200) {
            // A topic of one to three commits forked some way back, then merged.
            const int base = mainLine[mainLine.size() - 1 - size_t((mark * 7919) % 200)];
            const int length = 1 + mark % 3;
            int tip = base;
            for (int i = 0; i < length; ++i) {
                commitHeader("refs/heads/topic", ++mark, time + i, "topic: step " + QByteArray::number(i));
                // The explicit parent restarts the reused topic branch at the fork point for the
                // first step; later steps follow the one before.
                stream += "from :" + QByteArray::number(tip) + "\n";
                change((mark * 31) % files, mark);
                tip = mark;
            }
            // Incremented on its own line because the call below reads `mark` in two arguments,
            // whose order of evaluation is not fixed.
            ++mark;
            commitHeader("refs/heads/master", mark, time + 10, "Merge branch 'topic-" + QByteArray::number(mark) + "'");
            // No file change follows, so the merge keeps the tree of its first parent, the main
            // line.
            stream += "from :" + QByteArray::number(master) + "\nmerge :" + QByteArray::number(tip) + "\n";
        } else {
            ++mark;
            commitHeader("refs/heads/master", mark, time, "Change number " + QByteArray::number(mark));
            stream += "from :" + QByteArray::number(master) + "\n";
            change((mark * 17) % files, mark);
        }
        master = mark;
        mainLine.push_back(master);
        // Counts main-line commits only, not topic steps: the 300th one gets the tag v3.0.
        if (mainLine.size() % 100 == 0)
            stream += "reset refs/tags/v" + QByteArray::number(int(mainLine.size() / 100)) + ".0\nfrom :"
                + QByteArray::number(master) + "\n\n";
    }
    int back = 10;
    // Places the branches 10, 50 and 90 entries from the end of the main line, so each tip is an
    // older commit of master.
    for (const char *branch : {"maint", "next", "seen"}) {
        stream += "reset refs/heads/" + QByteArray(branch) + "\nfrom :"
            + QByteArray::number(mainLine[mainLine.size() - size_t(back)]) + "\n\n";
        back += 40;
    }
    runGit(dir.path(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // Each topic was merged right after its last step, so its commits stay reachable from master
    // once the branch is gone.
    runGit(dir.path(), {QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("topic")});
    // fast-import writes objects and refs only; this fills the index and the working folder,
    // without which every file would show as deleted.
    runGit(dir.path(), {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("master")});
    return dir.path();
}

} // namespace quorvel::bench
