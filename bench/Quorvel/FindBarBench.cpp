// The find bar over a 2 MB text of real C headers: one count of the matches (what a pause
// in typing or in editing costs), for a needle found often, one found everywhere and one
// found nowhere, and one step to the next match once counted.
#include "Quorvel/Main/FindBar.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// About 2,000,000 bytes of the system's C headers.
const QString &twoMegabytesOfHeaders()
{
    static const QString text = [] {
        QByteArray bytes;
        QDirIterator headers(QStringLiteral("/usr/include"), {QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (bytes.size() < 2'000'000 && headers.hasNext()) {
            QFile file(headers.next());
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        bytes.truncate(2'000'000);
        return QString::fromUtf8(bytes);
    }();
    return text;
}

void findBarCount(benchmark::State &state, const char *needle)
{
    QPlainTextEdit editor;
    editor.setPlainText(twoMegabytesOfHeaders());
    FindBar bar;
    bar.attach(&editor);
    bar.show();
    // Two spellings of one needle, so each round counts anew.
    const QString spellings[] = {QString::fromLatin1(needle), QString::fromLatin1(needle).toUpper()};
    qsizetype round = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        bar.field()->setText(spellings[round++ % 2]);
        found = bar.matches().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
}

void BM_FindBarCountOften(benchmark::State &state)
{
    findBarCount(state, "return");
}
BENCHMARK(BM_FindBarCountOften)->Unit(benchmark::kMillisecond);

void BM_FindBarCountEverywhere(benchmark::State &state)
{
    findBarCount(state, "e");
}
BENCHMARK(BM_FindBarCountEverywhere)->Unit(benchmark::kMillisecond);

void BM_FindBarCountNowhere(benchmark::State &state)
{
    findBarCount(state, "zqxjv");
}
BENCHMARK(BM_FindBarCountNowhere)->Unit(benchmark::kMillisecond);

void BM_FindBarStep(benchmark::State &state)
{
    QPlainTextEdit editor;
    editor.setPlainText(twoMegabytesOfHeaders());
    editor.resize(800, 600);
    editor.show();
    FindBar bar;
    bar.attach(&editor);
    bar.show();
    bar.field()->setText(QStringLiteral("return"));
    bar.matches();
    for (auto _ : state)
        bar.findNext();
}
BENCHMARK(BM_FindBarStep)->Unit(benchmark::kMicrosecond);

} // namespace
