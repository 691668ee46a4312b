// Today's costs: ranking 50 and 500 Today projects from cached pulses, scans and a
// 13-item plan (it runs on every redraw, so it must stay far under a frame), and loading
// the pulses of 1 and 50 real Git repositories, reporting the most `git` children alive at
// once ("git_children") and the most projects with a `git` child at once ("projects").
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include "Quorvel/TodayBenchSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace quorvel;

namespace {

// Today projects of every kind: blocked, high and low priority, with and without pulses
// and scans, unpushed commits and changed files; the plan names 13 of them by identifier.
void RankedToday(benchmark::State &state)
{
    // The benchmark's inputs are built once, before the timed loop, so that the measurement covers
    // the ranking call and not the making of projects, pulses or parsed files.
    const qsizetype count = state.range(0);
    // A fixed clock, so that the ages of commits and updates, and any order that depends on them,
    // don't shift with the day the benchmark is run.
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    const QuorvelFile blocked = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Waiting for the review\n"));
    const QuorvelFile high = QuorvelFile::parse(
        QStringLiteral("---\npriority: high\n---\n## Now\n- [ ] Ship it\n## Next\n- [ ] Docs\n- [ ] Tests\n"));
    const QuorvelFile low = QuorvelFile::parse(QStringLiteral("---\npriority: low\n---\n## Next\n- [ ] Someday\n"));
    QList<Project> library;
    QHash<QUuid, TodayPulse> pulses;
    QHash<QString, ProjectInsights> insights;
    const ProjectStatus statuses[] = {ProjectStatus::active, ProjectStatus::planning, ProjectStatus::paused,
                                      ProjectStatus::shipped};
    // The traits repeat at different periods (3, 4, 5 and 7), so that they combine in many ways
    // instead of lining up. Of 50 projects, 40 get a pulse and 43 a scan; project 9 has a scan but
    // no pulse (9 % 5 = 4), and project 34 has neither (34 % 5 = 4 and 34 % 7 = 6).
    for (qsizetype i = 0; i < count; ++i) {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(i);
        project.status = statuses[i % 4 == 3 ? 0 : i % 3];
        project.folderPath = QStringLiteral("/home/ada/projects/project-%1").arg(i);
        project.updatedAt = now.addSecs(-37 * (i % 17));
        library.append(project);
        if (i % 5 != 4) {
            GitSnapshot snapshot;
            snapshot.branch = QStringLiteral("main");
            snapshot.ahead = i % 3;
            snapshot.behind = i % 2;
            if (i % 4 == 0)
                snapshot.changedFiles.append(GitChangedFile {});
            snapshot.lastCommit = GitCommitSummary {QStringLiteral("abc"), QStringLiteral("Change"), now.addDays(-(i % 30))};
            pulses.insert(project.id, TodayPulse {GitInspection::repository(snapshot), std::nullopt, std::nullopt});
        }
        if (i % 7 != 6) {
            ProjectInsights scanned;
            scanned.file = i % 3 == 0 ? blocked : i % 3 == 1 ? high : low;
            // Scans are keyed by folder path but pulses by project id, so a changed path format
            // here would silently leave the projects without scans.
            insights.insert(project.folderPath, scanned);
        }
    }
    ClaudeAdvice::Plan plan;
    for (int i = 0; i < 13; ++i) {
        // Steps of 7 spread the plan over the library without naming a project twice, as 7 shares
        // no factor with 50 or 500. With 50 projects, i = 8 picks project 6 (56 % 50). The first 3
        // picks are for today, the other 10 for the week.
        const Project &project = library.at((i * 7) % count);
        (i < 3 ? plan.today : plan.week)
            .append({project.id, project.name, QStringLiteral("Task %1").arg(i), true, {QStringLiteral("Soon")}, {}});
    }
    PageLayout layout;
    for (auto _ : state) {
        const QList<TodayEntry> ranked = TodayRanking::ranked(library, pulses,
                                                              insights, &plan, layout, false, now);
        benchmark::DoNotOptimize(ranked.constData());
    }
    // Gives the linear fit asked for by Complexity() its N, the number of projects.
    state.SetComplexityN(count);
}
BENCHMARK(RankedToday)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// Samples this process's live `git` children every millisecond on a thread of its own.
class GitChildProbe {
public:
    GitChildProbe() : m_thread([this] { sample(); }) {}
    // The flag must be set before the join, or the sampling loop would not end and the join would
    // hang. The wait lasts for the rest of the current sweep and its sleep.
    ~GitChildProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    int mostChildren() const { return m_mostChildren; }
    int mostProjects() const { return m_mostProjects; }

private:
    // Walks /proc and keeps the processes named "git" whose parent is this process. Children of
    // those children have another parent and are not counted.
    void sample()
    {
        const QString parent = QString::number(::getpid());
        while (!m_stop) {
            int children = 0;
            QSet<QString> projects;
            QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
            while (processes.hasNext()) {
                const QString folder = processes.next();
                QFile stat(folder + QStringLiteral("/stat"));
                // A process can end between the listing and this open, and some folders in /proc
                // belong to no process; both are passed over.
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                // "pid (comm) state ppid …"
                const QByteArray line = stat.readAll();
                // The name may itself hold spaces and brackets, so its end is the last ')' and
                // fields are split only after it. In "812 (git) S 640 1", the brackets are at 4
                // and 8, the name is "git", and the rest from position 10 splits into "S", "640"
                // and "1", with the parent at index 1.
                const qsizetype close = line.lastIndexOf(')');
                const qsizetype open = line.indexOf('(');
                if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "git")
                    continue;
                const QList<QByteArray> fields = line.mid(close + 2).split(' ');
                if (fields.size() < 2 || fields.at(1) != parent.toLatin1())
                    continue;
                ++children;
                // Projects are told apart by working directory, so several children in one
                // repository count as one.
                projects.insert(QFileInfo(folder + QStringLiteral("/cwd")).symLinkTarget());
            }
            // A plain load and store is enough for the maximum, as this thread is the sole writer;
            // the benchmark's thread just reads.
            m_mostChildren = std::max(m_mostChildren.load(), children);
            m_mostProjects = std::max(m_mostProjects.load(), int(projects.size()));
            // A child that starts and ends between two sweeps is missed, so the peaks are lower
            // bounds.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> m_stop {false};
    std::atomic<int> m_mostChildren {0};
    std::atomic<int> m_mostProjects {0};
    // Declared last: the thread starts sampling as soon as it is constructed, and the flag and
    // peaks it uses must be initialised by then.
    std::thread m_thread;
};

void LoadToday(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Repositories are kept for each count until the process ends, so calling the benchmark again
    // with the same count doesn't run the slow Git set-up again.
    static std::map<int, std::unique_ptr<bench::TodayRepositories>> made;
    auto &repositories = made[count];
    if (!repositories)
        repositories = std::make_unique<bench::TodayRepositories>(count);
    int mostChildren = 0;
    int mostProjects = 0;
    double pulsesMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new state each time, so that every project is scanned afresh.
        auto today = std::make_unique<bench::TodayAppState>(repositories->folders);
        AppState *appState = today->state.get();
        state.ResumeTiming();

        std::optional<GitChildProbe> probe(std::in_place);
        // When the last pulse is stored: the rest of the load is the scans, one after another.
        QElapsedTimer clock;
        clock.start();
        qint64 pulsesDone = -1;
        // Notes the first moment at which every project has a pulse; the -1 keeps later changes
        // from moving it. The handler refers to locals of this iteration, so it is disconnected
        // before they go out of scope.
        const QMetaObject::Connection stored =
            QObject::connect(appState, &AppState::todayPulsesChanged, appState, [&] {
                if (pulsesDone < 0 && appState->todayPulses().size() == count)
                    pulsesDone = clock.nsecsElapsed();
            });
        bench::waitForFuture(appState->loadToday());
        QObject::disconnect(stored);
        pulsesMs += pulsesDone / 1e6;
        // The peaks must be read before the reset below, which stops the thread and destroys the
        // probe.
        mostChildren = std::max(mostChildren, probe->mostChildren());
        mostProjects = std::max(mostProjects, probe->mostProjects());
        probe.reset();
        if (appState->todayPulses().size() != count)
            state.SkipWithError("a pulse is missing");

        state.PauseTiming();
        today.reset();
        state.ResumeTiming();
    }
    state.counters["git_children"] = mostChildren;
    state.counters["projects"] = mostProjects;
    // A mean over the iterations, whereas the two counters above are peaks over all of them.
    state.counters["pulses_ms"] = pulsesMs / double(state.iterations());
}
BENCHMARK(LoadToday)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
