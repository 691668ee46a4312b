#pragma once

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/ManualWallClock.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <memory>

namespace quorvel::test {

// An AppState over real services in a temporary folder: a library with its own file
// (or none), the real Git inspector, and settings in an INI file of their own.
struct AppStateFixture {
    TempDir data;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ProjectLibrary> library;
    // The agents' histories live under `data` ("claude/projects", "codex").
    std::unique_ptr<ClaudeHistory> claudeHistory;
    std::unique_ptr<CodexHistory> codexHistory;
    // The reminders' notification centre, on the session bus, keeping its requests in
    // `data` ("notifications"); started at once. Its clock stands still at the time of
    // make() until a test sets it, so nothing comes due by itself.
    std::unique_ptr<FreedesktopNotificationCenter> notifications;
    test::ManualWallClock *notificationClock = nullptr;
    std::unique_ptr<AppState> state;

    explicit AppStateFixture(bool withLibraryFile = true)
        : settings(std::make_unique<Settings>(data.filePath("settings.ini"))),
          claudeHistory(std::make_unique<ClaudeHistory>(data.filePath("claude/projects"))),
          codexHistory(std::make_unique<CodexHistory>(data.filePath("codex")))
    {
        library = std::make_unique<ProjectLibrary>(
            withLibraryFile ? std::optional(LibraryStorage(data.filePath("library.json"))) : std::nullopt,
            FolderLocator {}, std::chrono::milliseconds(0));
    }

    // The update feed and key the state's updater gets; absent takes the build's.
    std::optional<AppUpdater::BuildValues> updateBuild;
    // The launcher the state opens outside applications with; absent: the desktop's.
    ProjectLauncher *launcher = nullptr;
    // The plan-limit store the state uses; absent: its own.
    ClaudeUsageStore *claudeUsage = nullptr;
    // The advice store the state reads; absent: the state makes its own.
    ClaudeAdviceStore *advice = nullptr;
    // The Git service the state uses; absent: the real inspector.
    std::shared_ptr<GitInspecting> git;
    // The sync service the state holds; absent: no sync folder.
    ICloudSync *iPhoneSync = nullptr;
    // The record store under it, which the command inbox reads.
    LocalCloudDatabase *syncDatabase = nullptr;
    // The agents' hooks folder of the state's terminals; absent: the agents report nothing.
    std::optional<QString> hooksFolder;

    // Builds the state; settings written before this are what it reads.
    AppState &make()
    {
        AppState::Services services;
        services.library = library.get();
        services.git = git ? git
                           : std::make_shared<GitInspector>(std::make_shared<SystemProcessRunner>(),
                                                            QStringLiteral("/usr/bin/git"), 10);
        services.defaults = settings.get();
        services.claudeHistory = claudeHistory.get();
        services.codexHistory = codexHistory.get();
        services.updateBuild = updateBuild;
        services.launcher = launcher;
        services.claudeUsage = claudeUsage;
        services.advice = advice;
        services.iPhoneSync = iPhoneSync;
        services.syncDatabase = syncDatabase;
        services.hooksFolder = hooksFolder;
        FreedesktopNotificationCenter::Options notificationOptions;
        notificationOptions.appID = QStringLiteral("io.github.quorvel.Test");
        notificationOptions.dataFolder = data.filePath("notifications");
        auto clock = std::make_unique<test::ManualWallClock>(QDateTime::currentDateTimeUtc());
        notificationClock = clock.get();
        notificationOptions.alarm = std::move(clock);
        state.reset();
        notifications = std::make_unique<FreedesktopNotificationCenter>(std::move(notificationOptions));
        notifications->start();
        services.notifications = notifications.get();
        state = std::make_unique<AppState>(services);
        return *state;
    }
};

// The state's sync loop on a clock the test sets, its pauses on a timer the test fires;
// set before runIPhoneSync().
struct SyncLoopClock {
    double seconds = 1000;
    ManualDebounceTimer *pause = nullptr;

    explicit SyncLoopClock(AppState &state)
    {
        auto timer = std::make_unique<ManualDebounceTimer>();
        pause = timer.get();
        state.setIPhoneSyncClock([this] { return seconds; }, std::move(timer));
    }
    SyncLoopClock(const SyncLoopClock &) = delete;
    SyncLoopClock &operator=(const SyncLoopClock &) = delete;

    // A pass at the given second: the pause runs out, and the pass ends with the next one.
    bool passAt(double at)
    {
        seconds = at;
        pause->fire();
        return waitUntil([this] { return pause->isActive(); });
    }
};

// Runs the event loop until the future is done (at most 30 s).
template<typename T> bool finish(const QFuture<T> &future)
{
    QDeadlineTimer deadline(30000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

} // namespace quorvel::test
