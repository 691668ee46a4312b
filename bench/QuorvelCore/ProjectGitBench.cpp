// Git over a project's folders: how well the git runs of one combined inspection keep the
// cores busy, and what the Git page's first load adds to the time git itself takes.
//
// Counters of the combined inspections, per iteration: git_cpu_ms, the summed CPU time of
// the git processes; most_at_once, the most git processes that ran at the same time;
// busy_cores_ms, git_cpu_ms divided by min(8, cores); wall_over_busy, the wall time over
// busy_cores_ms (the goal is at most 1.3: the cores stay busy); slots_busy, the share of the
// wall time times min(8, cores) during which a git process ran, which other load on the
// machine does not change (1.0: no slot ever idle).
#include "GitBenchSupport.h"

#include "QuorvelCore/Git/GitGraph.h"
#include "QuorvelCore/Git/GitRunScheduler.h"
#include "QuorvelCore/Git/ProjectGit.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int insideRepositories = 30;

CountingRunner &countingRunner()
{
    static const auto runner = std::make_shared<CountingRunner>();
    return *runner;
}

GitInspector &countedInspector()
{
    static GitInspector inspector(std::shared_ptr<ProcessRunning>(&countingRunner(), [](ProcessRunning *) {}),
                                  QStringLiteral("/usr/bin/git"), 600);
    return inspector;
}

ProjectFolder folderAt(const QString &name, const QString &path)
{
    return ProjectFolder{QUuid::createUuid(), name, path, {}, {}, {}};
}

// A plain main folder with 30 small repositories inside: 200 files, 20 commits, a few changes.
const QList<ProjectFolder> &thirtyRepositories()
{
    static QTemporaryDir dir;
    static QList<ProjectFolder> folders;
    if (folders.isEmpty()) {
        folders.append(folderAt(QStringLiteral("project"), dir.path()));
        for (int r = 0; r < insideRepositories; ++r) {
            const QString path = QStringLiteral("%1/repository %2").arg(dir.path()).arg(r);
            QDir().mkpath(path);
            runGit(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
            for (int c = 0; c < 20; ++c) {
                for (int f = 0; f < 10; ++f)
                    writeFile(QStringLiteral("%1/src/file%2_%3.c").arg(path).arg(c).arg(f), "int x;\n");
                runGit(path, {QStringLiteral("add"), QStringLiteral("-A")});
                runGit(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                              QStringLiteral("commit %1").arg(c)});
            }
            runGit(path, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                          QStringLiteral("https://github.com/me/repo%1.git").arg(r)});
            writeFile(path + QStringLiteral("/src/file0_0.c"), "int changed;\n");
            writeFile(path + QStringLiteral("/notes.txt"), "new\n");
            folders.append(folderAt(QStringLiteral("repository %1").arg(r), path));
        }
    }
    return folders;
}

// The Git-like repository as the main folder, with three copies of it inside.
const QList<ProjectFolder> &gitLikeWithCopies()
{
    static QList<ProjectFolder> folders;
    if (folders.isEmpty()) {
        const QString main = gitLikeRepository();
        folders.append(folderAt(QStringLiteral("git"), main));
        for (int copy = 1; copy <= 3; ++copy) {
            const QString path = QStringLiteral("%1/copies/copy%2").arg(main).arg(copy);
            QDir().mkpath(path);
            runGit(path, {QStringLiteral("clone"), QStringLiteral("-q"), main, path});
            writeFile(QStringLiteral("%1/src%2/file0.c").arg(path).arg(copy), "int changed;\n");
            folders.append(folderAt(QStringLiteral("copy%1").arg(copy), path));
        }
    }
    return folders;
}

void inspectCombinedCounted(benchmark::State &state, const QList<ProjectFolder> &folders)
{
    CountingRunner &runner = countingRunner();
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double runSeconds = 0;
    int mostAtOnce = 0;
    for (auto _ : state) {
        runner.reset();
        const double cpuBefore = childrenCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        const GitInspection inspection = inspectCombined(countedInspector(), folders, folders.first().id);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        cpuSeconds += childrenCpuSeconds() - cpuBefore;
        mostAtOnce = std::max(mostAtOnce, runner.mostAtOnce());
        runSeconds += runner.runSeconds();
        if (!inspection.isRepository())
            state.SkipWithError("unexpected combined inspection");
        benchmark::DoNotOptimize(inspection);
    }
    const double iterations = double(state.iterations());
    const double busyCores = cpuSeconds / iterations / GitRunScheduler::concurrency();
    state.counters["git_cpu_ms"] = cpuSeconds / iterations * 1000;
    state.counters["most_at_once"] = mostAtOnce;
    state.counters["busy_cores_ms"] = busyCores * 1000;
    state.counters["wall_over_busy"] = wallSeconds / iterations / busyCores;
    state.counters["slots_busy"] = runSeconds / (wallSeconds * GitRunScheduler::concurrency());
    state.counters["folders"] = double(folders.size());
}

