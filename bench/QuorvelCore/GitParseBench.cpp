// Parsing git's output against the time git itself takes to print it.
#include "GitBenchSupport.h"

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelShared/Git/GitSnapshot.h"

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

// Times git's status and log output in two pairs: one benchmark runs git and takes its output, the
// other parses output captured before its timed loop. Both halves of a pair share an argument list
// and a generated repository, so their times can be set side by side. The repositories are built
// on first use, outside the timing, and last until the process ends. A changed option or format
// field also changes the bytes that the matching parser is given.
const QStringList statusArguments{QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                                  QStringLiteral("-z"), QStringLiteral("--untracked-files=normal")};
// NUL between commits and the unit separator %x1f between the six fields keep spaces or
// punctuation in a name or subject from being taken for a boundary.
const QStringList logArguments{QStringLiteral("log"), QStringLiteral("-z"), QStringLiteral("--no-show-signature"),
                               QStringLiteral("--date-order"), QStringLiteral("--decorate=full"),
                               QStringLiteral("--max-count=50000"),
                               QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s"), QStringLiteral("--")};

// 50,000 committed files changed in the work tree and 50,000 untracked ones, side by side.
QString statusRepository()
{
    static QTemporaryDir dir;
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count; the flag keeps the 100,000 files from being written again.
    static bool made = false;
    if (!made) {
        made = true;
        runGit(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        // In each folder 500 tracked files, changed afterwards, and 500 untracked ones.
        auto writeAll = [&](int first, const QByteArray &bytes) {
            for (int folder = 0; folder < 100; ++folder) {
                for (int file = first; file < first + 500; ++file)
                    writeFile(QStringLiteral("%1/dir %2/file %3.txt").arg(dir.path()).arg(folder).arg(file), bytes);
            }
        };
        writeAll(0, QByteArrayLiteral("first version\n"));
        runGit(dir.path(), {QStringLiteral("add"), QStringLiteral("-A")});
        runGit(dir.path(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("tracked")});
        // The new text has 23 bytes against the 14 committed, so git can tell the change from the
        // file size, even when the timestamps are too close to help.
        writeAll(0, QByteArrayLiteral("second, longer version\n"));
        // Written after the commit, since add -A would have tracked them. The folders also hold
        // tracked files, so --untracked-files=normal lists these one by one instead of naming the
        // folder.
        writeAll(500, QByteArrayLiteral("untracked\n"));
    }
    return dir.path();
}

// 50,000 commits, every 50th a merge, every 1000th tagged.
QString logRepository()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        runGit(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        QByteArray stream;
        for (int n = 1; n <= 50000; ++n) {
            const QByteArray subject = "Change number " + QByteArray::number(n) + ": adjust the widget layout";
            // fast-import reads exactly as many bytes as data announces, so the size covers the
            // subject without its newline. Dates 60 seconds apart give --date-order distinct
            // values.
            stream += "commit refs/heads/" + QByteArray(n % 50 == 49 ? "side" : "main") + "\nmark :" + QByteArray::number(n)
                + "\ncommitter Ada Bench <ada@example.com> " + QByteArray::number(1600000000 + n * 60)
                + " +0000\ndata " + QByteArray::number(subject.size()) + "\n" + subject + "\n";
            // Commit 98 is on main, 99 goes to side from 98, and 100 returns to main from 98 (n -
            // 2) and merges 99; 101 follows 100. Commit 1 is the root and names no parent.
            if (n > 1)
                stream += "from :" + QByteArray::number(n % 50 == 49 ? n - 1 : n % 50 == 0 ? n - 2 : n - 1) + "\n";
            if (n % 50 == 0 && n > 50)
                stream += "merge :" + QByteArray::number(n - 1) + "\n";
            if (n % 1000 == 0)
                stream += "reset refs/tags/v" + QByteArray::number(n / 1000) + ".0\nfrom :" + QByteArray::number(n) + "\n";
        }
        runGit(dir.path(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
        runGit(dir.path(), {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("main")});
    }
    return dir.path();
}

void BM_GitStatusPrint(benchmark::State &state)
{
    const QString folder = statusRepository();
    for (auto _ : state) {
        const ProcessOutcome run = benchInspector().git(folder, statusArguments, QStringList());
        benchmark::DoNotOptimize(run->standardOutput.size());
    }
}

void BM_GitSnapshotParse(benchmark::State &state)
{
    const QByteArray output = benchInspector().git(statusRepository(), statusArguments, QStringList())->standardOutput;
    std::int64_t files = 0;
    for (auto _ : state) {
        const GitSnapshot snapshot = GitSnapshot::parse(output);
        files = snapshot.changedFiles.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = double(files);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * output.size());
}

void BM_GitLogPrint(benchmark::State &state)
{
    const QString folder = logRepository();
    for (auto _ : state) {
        const ProcessOutcome run = benchInspector().git(folder, logArguments + QStringList{});
        benchmark::DoNotOptimize(run->standardOutput.size());
    }
}

void BM_GitCommitParse(benchmark::State &state)
{
    const QByteArray output = benchInspector().git(logRepository(), logArguments)->standardOutput;
    std::int64_t commits = 0;
    for (auto _ : state) {
        const QList<GitCommit> parsed = GitCommit::parse(output);
        commits = parsed.size();
        benchmark::DoNotOptimize(commits);
    }
    state.counters["commits"] = double(commits);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * output.size());
}

} // namespace

// git works in a child process, whose CPU time doesn't count towards this thread, so wall time has
// to decide the figure and the iteration count.
BENCHMARK(BM_GitStatusPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GitSnapshotParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GitCommitParse)->Unit(benchmark::kMillisecond);
