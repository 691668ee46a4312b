// The patch of one changed file, at 1000×800, from the click on its row to the first paint of
// the patch's first screen:
// - ChangedFilesPatch/lines/wrap:0 and :1: a commit at the patch cap (one file, about 400,000
//   bytes in some 10,000 changed lines), with long lines kept on one row or wrapped.
// - ChangedFilesPatch/minified/wrap:0 and :1: one changed minified line of 300,000 bytes.
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/TodayBenchSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

GitFileDiff changedFilesBenchDiff(bool minified)
{
    GitFileDiff diff;
    diff.path = QStringLiteral("src/parser/tokenizer.ts");
    QString patch = QStringLiteral("diff --git a/src/parser/tokenizer.ts b/src/parser/tokenizer.ts\n"
                                   "index 3b18e51..a9c2f07 100644\n--- a/src/parser/tokenizer.ts\n"
                                   "+++ b/src/parser/tokenizer.ts\n@@ -1,5000 +1,5000 @@\n");
    if (minified) {
        QString line = QStringLiteral("-");
        while (line.size() < 300'000)
            line += QStringLiteral("var a=function(b){return b.map(function(c){return c*2})};");
        patch += line + QStringLiteral("\n+") + line.mid(1);
    } else {
        for (int i = 0; patch.size() < 400'000; ++i) {
            const QString n = QString::number(i);
            patch += (i % 2 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral("    const token") + n
                + QStringLiteral(" = this.next(position + ") + n + QStringLiteral(");\n");
        }
        patch.chop(1);
    }
    diff.patch = patch;
    return diff;
}

void changedFilesBenchPatch(benchmark::State &state, bool minified)
{
    const bool wraps = state.range(0) != 0;
    bench::TodayAppState app(QStringList {});
    app.state->setWrapsLongLines(wraps);
    const GitFileDiff diff = changedFilesBenchDiff(minified);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<ChangedFilesView>(
            *app.state, QList<GitFileDiff> {diff}, QStringList(), false, QString());
        view->resize(1000, 800);
        view->show();
        QApplication::processEvents();
        state.ResumeTiming();
        view->open(diff.id());
        view->repaint();
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["patch_KB"] = double(diff.patch.size()) / 1000;
}

void ChangedFilesPatchLines(benchmark::State &state)
{
    changedFilesBenchPatch(state, false);
}

void ChangedFilesPatchMinified(benchmark::State &state)
{
    changedFilesBenchPatch(state, true);
}

} // namespace

BENCHMARK(ChangedFilesPatchLines)
    ->Name("ChangedFilesPatch/lines")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChangedFilesPatchMinified)
    ->Name("ChangedFilesPatch/minified")
    ->ArgName("wrap")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
