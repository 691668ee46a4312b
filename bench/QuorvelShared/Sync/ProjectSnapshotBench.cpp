/*
 * Times SyncSchema encoding and decoding of ProjectSnapshot values, for 1 or 10 snapshots in
 * typical or full form. Inputs are made before the timed loops: snapshots for the encoder, already
 * encoded payloads for the decoder. Both report throughput in payload bytes.
 */
#include "QuorvelShared/Sync/ProjectSnapshotBenchSupport.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QByteArray>
#include <QList>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// range(0) snapshots, typical when range(1) is 0 and full when it is 1.
QList<ProjectSnapshot> projectSnapshotBenchSnapshots(const benchmark::State &state)
{
    QList<ProjectSnapshot> snapshots;
    for (int i = 0; i < state.range(0); ++i)
        snapshots.append(bench::projectSnapshotBenchSnapshot(i, state.range(1) != 0));
    return snapshots;
}

void projectSnapshotsEncoded(benchmark::State &state)
{
    const QList<ProjectSnapshot> snapshots = projectSnapshotBenchSnapshots(state);
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const ProjectSnapshot &snapshot : snapshots) {
            const Expected<QByteArray, QString> payload = SyncSchema::encode(snapshot);
            // Summed across all passes, so the total goes to SetBytesProcessed without multiplying
            // by the iterations.
            bytes += payload->size();
            benchmark::DoNotOptimize(payload);
        }
    }
    state.SetBytesProcessed(bytes);
}
// The product gives four runs: 1 and 10 snapshots, each typical and full.
BENCHMARK(projectSnapshotsEncoded)
    ->ArgNames({"snapshots", "full"})
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void projectSnapshotsDecoded(benchmark::State &state)
{
    QList<QByteArray> payloads;
    // A snapshot that fails to encode leaves an empty payload, which is still decoded below and
    // adds nothing to the byte count.
    for (const ProjectSnapshot &snapshot : projectSnapshotBenchSnapshots(state))
        payloads.append(SyncSchema::encode(snapshot).valueOr(QByteArray()));
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray &payload : payloads) {
            benchmark::DoNotOptimize(SyncSchema::decode<ProjectSnapshot>(payload));
            bytes += payload.size();
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(projectSnapshotsDecoded)
    ->ArgNames({"snapshots", "full"})
    ->ArgsProduct({{1, 10}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
