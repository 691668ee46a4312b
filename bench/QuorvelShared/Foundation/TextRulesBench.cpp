/*
 * Times UTF-8 decoding with repair, line splitting and grapheme counting on one kind of generated
 * text, at 1 MB and 10 MB. Each benchmark builds its input before the timed loop, and the last two
 * also decode it to a QString there, so their figures leave decoding out.
 */
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// About `megabytes` MB of project-file text: ASCII lines with some accented letters,
// emoji and the odd invalid byte, as real files have.
QByteArray mixedText(int megabytes)
{
    const QByteArray line = QString::fromUtf16(u"- [ ] Caf\u00E9 task with \U0001F600 and e\u0301 marks, "
                                               u"words words words words\r\n")
                                .toUtf8();
    QByteArray text;
    text.reserve(qsizetype(megabytes) * 1'000'000 + line.size());
    for (int i = 0; text.size() < qsizetype(megabytes) * 1'000'000; ++i) {
        text += line;
        if (i % 100 == 0)
            text += "\xFF\xC3(\n";
    }
    return text;
}

void decodeRepairing(benchmark::State &state)
{
    const QByteArray bytes = mixedText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeUtf8Repairing(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(decodeRepairing)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void splitLines(benchmark::State &state)
{
    const QString text = decodeUtf8Repairing(mixedText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(splitAtLineBreaks(text));
    // size() counts UTF-16 code units of two bytes, so this rate is not on the same scale as the
    // UTF-8 bytes of decodeRepairing.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(splitLines)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void countGraphemes(benchmark::State &state)
{
    const QString text = decodeUtf8Repairing(mixedText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(graphemeCount(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(countGraphemes)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
