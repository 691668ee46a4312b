// One pass over the agents for the sync folder (AppState::onClaudesChanged) with 20 agents in
// 20 Today projects, each in a real terminal tab whose state came through the real hook
// command, with the real sync service over a sync folder of its own. "TitlesKnown": every
// title found already. "FiveTitlesMissing": five sessions whose 20 MB transcripts hold no
// prompt and no reply (so no title), each grown by 64 KB before every pass, as while their
// agents work; the pass leaves their lookups to the worker threads. "TitleReadOnGuiThread" is
// what looking those five up in the pass itself would cost: the same growing transcripts read
// through the history's cache, and "TitleReadCold" one transcript read whole, as on the first
// lookup after a start.
#include "Quorvel/BenchServices.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// Also the number of sent agents and of known titles that the setup waits for. Project, transcript
// and tab `i` belong together by index, so the loops that make them have to run over the same
// range.
constexpr int claudesAgents = 20;
constexpr int claudesMissing = 5;
constexpr qint64 claudesTranscriptBytes = 20 * 1024 * 1024;
constexpr qint64 claudesGrowth = 64 * 1024;

// The number is padded with zeros to 12 digits: 7 gives an id ending in "-000000000007". The same
// id names a transcript file and goes into the SessionStart hook, which ties a tab to its
// transcript.
QString claudesBenchSession(int number)
{
    return QStringLiteral("5e6f7a8b-9c0d-4e1f-8a2b-%1").arg(number, 12, 10, QLatin1Char('0'));
}

