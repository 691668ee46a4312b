#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/ProjectSnapshotBenchSupport.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A store that answers every call at once and counts the writes, so that what is measured
// is the service's own work: encoding, hashing and planning on the GUI thread.
class ICloudSyncBenchDatabase : public SyncDatabase {
public:
    int writes = 0;

    QFuture<std::optional<QString>> unavailableReason() override { return done(std::optional<QString>()); }
    QFuture<SyncResult> save(const QList<SyncRecord> &) override
    {
        ++writes;
        return done(SyncResult());
    }
    QFuture<SyncResult> deleteRecords(const QStringList &) override
    {
        ++writes;
        return done(SyncResult());
    }
    QFuture<Expected<bool, SyncError>> iPhoneWantsAlerts() override { return done(Expected<bool, SyncError>(true)); }
    QFuture<SyncResult> deleteAll() override { return done(SyncResult()); }

private:
    template<typename T> static QFuture<T> done(const T &value)
    {
        QPromise<T> promise;
        promise.start();
        promise.addResult(value);
        promise.finish();
        return promise.future();
    }
};

void iCloudSyncBenchWait(const QFuture<void> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents();
}

// A send of range(0) typical projects that are all unchanged since the last one: it writes
// nothing.
void iCloudSyncUnchangedSend(benchmark::State &state)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    ICloudSyncBenchDatabase database;
    ICloudSync sync(database, settings);
    sync.turnOn();
    QList<ProjectSnapshot> projects;
    for (int i = 0; i < state.range(0); ++i)
        projects.append(bench::projectSnapshotBenchSnapshot(i, false));
    const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
    const QList<ProjectStatus> statuses {ProjectStatus::active, ProjectStatus::planning};
    iCloudSyncBenchWait(sync.send(projects, statuses, true, CodingAgent::claude, now));
    const int writes = database.writes;
    for (auto _ : state)
        iCloudSyncBenchWait(sync.send(projects, statuses, true, CodingAgent::claude, now.addSecs(60)));
    if (database.writes != writes)
        state.SkipWithError("an unchanged send wrote");
}
BENCHMARK(iCloudSyncUnchangedSend)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A pass of range(0) agent sessions whose last replies are 20,000 characters long, each
// reply changed since the last pass, so that every record is encoded, hashed and written.
void iCloudSyncClaudePass(benchmark::State &state)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    ICloudSyncBenchDatabase database;
    ICloudSync sync(database, settings);
    sync.turnOn();
    iCloudSyncBenchWait(sync.setAllowsCommands(true));
    const QDateTime now(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
    QList<QList<ClaudeSnapshot>> passes(2);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < state.range(0); ++i) {
            const QString reply = bench::projectSnapshotBenchText(i + pass, ClaudeSnapshot::maxReplyLength);
            passes[pass].append(ClaudeSnapshot(QStringLiteral("session-%1").arg(i), QUuid::createUuid(),
                QStringLiteral("Title %1").arg(i), ClaudeSnapshot::State::ready, std::nullopt, reply, now,
                CodingAgent::claude));
        }
    }
    int pass = 0;
    for (auto _ : state) {
        iCloudSyncBenchWait(sync.sendClaudes(passes[pass]));
        pass = 1 - pass;
    }
    if (sync.claudeError())
        state.SkipWithError(qPrintable(*sync.claudeError()));
}
BENCHMARK(iCloudSyncClaudePass)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
