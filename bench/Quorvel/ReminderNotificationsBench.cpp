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

QList<Reminder> reminderBenchList(int count, const QString &word)
{
    QList<Reminder> reminders;
    for (int i = 0; i < count; ++i)
        reminders.append(Reminder(reminderBenchNow.addSecs(3600 + i * 600), word + QString::number(i), i % 3 == 0));
    return reminders;
}

// A started centre in a folder of its own, with `projects` projects of 50 pending
// reminders each, and the reminders' side over it; writes run by hand.
struct ReminderBench {
    explicit ReminderBench(int projects, const QString &folder = {})
        : folderPath(folder.isEmpty() ? ownFolder.path() : folder)
    {
        FreedesktopNotificationCenter::Options options;
        options.appID = QStringLiteral("io.github.quorvel.Bench");
        options.dataFolder = folderPath;
        options.alarm = std::make_unique<test::ManualWallClock>(reminderBenchNow);
        auto timer = std::make_unique<test::ManualDebounceTimer>();
        saveTimer = timer.get();
        options.saveTimer = std::move(timer);
        center = std::make_unique<FreedesktopNotificationCenter>(std::move(options));
        center->start();
        notifications = std::make_unique<ReminderNotifications>(center.get(), [] { return reminderBenchNow; });
        for (int p = 0; p < projects; ++p)
            notifications->update(QUuid::createUuid(), QStringLiteral("Project"),
                                  reminderBenchList(50, QStringLiteral("task ")));
        center->save();
        saveTimer->stop();
    }

    QTemporaryDir ownFolder;
    QString folderPath;
    test::ManualDebounceTimer *saveTimer = nullptr;
    std::unique_ptr<FreedesktopNotificationCenter> center;
    std::unique_ptr<ReminderNotifications> notifications;
};

void BM_ReminderUpdateUnchanged(benchmark::State &state)
{
    const int scale = int(state.range(0));
    ReminderBench bench(40 * scale - 1);
    if (!bench.center->isUsable()) {
        state.SkipWithError("no session bus");
        return;
    }
    const QUuid project = QUuid::createUuid();
    const QList<Reminder> list = reminderBenchList(50 * scale, QStringLiteral("mine "));
    bench.notifications->update(project, QStringLiteral("Mine"), list);
    bench.saveTimer->fire();
    const int startsBefore = bench.saveTimer->starts();
    for (auto _ : state)
        bench.notifications->update(project, QStringLiteral("Mine"), list);
    state.counters["writes"] = double(bench.saveTimer->starts() - startsBefore);
}
BENCHMARK(BM_ReminderUpdateUnchanged)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_ReminderUpdateAllChanged(benchmark::State &state)
{
    const int scale = int(state.range(0));
    ReminderBench bench(40 * scale - 1);
    if (!bench.center->isUsable()) {
        state.SkipWithError("no session bus");
        return;
    }
    const QUuid project = QUuid::createUuid();
    const QList<Reminder> lists[2] = {reminderBenchList(50 * scale, QStringLiteral("one ")),
                                      reminderBenchList(50 * scale, QStringLiteral("two "))};
    int turn = 0;
    qint64 writes = 0;
    for (auto _ : state) {
        bench.notifications->update(project, QStringLiteral("Mine"), lists[turn ^= 1]);
        state.PauseTiming();
        writes += bench.saveTimer->isActive() ? 1 : 0;
        // The coalesced write, timed apart below.
        bench.saveTimer->stop();
        state.ResumeTiming();
    }
    state.counters["writes/update"] = benchmark::Counter(double(writes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReminderUpdateAllChanged)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The one write that follows a change: the whole file.
void BM_ReminderStoreWrite(benchmark::State &state)
{
    ReminderBench bench(40 * int(state.range(0)));
    const QUuid project = QUuid::createUuid();
    int turn = 0;
    for (auto _ : state) {
        bench.notifications->update(project, QStringLiteral("Again"),
                                    reminderBenchList(1, (turn ^= 1) ? QStringLiteral("x") : QStringLiteral("y")));
        bench.center->save();
    }
}
BENCHMARK(BM_ReminderStoreWrite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Reading the stored requests at start-up (after the first paint).
void BM_ReminderStoreLoad(benchmark::State &state)
{
    QTemporaryDir folder;
    {
        ReminderBench filled(40 * int(state.range(0)), folder.path());
    }
    qsizetype loaded = 0;
    for (auto _ : state) {
        ReminderBench bench(0, folder.path());
        loaded = bench.center->pendingRequests().size();
    }
    state.counters["requests"] = double(loaded);
}
BENCHMARK(BM_ReminderStoreLoad)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
