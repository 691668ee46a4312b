#include "QuorvelCore/Phone/PhoneCommandInbox.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/SyncSchema.h"
#include "support/EventLoopWait.h"
#include "support/SyncFolder.h"

#include <QFile>
#include <QProcess>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using test::SyncFolder;

namespace {

const QDateTime phoneInboxTestBase = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

PhoneCommand phoneInboxTestCommand(const QString &text, qint64 createdAfter = 0)
{
    return PhoneCommand(QUuid::createUuid(), PhoneCommand::Action::addTask, QUuid::createUuid(), std::nullopt, text,
        QStringLiteral("next"), std::nullopt, phoneInboxTestBase.addSecs(createdAfter));
}

// A handler that keeps what it was given and finishes each command when the test says so
// (at once unless `hold` is set).
struct PhoneInboxTestHandler {
    QStringList texts;
    QList<std::shared_ptr<QPromise<void>>> held;
    bool hold = false;
    // Runs inside the handler, before it returns.
    std::function<void(const PhoneCommand &)> onCommand;

    PhoneCommandInbox::Handler handler()
    {
        return [this](const PhoneCommand &command) {
            texts.append(command.text.value_or(QString()));
            if (onCommand)
                onCommand(command);
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            if (hold)
                held.append(promise);
            else
                promise->finish();
            return promise->future();
        };
    }
};

template<typename T> QFuture<T> phoneInboxTestAwait(QFuture<T> future)
{
    EXPECT_TRUE(test::waitUntil([&future] { return future.isFinished(); }));
    return future;
}

SyncResult phoneInboxTestFetch(PhoneCommandInbox &inbox)
{
    return phoneInboxTestAwait(inbox.fetchChanges()).result();
}

// The names of the records the zone holds now, in name order.
QStringList phoneInboxTestStoredNames(SyncFolder &folder)
{
    const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(folder.database().zoneChanges({}, 1000));
    if (!changes)
        return {QStringLiteral("(no zone: %1)").arg(changes.error().code)};
    QStringList names;
    for (const SyncStoredRecord &record : changes->records)
        names.append(record.name);
    names.sort();
    return names;
}

// Runs SQL on the store's file with the sqlite3 tool, as another program would.
void phoneInboxTestSql(const QString &folder, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {folder + QStringLiteral("/records.sqlite"), sql});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

QStringList phoneInboxTestSorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

TEST(PhoneCommandInbox, HandsOverEachNewCommandOnceInOrderAndDeletesTheCommandsItRead)
{
    SyncFolder folder;
    const PhoneCommand later = phoneInboxTestCommand(QStringLiteral("second"), 30);
    const PhoneCommand earlier = phoneInboxTestCommand(QStringLiteral("first"), 10);
    const PhoneCommand misnamedCommand = phoneInboxTestCommand(QStringLiteral("misnamed"));
    const PhoneCommand foreign = phoneInboxTestCommand(QStringLiteral("sealed elsewhere"));
    const QString undecodableName = SyncSchema::commandRecordName(QUuid::createUuid());
    SyncRecord misnamed = SyncFolder::commandRecord(misnamedCommand);
    misnamed.name = SyncSchema::commandRecordName(QUuid::createUuid());
    const QList<SyncRecord> batch {
        SyncFolder::commandRecord(later),
        {SyncSchema::projectRecordName(QUuid::createUuid()), SyncSchema::projectType(), "{}"},
        {undecodableName, SyncSchema::commandType(), "not a command"},
        misnamed,
        SyncFolder::commandRecord(earlier),
        SyncFolder::commandRecord(foreign),
    };
    ASSERT_TRUE(SyncFolder::wait(folder.database().save(batch)));

    // One record is sealed under the key of another sync folder: it never opens here.
    SyncFolder other;
    ASSERT_TRUE(other.writeCommand(foreign));
    phoneInboxTestSql(folder.path(),
        QStringLiteral("ATTACH '%1/records.sqlite' AS other;"
                       "UPDATE records SET payload = (SELECT payload FROM other.records WHERE name = '%2')"
                       " WHERE name = '%2'")
            .arg(other.path(), foreign.recordName()));

    PhoneInboxTestHandler handler;
    handler.hold = true;
    handler.onCommand = [&folder](const PhoneCommand &command) {
        // The command is marked handled in the settings file before its handler runs.
        QFile file(folder.settingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(command.id.toString(QUuid::WithoutBraces).toUtf8()));
    };
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    inbox.start();
    QFuture<SyncResult> fetched = inbox.fetchChanges();

    // One command at a time: the second waits for the first, the delete for the last.
    ASSERT_TRUE(test::waitUntil([&] { return handler.held.size() == 1; }));
    test::runEventLoop(100);
    EXPECT_EQ(handler.texts, QStringList {QStringLiteral("first")});
    handler.held.takeFirst()->finish();
    ASSERT_TRUE(test::waitUntil([&] { return handler.held.size() == 1; }));
    EXPECT_EQ(handler.texts, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    test::runEventLoop(100);
    EXPECT_FALSE(fetched.isFinished());
    EXPECT_EQ(phoneInboxTestStoredNames(folder).size(), batch.size());
    handler.held.takeFirst()->finish();
    EXPECT_TRUE(phoneInboxTestAwait(fetched).result());

    // Deleted: the four Command records that came through the read. Kept: the Project record
    // and the command that didn't open.
    const QStringList left = phoneInboxTestSorted({batch[1].name, foreign.recordName()});
    EXPECT_EQ(phoneInboxTestStoredNames(folder), left);
    EXPECT_EQ(handler.texts.size(), 2);

    // The same batch again: no handler, and the same names deleted.
    handler.hold = false;
    ASSERT_TRUE(SyncFolder::wait(folder.database().save({batch[0], batch[2], batch[3], batch[4]})));
    ASSERT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts.size(), 2);
    EXPECT_EQ(phoneInboxTestStoredNames(folder), left);

    // A batch without a Command record that opens calls no handler and deletes nothing.
    inbox.stop();
    inbox.start();
    ASSERT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts.size(), 2);
    EXPECT_EQ(phoneInboxTestStoredNames(folder), left);
}

