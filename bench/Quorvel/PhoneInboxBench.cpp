// A command from the phone-command tool to the application's command inbox: another store
// object on the sync folder saves a Command record (as the tool, another process, does), the
// store rewrites its change feed, the application's watcher wakes the delegate, which fetches
// the running inbox, and the inbox hands the command over. Timed from the start of the save
// to the moment the inbox marks the command handled, right before it calls the handler;
// goal: median under 0.5 s.
#include "Quorvel/BenchServices.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quorvel;

namespace {

void PhoneCommandSaveToHandler(benchmark::State &state)
{
    const QString container = QStringLiteral("io.github.quorvel.Bench");
    QTemporaryDir data;
    qputenv("QUORVEL_DATA_DIR", QFile::encodeName(data.filePath(QStringLiteral("app"))));
    Settings settings(data.filePath(QStringLiteral("settings.ini")));
    ProjectLibrary library(std::nullopt, FolderLocator {}, std::chrono::milliseconds(0));
    ClaudeHistory claudeHistory(data.filePath(QStringLiteral("claude/projects")));
    CodexHistory codexHistory(data.filePath(QStringLiteral("codex")));
    const QString folder = data.filePath(QStringLiteral("sync"));
    LocalCloudDatabase database(folder, container);
    ICloudSync sync(database, settings);
    AppState::Services services = bench::benchServices(library, settings, claudeHistory, codexHistory);
    services.iPhoneSync = &sync;
    services.syncDatabase = &database;
    auto app = std::make_unique<AppState>(services);
    AppDelegate delegate;
    const QPointer<AppState> held(app.get());
    delegate.onRemoteNotification = [held] {
        if (held && held->phoneInbox())
            held->phoneInbox()->fetchChanges();
    };
    sync.turnOn();
    QFuture<void> allowed = sync.setAllowsCommands(true);
    allowed.waitForFinished();
    app->updatePhoneCommands();
    if (!app->phoneInbox()) {
        state.SkipWithError("the inbox did not start");
        return;
    }
    // The tool's own store object, its key already made.
    LocalCloudDatabase tool(folder, container);
    {
        auto reason = tool.unavailableReason();
        reason.waitForFinished();
        if (reason.result()) {
            state.SkipWithError(reason.result()->toStdString().c_str());
            return;
        }
    }

    const auto handled = [&](const QUuid &id) {
        return settings.dateMapValue(PhoneCommandInbox::handledKey())
            .value_or(QMap<QString, QDateTime>())
            .contains(id.toString(QUuid::WithoutBraces).toLower());
    };
    qint64 late = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const PhoneCommand command(QUuid::createUuid(), PhoneCommand::Action::start, QUuid::createUuid(),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
        const SyncRecord record {
            command.recordName(), SyncSchema::commandType(), SyncSchema::encode(command).valueOr(QByteArray())};
        QElapsedTimer clock;
        clock.start();
        tool.save({record});
        QDeadlineTimer deadline(10000);
        while (!handled(command.id) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (!handled(command.id))
            ++late;
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        // The batch's delete and the wake-up it causes settle outside the measurement.
        state.PauseTiming();
        QDeadlineTimer settle(300);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.ResumeTiming();
    }
    state.counters["not_handled"] = double(late);
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2] * 1000;
        state.counters["max_ms"] = times.back() * 1000;
    }
    app.reset();
    auto id = database.storeID();
    id.waitForFinished();
    if (id.result())
        KeychainCredentialStore(LocalCloudDatabase::keyringService(container), *id.result()).remove();
    qunsetenv("QUORVEL_DATA_DIR");
}
BENCHMARK(PhoneCommandSaveToHandler)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace
