// The reminders' bookkeeping in the notification centre: an update of one project among
// many pending requests, with and without changes, and reading the stored requests at
// start-up. Each at 1× (50 reminders, 2,000 pending) and 10×.
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"
#include "QuorvelCore/Notifications/NotificationStore.h"

#include "support/ManualDebounceTimer.h"
#include "support/ManualWallClock.h"

#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <time.h>

namespace quorvel {
namespace {

double reminderBenchThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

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
        // The stored requests come from a worker; the loop sleeps until they are in.
        QEventLoop loop;
        QObject::connect(center.get(), &NotificationCenter::ready, &loop, &QEventLoop::quit);
        center->start();
        if (!center->isReady() && center->isUsable())
            loop.exec();
        notifications = std::make_unique<ReminderNotifications>(center.get(), [] { return reminderBenchNow; });
        for (int p = 0; p < projects; ++p)
            notifications->update(QUuid::createUuid(), QStringLiteral("Project"),
                                  reminderBenchList(50, QStringLiteral("task ")));
        center->flush();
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

// The one write that follows a change: the whole file. The GUI thread only copies the
// list (save); the worker turns it into text and writes it (flush waits for that).
void BM_ReminderStoreWrite(benchmark::State &state)
{
    ReminderBench bench(40 * int(state.range(0)));
    const QUuid project = QUuid::createUuid();
    int turn = 0;
    double guiThread = 0;
    for (auto _ : state) {
        bench.notifications->update(project, QStringLiteral("Again"),
                                    reminderBenchList(1, (turn ^= 1) ? QStringLiteral("x") : QStringLiteral("y")));
        QElapsedTimer started;
        started.start();
        bench.center->save();
        guiThread += double(started.nsecsElapsed()) / 1e6;
        bench.center->flush();
    }
    state.counters["gui_thread_ms"] = benchmark::Counter(guiThread, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReminderStoreWrite)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The stored requests at start-up (after the first paint): a centre made and started on the
// session bus over the file; and the file's reading alone.
void BM_ReminderStoreLoad(benchmark::State &state)
{
    QTemporaryDir folder;
    {
        ReminderBench filled(40 * int(state.range(0)), folder.path());
    }
    qsizetype loaded = 0;
    double guiThread = 0;
    for (auto _ : state) {
        const double before = reminderBenchThreadSeconds();
        ReminderBench bench(0, folder.path());
        guiThread += reminderBenchThreadSeconds() - before;
        loaded = bench.center->pendingRequests().size();
    }
    state.counters["requests"] = double(loaded);
    // The time the GUI thread worked (it sleeps while the worker reads the file).
    state.counters["gui_thread_ms"] = benchmark::Counter(guiThread * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReminderStoreLoad)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ReminderStoreRead(benchmark::State &state)
{
    QTemporaryDir folder;
    {
        ReminderBench filled(40 * int(state.range(0)), folder.path());
    }
    for (auto _ : state) {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("notifications.json")));
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(readNotificationRequests(file.readAll()));
    }
}
BENCHMARK(BM_ReminderStoreRead)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
