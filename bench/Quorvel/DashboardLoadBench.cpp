// The Dashboard's loads over real repositories: one load of a large project (wall time, and
// the time the GUI thread works in it), and the loads a busy folder brings, an agent writing
// a file every 50 ms for 10 s under the workspace's watcher.
#include "Quorvel/Dashboard/ProjectDashboardView.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelCore/Watch/FolderWatcher.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

using namespace quorvel;

namespace {

double dashboardLoadThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs processes for real and counts the `git status` runs per working folder.
class DashboardCountingRunner final : public ProcessRunning {
public:
    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        count(arguments);
        return m_real.run(executable, arguments, environment, workingFolder, timeoutSeconds, outputLimit);
    }
    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &environment,
                       const QString &workingFolder, const QByteArray &input, double timeoutSeconds,
                       std::optional<qint64> outputLimit = std::nullopt) override
    {
        count(arguments);
        return m_real.run(executable, arguments, environment, workingFolder, input, timeoutSeconds, outputLimit);
    }

    int statusRuns()
    {
        QMutexLocker locker(&m_mutex);
        return m_statusRuns;
    }

private:
    void count(const QStringList &arguments)
    {
        if (!arguments.contains(QStringLiteral("status")))
            return;
        QMutexLocker locker(&m_mutex);
        ++m_statusRuns;
    }

    SystemProcessRunner m_real;
    QMutex m_mutex;
    int m_statusRuns = 0;
};

// A state over one project in `folder`, with Git through the counting runner.
struct DashboardLoadBenchState {
    QTemporaryDir data;
    Settings settings {data.filePath(QStringLiteral("settings.ini"))};
    ProjectLibrary library {std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)};
    ClaudeHistory claudeHistory {data.filePath(QStringLiteral("claude/projects"))};
    CodexHistory codexHistory {data.filePath(QStringLiteral("codex"))};
    std::shared_ptr<DashboardCountingRunner> runner = std::make_shared<DashboardCountingRunner>();
    std::unique_ptr<AppState> state;
    QUuid id;

    explicit DashboardLoadBenchState(const QString &folder)
    {
        id = library.addProject(folder).projectID;
        AppState::Services services;
        services.library = &library;
        services.git = std::make_shared<GitInspector>(runner, QStringLiteral("/usr/bin/git"), 30);
        services.defaults = &settings;
        services.claudeHistory = &claudeHistory;
        services.codexHistory = &codexHistory;
        state = std::make_unique<AppState>(services);
    }
    Project project() const { return *library.project(id); }
};

bool dashboardLoadGit(const QString &folder, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess git;
    git.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), folder);
    git.setProcessEnvironment(environment);
    git.start(QStringLiteral("/usr/bin/git"), arguments);
    git.write(input);
    git.closeWriteChannel();
    return git.waitForFinished(300000) && git.exitCode() == 0;
}

