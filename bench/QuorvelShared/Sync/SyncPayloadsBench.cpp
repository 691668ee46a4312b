/*
 * Times ClaudeSnapshot payloads for 10 and 100 sessions in three ways: making and encoding
 * together, encoding alone, and decoding. All three use the same long reply, built before timing
 * starts. The gap between the first two shows what making the snapshots costs.
 */
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A long agent reply as replies come: mostly ASCII prose and code, some accents and emoji.
QString syncPayloadsReply(qsizetype characters)
{
    const QString line
        = QString::fromUtf16(u"Fixed the `build` in caf\u00E9.cpp \U0001F44D\U0001F3FD, ran the tests.\n");
    QString text;
    // Stops at least one line past `characters`. A line is 51 UTF-16 code units, four of them the
    // emoji with its skin tone, so asking for 100 gives 153.
    while (text.size() < characters + line.size())
        text += line;
    return text;
}

ClaudeSnapshot syncPayloadsSnapshot(int index, const QString &reply)
{
    // Each call draws a new UUID and reads the clock, which counts towards the result when the
    // call sits inside a timed loop.
    return ClaudeSnapshot(QStringLiteral("session-%1").arg(index), QUuid::createUuid(),
        QStringLiteral("Title %1").arg(index), ClaudeSnapshot::State::ready, std::nullopt, reply,
        QDateTime::currentDateTimeUtc(), CodingAgent::claude);
}

// One pass of the agents' send: each running session's snapshot is made (its reply cut at
// 20000 characters) and encoded, for range(0) sessions.
void claudeSnapshotsMadeAndEncoded(benchmark::State &state)
{
    const QString reply = syncPayloadsReply(ClaudeSnapshot::maxReplyLength + 500);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(SyncSchema::encode(syncPayloadsSnapshot(i, reply)));
    }
}
BENCHMARK(claudeSnapshotsMadeAndEncoded)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The encoding alone, of snapshots made once.
void claudeSnapshotsEncoded(benchmark::State &state)
{
    const QString reply = syncPayloadsReply(ClaudeSnapshot::maxReplyLength + 500);
    QList<ClaudeSnapshot> snapshots;
    for (int i = 0; i < state.range(0); ++i)
        snapshots.append(syncPayloadsSnapshot(i, reply));
    for (auto _ : state) {
        for (const ClaudeSnapshot &snapshot : snapshots)
            benchmark::DoNotOptimize(SyncSchema::encode(snapshot));
    }
}
BENCHMARK(claudeSnapshotsEncoded)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void claudeSnapshotsDecoded(benchmark::State &state)
{
    const QString reply = syncPayloadsReply(ClaudeSnapshot::maxReplyLength + 500);
    QList<QByteArray> payloads;
    // Encoded once up front so that the timed loop holds decoding alone; a failed encode would
    // leave an empty payload in the list.
    for (int i = 0; i < state.range(0); ++i)
        payloads.append(SyncSchema::encode(syncPayloadsSnapshot(i, reply)).valueOr(QByteArray()));
    for (auto _ : state) {
        for (const QByteArray &payload : payloads)
            benchmark::DoNotOptimize(SyncSchema::decode<ClaudeSnapshot>(payload));
    }
}
BENCHMARK(claudeSnapshotsDecoded)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
