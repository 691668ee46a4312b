// The reminders' bookkeeping in the notification centre: an update of one project among
// many pending requests, with and without changes, and reading the stored requests at
// start-up. Each at 1× (50 reminders, 2,000 pending) and 10×.
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"
#include "QuorvelCore/Notifications/NotificationStore.h"

#include "support/ManualDebounceTimer.h"
#include "support/ManualWallClock.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace quorvel {
namespace {

const QDateTime reminderBenchNow = QDateTime(QDate(2030, 5, 1), QTime(10, 0), QTimeZone::utc());

struct ReminderBenchCentre {
    explicit ReminderBenchCentre(const QString &folder)
    {
        FreedesktopNotificationCenter::Options options;
        options.appID = QStringLiteral("io.github.quorvel.Bench");
        options.dataFolder = folder;
        options.alarm = std::make_unique<test::ManualWallClock>(reminderBenchNow);
        auto timer = std::make_unique<test::ManualDebounceTimer>();
        saveTimer = timer.get();
        options.saveTimer = std::move(timer);
        center = std::make_unique<FreedesktopNotificationCenter>(std::move(options));
        center->start();
    }
    test::ManualDebounceTimer *saveTimer = nullptr;
    std::unique_ptr<FreedesktopNotificationCenter> center;
};

QList<Reminder> reminderBenchList(int count, const QString &word)
{
    QList<Reminder> reminders;
    for (int i = 0; i < count; ++i)
        reminders.append(Reminder(reminderBenchNow.addSecs(3600 + i * 600), word + QString::number(i), i % 3 == 0));
    return reminders;
}

// Fills a centre with `projects` projects of 50 reminders each.
void fillReminderBench(ReminderNotifications &notifications, int projects)
{
    for (int p = 0; p < projects; ++p)
        notifications.update(QUuid::createUuid(), QStringLiteral("Project"), reminderBenchList(50, QStringLiteral("task ")));
}

void BM_ReminderUpdateUnchanged(benchmark::State &state)
{
    QTemporaryDir folder;
    ReminderBenchCentre centre(folder.path());
    if (!centre.center->isUsable()) {
        state.SkipWithError("no session bus");
        return;
    }
    ReminderNotifications notifications(centre.center.get(), [] { return reminderBenchNow; });
    const int scale = int(state.range(0));
    fillReminderBench(notifications, 40 * scale - 1);
    const QUuid project = QUuid::createUuid();
    const QList<Reminder> list = reminderBenchList(50 * scale, QStringLiteral("mine "));
    notifications.update(project, QStringLiteral("Mine"), list);
    centre.saveTimer->fire();
    const int startsBefore = centre.saveTimer->starts();
    for (auto _ : state)
        notifications.update(project, QStringLiteral("Mine"), list);
    state.counters["writes"] = double(centre.saveTimer->starts() - startsBefore);
}
BENCHMARK(BM_ReminderUpdateUnchanged)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_ReminderUpdateAllChanged(benchmark::State &state)
{
    QTemporaryDir folder;
    ReminderBenchCentre centre(folder.path());
    if (!centre.center->isUsable()) {
        state.SkipWithError("no session bus");
        return;
    }
    ReminderNotifications notifications(centre.center.get(), [] { return reminderBenchNow; });
    const int scale = int(state.range(0));
    fillReminderBench(notifications, 40 * scale - 1);
    const QUuid project = QUuid::createUuid();
    const QList<Reminder> lists[2] = {reminderBenchList(50 * scale, QStringLiteral("one ")),
                                      reminderBenchList(50 * scale, QStringLiteral("two "))};
    centre.saveTimer->fire();
    int turn = 0;
    qint64 writes = 0;
    for (auto _ : state) {
        notifications.update(project, QStringLiteral("Mine"), lists[turn ^= 1]);
        state.PauseTiming();
        writes += centre.saveTimer->isActive() ? 1 : 0;
        // The coalesced write, timed apart below.
        centre.saveTimer->stop();
        state.ResumeTiming();
    }
    state.counters["writes/update"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReminderUpdateAllChanged)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The one write that follows: the whole file.
void BM_ReminderStoreWrite(benchmark::State &state)
{
    QTemporaryDir folder;
    ReminderBenchCentre centre(folder.path());
    ReminderNotifications notifications(centre.center.get(), [] { return reminderBenchNow; });
    fillReminderBench(notifications, 40 * int(state.range(0)));
    for (auto _ : state) {
        centre.center->removePendingRequests({centre.center->pendingRequests().first().identifier});
        notifications.update(QUuid::createUuid(), QStringLiteral("Again"), reminderBenchList(1, QStringLiteral("x")));
        centre.center->save();
    }
}
BENCHMARK(BM_ReminderStoreWrite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ReminderStoreLoad(benchmark::State &state)
{
    QTemporaryDir folder;
    {
        ReminderBenchCentre centre(folder.path());
        ReminderNotifications notifications(centre.center.get(), [] { return reminderBenchNow; });
        fillReminderBench(notifications, 40 * int(state.range(0)));
    }
    qsizetype loaded = 0;
    for (auto _ : state) {
        ReminderBenchCentre centre(folder.path());
        loaded = centre.center->pendingRequests().size();
    }
    state.counters["requests"] = double(loaded);
}
BENCHMARK(BM_ReminderStoreLoad)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
