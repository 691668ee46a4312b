/*
 * Times MarkdownBlock::parse on text gathered from the machine's own README files, at 1 MB and 10
 * MB. The files are read once and kept, and both sizes are made from that one text, so results
 * depend on what is installed.
 */
#include "QuorvelShared/Markdown/MarkdownBlock.h"

#include <QDirIterator>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// The README files that Debian installs under /usr/share/doc, concatenated and repeated or cut
// to `bytes` bytes (cut at a line end).
QString readmeText(qsizetype bytes)
{
    static const QByteArray all = [] {
        QStringList paths;
        QDirIterator files(QStringLiteral("/usr/share/doc"), {QStringLiteral("README*")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            paths.append(files.next());
        // The directory iterator promises no order; sorting keeps the text the same from run to
        // run.
        std::sort(paths.begin(), paths.end());
        QByteArray text;
        for (const QString &path : paths) {
            if (path.endsWith(QLatin1String(".gz")))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                text += file.read(4'000'000) + '\n';
        }
        // Without some text here, the loop below that repeats `all` up to `bytes` would never end.
        if (text.isEmpty())
            text = "# Fallback\n\nSome *text* with `code`.\n- item\n> quote\n";
        return text;
    }();
    QByteArray text;
    while (text.size() < bytes)
        text += all;
    text.truncate(bytes);
    // The cut by bytes can split a UTF-8 character; dropping the unfinished last line removes the
    // broken piece.
    const qsizetype lineEnd = text.lastIndexOf('\n');
    if (lineEnd > 0)
        text.truncate(lineEnd + 1);
    return QString::fromUtf8(text);
}

void markdownBlockParse(benchmark::State &state)
{
    const QString text = readmeText(state.range(0));
    const qint64 bytes = text.toUtf8().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::MarkdownBlock::parse(text));
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(markdownBlockParse)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
