// Finding a folder that moved two levels away through its bookmark.
#include "QuorvelCore/Library/FolderLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A folder of `siblings` projects with ten subfolders each; the app folder moved from
// work/app to work/zz-archive/2024/app, so the search lists every sibling first.
void BM_FolderLocatorCheckMovedTwoLevels(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    for (int i = 0; i < state.range(0); ++i) {
        for (int j = 0; j < 10; ++j)
            QDir().mkpath(QStringLiteral("%1/project-%2/sub-%3").arg(work).arg(i).arg(j));
    }
    const QString old = work + QStringLiteral("/app");
    QDir().mkpath(old);
    const auto bookmark = FolderLocator::makeBookmark(old);
    const QString moved = work + QStringLiteral("/zz-archive/2024/app");
    QDir().mkpath(work + QStringLiteral("/zz-archive/2024"));
    QDir().rename(old, moved);

    const FolderLocator locator;
    if (locator.check(old, bookmark) != FolderAvailability::moved(moved)) {
        state.SkipWithError("the moved folder was not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(locator.check(old, bookmark));
    state.counters["folders"] = double(state.range(0) * 11);
}

} // namespace

BENCHMARK(BM_FolderLocatorCheckMovedTwoLevels)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);
