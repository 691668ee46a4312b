// A project's Dashboard built, laid out and painted as a window first shows it, every card
// shown, before any of its data has come: what opening the tab costs before the loads.
#include "Quorvel/Dashboard/ProjectDashboardView.h"

#include "Quorvel/TaskBenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Sources that never answer: the page shows its waiting forms.
DashboardSources dashboardPageBenchSources()
{
    DashboardSources sources;
    sources.inspect = [](const QList<ProjectFolder> &, const QUuid &) {
        return QFuture<QList<ProjectGit::FolderInspection>>();
    };
    sources.recentCommits = [](const QStringList &, int) { return QFuture<QList<GitCommit>>(); };
    sources.commitDates = [](const QStringList &, const QDateTime &) { return QFuture<QList<QDateTime>>(); };
    sources.sessions = [](const QStringList &) { return QFuture<QList<ClaudeSession>>(); };
    sources.versionTag = [](const QString &) { return QFuture<std::optional<ProjectVersion>>(); };
    sources.gitHubActivity = [](const GitHubRepository &) { return QFuture<GitHubResult<GitHubActivity>>(); };
    return sources;
}

// The counters split the time: "build_ms" (the page and its cards), "layout_ms" and
// "paint_ms" (a window of 1200 × 900).
void DashboardPageFirstPaint(benchmark::State &state)
{
    bench::TaskBenchProjects projects(1, QDateTime(QDate(2030, 5, 1), QTime(10, 3), Qt::UTC));
    const Project project = projects.library.projects().first();
    QPixmap window(1200, 900);
    double built = 0, laidOut = 0, painted = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        ProjectDashboardView page(*projects.state, project, dashboardPageBenchSources());
        built += double(timer.nsecsElapsed());
        timer.restart();
        page.resize(1200, 900);
        page.flush();
        QCoreApplication::sendPostedEvents();
        laidOut += double(timer.nsecsElapsed());
        timer.restart();
        page.render(&window);
        painted += double(timer.nsecsElapsed());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double runs = double(state.iterations()) * 1e6;
    state.counters["build_ms"] = built / runs;
    state.counters["layout_ms"] = laidOut / runs;
    state.counters["paint_ms"] = painted / runs;
}
BENCHMARK(DashboardPageFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
