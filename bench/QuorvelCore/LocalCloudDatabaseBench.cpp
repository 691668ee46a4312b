// The sync store: a full send of Today's records, and the command inbox's read of a whole
// zone from no token. Sealing, SQLite and the worker's hop are all in the figures; the key
// comes from the session's keyring once per store (run under scripts/private-session).
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QString localCloudBenchContainer = QStringLiteral("io.github.quorvel.Bench");

QList<SyncRecord> localCloudBenchRecords(int count, qsizetype payloadSize)
{
    QList<SyncRecord> records;
    for (int i = 0; i < count; ++i) {
        QByteArray payload = QStringLiteral(R"({"id":"%1","text":")").arg(i).toUtf8();
        payload.append(QByteArray(payloadSize - payload.size() - 2, char('a' + i % 26)));
        payload.append("\"}");
        records.append({QStringLiteral("project-%1").arg(i), SyncSchema::projectType(), payload});
    }
    return records;
}

template<typename T> T localCloudBenchWait(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// A store in a temporary folder whose key leaves the keyring with it.
struct LocalCloudBenchStore {
    QTemporaryDir dir;
    LocalCloudDatabase database {dir.filePath(QStringLiteral("sync")), localCloudBenchContainer};

    ~LocalCloudBenchStore()
    {
        if (const Expected<QString, SyncError> id = localCloudBenchWait(database.storeID()))
            KeychainCredentialStore(LocalCloudDatabase::keyringService(localCloudBenchContainer), *id).remove();
    }
};

void BM_LocalCloudSave20KBRecords(benchmark::State &state)
{
    LocalCloudBenchStore store;
    const QList<SyncRecord> records = localCloudBenchRecords(int(state.range(0)), 20 * 1024);
    if (!localCloudBenchWait(store.database.save(records))) {
        state.SkipWithError("the store can't be written");
        return;
    }
    for (auto _ : state) {
        const SyncResult saved = localCloudBenchWait(store.database.save(records));
        benchmark::DoNotOptimize(saved);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalCloudSave20KBRecords)->Arg(450)->Arg(4500)->Unit(benchmark::kMillisecond);

void BM_LocalCloudReadZoneFromNoToken(benchmark::State &state)
{
    LocalCloudBenchStore store;
    if (!localCloudBenchWait(store.database.save(localCloudBenchRecords(int(state.range(0)), 2 * 1024)))) {
        state.SkipWithError("the store can't be written");
        return;
    }
    for (auto _ : state) {
        qsizetype read = 0;
        QByteArray token;
        for (bool more = true; more;) {
            const Expected<SyncZoneChanges, SyncError> page = localCloudBenchWait(store.database.zoneChanges(token));
            if (!page) {
                state.SkipWithError("the zone can't be read");
                return;
            }
            read += page->records.size();
            token = page->token;
            more = page->moreComing;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalCloudReadZoneFromNoToken)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
