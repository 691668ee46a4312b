// The agent history readers over a generated history (AgentHistoryCorpus.h): listings of one
// project and of the whole history, cold (empty caches) and again with nothing changed, the
// incremental summary of a live transcript that grew by one line, one chat's messages, and
// the transcript without a line feed. Every benchmark reports throughput where it reads, and
// the peak resident memory and its growth over the run (Linux's VmHWM, reset before each run).
//
// Goals (release build, 8 cores, files in the page cache, full size): one project's first
// listing under 1 s, again under 5 ms, after a one-line append under 5 ms; whole history
// first listing under 2 s (Claude Code) and 3 s (Codex), again under 50 ms each; a chat of a
// 60 MB transcript under 100 ms and of a 200 MiB compressed rollout under 1 s; the line-less
// file at 2 GB/s or more; peak growth bounded by a chunk and a line per worker plus the
// summaries.

#include "AgentHistoryCorpus.h"

#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace quorvel;
using quorvel::bench::agentHistoryCorpus;

namespace {

// Resident memory in KiB from /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKiB(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return 0;
}

// Peak resident memory over a stretch of the run: the kernel's high-water mark, reset first.
class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_before = statusKiB("VmRSS");
    }
    void report(benchmark::State &state) const
    {
        const qint64 peak = statusKiB("VmHWM");
        state.counters["peak_MiB"] = double(peak) / 1024.0;
        state.counters["growth_MiB"] = double(peak - m_before) / 1024.0;
    }

private:
    qint64 m_before = 0;
};

void setCommonCounters(benchmark::State &state)
{
    state.counters["threads"] = QThread::idealThreadCount();
    state.counters["scale"] = agentHistoryCorpus().scale;
}

// A listing with empty caches: a new reader every time.
template<typename History, typename Paths>
void firstListing(benchmark::State &state, const QString &root, const Paths &paths, qint64 bytes)
{
    PeakMemory peak;
    for (auto _ : state) {
        History history(root);
        benchmark::DoNotOptimize(history.sessions(paths));
    }
    peak.report(state);
    state.SetBytesProcessed(state.iterations() * bytes);
    setCommonCounters(state);
}

// A listing again with nothing changed: one reader, listed once before.
template<typename History, typename Paths>
void unchangedListing(benchmark::State &state, const QString &root, const Paths &paths)
{
    History history(root);
    history.sessions(paths);
    PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(history.sessions(paths));
    peak.report(state);
    setCommonCounters(state);
}

void ClaudeOneProjectFirstListing(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    firstListing<ClaudeHistory>(state, corpus.claudeRoot, corpus.oneProject, corpus.oneProjectBytes);
}

void ClaudeOneProjectUnchanged(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    unchangedListing<ClaudeHistory>(state, corpus.claudeRoot, corpus.oneProject);
}

void ClaudeOneProjectAfterAppend(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    ClaudeHistory history(corpus.claudeRoot);
    history.sessions(corpus.oneProject);
    QFile live(corpus.liveTranscript);
    if (!live.open(QIODevice::Append))
        return state.SkipWithError("cannot append to the live transcript");
    const QByteArray line = R"({"type":"user","isSidechain":false,"message":{"role":"user","content":"One more thing"},"timestamp":"2025-06-30T12:00:00.000Z"})"
                            "\n";
    PeakMemory peak;
    for (auto _ : state) {
        state.PauseTiming();
        live.write(line);
        live.flush();
        state.ResumeTiming();
        benchmark::DoNotOptimize(history.sessions(corpus.oneProject));
    }
    peak.report(state);
    // What the kept summary gave must equal a read of the whole file.
    const auto incremental = history.session(corpus.liveTranscript);
    const auto whole = ClaudeHistory::summarize(corpus.liveTranscript);
    if (!whole || incremental != *whole)
        state.SkipWithError("the incremental summary differs from a whole read");
    setCommonCounters(state);
}

void ClaudeWholeHistoryFirstListing(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    firstListing<ClaudeHistory>(state, corpus.claudeRoot, corpus.projects, corpus.claudeBytes);
    state.counters["transcripts"] = double(corpus.transcripts);
}

void ClaudeWholeHistoryUnchanged(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    unchangedListing<ClaudeHistory>(state, corpus.claudeRoot, corpus.projects);
}

// Every Codex listing reads every rollout, whichever project it is for.
void CodexFirstListing(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    firstListing<CodexHistory>(state, corpus.codexRoot, corpus.oneProject, corpus.codexBytes);
    state.counters["rollouts"] = double(corpus.rollouts);
}

void CodexUnchanged(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    unchangedListing<CodexHistory>(state, corpus.codexRoot, corpus.oneProject);
}

void ClaudeConversationOfA60MBTranscript(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    ClaudeSession session;
    session.fileURL = corpus.liveTranscript;
    PeakMemory peak;
    for (auto _ : state) {
        const auto messages = ClaudeHistory::conversation(session, 2000);
        if (!messages)
            return state.SkipWithError("unreadable transcript");
        benchmark::DoNotOptimize(messages->size());
    }
    peak.report(state);
    state.counters["file_MB"] = double(QFileInfo(corpus.liveTranscript).size()) / 1e6;
    setCommonCounters(state);
}

void CodexConversationOfACompressedRollout(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    ClaudeSession session;
    session.fileURL = corpus.bigCompressedRollout;
    PeakMemory peak;
    for (auto _ : state) {
        const auto messages = CodexHistory::conversation(session, 2000);
        if (!messages)
            return state.SkipWithError("unreadable rollout");
        benchmark::DoNotOptimize(messages->size());
    }
    peak.report(state);
    state.SetBytesProcessed(state.iterations() * corpus.bigCompressedRolloutBytes);
    state.counters["decompressed_MiB"] = double(corpus.bigCompressedRolloutBytes) / 1048576.0;
    setCommonCounters(state);
}

void ClaudeTranscriptWithoutALineFeed(benchmark::State &state)
{
    const auto &corpus = agentHistoryCorpus();
    const qint64 size = QFileInfo(corpus.linelessTranscript).size();
    PeakMemory peak;
    for (auto _ : state) {
        const auto session = ClaudeHistory::summarize(corpus.linelessTranscript);
        if (!session || *session)
            return state.SkipWithError("the line-less transcript must give no session");
    }
    peak.report(state);
    state.SetBytesProcessed(state.iterations() * size);
    setCommonCounters(state);
}

} // namespace

BENCHMARK(ClaudeOneProjectFirstListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ClaudeOneProjectUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ClaudeOneProjectAfterAppend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(ClaudeWholeHistoryFirstListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(ClaudeWholeHistoryUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(CodexFirstListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(CodexUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ClaudeConversationOfA60MBTranscript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(CodexConversationOfACompressedRollout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ClaudeTranscriptWithoutALineFeed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
