// The cost of starting Quorvel: from exec to the main window's first paint with a library
// of 50 or 500 projects (each a real Git repository with a QUORVEL.md), offscreen and on the
// X server the benchmarks run on, beside a bare Qt Widgets window started the same way; a
// second start handing over to the first, and what a settled copy costs while nothing changes.
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelShared/Projects/LibraryData.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace quorvel;

namespace {

qint64 monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs /usr/bin/git in a folder with a pinned identity and no configuration of the user's.
void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("HOME", folder);
    environment.insert("GIT_CONFIG_NOSYSTEM", "1");
    for (const char *name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        environment.insert(name, "Bench");
    for (const char *name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        environment.insert(name, "bench@example.org");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start("/usr/bin/git", arguments);
    process.waitForFinished(30000);
}

// Where a started program shows its windows: nowhere, or on the X server of the benchmarks.
enum class Screen { offscreen, x11 };

void setScreen(QProcessEnvironment &environment, Screen screen)
{
    if (screen == Screen::offscreen) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    environment.insert("QT_QPA_PLATFORM", "xcb");
    for (const char *name : {"DISPLAY", "XAUTHORITY"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(name, qEnvironmentVariable(name));
    }
}

// A home with its own XDG folders and a data folder holding a library of `count` projects.
class Home {
public:
    explicit Home(int count)
    {
        LibraryData data;
        const QDateTime created(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            const QString folder = path(QStringLiteral("projects/p%1").arg(i));
            write(folder + "/QUORVEL.md", i % 3 == 0 ? "---\nstatus: active\n---\n## Blocked\n- [ ] waiting\n"
                                                     : "---\nstatus: active\n---\n## Now\n- [ ] something\n");
            git(folder, {"init", "-q"});
            git(folder, {"add", "-A"});
            git(folder, {"commit", "-q", "-m", "start"});
            Project project;
            project.id = QUuid::createUuid();
            project.name = QStringLiteral("Project %1").arg(i);
            project.folderPath = folder;
            project.createdAt = project.updatedAt = created;
            data.projects.append(project);
        }
        write(path("data") + "/library.json", LibraryData::encode(data));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment environment(Screen screen = Screen::offscreen) const
    {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        setScreen(environment, screen);
        environment.insert("HOME", path("home"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("share"));
        environment.insert("XDG_CACHE_HOME", path("cache"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("QUORVEL_DATA_DIR", path("data"));
        environment.insert("QUORVEL_TRACE_STARTUP", "1");
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            environment.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        return environment;
    }

    std::unique_ptr<QProcess> start(Screen screen = Screen::offscreen) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment(screen));
        process->start(QStringLiteral(QUORVEL_EXECUTABLE), {});
        return process;
    }

private:
    // A folder below the home's root, made when missing.
    QString path(const QString &relative) const
    {
        const QString folder = m_root.filePath(relative);
        QDir().mkpath(folder);
        return folder;
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }

    QTemporaryDir m_root;
};

// Reads standard error until "first paint at <ns>" and gives that moment; 0 on failure.
qint64 firstPaint(QProcess &process)
{
    QByteArray seen;
    QDeadlineTimer deadline(60000);
    const QByteArray marker = "quorvel: first paint at ";
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        const qsizetype at = seen.indexOf(marker);
        if (at >= 0) {
            const qsizetype end = seen.indexOf(" ns", at);
            if (end > 0)
                return seen.mid(at + marker.size(), end - at - marker.size()).toLongLong();
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    return 0;
}

void stop(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(30000);
}

Home &home(int count)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    auto &made = homes[count];
    if (!made)
        made = std::make_unique<Home>(count);
    return *made;
}

// Times from exec to the first paint of the processes `start` makes.
void timeToFirstPaint(benchmark::State &state, const std::function<std::unique_ptr<QProcess>()> &start)
{
    for (auto _ : state) {
        const qint64 started = monotonicNanoseconds();
        auto process = start();
        const qint64 painted = firstPaint(*process);
        if (painted == 0) {
            state.SkipWithError("the window was never painted");
            stop(*process);
            break;
        }
        state.SetIterationTime(double(painted - started) / 1e9);
        stop(*process);
    }
}

void startUpStatistics(benchmark::internal::Benchmark *benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(10)
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

// projects: the library's size; x11: 0 offscreen, 1 on the X server.
void BM_StartUpToFirstPaint(benchmark::State &state)
{
    Home &library = home(int(state.range(0)));
    const Screen screen = state.range(1) ? Screen::x11 : Screen::offscreen;
    timeToFirstPaint(state, [&] { return library.start(screen); });
}
BENCHMARK(BM_StartUpToFirstPaint)
    ->ArgNames({"projects", "x11"})
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Apply(startUpStatistics);

// The yardstick: a Qt Widgets main window of the same size and nothing else
// (bench/yardsticks/BareWidgetsWindow.cpp), started with the same environment; x11 as above.
void BM_StartUpBareWidgetsWindow(benchmark::State &state)
{
    const QProcessEnvironment environment = home(50).environment(state.range(0) ? Screen::x11 : Screen::offscreen);
    timeToFirstPaint(state, [&] {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(BARE_WIDGETS_WINDOW), {});
        return process;
    });
}
BENCHMARK(BM_StartUpBareWidgetsWindow)->ArgNames({"x11"})->Arg(0)->Arg(1)->Apply(startUpStatistics);

void BM_StartUpSecondStartHandsOver(benchmark::State &state)
{
    Home &library = home(50);
    auto first = library.start();
    if (firstPaint(*first) == 0) {
        state.SkipWithError("the first copy never painted its window");
        return;
    }
    for (auto _ : state) {
        const qint64 started = monotonicNanoseconds();
        auto second = library.start();
        second->waitForFinished(30000);
        state.SetIterationTime(double(monotonicNanoseconds() - started) / 1e9);
        if (second->exitCode() != 0)
            state.SkipWithError("the second start did not hand over");
    }
    stop(*first);
}
BENCHMARK(BM_StartUpSecondStartHandsOver)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Clock ticks of user and system time of a process, and each of its threads' context
// switches (a thread that ends takes its count with it, so threads are compared one by one).
struct Usage {
    qint64 ticks = 0;
    QHash<QString, qint64> switches;
};

Usage usage(qint64 pid)
{
    Usage result;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        result.ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                result.switches[task] += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return result;
}

// Wake-ups between two readings: of the threads alive at the end, what they did since the
// first reading (all of it for a thread that started meanwhile).
qint64 wakeups(const Usage &before, const Usage &after)
{
    qint64 total = 0;
    for (auto it = after.switches.cbegin(); it != after.switches.cend(); ++it)
        total += it.value() - before.switches.value(it.key(), 0);
    return total;
}

void BM_StartUpIdleWhenSettled(benchmark::State &state)
{
    Home &library = home(50);
    auto process = library.start();
    if (firstPaint(*process) == 0) {
        state.SkipWithError("quorvel never painted its window");
        return;
    }
    // Settled: the first loads (scans, Git) are over and idle pool threads have ended.
    QThread::sleep(45);
    const qint64 seconds = 60;
    for (auto _ : state) {
        const Usage before = usage(process->processId());
        QThread::sleep(seconds);
        const Usage after = usage(process->processId());
        const double cpu = double(after.ticks - before.ticks) / double(::sysconf(_SC_CLK_TCK)) / double(seconds);
        state.counters["cpu_percent_of_one_core"] = cpu * 100;
        state.counters["wakeups_per_minute"] = double(wakeups(before, after)) * 60 / double(seconds);
        const QString main = QString::number(process->processId());
        state.counters["gui_thread_wakeups_per_minute"] =
            double(after.switches.value(main) - before.switches.value(main)) * 60 / double(seconds);
        state.SetIterationTime(double(seconds));
    }
    stop(*process);
}
BENCHMARK(BM_StartUpIdleWhenSettled)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

