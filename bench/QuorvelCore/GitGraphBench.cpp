#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitGraph.h"

#include <benchmark/benchmark.h>

namespace {

using quorvel::GitCommit;

QString hashOf(int index)
{
    return QStringLiteral("%1").arg(index, 40, 16, QLatin1Char('0'));
}

// A history of `count` commits, newest first: one main line in which every seventh commit
// merges a side line of five commits, and `tips` extra branch tips near the top whose
// lines stay open down to commits far below.
QList<GitCommit> history(int count, int tips)
{
    QList<GitCommit> commits;
    commits.reserve(count);
    for (int i = 0; i < count; ++i) {
        GitCommit commit;
        commit.hash = hashOf(i);
        if (i + 1 < count)
            commit.parents.append(hashOf(i + 1));
        if (i % 7 == 0 && i + 5 < count)
            commit.parents.append(hashOf(i + 5));
        if (i < tips && i + 200 * (i + 1) < count)
            commit.parents.append(hashOf(i + 200 * (i + 1)));
        commits.append(commit);
    }
    return commits;
}

void layoutWithMerges(benchmark::State &state)
{
    const QList<GitCommit> commits = history(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::GitGraph::layout(commits));
    state.SetItemsProcessed(state.iterations() * commits.size());
}

} // namespace

BENCHMARK(layoutWithMerges)->Args({5000, 0})->Args({5000, 20})->Unit(benchmark::kMillisecond);
