#include "QuorvelCore/Sync/SyncPlan.h"
#include "QuorvelShared/Sync/ProjectSnapshotBenchSupport.h"

#include <QList>
#include <QMap>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A send's planning for range(0) typical project records against the map of the last send:
// the first half unchanged, a quarter changed, a quarter new, and as many old names to delete.
void syncPlanMade(benchmark::State &state)
{
    const int count = int(state.range(0));
    QList<SyncRecord> records;
    QMap<QString, QString> sent;
    for (int i = 0; i < count; ++i) {
        const SyncRecord record = SyncRecord::project(bench::projectSnapshotBenchSnapshot(i, false)).value();
        records.append(record);
        if (i < count / 2)
            sent.insert(record.name, SyncPlan::hash(record.payload));
        else if (i < count * 3 / 4)
            sent.insert(record.name, SyncPlan::hash(record.payload + ' '));
    }
    for (int i = 0; i < count / 4; ++i)
        sent.insert(SyncSchema::projectRecordName(QUuid::createUuid()), SyncPlan::hash(QByteArray::number(i)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncPlan::make(records, sent));
}
BENCHMARK(syncPlanMade)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
