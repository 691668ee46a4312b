// The Claude project finder over a history of 2,000 project folders, files in the page
// cache: the time of one projectFolders call and the bytes it reads (the process's rchar from
// /proc/self/io, which counts every byte read() and pread() hand back, cached or not).
//
// The history: 2,000 sub-folders of four transcripts (about 40 KB each, the working folder on
// the second line, after a 2 KB snapshot line, as Claude Code writes them), of which 50 have a
// newest transcript whose first 300 KB record no working folder (the finder reads its whole
// 256 KiB, then the next transcript). Made once in $QUORVEL_BENCH_DATA (default: the
// temporary folder) and kept between runs.
//
// Goal (release build): under 300 ms.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvel;

namespace {

constexpr int finderBenchFolders = 2000;
constexpr int finderBenchTranscripts = 4;
constexpr int finderBenchSlowFolders = 50;

struct FinderCorpus {
    QString root;
    QString home;
    QString work;
};

qint64 finderBenchReadChars()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

QByteArray finderBenchTranscript(const QString &cwd, int number, bool withoutCwdFirst)
{
    QByteArray bytes;
    if (withoutCwdFirst) {
        const QByteArray filler
            = R"({"type":"file-history-snapshot","snapshot":{"data":")" + QByteArray(4000, 'x') + "\"}}\n";
        while (bytes.size() < 300 * 1024)
            bytes += filler;
    } else {
        bytes += R"({"type":"file-history-snapshot","snapshot":{"data":")" + QByteArray(2000, 's') + "\"}}\n";
    }
    const QByteArray line = R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":")" + cwd.toUtf8()
        + R"(","sessionId":"x","version":"2.0.5","gitBranch":"main","type":"user","message":)"
          R"({"role":"user","content":"Make the tests pass )"
        + QByteArray::number(number)
        + R"("},"timestamp":"2026-01-02T10:00:00.000Z"})"
          "\n";
    while (bytes.size() < 40 * 1024 + (withoutCwdFirst ? 300 * 1024 : 0))
        bytes += line;
    return bytes;
}

const FinderCorpus &finderCorpus()
{
    static const FinderCorpus corpus = [] {
        QString base = qEnvironmentVariable("QUORVEL_BENCH_DATA");
        if (base.isEmpty())
            base = QDir::tempPath();
        const QString folder = QDir::cleanPath(base + QStringLiteral("/claude-project-finder-v1"));
        FinderCorpus made {
            folder + QStringLiteral("/projects"), folder + QStringLiteral("/home"), folder + QStringLiteral("/work")};
        if (QFileInfo::exists(folder + QStringLiteral("/complete")))
            return made;
        QDir().mkpath(made.root);
        QDir().mkpath(made.home);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (int f = 0; f < finderBenchFolders; ++f) {
            const QString work = made.work + QStringLiteral("/project-%1").arg(f, 4, 10, QLatin1Char('0'));
            QDir().mkpath(work);
            const QString history = made.root + u'/' + ClaudeHistory::folderName(work);
            QDir().mkpath(history);
            for (int t = 0; t < finderBenchTranscripts; ++t) {
                const QString path = history
                    + QStringLiteral("/%1-1111-4222-8333-444455556666.jsonl").arg(f * 10 + t, 8, 10, QLatin1Char('0'));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    qFatal("The finder corpus can't be written");
                file.write(
                    finderBenchTranscript(work, t, t == 0 && f % (finderBenchFolders / finderBenchSlowFolders) == 0));
                file.close();
                const timespec time {time_t(now - f * 600 - t * 60), 0};
                const timespec times[2] = {time, time};
                ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
            }
        }
        QFile marker(folder + QStringLiteral("/complete"));
        marker.open(QIODevice::WriteOnly);
        return made;
    }();
    return corpus;
}

void BM_ClaudeProjectFolders(benchmark::State &state)
{
    const FinderCorpus &corpus = finderCorpus();
    ClaudeHistory history(corpus.root);
    // The application's temporary folders, less the one the corpus lies in.
    QStringList temporary;
    for (const QString &folder : ClaudeHistory::temporaryFolders()) {
        if (!ClaudeHistory::isTemporary(corpus.work, {folder}))
            temporary.append(folder);
    }
    if (history.projectFolders(corpus.home, temporary).size() != finderBenchFolders)
        state.SkipWithError("The finder did not find every folder of the corpus.");

    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 before = finderBenchReadChars();
        const QList<ClaudeProjectFolder> found = history.projectFolders(corpus.home, temporary);
        bytes += finderBenchReadChars() - before;
        benchmark::DoNotOptimize(found);
    }
    state.counters["folders"] = finderBenchFolders;
    state.counters["bytes_read"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_ClaudeProjectFolders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