TEST(PhoneCommandInbox, SortsOnlyCommandsWhoseNameIsTheirIdAndKeepsTheOrderOfEqualTimes)
{
    const PhoneCommand a = phoneInboxTestCommand(QStringLiteral("a"), 5);
    const PhoneCommand b = phoneInboxTestCommand(QStringLiteral("b"), 5);
    const PhoneCommand c = phoneInboxTestCommand(QStringLiteral("c"), 1);
    SyncRecord upperCase = SyncFolder::commandRecord(phoneInboxTestCommand(QStringLiteral("upper")));
    upperCase.name = upperCase.name.toUpper().replace(QStringLiteral("COMMAND-"), QStringLiteral("command-"));
    SyncRecord asProject = SyncFolder::commandRecord(phoneInboxTestCommand(QStringLiteral("typed Project")));
    asProject.type = SyncSchema::projectType();

    const PhoneCommandInbox::Sorted sorted = PhoneCommandInbox::sort({SyncFolder::commandRecord(a), upperCase,
        asProject, SyncFolder::commandRecord(b), SyncFolder::commandRecord(c)});
    EXPECT_EQ(sorted.commands, (QList<PhoneCommand> {c, a, b}));
    EXPECT_EQ(sorted.namesToDelete, (QStringList {a.recordName(), upperCase.name, b.recordName(), c.recordName()}));

    // Only records of the shared zone whose payload opened are taken.
    const SyncStoredRecord stored {a.recordName(), SyncSchema::commandType(), "{}", {}, {}};
    EXPECT_TRUE(PhoneCommandInbox::syncRecord(stored, SyncSchema::zoneName()).has_value());
    EXPECT_FALSE(PhoneCommandInbox::syncRecord(stored, QStringLiteral("Other")).has_value());
    SyncStoredRecord unopened = stored;
    unopened.payload.reset();
    EXPECT_FALSE(PhoneCommandInbox::syncRecord(unopened, SyncSchema::zoneName()).has_value());
}

