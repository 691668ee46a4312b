// Terminal output is the hot path: `cat` of a 100 MB file (120-column lines with SGR colours
// and 5 % multibyte and wide characters) in a shown 120×40 view, against Debian's xterm and
// qterminal doing the same; then the memory of the scrollback and of many tabs, tabs opened
// and closed with their keys in the real main window, and voice decoding against real time.
#include "QuorvelCore/TerminalFloodOutput.h"
#include "ResidentMemory.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Shell/MainWindow.h"
#include "Quorvel/Shell/QuorvelApp.h"
#include "Quorvel/Terminal/ProjectTerminalView.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"
#include "QuorvelCore/Voice/SpeechRecognizer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

using namespace quorvel;

namespace {

using bench::residentBytes;

constexpr qint64 outputSize = 100LL * 1024 * 1024;

// The generated output, made once and kept in the cache folder.
QString outputFile()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/quorvel-bench-terminal-output.txt");
    if (QFileInfo(path).size() >= outputSize)
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QRandomGenerator random(7);
    QByteArray line;
    qint64 written = 0;
    while (written < outputSize) {
        line.clear();
        bench::appendTerminalFloodLine(line, random);
        file.write(line);
        written += line.size();
    }
    // Written out before any timing starts: the kernel's writeback of 100 MB would
    // otherwise run during the first benchmark.
    file.flush();
    ::fsync(file.handle());
    return path;
}

int openDescriptors()
{
    // Sockets, pipes and process handles are links to nowhere: System lists them too.
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// CPU time of this process (user and system), in milliseconds.
double cpuMilliseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Living children of this process (shells not yet reaped included).
int childProcesses()
{
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(::getpid()));
    children.open(QIODevice::ReadOnly);
    return int(children.readAll().split(' ').count() - 1);
}

// Runs the event loop, deferred deletes included, until `done` holds or ten seconds pass.
bool settleUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs an outside terminal with `cat` until the command has ended; the wall time.
double timeOutsideTerminal(const QString &program, const QStringList &arguments, const QString &done)
{
    QFile::remove(done);
    QElapsedTimer timer;
    timer.start();
    QProcess terminal;
    terminal.start(program, arguments);
    if (!terminal.waitForStarted(10000))
        return -1;
    while (!QFileInfo::exists(done)) {
        if (terminal.state() == QProcess::NotRunning && !QFileInfo::exists(done))
            return -1;
        QThread::msleep(5);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    terminal.kill();
    terminal.waitForFinished(5000);
    return seconds;
}

} // namespace

static void TerminalCatQuorvelView(benchmark::State &state)
{
    const QString file = outputFile();
    QTemporaryDir scratch;
    const QString done = scratch.filePath(QStringLiteral("done"));
    for (auto _ : state) {
        ProjectTerminalView view;
        view.show();
        // 120×40 cells.
        view.resize(1, 1);
        QApplication::processEvents();
        const QFontMetricsF metrics(ProjectTerminalView::fontFor(ProjectTerminalView::theme()));
        view.resize(
            int(120 * metrics.horizontalAdvance(QLatin1Char('M')) + 20), int(40 * std::ceil(metrics.height())) + 1);
        QApplication::processEvents();
        bool finished = false;
        QObject::connect(&view, &ProjectTerminalView::processFinished, [&] { finished = true; });
        // A heartbeat every millisecond shows how long the event loop was kept from running
        // (the goal: never over 50 ms).
        QElapsedTimer heartbeat;
        qint64 longestStall = 0;
        qint64 stallsOver50 = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 gap = heartbeat.restart();
            longestStall = std::max(longestStall, gap);
            stallsOver50 += gap > 50;
        });
        QElapsedTimer timer;
        timer.start();
        heartbeat.start();
        beat.start();
        const qint64 paintsBefore = view.paintCount();
        view.startProcess(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("cat \"$0\"; : > \"$1\""), file, done},
            {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color")}, QStringLiteral("sh"),
            QDir::tempPath());
        while (!QFileInfo::exists(done) || !finished)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        state.counters["paintsPerSecond"] = (view.paintCount() - paintsBefore) / seconds;
        state.counters["longestStallMs"] = double(longestStall);
        state.counters["stallsOver50Ms"] = double(stallsOver50);
        QFile::remove(done);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(TerminalCatQuorvelView)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

