// Writing the whole library: what every debounced save costs.
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Times saving a generated library through ProjectLibrary, and encoding the same kind of data in
// memory, at 500 and 5,000 projects. Both benchmarks build their data here before the timed loop;
// ids are random, while names, paths and dates depend on the index alone. One inbox idea is added
// for every ten projects, so 500 projects bring 50 ideas.
LibraryData libraryOf(int projectCount)
{
    LibraryData data;
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (int i = 0; i < projectCount; ++i) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(i);
        project.summary = QStringLiteral("A short description of project number %1.").arg(i);
        project.status = ProjectStatus::active;
        project.folderPath = QStringLiteral("/nowhere/code/project-%1").arg(i);
        project.folderBookmark = QByteArray(64, char('a' + i % 26));
        project.gitHubRepository = GitHubRepository::make(QStringLiteral("owner"), QStringLiteral("project-%1").arg(i));
        ProjectFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("server");
        folder.path = project.folderPath + QStringLiteral("/server");
        folder.isInside = true;
        project.extraFolders = QList<ProjectFolder>{folder};
        project.createdAt = date;
        project.updatedAt = date;
        data.projects.append(project);
    }
    for (int i = 0; i < projectCount / 10; ++i)
        data.inbox.append(InboxIdea{QUuid::createUuid(), QStringLiteral("Idea %1").arg(i), QStringLiteral("Details"), date});
    return data;
}

void BM_ProjectLibrarySave(benchmark::State &state)
{
    QTemporaryDir dir;
    const LibraryStorage storage(dir.filePath(QStringLiteral("library.json")));
    // The library below is given a storage and no projects, so the file has to exist before it is
    // constructed; without it there would be nothing of the intended size to save.
    if (!storage.save(libraryOf(int(state.range(0))))) {
        state.SkipWithError("could not write the library");
        return;
    }
    ProjectLibrary library(storage, {}, std::chrono::milliseconds(400));
    for (auto _ : state)
        library.saveNow();
    // Items are projects; the inbox ideas are part of the work but not of this count.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Read after the loop, so this is the size of the file as the library left it.
    state.counters["bytes"] = double(QFileInfo(storage.fileURL()).size());
}

} // namespace

BENCHMARK(BM_ProjectLibrarySave)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

namespace {

// The encoding alone, without the write to disk.
void BM_LibraryEncode(benchmark::State &state)
{
    // Built once outside the loop, so creating ids and strings stays out of the encoding time.
    const LibraryData data = libraryOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(LibraryStorage::encode(data));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LibraryEncode)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