// Turns this thread's event loop between checks, so that results posted to it can arrive. `done`
// is called once more at the end: a condition met in the last turn before the deadline still
// counts, and on success it runs at least twice, so it has to bear repeating.
bool claudesBenchWait(const std::function<bool()> &done, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lines of tool output with dates: a transcript that gives no session until a prompt comes.
QByteArray claudesToolLines(qint64 bytes)
{
    const QByteArray line = R"({"type":"user","timestamp":"2026-05-04T09:00:00.000Z","toolUseResult":"ok",)"
                            R"("message":{"role":"user","content":[{"type":"tool_result","content":")"
        + QByteArray(400, 'x') + "\"}]}}\n";
    QByteArray text;
    // Room for one line more than asked, as the loop adds whole lines until `bytes` is reached.
    // The result ends with a line break, so it can be appended to a transcript without splitting a
    // JSON line.
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// The state, its tabs and its sync folder; `missing` sessions have big transcripts without a
// title, the others a small one with a prompt.
struct ClaudesBench {
    // Members are destroyed in reverse order: the state goes before the sync service and the
    // database it was given pointers to, and the folder with their files goes last. Keep new
    // members in that order.
    QTemporaryDir data;
    Settings settings {data.filePath(QStringLiteral("settings.ini"))};
    ProjectLibrary library {std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)};
    ClaudeHistory claudeHistory {data.filePath(QStringLiteral("claude/projects"))};
    CodexHistory codexHistory {data.filePath(QStringLiteral("codex"))};
    std::unique_ptr<LocalCloudDatabase> database;
    std::unique_ptr<ICloudSync> sync;
    std::unique_ptr<AppState> state;
    QStringList bigTranscripts;
    // The state's clock reads this, so time stands still until a pass moves it on. It starts at
    // the moment the transcript lines are stamped with.
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    // Empty when the setup succeeded. The constructor returns early on a failure, so check this
    // before using the rest.
    QString problem;

    explicit ClaudesBench(int missing)
    {
        database = std::make_unique<LocalCloudDatabase>(
            data.filePath(QStringLiteral("sync")), QStringLiteral("io.github.quorvel.Bench"));
        sync = std::make_unique<ICloudSync>(*database, settings);
        QList<QUuid> projects;
        for (int i = 0; i < claudesAgents; ++i) {
            const QString folder = data.filePath(QStringLiteral("project-%1").arg(i));
            QDir().mkpath(folder);
            const QUuid id = library.addProject(folder).projectID;
            library.updateProject(id, [&](Project &project) {
                project.name = QStringLiteral("Project %1").arg(i);
                project.status = ProjectStatus::active;
            });
            projects.append(id);
            const QString transcript = claudeHistory.historyFolder(folder) + u'/' + claudesBenchSession(i)
                + QStringLiteral(".jsonl");
            QDir().mkpath(claudeHistory.historyFolder(folder));
            QFile file(transcript);
            file.open(QIODevice::WriteOnly);
            // The first `missing` agents get the big transcripts: with 5, agents 0 to 4 have no
            // title and 5 to 19 have one.
            if (i < missing) {
                file.write(claudesToolLines(claudesTranscriptBytes));
                bigTranscripts.append(transcript);
            } else {
                file.write(R"({"type":"user","timestamp":"2026-05-04T09:00:00.000Z","message":{"role":"user","content":"Finish part )"
                    + QByteArray::number(i) + R"( of the importer"}})" + "\n");
            }
        }
        AppState::Services services = bench::benchServices(library, settings, claudeHistory, codexHistory);
        // Plain pointers: this struct keeps ownership. They have to be set before the state is
        // made from `services`.
        services.iPhoneSync = sync.get();
        services.syncDatabase = database.get();
        services.hooksFolder = ClaudeHooks::prepareHooksFolder(data.filePath(QStringLiteral("app")));
        state = std::make_unique<AppState>(services);
        state->setClock([this] { return now; });
        state->setUserPresence([] { return false; });
        sync->turnOn();
        // The future is polled while events run, rather than waited for, which would block this
        // thread's own event loop.
        if (!claudesBenchWait([future = sync->setAllowsCommands(true)] { return future.isFinished(); })) {
            problem = QStringLiteral("commands could not be allowed");
            return;
        }
        for (int i = 0; i < claudesAgents; ++i) {
            const QUuid tab = state->terminals().addTab(*library.project(projects.at(i)), std::nullopt).id;
            // SessionStart has to come first: it alone carries the session id, and the prompt that
            // follows is matched by the tab's events file.
            hook(tab, R"({"hook_event_name":"SessionStart","session_id":")" + claudesBenchSession(i).toUtf8() + "\"}");
            hook(tab, R"({"hook_event_name":"UserPromptSubmit"})");
        }
        if (!claudesBenchWait([&] { return state->sentClaudes().size() == claudesAgents; })) {
            problem = QStringLiteral("the agents did not all reach the folder");
            return;
        }
        const auto titled = [&] {
            qsizetype count = 0;
            for (const ClaudeSnapshot &snapshot : state->sentClaudes())
                count += snapshot.title ? 1 : 0;
            return count;
        };
        // Each check runs a pass of its own, so that titles found by the workers since the last
        // one are taken up. The count has to match exactly: with 5 missing, 15 titles.
        if (!claudesBenchWait([&] {
                state->onClaudesChanged();
                return titled() == claudesAgents - missing;
            })) {
            problem = QStringLiteral("the known titles were not found");
        }
    }

    // Runs the hook command in a shell, with the tab's events file in its environment, and returns
    // once it has ended or 5 seconds have gone by. That keeps a tab's two events in order.
    void hook(const QUuid &tab, const QByteArray &payload)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(ClaudeHooks::eventsVariable, ClaudeHooks::eventsFile(*state->terminals().claudeFolder(), tab));
        process.setProcessEnvironment(variables);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ClaudeHooks::wholePayloadCommand()});
        process.write(payload);
        // A command that reads its input to the end would wait on without this.
        process.closeWriteChannel();
        process.waitForFinished(5000);
    }

    // The file is closed at the end of each turn, so the new lines are on disk before the pass
    // starts. They hold no prompt, so the sessions stay without a title.
    void grow()
    {
        const QByteArray more = claudesToolLines(claudesGrowth);
        for (const QString &path : std::as_const(bigTranscripts)) {
            QFile file(path);
            file.open(QIODevice::Append);
            file.write(more);
        }
    }
};

