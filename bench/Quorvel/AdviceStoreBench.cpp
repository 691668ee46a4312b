// The advice store's costs: writing and reading claude-answers.json at a size far past a
// real plan (1,000 planned tasks, 200 waiting projects), and gathering the briefs of 50 real
// Git repositories with fresh scans while a 10 ms probe timer measures the longest stall of
// the GUI thread ("stall_ms").
#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "QuorvelCore/GitBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// Builds the fixture that both file benchmarks use: 1,000 planned tasks split over today and the
// week, 200 waiting entries and five ideas. Apart from the random project IDs, the content is the
// same on each call.
ClaudeAnswersFile::Contents largeAnswers()
{
    ClaudeAdviceStore::Schedule schedule;
    for (int i = 0; i < 1000; ++i) {
        ClaudeAdvice::ScheduleItem item;
        // A new ID is made per task, so tasks that share a project name still carry different IDs.
        item.projectID = QUuid::createUuid();
        // The remainder spreads the tasks over 200 names: tasks 0, 200, 400, 600 and 800 all get
        // number 0, which is also the name of the first waiting entry. The é puts text beyond
        // ASCII into the encoding.
        item.project = QStringLiteral("Projekt Café %1").arg(i % 200);
        item.task = QStringLiteral("Write the release notes for version %1 and check every link in them").arg(i);
        item.inNow = i % 2 == 0;
        item.reasons = {QStringLiteral("It unblocks the release"), QStringLiteral("It has waited a week")};
        if (i % 10 == 0)
            item.addedByYou = true;
        (i < 3 ? schedule.plan.today : schedule.plan.week).append(item);
    }
    for (int i = 0; i < 200; ++i)
        schedule.waiting.append({QStringLiteral("Projekt Café %1").arg(i), QStringLiteral("the design review")});
    // A fixed instant in UTC keeps the time independent of the machine's clock and zone.
    schedule.askedAt = QDateTime(QDate(2026, 5, 4), QTime(7, 12, 33), Qt::UTC);
    schedule.removed = QStringList {QStringLiteral("App|Old task")};
    schedule.removedAt = schedule.askedAt;
    ClaudeAdviceStore::Ideas ideas;
    for (int i = 0; i < 5; ++i)
        ideas.ideas.append({QStringLiteral("Idea %1").arg(i), QStringLiteral("A description"), QStringLiteral("Why")});
    ideas.askedAt = schedule.askedAt;
    return {schedule, ideas};
}

// The answers are built before the loop, so only the encoding is timed.
void AnswersFileEncode(benchmark::State &state)
{
    const ClaudeAnswersFile::Contents answers = largeAnswers();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = ClaudeAnswersFile::encode(answers);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(AnswersFileEncode)->Unit(benchmark::kMillisecond);

void AnswersFileDecode(benchmark::State &state)
{
    const QByteArray encoded = ClaudeAnswersFile::encode(largeAnswers());
    for (auto _ : state) {
        const ClaudeAnswersFile::Contents decoded = ClaudeAnswersFile::decode(encoded);
        // Checks the parsed content as well as its presence: 200 is the number of waiting entries
        // that largeAnswers() appends.
        if (!decoded.schedule || decoded.schedule->waiting.size() != 200)
            state.SkipWithError("the answers did not read back");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(AnswersFileDecode)->Unit(benchmark::kMillisecond);

// 50 repositories, each with a QUORVEL.md, a few commits and an uncommitted change.
struct Repositories {
    // Owns the folders on disk and deletes them when destroyed, so the paths in the list below are
    // valid only as long as this object lives.
    QTemporaryDir dir;
    QStringList folders;

    Repositories()
    {
        for (int i = 0; i < 50; ++i) {
            const QString folder = dir.filePath(QStringLiteral("repo%1").arg(i));
            QDir().mkpath(folder);
            // Naming the branch keeps the fixture independent of the machine's Git default.
            bench::runGit(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
            bench::writeFile(folder + QStringLiteral("/QUORVEL.md"),
                             "## Now\n- [ ] Ship the beta\n## Next\n- [ ] Write the docs\n## Done\n- [x] Start\n");
            bench::writeFile(folder + QStringLiteral("/src/main.cpp"), "int main() { return 0; } // TODO: more\n");
            bench::runGit(folder, {QStringLiteral("add"), QStringLiteral(".")});
            bench::runGit(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
            // Written after the commit, so it stays untracked and is the one uncommitted file that
            // the benchmark checks for.
            bench::writeFile(folder + QStringLiteral("/notes.txt"), "uncommitted\n");
            folders.append(folder);
        }
    }
};

void BriefsOfFiftyRepositories(benchmark::State &state)
{
    // Built once, on the first call and ahead of the loop, so creating the repositories is not
    // part of the measured time.
    static Repositories repositories;
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new state each time, so that every project is scanned afresh.
        QTemporaryDir data;
        Settings settings(data.filePath(QStringLiteral("settings.ini")));
        ProjectLibrary library(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0));
        for (const QString &folder : std::as_const(repositories.folders))
            library.addProject(folder);
        AppState::Services services;
        // The services hold plain pointers to the library and settings above, which must therefore
        // outlive the state made from them.
        services.library = &library;
        services.git = std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(), QStringLiteral("/usr/bin/git"), 10);
        services.defaults = &settings;
        auto appState = std::make_unique<AppState>(services);
        // Handles events already queued by the setup, so they don't run inside the timed part.
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        sinceTick.start();
        double stall = 0;
        QTimer probe;
        probe.setInterval(10);
        // Each tick records the milliseconds since the previous one and restarts the clock. An
        // idle thread gives about 10; one blocked for 80 ms delays the tick and gives roughly 80.
        // The clock starts before briefs() is called, so work done directly in that call counts
        // towards the first tick.
        QObject::connect(&probe, &QTimer::timeout, [&] { stall = std::max(stall, double(sinceTick.restart())); });
        probe.start();
        const QFuture<QList<ProjectBrief>> briefs = appState->advice().briefs(appState->adviceContext());
        QEventLoop loop;
        QFutureWatcher<QList<ProjectBrief>> watcher;
        // Connected before setFuture(), so the finished signal can't be missed. The watcher
        // delivers it through the event loop, so even briefs that are ready early end the loop
        // below.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(briefs);
        loop.exec();
        probe.stop();
        if (briefs.result().size() != 50 || briefs.result().first().uncommittedFiles != 1)
            state.SkipWithError("the briefs are incomplete");
        longestStall = std::max(longestStall, stall);

        state.PauseTiming();
        // Destroys the state while the timer is paused, and before the library and settings it
        // points to.
        appState.reset();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = longestStall;
}
BENCHMARK(BriefsOfFiftyRepositories)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
