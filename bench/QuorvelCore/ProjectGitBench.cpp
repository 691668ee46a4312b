// A project whose main folder holds 30 repositories, against one repository alone.
#include "GitBenchSupport.h"

#include "QuorvelCore/Git/ProjectGit.h"

#include <QUuid>

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

constexpr int insideRepositories = 30;

// A plain main folder with 30 small repositories inside: 200 files, 20 commits, a few changes.
const QList<ProjectFolder> &projectFolders()
{
    static QTemporaryDir dir;
    static QList<ProjectFolder> folders;
    if (folders.isEmpty()) {
        folders.append(ProjectFolder{QUuid::createUuid(), QStringLiteral("project"), dir.path(), {}, {}, {}});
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
            folders.append(ProjectFolder{QUuid::createUuid(), QStringLiteral("repository %1").arg(r), path, {}, {}, {}});
        }
    }
    return folders;
}

void BM_InspectOneRepository(benchmark::State &state)
{
    const ProjectFolder repository = projectFolders().at(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(benchInspector().inspect(repository.path));
}

void BM_InspectCombinedThirtyRepositories(benchmark::State &state)
{
    const QList<ProjectFolder> &folders = projectFolders();
    for (auto _ : state) {
        const GitInspection inspection = inspectCombined(benchInspector(), folders, folders.first().id);
        if (!inspection.isRepository() || inspection.snapshot()->untrackedCount != insideRepositories)
            state.SkipWithError("unexpected combined inspection");
        benchmark::DoNotOptimize(inspection);
    }
    state.counters["folders"] = double(folders.size());
}

} // namespace

BENCHMARK(BM_InspectOneRepository)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_InspectCombinedThirtyRepositories)->Unit(benchmark::kMillisecond)->MinTime(3);

namespace {

// The cost of one git process, for scale.
void BM_OneGitProcess(benchmark::State &state)
{
    const QString folder = projectFolders().at(1).path;
    for (auto _ : state)
        benchmark::DoNotOptimize(benchInspector().commonGitFolder(folder));
}

} // namespace

BENCHMARK(BM_OneGitProcess)->Unit(benchmark::kMillisecond)->MinTime(1);