TEST(PhoneCommandInbox, ForgetsAHandledIdAfterFourDays)
{
    struct Case {
        const char *name;
        qint64 handledAgo;
        bool handedOverAgain;
    };
    const Case cases[] = {
        {"a second ago", 1, false},
        {"a second short of four days", PhoneCommandInbox::handledSeconds - 1, false},
        {"exactly four days", PhoneCommandInbox::handledSeconds, true},
        {"a week", 7 * 86400, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SyncFolder folder;
        PhoneInboxTestHandler handler;
        PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
        const PhoneCommand command = phoneInboxTestCommand(QStringLiteral("task"));
        const QString key = command.id.toString(QUuid::WithoutBraces);
        const QString stale = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDateTime handledAt = phoneInboxTestBase.addSecs(-test.handledAgo);
        folder.settings().setDateMap(PhoneCommandInbox::handledKey(),
            {{key, handledAt}, {stale, phoneInboxTestBase.addSecs(-PhoneCommandInbox::handledSeconds - 60)}});

        phoneInboxTestAwait(inbox.receive({SyncFolder::commandRecord(command)}, phoneInboxTestBase));
        EXPECT_EQ(handler.texts.size(), test.handedOverAgain ? 1 : 0);
        // A skipped command writes nothing; a handed-over one writes the pruned list with it.
        const auto expected = test.handedOverAgain
            ? QMap<QString, QDateTime> {{key, phoneInboxTestBase}}
            : QMap<QString, QDateTime> {
                {key, handledAt}, {stale, phoneInboxTestBase.addSecs(-PhoneCommandInbox::handledSeconds - 60)}};
        EXPECT_EQ(Settings(folder.settingsFile()).dateMapValue(PhoneCommandInbox::handledKey()), expected);
    }
}

TEST(PhoneCommandInbox, TwoReceivingStepsAtOnceHandOverACommandOnce)
{
    SyncFolder folder;
    PhoneInboxTestHandler handler;
    handler.hold = true;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    const QList<SyncRecord> batch {SyncFolder::commandRecord(phoneInboxTestCommand(QStringLiteral("once")))};
    // The second step starts while the first one's handler still runs.
    QFuture<void> one = inbox.receive(batch, phoneInboxTestBase);
    QFuture<void> two = inbox.receive(batch, phoneInboxTestBase);
    EXPECT_TRUE(phoneInboxTestAwait(two).isFinished());
    EXPECT_FALSE(one.isFinished());
    ASSERT_EQ(handler.held.size(), 1);
    handler.held.takeFirst()->finish();
    phoneInboxTestAwait(one);
    EXPECT_EQ(handler.texts, QStringList {QStringLiteral("once")});
}

TEST(PhoneCommandInbox, TakesOnlyTheCommandsItsFilterNames)
{
    SyncFolder folder;
    const PhoneCommand mine = phoneInboxTestCommand(QStringLiteral("mine"));
    const PhoneCommand theirs = phoneInboxTestCommand(QStringLiteral("theirs"));
    ASSERT_TRUE(folder.writeCommands({mine, theirs}));

    PhoneInboxTestHandler handler;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    const QString name = mine.recordName();
    inbox.setRecordNameFilter([name](const QString &recordName) { return recordName == name; });
    inbox.start();
    ASSERT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, QStringList {QStringLiteral("mine")});
    EXPECT_EQ(phoneInboxTestStoredNames(folder), QStringList {theirs.recordName()});
    EXPECT_EQ(Settings(folder.settingsFile()).dateMapValue(PhoneCommandInbox::handledKey())->keys(),
        QStringList {mine.id.toString(QUuid::WithoutBraces)});
}