void BM_InspectOneRepository(benchmark::State &state)
{
    const QString repository = thirtyRepositories().at(1).path;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchInspector().inspect(repository));
}

void BM_InspectCombinedThirtyRepositories(benchmark::State &state)
{
    inspectCombinedCounted(state, thirtyRepositories());
}

void BM_InspectCombinedGitLikeWithThreeCopies(benchmark::State &state)
{
    inspectCombinedCounted(state, gitLikeWithCopies());
}

// The Git page's first load: the inspection beside the newest 300 commits of all branches
// with their graph lanes.
void BM_GitPageFirstLoad(benchmark::State &state)
{
    const QString repository = gitLikeRepository();
    for (auto _ : state) {
        QFuture<GitInspection> inspection =
            QtConcurrent::run([&] { return benchInspector().inspect(repository); });
        const auto commits = benchInspector().recentCommits(repository, 300, true);
        const QList<GitGraphRow> rows = GitGraph::layout(commits.valueOr(QList<GitCommit>()));
        if (!inspection.result().isRepository() || rows.size() != 300)
            state.SkipWithError("unexpected first load");
        benchmark::DoNotOptimize(rows);
    }
}

// The same git processes alone, as git prints them: the status chain beside the log.
void BM_GitPageFirstLoadGitAlone(benchmark::State &state)
{
    const QString repository = gitLikeRepository();
    GitInspector &git = benchInspector();
    const QStringList log{QStringLiteral("log"),
                          QStringLiteral("-z"),
                          QStringLiteral("--no-show-signature"),
                          QStringLiteral("--date-order"),
                          QStringLiteral("--decorate=full"),
                          QStringLiteral("--max-count=300"),
                          QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s"),
                          QStringLiteral("--exclude=refs/stash"),
                          QStringLiteral("--exclude=refs/notes/*"),
                          QStringLiteral("--all"),
                          QStringLiteral("--")};
    for (auto _ : state) {
        QFuture<void> status = QtConcurrent::run([&] {
            const auto filters = git.filterOverrides(repository);
            GitRunScheduler::runAtOnce({
                [&] {
                    benchmark::DoNotOptimize(git.git(repository,
                                                     {QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                                      QStringLiteral("--branch"), QStringLiteral("-z"),
                                                      QStringLiteral("--untracked-files=normal")},
                                                     filters.valueOr(QStringList()).value_or(QStringList())));
                },
                [&] { benchmark::DoNotOptimize(git.git(repository, {QStringLiteral("remote"), QStringLiteral("-v")})); },
            });
            benchmark::DoNotOptimize(git.git(repository, {QStringLiteral("log"), QStringLiteral("-1"),
                                                          QStringLiteral("--format=%h%x00%ct%x00%s")}));
        });
        benchmark::DoNotOptimize(git.git(repository, log));
        status.waitForFinished();
    }
}

// The graph lanes of the whole Git-like history, all branches, in date order.
void BM_GitGraphOfGitLikeHistory(benchmark::State &state)
{
    const auto commits = benchInspector().recentCommits(gitLikeRepository(), 100000, true);
    if (!commits) {
        state.SkipWithError("no history");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(GitGraph::layout(*commits));
    int widest = 0;
    for (const GitGraphRow &row : GitGraph::layout(*commits))
        widest = std::max(widest, row.width());
    state.counters["commits"] = double(commits->size());
    state.counters["widest_row"] = widest;
}

// The cost of one git process, for scale.
void BM_OneGitProcess(benchmark::State &state)
{
    const QString folder = thirtyRepositories().at(1).path;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchInspector().git(folder, {QStringLiteral("rev-parse"), QStringLiteral("--git-dir")}));
}

} // namespace

BENCHMARK(BM_InspectOneRepository)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_InspectCombinedThirtyRepositories)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_InspectCombinedGitLikeWithThreeCopies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GitPageFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_GitPageFirstLoadGitAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_GitGraphOfGitLikeHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneGitProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
