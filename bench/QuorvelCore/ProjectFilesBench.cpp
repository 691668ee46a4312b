// The code browser's file access: reading a text file at the size limit, telling a file
// above it apart by its first bytes, and listing a large folder.
#include "QuorvelCore/Files/ProjectFiles.h"

#include "GitBenchSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// A folder made once for the run, holding the files the benchmarks read.
struct ProjectFilesFixture {
    QTemporaryDir dir;
    QString limitText;
    QString largeFile;
    QString largeFolder;
};

// Source text with some non-ASCII letters, cut at `size` bytes on a line's end.
QByteArray sourceLines(qsizetype size)
{
    QByteArray text;
    text.reserve(size);
    for (int line = 1;; ++line) {
        const QByteArray next = "    let caf\xC3\xA9" + QByteArray::number(line) + " = compute(input, "
            + QByteArray::number(line * 7) + ") // r\xC3\xA9sum\xC3\xA9 of the step\n";
        if (text.size() + next.size() > size)
            break;
        text += next;
    }
    text += QByteArray(size - text.size(), ' ');
    return text;
}

const ProjectFilesFixture &projectFilesFixture()
{
    static const std::unique_ptr<ProjectFilesFixture> fixture = [] {
        auto made = std::make_unique<ProjectFilesFixture>();
        const QString root = made->dir.path();
        made->limitText = root + QStringLiteral("/limit.swift");
        bench::writeFile(made->limitText, sourceLines(ProjectFiles::maxFileSize));
        made->largeFile = root + QStringLiteral("/large.log");
        bench::writeFile(made->largeFile, sourceLines(5'000'000));
        made->largeFolder = root + QStringLiteral("/many");
        QDir().mkpath(made->largeFolder);
        for (int i = 0; i < 2'500; ++i) {
            if (i % 10 == 0)
                QDir().mkpath(made->largeFolder + QStringLiteral("/folder%1").arg(i));
            else
                bench::writeFile(made->largeFolder + QStringLiteral("/file%1.txt").arg(i), QByteArray());
        }
        return made;
    }();
    return *fixture;
}

// Bytes this process has read through read(2) and its kind so far.
qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = io.readAll();
    const qsizetype at = text.indexOf("rchar: ");
    return at < 0 ? -1 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

void BM_ProjectFilesContentAtTheLimit(benchmark::State &state)
{
    const QString path = projectFilesFixture().limitText;
    for (auto _ : state) {
        ProjectFileContent content = ProjectFiles::content(path);
        if (!std::holds_alternative<ProjectFileContent::Text>(content.value))
            state.SkipWithError("not read as text");
        benchmark::DoNotOptimize(content);
    }
    state.SetBytesProcessed(state.iterations() * ProjectFiles::maxFileSize);
}
BENCHMARK(BM_ProjectFilesContentAtTheLimit)->Unit(benchmark::kMillisecond);

void BM_ProjectFilesContentOfALargerFile(benchmark::State &state)
{
    const QString path = projectFilesFixture().largeFile;
    // The bytes read for one call, outside the timed loop; reading the counter reads too.
    const qint64 start = bytesReadByProcess();
    const qint64 counterCost = bytesReadByProcess() - start;
    const qint64 before = bytesReadByProcess();
    benchmark::DoNotOptimize(ProjectFiles::content(path));
    state.counters["bytesRead"] = double(bytesReadByProcess() - before - counterCost);
    for (auto _ : state) {
        ProjectFileContent content = ProjectFiles::content(path);
        if (!std::holds_alternative<ProjectFileContent::TooLarge>(content.value))
            state.SkipWithError("not too large");
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK(BM_ProjectFilesContentOfALargerFile)->Unit(benchmark::kMicrosecond);

void BM_ProjectFilesChildren(benchmark::State &state)
{
    const QString folder = projectFilesFixture().largeFolder;
    for (auto _ : state) {
        auto nodes = ProjectFiles::children(folder);
        if (!nodes || nodes->size() != ProjectFiles::maxChildren)
            state.SkipWithError("not listed");
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_ProjectFilesChildren)->Unit(benchmark::kMillisecond);

} // namespace
