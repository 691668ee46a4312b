// The project scan over generated trees, beside `wc -l` over the same files; the bare walk
// of a large tree without source files; run-command discovery in a busy project.
#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Analysis/RunCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sys/stat.h>

using namespace quorvel;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// About 6 KB of TypeScript, one line in fifty a TODO comment.
QByteArray sourceText(int seed)
{
    QByteArray text;
    for (int line = 1; text.size() < 6000; ++line) {
        if (line % 50 == 0)
            text += "    // TODO(team): revisit the cache policy " + QByteArray::number(seed) + "\n";
        else
            text += "    const value" + QByteArray::number(line) + " = compute(input, " + QByteArray::number(seed)
                    + ");\n";
    }
    return text;
}

// A tree of `files` source files, 100 to a folder, made once per size and kept for the run.
struct SourceTree {
    QTemporaryDir dir;
    QStringList relativePaths;
};

const SourceTree &sourceTree(int files)
{
    static std::map<int, std::unique_ptr<SourceTree>> trees;
    std::unique_ptr<SourceTree> &tree = trees[files];
    if (!tree) {
        tree = std::make_unique<SourceTree>();
        for (int i = 0; i < files; ++i) {
            const QString folder = QStringLiteral("src%1").arg(i / 100, 3, 10, QLatin1Char('0'));
            if (i % 100 == 0)
                QDir(tree->dir.path()).mkpath(folder);
            const QString relative = folder + QStringLiteral("/file%1.ts").arg(i, 5, 10, QLatin1Char('0'));
            writeFile(tree->dir.filePath(relative), sourceText(i));
            tree->relativePaths.append(relative);
        }
    }
    return *tree;
}

// Seconds that `wc -l` takes over the tree's files (the best of five runs, warm cache).
double wcSeconds(const SourceTree &tree)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QProcess wc;
        wc.setWorkingDirectory(tree.dir.path());
        wc.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        wc.start(QStringLiteral("wc"), QStringList{QStringLiteral("-l")} + tree.relativePaths);
        if (!wc.waitForFinished(-1) || wc.exitCode() != 0)
            qFatal("wc -l failed");
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void BM_ProjectScannerScan(benchmark::State &state)
{
    const SourceTree &tree = sourceTree(int(state.range(0)));
    const double wc = wcSeconds(tree);
    benchmark::DoNotOptimize(ProjectScanner().scan(tree.dir.path())); // warm the cache
    double scanned = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const ProjectInsights result = ProjectScanner().scan(tree.dir.path());
        scanned += timer.nsecsElapsed() / 1e9;
        if (result.totalFiles() != state.range(0))
            state.SkipWithError("the scan counted the wrong number of files");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["wc_ms"] = wc * 1000;
    state.counters["ratio_to_wc"] = scanned / double(state.iterations()) / wc;
}

// 200,000 files in 2,000 folders, none with a counted extension: the cost of the walk alone.
void BM_ProjectScannerWalkWithoutSources(benchmark::State &state)
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        for (int folder = 0; folder < 2000; ++folder) {
            const QString path = dir.filePath(QStringLiteral("d%1").arg(folder));
            QDir().mkpath(path);
            for (int file = 0; file < 100; ++file)
                writeFile(path + QStringLiteral("/notes%1.txt").arg(file), QByteArray());
        }
        made = true;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ProjectScanner().scan(dir.path()));
    state.SetItemsProcessed(state.iterations() * 200'000);
}

// A root and 50 subfolders, each with a package.json of 30 scripts, a Makefile and a lock
// file; 40 scripts in every script folder.
void BM_RunCommandsFind(benchmark::State &state)
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QByteArray scripts;
        for (int i = 0; i < 30; ++i)
            scripts += (i ? ", " : "") + QByteArray("\"task") + QByteArray::number(i) + "\": \"node x.js\"";
        const QByteArray package = "{\"scripts\": {\"dev\": \"vite\", " + scripts + "}}";
        QStringList folders{dir.path()};
        for (int i = 0; i < 50; ++i)
            folders.append(dir.filePath(QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'))));
        for (const QString &folder : folders) {
            QDir().mkpath(folder);
            writeFile(folder + QStringLiteral("/package.json"), package);
            writeFile(folder + QStringLiteral("/Makefile"), "run:\n\tnode x.js\ntest:\n");
            writeFile(folder + QStringLiteral("/pnpm-lock.yaml"), QByteArray());
        }
        for (const char *scriptFolder : {"", "scripts", "script", "bin", "tools"}) {
            const QString folder = dir.filePath(QString::fromLatin1(scriptFolder));
            QDir().mkpath(folder);
            for (int i = 0; i < 40; ++i) {
                const QString path = folder + QStringLiteral("/run-step%1.sh").arg(i);
                writeFile(path, "#!/bin/sh\necho --dry-run\n");
                ::chmod(QFile::encodeName(path).constData(), 0755);
            }
        }
        made = true;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunCommands::find(dir.path(), nullptr));
}

} // namespace

BENCHMARK(BM_ProjectScannerScan)->Arg(1500)->Arg(15000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectScannerWalkWithoutSources)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunCommandsFind)->Unit(benchmark::kMillisecond)->UseRealTime();