// A repository of `files` files and `commits` commits spread over the last 400 days, made
// with fast-import and checked out.
bool dashboardLoadRepository(const QString &folder, int files, int commits)
{
    if (!dashboardLoadGit(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    QByteArray stream;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 span = 399LL * 86400;
    for (int commit = 0; commit < commits; ++commit) {
        const qint64 when = now - span + span * commit / commits;
        const QByteArray message = "change " + QByteArray::number(commit);
        stream += "commit refs/heads/main\ncommitter Bench <bench@example.com> " + QByteArray::number(when)
                  + " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
        if (commit == 0) {
            for (int file = 0; file < files; ++file) {
                const QByteArray text = "file " + QByteArray::number(file) + "\n";
                stream += "M 100644 inline src/d" + QByteArray::number(file / 200) + "/f" + QByteArray::number(file)
                          + ".cpp\ndata " + QByteArray::number(text.size()) + "\n" + text;
            }
        } else {
            const QByteArray text = "edit " + QByteArray::number(commit) + "\n";
            stream += "M 100644 inline src/d0/f" + QByteArray::number(commit % 200) + ".cpp\ndata "
                      + QByteArray::number(text.size()) + "\n" + text;
        }
        stream += "\n";
    }
    return dashboardLoadGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream)
           && dashboardLoadGit(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
}

// Waits, sleeping in the event loop, until the page has finished `loads` loads.
void dashboardLoadWait(ProjectDashboardView &page, int loads)
{
    QEventLoop loop;
    int finished = 0;
    QObject::connect(&page, &ProjectDashboardView::loadFinished, &loop, [&] {
        if (++finished >= loads)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

// A project of 20,000 files, 5,000 commits over the year (500 of them listed): the first
// load of a page that opens (its first paint included, counters "first_*"), then, timed, a
// refresh's load of the shown page. "gui_thread_ms" is the time the GUI thread works; it
// sleeps while Git runs.
void DashboardLoadLargeRepository(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!dashboardLoadRepository(folder.path(), 20000, 5000)) {
        state.SkipWithError("the repository could not be made");
        return;
    }
    DashboardLoadBenchState bench(folder.path());
    ProjectDashboardView page(*bench.state, bench.project());
    page.resize(1200, 900);
    QElapsedTimer wall;
    wall.start();
    double before = dashboardLoadThreadSeconds();
    page.show();
    dashboardLoadWait(page, 1);
    state.counters["first_gui_thread_ms"] = (dashboardLoadThreadSeconds() - before) * 1000;
    state.counters["first_wall_ms"] = double(wall.elapsed());
    if (page.data().commits.size() != ProjectDashboardView::recentCommitsLimit)
        state.SkipWithError("the load did not list 500 commits");
    state.counters["commit_dates"] = double(page.data().yearOfCommits.value_or(QList<QDateTime>()).size());

    double guiThread = 0;
    for (auto _ : state) {
        // Past the page's spacing of reloads, so the load starts at once.
        state.PauseTiming();
        QEventLoop spacing;
        QTimer::singleShot(1100, &spacing, &QEventLoop::quit);
        spacing.exec();
        state.ResumeTiming();
        before = dashboardLoadThreadSeconds();
        bench.state->raiseRefreshGeneration();
        dashboardLoadWait(page, 1);
        guiThread += dashboardLoadThreadSeconds() - before;
    }
    state.counters["gui_thread_ms"] = benchmark::Counter(guiThread * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DashboardLoadLargeRepository)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// An agent writes a file every 50 ms for 10 s in a watched project folder: the watcher's
// changes raise the refresh generation, and the page loads at most once a second.
void DashboardLoadsWhileFilesChange(benchmark::State &state)
{
    QTemporaryDir folder;
    if (!dashboardLoadRepository(folder.path(), 50, 20)) {
        state.SkipWithError("the repository could not be made");
        return;
    }
    DashboardLoadBenchState bench(folder.path());
    int loads = 0;
    int statusRuns = 0;
    for (auto _ : state) {
        ProjectDashboardView page(*bench.state, bench.project());
        page.show();
        dashboardLoadWait(page, 1);
        const int loadsBefore = page.loadsStarted();
        const int statusBefore = bench.runner->statusRuns();
        std::unique_ptr<FolderWatcher> watcher = FolderWatcher::changes(folder.path(), 1.0);
        QObject::connect(watcher.get(), &FolderWatcher::changed, bench.state.get(),
                         [&bench] { bench.state->raiseRefreshGeneration(); });
        QEventLoop ready;
        QObject::connect(watcher.get(), &FolderWatcher::ready, &ready, &QEventLoop::quit);
        if (!watcher->isReady())
            ready.exec();
        int written = 0;
        QTimer writes;
        QEventLoop tenSeconds;
        QObject::connect(&writes, &QTimer::timeout, &tenSeconds, [&] {
            QFile file(QDir(folder.path()).filePath(QStringLiteral("agent.txt")));
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("line " + QByteArray::number(++written) + "\n");
            if (written == 200)
                tenSeconds.quit();
        });
        writes.start(50);
        tenSeconds.exec();
        writes.stop();
        // What the last writes brought.
        QEventLoop settle;
        QTimer::singleShot(2500, &settle, &QEventLoop::quit);
        settle.exec();
        loads = page.loadsStarted() - loadsBefore;
        statusRuns = bench.runner->statusRuns() - statusBefore;
    }
    state.counters["loads"] = loads;
    state.counters["status_per_load"] = loads ? double(statusRuns) / loads : 0;
}
BENCHMARK(DashboardLoadsWhileFilesChange)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