static void TerminalCatXterm(benchmark::State &state)
{
    const QString file = outputFile();
    QTemporaryDir scratch;
    const QString done = scratch.filePath(QStringLiteral("done"));
    for (auto _ : state) {
        const double seconds = timeOutsideTerminal(QStringLiteral("xterm"),
            {QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-geometry"),
                QStringLiteral("120x40"), QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("cat \"$0\"; : > \"$1\""), file, done},
            done);
        if (seconds < 0) {
            state.SkipWithError("xterm did not run");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(TerminalCatXterm)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

static void TerminalCatQterminal(benchmark::State &state)
{
    const QString file = outputFile();
    QTemporaryDir scratch;
    const QString done = scratch.filePath(QStringLiteral("done"));
    const QString script = scratch.filePath(QStringLiteral("run.sh"));
    QFile run(script);
    run.open(QIODevice::WriteOnly);
    run.write("#!/bin/sh\ncat '" + QFile::encodeName(file) + "'\n: > '" + QFile::encodeName(done) + "'\nsleep 100\n");
    run.close();
    run.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (auto _ : state) {
        const double seconds = timeOutsideTerminal(QStringLiteral("qterminal"), {QStringLiteral("-e"), script}, done);
        if (seconds < 0) {
            state.SkipWithError("qterminal did not run");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}
BENCHMARK(TerminalCatQterminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The emulator core alone, without the pseudo-terminal or painting: the generated output
// fed in reads of the view's size to a 120×40 screen (where the view's time goes).
static void TerminalSurfaceFeed(benchmark::State &state)
{
    QFile file(outputFile());
    file.open(QIODevice::ReadOnly);
    const QByteArray output = file.readAll();
    for (auto _ : state) {
        TerminalSurface surface(40, 120);
        constexpr qsizetype chunk = 64 * 1024;
        for (qsizetype position = 0; position < output.size(); position += chunk)
            surface.feed(output.constData() + position, std::min(chunk, output.size() - position));
        benchmark::DoNotOptimize(surface.linesPushed());
    }
    state.SetBytesProcessed(state.iterations() * output.size());
}
BENCHMARK(TerminalSurfaceFeed)->Iterations(1)->Unit(benchmark::kSecond);

// A full scrollback of 120-column lines with colours, and resident memory after a million
// lines against twenty thousand.
static void TerminalScrollbackMemory(benchmark::State &state)
{
    QFile file(outputFile());
    file.open(QIODevice::ReadOnly);
    const QByteArray sample = file.read(8 * 1024 * 1024);
    for (auto _ : state) {
        TerminalSurface surface(40, 120);
        qint64 lines = 0;
        qint64 residentAt20k = 0;
        qsizetype position = 0;
        while (lines < 1000000) {
            const qsizetype next = sample.indexOf('\n', position);
            if (next < 0) {
                position = 0;
                continue;
            }
            surface.feed(sample.constData() + position, next + 1 - position);
            position = next + 1;
            if (++lines == 20000)
                residentAt20k = residentBytes();
        }
        state.counters["scrollbackBytes"] = double(surface.scrollback().memoryUsage());
        state.counters["residentGrowthPercent"]
            = 100.0 * double(residentBytes() - residentAt20k) / double(residentAt20k);
    }
}
BENCHMARK(TerminalScrollbackMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Opening and stopping 100 tabs leaves memory, descriptors and children flat.
static void TerminalOpenAndStop100Tabs(benchmark::State &state)
{
    QTemporaryDir data;
    qputenv("QUORVEL_DATA_DIR", QFile::encodeName(data.path()));
    qputenv("SHELL", "/bin/sh");
    TerminalSessions sessions(ClaudeHooks::prepareHooksFolder());
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = QDir::tempPath();
    const auto round = [&] {
        QList<QUuid> tabs;
        for (int i = 0; i < 100; ++i) {
            tabs << sessions.addTab(project, std::nullopt).id;
            sessions.terminalView(tabs.last(), project);
        }
        sessions.close(project.id);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 2500) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            // Stopped views go with deleteLater, which runs only when control returns to an
            // event loop; this benchmark has none of its own.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    round();
    const qint64 residentBefore = residentBytes();
    const int descriptorsBefore = openDescriptors();
    for (auto _ : state)
        round();
    state.counters["residentGrowthKB"] = double(residentBytes() - residentBefore) / 1024;
    state.counters["descriptorGrowth"] = openDescriptors() - descriptorsBefore;
}
BENCHMARK(TerminalOpenAndStop100Tabs)->Iterations(3)->Unit(benchmark::kSecond);

// The whole application in its real window on the X server: one project's page with its
// terminal panel, where Ctrl+Shift+T opens a tab and Ctrl+Shift+W in that tab closes it
// again, 300 times after 20 to warm up. Resident memory, descriptors and child processes
// stay flat (memory within 1 MB); the CPU time of one cycle is reported.
static void TerminalTabOpenCloseSoak(benchmark::State &state)
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("project"));
    QDir().mkpath(folder);
    qputenv("QUORVEL_DATA_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("SHELL", "/bin/bash");
    QuorvelApp app({std::nullopt, false, false});
    const QUuid projectID = app.library().addProject(folder).projectID;
    app.state().setSelection(SidebarItem::project(projectID));
    app.state().setShowsTerminalPanel(true);
    // Without a window manager on the X server the window takes the input focus itself.
    app.mainWindow().activateWindow();
    TerminalSessions &terminals = app.state().terminals();
    const auto tabCount = [&] { return terminals.tabs(projectID).tabs().size(); };
    // The focused terminal view of the selected tab, once its shell has printed its prompt.
    const auto readyView = [&]() -> ProjectTerminalView * {
        const auto selected = terminals.tabs(projectID).selected();
        ProjectTerminalView *view = selected ? terminals.existingView(selected->id) : nullptr;
        if (!view || QApplication::focusWidget() != view
            || view->withSurface([](TerminalSurface &surface) { return surface.cursorColumn(); }) == 0)
            return nullptr;
        return view;
    };
    if (!settleUntil([&] { return tabCount() == 1 && readyView(); })) {
        state.SkipWithError("the project's first terminal never showed");
        return;
    }
    const auto cycle = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        if (!settleUntil([&] { return tabCount() == 2 && readyView(); }))
            return false;
        const QPointer<ProjectTerminalView> opened = readyView();
        QTest::keyClick(opened, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        return settleUntil([&] { return tabCount() == 1 && !opened && readyView(); });
    };
    for (int i = 0; i < 20; ++i) {
        if (!cycle()) {
            state.SkipWithError("a tab did not open or close");
            return;
        }
    }
    // Shells closed last are reaped (killed after two seconds at the latest) before the
    // children are counted.
    QElapsedTimer reaping;
    reaping.start();
    settleUntil([&] { return reaping.elapsed() > 2500; });
    const qint64 residentBefore = residentBytes();
    const int descriptorsBefore = openDescriptors();
    const int childrenBefore = childProcesses();
    const double cpuBefore = cpuMilliseconds();
    for (auto _ : state) {
        for (int i = 1; i <= 300; ++i) {
            if (!cycle()) {
                state.SkipWithError("a tab did not open or close");
                return;
            }
            if (i % 100 == 0)
                state.counters[QStringLiteral("residentGrowthKBAt%1").arg(i).toStdString()]
                    = double(residentBytes() - residentBefore) / 1024;
        }
    }
    state.counters["cpuMsPerCycle"] = (cpuMilliseconds() - cpuBefore) / 300;
    reaping.restart();
    settleUntil([&] { return childProcesses() <= childrenBefore || reaping.elapsed() > 2500; });
    state.counters["residentStartMB"] = double(residentBefore) / (1024 * 1024);
    state.counters["descriptorGrowth"] = openDescriptors() - descriptorsBefore;
    state.counters["childGrowth"] = childProcesses() - childrenBefore;
}
BENCHMARK(TerminalTabOpenCloseSoak)->Iterations(1)->Unit(benchmark::kSecond);

// espeak-ng speech decoded against its own duration (the goal: under half real time).
static void VoiceDecodeSpeech(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("speech.wav"));
    QProcess::execute(QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), wave,
            QStringLiteral("Please run the tests again and then open the pull request for review.")});
    QFile file(wave);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    int rate = 22050;
    std::memcpy(&rate, bytes.constData() + 24, 4);
    const qsizetype data = bytes.indexOf("data");
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + data + 8);
    const qsizetype count = (bytes.size() - data - 8) / 2;
    const double audioSeconds = double(count) / rate;
    SpeechRecognizer recognizer;
    if (!recognizer.load()) {
        state.SkipWithError("no speech model");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<qint16> converted = SpeechRecognizer::toRecognizerFormat(samples, count, 1, rate);
        for (qsizetype i = 0; i < converted.size(); i += 1600)
            recognizer.feed(converted.constData() + i, std::min<qsizetype>(1600, converted.size() - i));
        benchmark::DoNotOptimize(recognizer.finish());
        state.counters["realTimeFactor"] = timer.nsecsElapsed() / 1e9 / audioSeconds;
    }
}
BENCHMARK(VoiceDecodeSpeech)->Iterations(3)->Unit(benchmark::kMillisecond);
