#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitGraph.h"

#include <benchmark/benchmark.h>

namespace {

using quorvel::GitCommit;

// Forty hexadecimal digits that look as random as Git's own hashes.
QString hashOf(int index)
{
    QString hash;
    hash.reserve(40);
    quint64 state = quint64(index) * 0x9E3779B97F4A7C15ull + 1;
    for (int i = 0; i < 40; ++i) {
        state ^= state >> 33;
        state *= 0xFF51AFD7ED558CCDull;
        state ^= state >> 29;
        hash += QLatin1Char("0123456789abcdef"[state & 15]);
    }
    return hash;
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

// 82,000 commits: the size of Git's own history, with lanes kept open as its branches do.
BENCHMARK(layoutWithMerges)->Args({5000, 0})->Args({5000, 20})->Args({82000, 40})->Unit(benchmark::kMillisecond);