void ClaudesPass(benchmark::State &state, int missing)
{
    ClaudesBench bench(missing);
    if (!bench.problem.isEmpty()) {
        state.SkipWithError(bench.problem.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // One second per pass: after 200 passes the clock stands at 09:03:20.
        bench.now = bench.now.addSecs(1);
        if (missing > 0)
            bench.grow();
        // Delivers what earlier passes left in the event queue, such as finished lookups, outside
        // the measured time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bench.state->onClaudesChanged();
    }
    state.counters["agents"] = double(bench.state->sentClaudes().size());
}

void ClaudesPassTitlesKnown(benchmark::State &state)
{
    ClaudesPass(state, 0);
}
BENCHMARK(ClaudesPassTitlesKnown)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void ClaudesPassFiveTitlesMissing(benchmark::State &state)
{
    ClaudesPass(state, claudesMissing);
}
// A fixed count bounds the growth: 200 passes of 64 KB add about 12.5 MB to each of the five
// transcripts.
BENCHMARK(ClaudesPassFiveTitlesMissing)->Unit(benchmark::kMicrosecond)->Iterations(200);

void ClaudesTitleReadOnGuiThread(benchmark::State &state)
{
    QTemporaryDir data;
    ClaudeHistory history(data.filePath(QStringLiteral("projects")));
    const QString folder = data.filePath(QStringLiteral("project"));
    QDir().mkpath(history.historyFolder(folder));
    QStringList sessions;
    for (int i = 0; i < claudesMissing; ++i) {
        sessions.append(claudesBenchSession(i));
        QFile file(history.historyFolder(folder) + u'/' + sessions.last() + QStringLiteral(".jsonl"));
        file.open(QIODevice::WriteOnly);
        file.write(claudesToolLines(claudesTranscriptBytes));
    }
    // The first, whole read is done before timing, so that the loop measures reads with the cache
    // already filled.
    for (const QString &session : std::as_const(sessions))
        history.session(session, folder);
    const QByteArray more = claudesToolLines(claudesGrowth);
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &session : std::as_const(sessions)) {
            QFile file(history.historyFolder(folder) + u'/' + session + QStringLiteral(".jsonl"));
            file.open(QIODevice::Append);
            file.write(more);
        }
        // One iteration covers all five sessions, to compare with one pass that has five titles
        // missing.
        state.ResumeTiming();
        for (const QString &session : std::as_const(sessions))
            benchmark::DoNotOptimize(history.session(session, folder));
    }
}
BENCHMARK(ClaudesTitleReadOnGuiThread)->Unit(benchmark::kMillisecond)->Iterations(50);

void ClaudesTitleReadCold(benchmark::State &state)
{
    QTemporaryDir data;
    const QString folder = data.filePath(QStringLiteral("project"));
    const QString session = claudesBenchSession(0);
    {
        // This history only gives the folder. The block's end closes the file, which writes out
        // what is still buffered before the first read.
        ClaudeHistory history(data.filePath(QStringLiteral("projects")));
        QDir().mkpath(history.historyFolder(folder));
        QFile file(history.historyFolder(folder) + u'/' + session + QStringLiteral(".jsonl"));
        file.open(QIODevice::WriteOnly);
        file.write(claudesToolLines(claudesTranscriptBytes));
    }
    for (auto _ : state) {
        // A new history each time has nothing cached from the iteration before. The system may
        // still hold the file in memory, so this is not the cost of a cold disk.
        ClaudeHistory history(data.filePath(QStringLiteral("projects")));
        benchmark::DoNotOptimize(history.session(session, folder));
    }
}
BENCHMARK(ClaudesTitleReadCold)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
