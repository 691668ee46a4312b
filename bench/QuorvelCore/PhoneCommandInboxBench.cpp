// The command inbox's receiving step: a batch of new commands against a handled list that
// remembers many ids, each command's mark written and flushed to the settings file before
// its handler runs, and the batch's records deleted from a real store (run under
// scripts/private-session, whose keyring holds the store's key).
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

const QString phoneInboxBenchContainer = QStringLiteral("io.github.quorvel.Bench");

// Waits in the event loop, where the inbox's steps continue.
template<typename T> QFuture<T> phoneInboxBenchAwait(QFuture<T> future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future;
}

QList<SyncRecord> phoneInboxBenchCommands(int count, const QDateTime &now)
{
    QList<SyncRecord> records;
    for (int i = 0; i < count; ++i) {
        const PhoneCommand command(QUuid::createUuid(), PhoneCommand::Action::addTask, QUuid::createUuid(),
            std::nullopt, QStringLiteral("Task %1 from the sync folder").arg(i), QStringLiteral("next"), std::nullopt,
            now.addSecs(-count + i));
        records.append(
            {command.recordName(), SyncSchema::commandType(), SyncSchema::encode(command).valueOr(QByteArray())});
    }
    return records;
}

QMap<QString, QDateTime> phoneInboxBenchRemembered(int count, const QDateTime &now)
{
    QMap<QString, QDateTime> handled;
    for (int i = 0; i < count; ++i)
        handled.insert(QUuid::createUuid().toString(QUuid::WithoutBraces), now.addSecs(-i * 10));
    return handled;
}

// `range(0)` new commands received while the handled list remembers `range(1)` ids. Each
// command rereads and rewrites the whole list, so the time grows with both.
void BM_PhoneCommandInboxReceive(benchmark::State &state)
{
    const int commands = int(state.range(0));
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    LocalCloudDatabase database(dir.filePath(QStringLiteral("sync")), phoneInboxBenchContainer);
    int handled = 0;
    PhoneCommandInbox inbox(database, settings, std::nullopt, [&handled](const PhoneCommand &) {
        ++handled;
        return QtFuture::makeReadyFuture();
    });
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QMap<QString, QDateTime> remembered = phoneInboxBenchRemembered(int(state.range(1)), now);

    for (auto _ : state) {
        state.PauseTiming();
        const QList<SyncRecord> batch = phoneInboxBenchCommands(commands, now);
        const SyncResult saved = phoneInboxBenchAwait(database.save(batch)).result();
        settings.setDateMap(PhoneCommandInbox::handledKey(), remembered);
        settings.sync();
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the store can't be written");
            break;
        }
        phoneInboxBenchAwait(inbox.receive(batch, now));
    }
    if (handled != commands * int(state.iterations()))
        state.SkipWithError("not every command reached the handler");
    state.SetItemsProcessed(state.iterations() * commands);

    if (const Expected<QString, SyncError> id = phoneInboxBenchAwait(database.storeID()).result())
        KeychainCredentialStore(LocalCloudDatabase::keyringService(phoneInboxBenchContainer), *id).remove();
}
BENCHMARK(BM_PhoneCommandInboxReceive)
    ->Args({50, 1000})
    ->Args({500, 1000})
    ->Args({50, 10000})
    ->Unit(benchmark::kMillisecond);

} // namespace
