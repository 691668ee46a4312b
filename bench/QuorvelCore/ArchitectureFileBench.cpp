// Listing the diagrams of an architecture file as large as the read rule lets through:
// 1,000,000 bytes of headings, prose, code blocks and 30 Mermaid blocks spread over it, and
// a tenth of it, to show the scan is linear.
#include "QuorvelCore/Diagrams/ArchitectureFile.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

QString architectureFileBenchText(int bytes)
{
    const QString diagram = QStringLiteral("```mermaid\nsequenceDiagram\n  App->>Library: load\n"
                                           "  Library-->>App: projects\n```\n");
    const QString prose = QStringLiteral("## Section\nHow this part of the program works, in one long sentence "
                                         "that goes on for a while.\n```swift\nlet x = 1\n```\n");
    QString text;
    text.reserve(bytes + 1000);
    // The diagrams are spread evenly, so the scan reaches the end of the text.
    const int gap = bytes / ArchitectureFile::maxDiagrams;
    for (int i = 0; i < ArchitectureFile::maxDiagrams; ++i) {
        const qsizetype until = qsizetype(i + 1) * gap - diagram.size();
        while (text.size() + prose.size() < until)
            text += prose;
        text += diagram;
    }
    return text;
}

void BM_ArchitectureFileDiagrams(benchmark::State &state)
{
    const QString text = architectureFileBenchText(int(state.range(0)));
    for (auto _ : state) {
        const QList<ArchitectureFile::Diagram> diagrams = ArchitectureFile::diagrams(text);
        if (diagrams.size() != ArchitectureFile::maxDiagrams)
            state.SkipWithError("not every diagram was found");
        benchmark::DoNotOptimize(diagrams);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ArchitectureFileDiagrams)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
