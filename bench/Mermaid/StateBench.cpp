// State diagrams whose statements share one long line: a run of closing braces, and composites
// opened one inside the next ("state s1 { state s2 { …"). Each statement after a "}" or a "{"
// is read on from where the last one ended, so a line costs time in proportion to its length.
#include "Mermaid/State/StateParser.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace mermaid;

namespace {

// A source of about `characters` characters: the header line, then one line of statements.
QString oneLongLine(int characters, bool nested)
{
    QString source = QStringLiteral("stateDiagram-v2\n");
    for (int i = 0; source.size() < characters; ++i)
        source += nested ? QStringLiteral("state s%1 { ").arg(i) : QStringLiteral("} ");
    return source + QStringLiteral("A --> B");
}

void BM_StateOneLongLine(benchmark::State &state)
{
    const QString source = oneLongLine(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(StateParser::parse(source));
    state.counters["characters"] = double(source.size());
}

} // namespace

// Closing braces and nested composites, at 5,000 and at the caller's 20,000 characters.
BENCHMARK(BM_StateOneLongLine)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);
