// The terminal's emulator core alone (parse, state, screen and scrollback; no view, no
// pseudo-terminal): the same kind of output as the terminal flood benchmark, 120-column lines
// with SGR colours and 5 % multibyte and wide characters, fed in 64 KB reads to a 120×40
// surface with the full scrollback. Reported as bytes per second.
#include "QuorvelCore/TerminalFloodOutput.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>

using namespace quorvel;

namespace {

// 16 MB of output, made once: long enough for the scrollback to fill and rotate many times.
const QByteArray &terminalCoreBenchOutput()
{
    static const QByteArray output = [] {
        constexpr qsizetype size = 16 * 1024 * 1024;
        QByteArray bytes;
        bytes.reserve(size + 1024);
        QRandomGenerator random(7);
        while (bytes.size() < size)
            bench::appendTerminalFloodLine(bytes, random);
        return bytes;
    }();
    return output;
}

void BM_TerminalCoreFlood(benchmark::State &state)
{
    const QByteArray &output = terminalCoreBenchOutput();
    constexpr qsizetype readSize = 64 * 1024;
    TerminalSurface surface(40, 120, 10000);
    surface.setWriter([](const QByteArray &) {});
    for (auto _ : state) {
        for (qsizetype at = 0; at < output.size(); at += readSize)
            surface.feed(output.constData() + at, std::min(readSize, output.size() - at));
        benchmark::DoNotOptimize(surface.takeDamage());
    }
    state.SetBytesProcessed(state.iterations() * output.size());
    state.counters["MB/s"]
        = benchmark::Counter(double(output.size()) / (1024.0 * 1024.0), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TerminalCoreFlood)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
