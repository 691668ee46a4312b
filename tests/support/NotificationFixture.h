#pragma once

#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/ManualWallClock.h"
#include "support/NotificationServer.h"
#include "support/TempDir.h"

#include <memory>

namespace quorvel::test {

// Starts the centre and waits until it has read its stored requests and is ready.
inline bool startAndWait(FreedesktopNotificationCenter &center)
{
    center.start();
    return waitUntil([&] { return center.isReady(); }, 10000);
}

// The real notification centre on a bus of its own with the test server, a clock set by
// hand, writes run by hand and a temporary data folder. makeCenter() again is a restart
// of the application on the same folder.
struct NotificationFixture {
    static constexpr const char *appID = "io.github.quorvel.Test";

    explicit NotificationFixture(const QDateTime &now,
                                 const QStringList &capabilities = {QStringLiteral("actions"),
                                                                    QStringLiteral("body-markup")})
        : server(capabilities), startTime(now)
    {
        makeCenter();
    }

    // A new centre (the old one goes first, writing what it holds); not started.
    FreedesktopNotificationCenter &makeCenter()
    {
        const QDateTime now = center ? clock->now() : startTime;
        center.reset();
        FreedesktopNotificationCenter::Options options;
        options.appID = QString::fromLatin1(appID);
        options.dataFolder = data.path();
        options.bus = server.bus();
        auto alarm = std::make_unique<ManualWallClock>(now);
        clock = alarm.get();
        options.alarm = std::move(alarm);
        auto timer = std::make_unique<ManualDebounceTimer>();
        saveTimer = timer.get();
        options.saveTimer = std::move(timer);
        center = std::make_unique<FreedesktopNotificationCenter>(std::move(options));
        return *center;
    }

    NotificationServer server;
    TempDir data;
    QDateTime startTime;
    ManualWallClock *clock = nullptr;
    ManualDebounceTimer *saveTimer = nullptr;
    std::unique_ptr<FreedesktopNotificationCenter> center;
};

} // namespace quorvel::test
