#pragma once

// A generated agent history shaped like a real one, for the history benchmarks: Claude Code
// transcripts (about 29 % user, 41 % assistant and 29 % system lines, tool results of
// 10 KB–1 MB, sessions of 30–60 MB, one file without a line feed) in project folders, and
// Codex rollouts alike (a third compressed by the real zstd, one very large one, one that
// decompresses to nearly the 200 MiB cap). Made once per scale and kept between runs.
//
// Full size (QUORVEL_BENCH_SCALE=1): about 9,000 transcripts / 3.3 GB in 150 project folders
// and 3,000 rollouts / 6.3 GB. The default scale is 0.1. The corpus lives in
// $QUORVEL_BENCH_DATA (default: the temporary folder) as agent-history-<scale>.

#include <QString>
#include <QStringList>

namespace quorvel::bench {

struct AgentHistoryCorpus {
    double scale = 0.1;
    QString folder;
    // ~/.claude/projects and ~/.codex of the corpus.
    QString claudeRoot;
    QString codexRoot;
    // Every project path (the Claude folders are named after them; rollouts ran in them).
    QStringList projects;
    // The project of the "one project" goal: 300 transcripts / 1.2 GB at full size.
    QString oneProject;
    qint64 oneProjectBytes = 0;
    qint64 claudeBytes = 0;
    qint64 codexBytes = 0;
    qint64 transcripts = 0;
    qint64 rollouts = 0;
    // A 60 MB transcript of the one project that the "grew by one line" goal appends to.
    QString liveTranscript;
    // The 734 MB transcript without a line feed (scaled).
    QString linelessTranscript;
    // A compressed rollout that decompresses to nearly 200 MiB (scaled).
    QString bigCompressedRollout;
    qint64 bigCompressedRolloutBytes = 0;
};

// Makes the corpus when it is missing and reads every file once, so that the benchmarks run
// over files in the page cache.
const AgentHistoryCorpus &agentHistoryCorpus();

} // namespace quorvel::bench