TEST(PhoneCommandInbox, AMissingZoneIsQuietAndAnExpiredTokenFailsOnceThenReadsFromTheStart)
{
    SyncFolder folder;
    PhoneInboxTestHandler handler;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    // Stopped: nothing is read.
    ASSERT_TRUE(folder.writeCommand(phoneInboxTestCommand(QStringLiteral("one"))));
    EXPECT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_TRUE(handler.texts.isEmpty());

    inbox.start();
    ASSERT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, QStringList {QStringLiteral("one")});

    // The zone goes (sync switched off): a read ends quietly and keeps its token.
    ASSERT_TRUE(SyncFolder::wait(folder.database().deleteAll()));
    EXPECT_TRUE(phoneInboxTestFetch(inbox));

    // The zone is made again: the token is from before it, and the read fails with nothing
    // delivered; the next read starts from the beginning.
    ASSERT_TRUE(folder.writeCommand(phoneInboxTestCommand(QStringLiteral("two"))));
    const SyncResult expired = phoneInboxTestFetch(inbox);
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error().code, SyncError::changeTokenExpired);
    EXPECT_EQ(handler.texts.size(), 1);
    EXPECT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, (QStringList {QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(PhoneCommandInbox, GathersEveryPageIntoOneBatchAndDropsThemWhenALaterPageFails)
{
    SyncFolder folder;
    QList<PhoneCommand> newestFirst;
    for (int i = 5; i > 0; --i)
        newestFirst.append(phoneInboxTestCommand(QString::number(i), i));
    ASSERT_TRUE(folder.writeCommands(newestFirst));

    PhoneInboxTestHandler handler;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    inbox.setPageSize(2);
    inbox.start();
    // The zone goes between the first page and the second: what the first page held is
    // never handed over.
    QFuture<SyncResult> fetched = inbox.fetchChanges();
    QFuture<SyncResult> removed = folder.database().deleteAll();
    EXPECT_TRUE(phoneInboxTestAwait(fetched).result());
    EXPECT_TRUE(phoneInboxTestAwait(removed).result());
    EXPECT_TRUE(handler.texts.isEmpty());

    // One batch across three pages, in creation order.
    ASSERT_TRUE(folder.writeCommands(newestFirst));
    ASSERT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, (QStringList {"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(phoneInboxTestStoredNames(folder).isEmpty());
}

TEST(PhoneCommandInbox, AFetchDuringAReadQueuesExactlyOneMore)
{
    SyncFolder folder;
    PhoneInboxTestHandler handler;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    inbox.start();
    ASSERT_TRUE(folder.writeCommand(phoneInboxTestCommand(QStringLiteral("a"))));

    // The first read holds on to its command while more is written and more fetches come.
    handler.hold = true;
    QFuture<SyncResult> first = inbox.fetchChanges();
    ASSERT_TRUE(test::waitUntil([&] { return handler.held.size() == 1; }));
    // Store futures are waited for in the event loop: waitForFinished would run a queued
    // operation on this thread, out of turn.
    const QList<SyncRecord> b {SyncFolder::commandRecord(phoneInboxTestCommand(QStringLiteral("b")))};
    ASSERT_TRUE(phoneInboxTestAwait(folder.database().save(b)).result());
    QFuture<SyncResult> second = inbox.fetchChanges();
    QFuture<SyncResult> third = inbox.fetchChanges();
    handler.hold = false;
    handler.held.takeFirst()->finish();

    EXPECT_TRUE(phoneInboxTestAwait(first).result());
    EXPECT_EQ(handler.texts.first(), QStringLiteral("a"));
    // The queued read has asked the store by now, so this one is left to a later fetch.
    const QList<SyncRecord> c {SyncFolder::commandRecord(phoneInboxTestCommand(QStringLiteral("c")))};
    ASSERT_TRUE(phoneInboxTestAwait(folder.database().save(c)).result());
    EXPECT_TRUE(phoneInboxTestAwait(second).result());
    EXPECT_TRUE(phoneInboxTestAwait(third).result());
    EXPECT_EQ(handler.texts, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    test::runEventLoop(200);
    EXPECT_EQ(handler.texts.size(), 2) << "one read followed, not two";

    EXPECT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(PhoneCommandInbox, AStopDuringAReadDeliversNothingAndTheNextStartReadsEverything)
{
    SyncFolder folder;
    PhoneInboxTestHandler handler;
    PhoneCommandInbox inbox(folder.database(), folder.settings(), std::nullopt, handler.handler());
    ASSERT_TRUE(folder.writeCommand(phoneInboxTestCommand(QStringLiteral("a"))));
    inbox.start();
    QFuture<SyncResult> during = inbox.fetchChanges();
    inbox.stop();
    EXPECT_TRUE(phoneInboxTestAwait(during).result());
    EXPECT_TRUE(handler.texts.isEmpty());
    EXPECT_EQ(phoneInboxTestStoredNames(folder).size(), 1);

    // An inbox that goes during a read leaves its fetch cancelled and calls nothing.
    auto gone
        = std::make_unique<PhoneCommandInbox>(folder.database(), folder.settings(), std::nullopt, handler.handler());
    gone->start();
    QFuture<SyncResult> orphaned = gone->fetchChanges();
    QFuture<SyncResult> orphanedQueued = gone->fetchChanges();
    gone.reset();
    EXPECT_TRUE(phoneInboxTestAwait(orphaned).isCanceled());
    EXPECT_TRUE(phoneInboxTestAwait(orphanedQueued).isCanceled());
    test::runEventLoop(100);
    EXPECT_TRUE(handler.texts.isEmpty());

    inbox.start();
    EXPECT_TRUE(phoneInboxTestFetch(inbox));
    EXPECT_EQ(handler.texts, QStringList {QStringLiteral("a")});
    EXPECT_TRUE(phoneInboxTestStoredNames(folder).isEmpty());
}
