/*
 * Drives LocalCloudDatabase through its asynchronous calls and checks what ends up in a real
 * folder holding records.sqlite and change-feed. Tests start an operation, pass its future to
 * SyncFolder::wait and compare the result or the error code. Where a state can't be reached
 * through those calls, such as an aged deletion, a moved row or a held lock, the sqlite3 tool
 * makes it from outside. Each test builds its own folders, so they share helpers but no store. The
 * two keyring tests are a pair: the second starts this program again to run the first, handing it
 * two folders through the environment.
 */
#include "QuorvelCore/Sync/LocalCloudDatabase.h"

#include "QuorvelShared/Sync/SyncSchema.h"
#include "support/EventLoopWait.h"
#include "support/SyncFolder.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using test::SyncFolder;

namespace {

// These texts are compared whole with unavailableReason() and with error descriptions, so a change
// of wording, or of the curly apostrophe, in the store has to be made here too.
const QString localCloudTestNotPrivate = QStringLiteral("The sync folder isn’t private to you on this computer.");
const QString localCloudTestWrongKey
    = QStringLiteral("The key in your keyring doesn’t open the sync folder. Turn it off and on again to start over.");
const QString localCloudTestUnreadable = QStringLiteral("The sync folder isn’t available.");

// Names are the prefix and an index from 0, so localCloudTestRecords(2, "a-") gives a-0 and a-1.
// Two calls with one prefix give the same names, and saving both replaces records rather than
// adding them.
QList<SyncRecord> localCloudTestRecords(
    int count, const QString &prefix = QStringLiteral("project-"), qsizetype payloadSize = 0)
{
    QList<SyncRecord> records;
    for (int i = 0; i < count; ++i) {
        // The first arg() fills %1 with the index and the second fills %2 with the prefix, so
        // index 3 of "b-" reads "task 3 of b-". As payloads differ by record, comparing them also
        // catches two records that were swapped.
        QByteArray payload = QStringLiteral(R"({"text":"task %1 of %2"})").arg(i).arg(prefix).toUtf8();
        // payloadSize is a minimum: the default of 0 leaves the text as it is. The padding comes
        // after the closing brace, so a padded payload is mere bulk and no longer JSON.
        if (payloadSize > payload.size())
            payload.append(QByteArray(payloadSize - payload.size(), 'x'));
        records.append({prefix + QString::number(i), SyncSchema::projectType(), payload});
    }
    return records;
}

// Runs SQL on the store's file with the sqlite3 tool, as another program would.
QString localCloudTestSql(const QString &folder, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {folder + QStringLiteral("/records.sqlite"), sql});
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be
    // used in a function that returns one. After a failure the caller therefore goes on with
    // whatever output there was.
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    // Trimmed, so that a query for one value compares directly with a string such as "1". A
    // statement that prints nothing gives an empty string.
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// sqlite3 with the store's file open, as another program keeps it. Interactive, so that it
// answers at once rather than when its output fills up.
struct LocalCloudTestOtherProgram {
    QProcess process;
    // Everything read so far, never cleared. An answer already printed would satisfy a later ask()
    // at once, so successive questions need different answers, as with n=299 and then n=349.
    QByteArray output;

    explicit LocalCloudTestOtherProgram(const QString &folder)
    {
        process.start(QStringLiteral("sqlite3"), {QStringLiteral("-interactive"), folder + "/records.sqlite"});
        EXPECT_TRUE(process.waitForStarted());
    }
    // Writes `sql` and waits until the output holds `answer`.
    bool ask(const QByteArray &sql, const QByteArray &answer)
    {
        process.write(sql);
        // New output is appended before the search, and the search covers all of it, so an answer
        // that arrives split over two reads is still found. The result is false when it hasn't
        // come within 10 seconds.
        return test::waitUntil([&] { return (output += process.readAllStandardOutput()).contains(answer); }, 10000);
    }
};

// Keeps the order of the feed, so that callers check the order of changes along with the names.
QStringList localCloudTestNames(const SyncZoneChanges &changes)
{
    QStringList names;
    for (const SyncStoredRecord &record : changes.records)
        names.append(record.name);
    return names;
}

// Whether the phone wants alerts; nothing when the store failed.
std::optional<bool> localCloudTestWantsAlerts(LocalCloudDatabase &database)
{
    // Keeping a failure apart from "no" matters to callers that expect false: a store that failed
    // gives nullopt, which doesn't equal false, and the check fails.
    const Expected<bool, SyncError> wants = SyncFolder::wait(database.iPhoneWantsAlerts());
    return wants ? std::optional<bool>(*wants) : std::nullopt;
}

// The inode tells a file rewritten in place from one replaced by a new file under the same name.
// lstat looks at the path itself and doesn't follow a link.
ino_t localCloudTestInode(const QString &path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    return info.st_ino;
}

mode_t localCloudTestMode(const QString &path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits, so a folder and a file both compare with plain octal modes.
    return info.st_mode & 07777;
}

} // namespace

TEST(LocalCloudDatabase, SavesInBatchesMakingTheZoneOnFirstUse)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();

    // Nothing to save: no transaction and no zone.
    EXPECT_TRUE(SyncFolder::wait(database.save({})));
    EXPECT_TRUE(database.committedSaveBatches().isEmpty());
    // Must come before the first real save: zoneNotFound is the evidence that the empty save made
    // no zone.
    EXPECT_EQ(SyncFolder::wait(database.zoneChanges({})).error().code, SyncError::zoneNotFound);

    const QList<SyncRecord> records = localCloudTestRecords(450);
    ASSERT_TRUE(SyncFolder::wait(database.save(records)));
    // One entry for each batch, in order: 450 records split as 200 + 200 + 50. The empty save
    // above added none.
    EXPECT_EQ(database.committedSaveBatches(), QList<int>({200, 200, 50}));

    // A limit of 1000 is above the 450 records, so one page has to hold them all and moreComing
    // has to be false.
    const auto changes = SyncFolder::wait(database.zoneChanges({}, 1000));
    ASSERT_TRUE(changes);
    ASSERT_EQ(changes->records.size(), 450);
    for (int i = 0; i < 450; ++i) {
        EXPECT_EQ(changes->records[i].name, records[i].name);
        EXPECT_EQ(changes->records[i].type, records[i].type);
        EXPECT_EQ(changes->records[i].payload, records[i].payload);
    }
    EXPECT_FALSE(changes->moreComing);

    // Saving again replaces whole records and keeps their creation time; the change feed is
    // rewritten in place.
    const ino_t feed = localCloudTestInode(folder.path() + "/change-feed");
    // One second after the epoch can't be mistaken for the time of a fresh save. Had the real
    // creation time been left, a store that reset it could hardly be told from one that kept it.
    localCloudTestSql(folder.path(), "UPDATE records SET createdAt = 1000 WHERE name = 'project-7'");
    SyncRecord changed {QStringLiteral("project-7"), SyncSchema::claudeType(), "{}"};
    ASSERT_TRUE(SyncFolder::wait(database.save({changed})));
    const auto after = SyncFolder::wait(database.record(QStringLiteral("project-7")));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->type, changed.type);
    EXPECT_EQ(after->payload, changed.payload);
    EXPECT_EQ(after->createdAt, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
    EXPECT_GT(after->modifiedAt, QDateTime::currentDateTimeUtc().addSecs(-60));
    // The number was read before the second save, so a feed written to a new file and renamed over
    // the old one would show up here.
    EXPECT_EQ(localCloudTestInode(folder.path() + "/change-feed"), feed);

    EXPECT_EQ(localCloudTestMode(folder.path()), 0700u);
    EXPECT_EQ(localCloudTestMode(folder.path() + "/records.sqlite"), 0600u);
    // Read after the last write, since the feed is expected to hold exactly the store's current
    // sequence number and a newline.
    const QString sequence = localCloudTestSql(folder.path(), "SELECT value FROM meta WHERE key = 'sequence'");
    EXPECT_EQ(folder.dir().read("sync/change-feed"), (sequence + "\n").toLatin1());
}

TEST(LocalCloudDatabase, OperationsRunInTheOrderTheyWereAskedForEvenWhenALaterOneIsWaitedOn)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    const QList<SyncRecord> records = localCloudTestRecords(450);
    for (int round = 0; round < 3; ++round) {
        // The future is kept without waiting, so the read below is asked for while the save may
        // still be running. The record it reads is the 450th, in the third batch, and can be found
        // only once the whole save has run.
        QFuture<SyncResult> saved = database.save(records);
        // Waiting on the read while the save still runs must not run the read first.
        const auto last = SyncFolder::wait(database.record(records.last().name));
        ASSERT_TRUE(last) << round << ": " << qPrintable(last.error().description);
        EXPECT_EQ(last->payload, records.last().payload);
        EXPECT_TRUE(SyncFolder::wait(saved));
        // Each round has to start without records. Otherwise the read of the second round could
        // find the copy saved in the first and succeed even when it ran too early.
        ASSERT_TRUE(SyncFolder::wait(database.deleteAll()));
    }
}

TEST(LocalCloudDatabase, DeletingWhatIsGoneSucceedsAndMissingRecordsAreUnknown)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    // No zone yet: deleting names or everything counts as done, and makes nothing.
    EXPECT_TRUE(SyncFolder::wait(database.deleteRecords({QStringLiteral("project-1")})));
    EXPECT_TRUE(SyncFolder::wait(database.deleteAll()));
    // Compared with false and not merely tested, so that a failed store, which gives nullopt,
    // doesn't pass for one that wants no alerts.
    EXPECT_EQ(localCloudTestWantsAlerts(database), false);

    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(3))));
    // Mixes a stored name with one that was never saved: the unknown one must neither fail the
    // call nor keep the other from being deleted.
    EXPECT_TRUE(SyncFolder::wait(database.deleteRecords({QStringLiteral("project-1"), QStringLiteral("never")})));
    // With the zone in place, a missing record is unknownItem; zoneNotFound is for a store without
    // a zone.
    EXPECT_EQ(SyncFolder::wait(database.record(QStringLiteral("project-1"))).error().code, SyncError::unknownItem);
    EXPECT_TRUE(SyncFolder::wait(database.record(QStringLiteral("project-2"))));

    // 450 names go in batches too; a deleted name's record can be saved again.
    QStringList names;
    // Only project-0 and project-2 still exist at this point, so nearly all of these names are
    // unknown, and the call must succeed all the same.
    for (int i = 0; i < 450; ++i)
        names.append(QStringLiteral("project-%1").arg(i));
    EXPECT_TRUE(SyncFolder::wait(database.deleteRecords(names)));
    EXPECT_EQ(SyncFolder::wait(database.record(QStringLiteral("project-2"))).error().code, SyncError::unknownItem);
}

TEST(LocalCloudDatabase, ZoneChangesFollowTokensAndExpireWhenTheZoneIsMadeAgain)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(2, "a-"))));
    const auto first = SyncFolder::wait(database.zoneChanges({}));
    ASSERT_TRUE(first);
    EXPECT_EQ(localCloudTestNames(*first), QStringList({"a-0", "a-1"}));

    // Nothing new since the token.
    const auto none = SyncFolder::wait(database.zoneChanges(first->token));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->records.isEmpty() && none->deletedNames.isEmpty());
    // An empty read must hand back the same token, so a reader that polls without news stays where
    // it is.
    EXPECT_EQ(none->token, first->token);

    // Writes after the token, in the order they were made, read in pages.
    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(5, "b-"))));
    ASSERT_TRUE(SyncFolder::wait(database.deleteRecords({"a-0", "a-1"})));
    ASSERT_TRUE(SyncFolder::wait(database.save({localCloudTestRecords(1, "a-").first()})));
    QStringList names;
    QStringList deleted;
    QByteArray token = first->token;
    int pages = 0;
    // Seven entries follow the token, as the second save of a-0 takes the place of its deletion:
    // b-0 to b-4, the deletion of a-1, then a-0. Pages of two make 2 + 2 + 2 + 1, so four pages.
    // Each page's token starts the next read, and the last one is used again further down.
    for (bool more = true; more; ++pages) {
        const auto page = SyncFolder::wait(database.zoneChanges(token, 2));
        // Fatal, because without a page there is neither a token nor a moreComing to end the loop
        // with.
        ASSERT_TRUE(page);
        EXPECT_LE(page->records.size() + page->deletedNames.size(), 2);
        names += localCloudTestNames(*page);
        deleted += page->deletedNames;
        token = page->token;
        more = page->moreComing;
    }
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(names, QStringList({"b-0", "b-1", "b-2", "b-3", "b-4", "a-0"}));
    EXPECT_EQ(deleted, QStringList({"a-1"})) << "a name saved again after its deletion reads as changed";

    // Another store's token, or one that isn't a token, has expired.
    SyncFolder other;
    ASSERT_TRUE(SyncFolder::wait(other.database().save(localCloudTestRecords(1))));
    const QByteArray foreign = SyncFolder::wait(other.database().zoneChanges({}))->token;
    // A valid token of another store, plain text and 24 bytes of 0xff must all give the same code,
    // rather than be taken for a position in this store.
    for (const QByteArray &bad : {foreign, QByteArray("garbage"), QByteArray(24, '\xff')})
        EXPECT_EQ(SyncFolder::wait(database.zoneChanges(bad)).error().code, SyncError::changeTokenExpired);

    // Deleting everything: the zone is missing (26), and once saving makes it again, tokens
    // from before have expired (21) while a read from no token sees the new records only.
    ASSERT_TRUE(SyncFolder::wait(database.deleteAll()));
    // The token is still the one from the last page. While the zone is missing that comes first,
    // and the same token reads as expired only after the save below has made a zone again.
    EXPECT_EQ(SyncFolder::wait(database.zoneChanges(token)).error().code, SyncError::zoneNotFound);
    EXPECT_EQ(SyncFolder::wait(database.record("b-1")).error().code, SyncError::zoneNotFound);
    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(1, "c-"))));
    EXPECT_EQ(SyncFolder::wait(database.zoneChanges(token)).error().code, SyncError::changeTokenExpired);
    const auto fresh = SyncFolder::wait(database.zoneChanges({}));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(localCloudTestNames(*fresh), QStringList({"c-0"}));
    EXPECT_TRUE(fresh->deletedNames.isEmpty());

    // Deletions are remembered for 30 days: a token from before the oldest one dropped has
    // expired, while later tokens still read on.
    ASSERT_TRUE(SyncFolder::wait(database.deleteRecords({"c-0"})));
    // Taken after the deletion, while fresh->token was taken before it. The two lie on either side
    // of the deletion that is about to be dropped, which is why one must expire and the other
    // still work.
    const QByteArray afterDeletion = SyncFolder::wait(database.zoneChanges({}))->token;
    // deletedAt is in milliseconds and a day has 86400000 of them, so the deletion becomes 31 days
    // old, just past the limit of 30.
    localCloudTestSql(folder.path(), "UPDATE tombstones SET deletedAt = deletedAt - 31 * 86400000");
    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(1, "d-"))));
    EXPECT_EQ(SyncFolder::wait(database.zoneChanges(fresh->token)).error().code, SyncError::changeTokenExpired);
    const auto later = SyncFolder::wait(database.zoneChanges(afterDeletion));
    ASSERT_TRUE(later);
    EXPECT_EQ(localCloudTestNames(*later), QStringList({"d-0"}));
}

TEST(LocalCloudDatabase, ARecordTooLargeFailsAloneAndStopsLaterBatches)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    // The sealed value adds a 24-byte nonce and a 16-byte tag to the payload.
    const qsizetype largest = LocalCloudDatabase::maxSealedPayloadSize - 40;
    // 250 records make batches of 200 and 50. The three payloads changed below all lie in the
    // first batch, so the second can show whether a failure stops what follows.
    QList<SyncRecord> records = localCloudTestRecords(250);
    records[3].payload = QByteArray(largest + 1, 'x');
    // Exactly at the limit: with the 40 added bytes it reaches maxSealedPayloadSize and must be
    // saved. Its neighbours are one byte longer and must be refused.
    records[4].payload = QByteArray(largest, 'y');
    records[5].payload = QByteArray(largest + 1, 'z');

    const SyncResult saved = SyncFolder::wait(database.save(records));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, SyncError::limitExceeded);
    // Two records are too large, and the error names the first of them.
    EXPECT_EQ(saved.error().recordName, QStringLiteral("project-3"));
    EXPECT_EQ(saved.error().description, QStringLiteral("A record is too large for the sync folder."));
    // The entry counts the records sent in the batch, not those stored: 200, although project-3
    // and project-5 were refused.
    EXPECT_EQ(database.committedSaveBatches(), QList<int>({200})) << "the second batch is never sent";

    // The first, the largest allowed and the last of the first batch were stored in spite of the
    // refused ones between them.
    for (int i : {0, 4, 199})
        EXPECT_EQ(SyncFolder::wait(database.record(records[i].name))->payload, records[i].payload) << i;
    // 3 and 5 were refused for their size; 200 and 249 are the ends of the second batch.
    for (int i : {3, 5, 200, 249})
        EXPECT_EQ(SyncFolder::wait(database.record(records[i].name)).error().code, SyncError::unknownItem) << i;
}

TEST(LocalCloudDatabase, KeepsNoPayloadInTheClearAndReadsATamperedOneAsNone)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    const QByteArray secret = "Reply: the launch code is swordfish-4711";
    ASSERT_TRUE(SyncFolder::wait(database.save(
        {{"claude-s1", SyncSchema::claudeType(), secret}, {"claude-s2", SyncSchema::claudeType(), secret}})));

    QByteArray stored;
    // Searches whatever files lie in the folder, not just the database, since SQLite may keep
    // recent pages in a log beside it.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        stored += folder.dir().read("sync/" + name);
    // Without this, a folder that read as empty would pass the next check, as nothing contains
    // nothing.
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("swordfish")) << "neither the file nor its WAL holds the payload";

    // The sealed value is bound to its zone, type and name: moved to another name or type,
    // it no longer opens.
    localCloudTestSql(folder.path(),
        "UPDATE records SET name = 'claude-s9' WHERE name = 'claude-s1';"
        "UPDATE records SET type = 'Project' WHERE name = 'claude-s2'");
    const auto moved = SyncFolder::wait(database.record("claude-s9"));
    const auto retyped = SyncFolder::wait(database.record("claude-s2"));
    // Both reads must succeed. A value that no longer opens costs the record its payload but is no
    // error, so one bad row doesn't keep a reader from the rest.
    ASSERT_TRUE(moved && retyped);
    EXPECT_EQ(moved->payload, std::nullopt);
    EXPECT_EQ(retyped->payload, std::nullopt);
}

TEST(LocalCloudDatabase, TwoStoresOnOneFolderShareOneKey)
{
    SyncFolder folder;
    std::unique_ptr<LocalCloudDatabase> second = folder.openAgain();
    // Both write before either has a key: the first transaction makes it, the other takes it.
    QFuture<SyncResult> one = folder.database().save(localCloudTestRecords(50, "one-"));
    // Started before the first save is waited on, so that both stores can be looking for a key at
    // the same time.
    QFuture<SyncResult> two = second->save(localCloudTestRecords(50, "two-"));
    const SyncResult oneSaved = SyncFolder::wait(one);
    const SyncResult twoSaved = SyncFolder::wait(two);
    EXPECT_TRUE(oneSaved) << (oneSaved ? "" : qPrintable(oneSaved.error().description));
    EXPECT_TRUE(twoSaved) << (twoSaved ? "" : qPrintable(twoSaved.error().description));

    for (LocalCloudDatabase *reader : {&folder.database(), second.get()}) {
        const auto changes = SyncFolder::wait(reader->zoneChanges({}, 1000));
        ASSERT_TRUE(changes);
        ASSERT_EQ(changes->records.size(), 100);
        // Each store reads 50 records of its own and 50 of the other. A payload that opens in both
        // shows that they seal with the same key.
        for (const SyncStoredRecord &record : changes->records)
            EXPECT_TRUE(record.payload.has_value()) << qPrintable(record.name);
    }
    EXPECT_EQ(localCloudTestSql(folder.path(), "SELECT count(*) FROM meta WHERE key = 'fingerprint'"), "1");
}

TEST(LocalCloudDatabase, AnotherKeyInTheKeyringStopsTheStoreUntilItStartsOver)
{
    SyncFolder folder;
    ASSERT_TRUE(SyncFolder::wait(folder.database().save(localCloudTestRecords(2))));
    EXPECT_EQ(SyncFolder::wait(folder.database().unavailableReason()), std::nullopt);

    // The keyring's key is replaced by another, then removed: a store opened afterwards
    // neither writes nor reads.
    for (bool removed : {false, true}) {
        // The first pass puts another 32-byte key in place and the second removes it. A missing
        // key must give the same reason as a wrong one, because the store already has the
        // fingerprint of its first key.
        if (removed)
            ASSERT_TRUE(folder.keyring().remove());
        else
            ASSERT_TRUE(folder.keyring().save(QByteArray(32, '\x42')));
        std::unique_ptr<LocalCloudDatabase> later = folder.openAgain();
        EXPECT_EQ(SyncFolder::wait(later->unavailableReason()), localCloudTestWrongKey) << removed;
        const SyncResult saved = SyncFolder::wait(later->save(localCloudTestRecords(1, "new-")));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().description, localCloudTestWrongKey);
        EXPECT_EQ(SyncFolder::wait(later->zoneChanges({})).error().description, localCloudTestWrongKey);
    }

    // Turning sync off and on again: everything goes, and the next writer starts over, even
    // over a keyring item that is no key at all.
    ASSERT_TRUE(folder.keyring().save("short"));
    std::unique_ptr<LocalCloudDatabase> later = folder.openAgain();
    // Has to come before the save: until the store is emptied, a key that doesn't match stops
    // writes, as the loop above shows. Afterwards the store is available again although the
    // keyring still holds the five useless bytes.
    ASSERT_TRUE(SyncFolder::wait(later->deleteAll()));
    EXPECT_EQ(SyncFolder::wait(later->unavailableReason()), std::nullopt);
    ASSERT_TRUE(SyncFolder::wait(later->save(localCloudTestRecords(1, "new-"))));
    EXPECT_EQ(SyncFolder::wait(later->record("new-0"))->payload, localCloudTestRecords(1, "new-")[0].payload);
    // The save must have replaced the useless item with a new key of 32 bytes.
    EXPECT_EQ(folder.keyring().load()->value_or(QByteArray()).size(), 32);
}

TEST(LocalCloudDatabase, RefusesFoldersThatArentPrivateAndWritesNothing)
{
    struct Case {
        const char *name;
        // Prepares the container at `path` inside `dir`.
        std::function<void(const test::TempDir &dir, const QString &path)> prepare;
    };
    // A failed ASSERT here leaves only this lambda. The case is reported as failed, but the loop
    // below goes on with it.
    auto chmodPath
        = [](const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); };
    const Case cases[] = {
        {"a link to a private folder",
            [](const test::TempDir &dir, const QString &path) {
                // The target is a private folder of mode 0700, so the link is the only thing left
                // to refuse.
                const QString target = dir.mkdir("target");
                ::chmod(QFile::encodeName(target).constData(), 0700);
                test::TempDir::makeLink(target, path);
            }},
        {"group-writable",
            [&](const test::TempDir &dir, const QString &path) {
                dir.mkdir("sync");
                chmodPath(path, 0770);
            }},
        {"readable by others",
            [&](const test::TempDir &dir, const QString &path) {
                dir.mkdir("sync");
                chmodPath(path, 0705);
            }},
        {"a file", [](const test::TempDir &dir, const QString &) { dir.write("sync", "x"); }},
        {"another user's",
            [&](const test::TempDir &dir, const QString &path) {
                dir.mkdir("sync");
                chmodPath(path, 0700);
                // Only root may give a folder to another user. Run by anyone else, the case fails
                // and says why, rather than pass without having checked anything.
                if (::geteuid() == 0)
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                else
                    FAIL() << "needs root to hand a folder to another user";
            }},
        {"a database that is a link",
            [&](const test::TempDir &dir, const QString &path) {
                dir.mkdir("sync");
                chmodPath(path, 0700);
                // The file behind the link is private too, at 0600 in a 0700 folder, so that the
                // refusal can only be about the link.
                const QString elsewhere = dir.write("elsewhere.sqlite", {});
                chmodPath(elsewhere, 0600);
                test::TempDir::makeLink(elsewhere, path + "/records.sqlite");
            }},
        {"a database readable by others",
            [&](const test::TempDir &dir, const QString &path) {
                // The folder itself is private, which leaves the mode of the database as the only
                // reason to refuse.
                dir.mkdir("sync");
                chmodPath(path, 0700);
                chmodPath(dir.write("sync/records.sqlite", {}), 0644);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const QString path = dir.filePath("sync");
        c.prepare(dir, path);
        // Also looks into the folder behind the link, where a store that followed it would have
        // written. For a path that is no folder the list is empty, which suits the case of a plain
        // file.
        const auto listing = [&] {
            QStringList all;
            for (const QString &folder : {path, dir.filePath("target")})
                all += QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
            return all;
        };
        const QStringList before = listing();
        {
            // Lives in a block of its own, so that it is closed before the folder is listed again
            // and files left behind on closing count as well.
            LocalCloudDatabase database(path, SyncFolder::containerID());
            EXPECT_EQ(SyncFolder::wait(database.unavailableReason()), localCloudTestNotPrivate);
            const SyncResult saved = SyncFolder::wait(database.save(localCloudTestRecords(1)));
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error().description, localCloudTestNotPrivate);
            EXPECT_FALSE(SyncFolder::wait(database.deleteAll()));
            EXPECT_FALSE(SyncFolder::wait(database.zoneChanges({})));
        }
        EXPECT_EQ(listing(), before);
    }
}

TEST(LocalCloudDatabase, AFolderOpenedToOthersInUseIsRefusedUntilPrivateAgain)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    const QList<SyncRecord> first = localCloudTestRecords(2);
    ASSERT_TRUE(SyncFolder::wait(database.save(first)));
    const QString path = folder.path();
    const std::pair<QString, mode_t> openings[] = {{path, 0755}, {path + "/records.sqlite", 0640}};
    // The folder is opened first, then the database file inside the private folder. The mode is
    // put back after each round, so the second round tests the file alone.
    for (const auto &[opened, mode] : openings) {
        SCOPED_TRACE(opened.toStdString());
        const mode_t before = localCloudTestMode(opened);
        // Calls queued behind a slow one keep the connection of the first open.
        QFuture<SyncResult> held = database.save(localCloudTestRecords(400, "held-", 20000));
        // Done while the 400 records of 20000 bytes, about 8 MB in two batches, are likely still
        // being written. The calls below must notice the new mode although the store was opened
        // when everything was private.
        ASSERT_EQ(::chmod(QFile::encodeName(opened).constData(), mode), 0);
        EXPECT_EQ(SyncFolder::wait(database.unavailableReason()), localCloudTestNotPrivate);
        const SyncResult saved = SyncFolder::wait(database.save(localCloudTestRecords(1, "later-")));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().description, localCloudTestNotPrivate);
        EXPECT_FALSE(SyncFolder::wait(database.deleteRecords({first[0].name})));
        EXPECT_FALSE(SyncFolder::wait(database.deleteAll()));
        EXPECT_FALSE(SyncFolder::wait(database.zoneChanges({})));
        // The outcome is left unchecked on purpose: the mode may change before, between or after
        // the two batches, so the save may succeed or fail.
        SyncFolder::wait(held);
        ASSERT_EQ(::chmod(QFile::encodeName(opened).constData(), before), 0);

        // Checked once the folder can be read again: the refused save left no record behind, and
        // the refused deletions removed none.
        EXPECT_EQ(SyncFolder::wait(database.record("later-0")).error().code, SyncError::unknownItem);
        EXPECT_TRUE(SyncFolder::wait(database.record(first[0].name)));
    }
    EXPECT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(1, "later-"))));
}

TEST(LocalCloudDatabase, AtRestTheFolderHoldsTheStoreWithoutItsLog)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    // Compared as the complete listing, so a records.sqlite-wal or records.sqlite-shm left after
    // an operation fails the test.
    const QStringList atRest {QStringLiteral("change-feed"), QStringLiteral("records.sqlite")};
    const auto listing = [&] { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    // 300 records of 20000 bytes, about 6 MB in two batches, give the log something to hold before
    // it has to be gone.
    const QList<SyncRecord> records = localCloudTestRecords(300, "project-", 20000);
    ASSERT_TRUE(SyncFolder::wait(database.save(records)));
    EXPECT_EQ(listing(), atRest);
    ASSERT_TRUE(SyncFolder::wait(database.deleteRecords({records[0].name})));
    EXPECT_EQ(listing(), atRest);

    // While another program keeps the file open, the log is emptied after each write, and
    // both read what the other wrote.
    LocalCloudTestOtherProgram other(folder.path());
    // 300 records less the one deleted. The answer also shows that the other program has opened
    // the file before the next save.
    ASSERT_TRUE(other.ask("SELECT 'n=' || count(*) FROM records;\n", "n=299"));
    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(50, "more-", 20000))));
    // The size is checked and not the listing, because the log may stay while another program has
    // the file open. QFileInfo gives 0 for a missing file too, so either state passes.
    EXPECT_EQ(QFileInfo(folder.path() + "/records.sqlite-wal").size(), 0);
    ASSERT_TRUE(other.ask("SELECT 'n=' || count(*) FROM records;\n", "n=349"));
    other.process.write(".quit\n");
    other.process.closeWriteChannel();
    EXPECT_TRUE(other.process.waitForFinished(10000));

    // The reopened store is a temporary and is closed at the end of this statement, before the
    // folder is listed below.
    const auto changes = SyncFolder::wait(folder.openAgain()->zoneChanges({}, 1000));
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->records.size(), 349);
    EXPECT_EQ(listing(), atRest);
}

TEST(LocalCloudDatabase, AStoreItCannotReadIsUnavailableAndLeftAlone)
{
    struct Case {
        const char *name;
        QByteArray contents;
        const char *sql;
    };
    const Case cases[] = {
        {"not a database", QByteArray(4096, 'q'), nullptr},
        {"a newer layout", {}, "UPDATE meta SET value = 2 WHERE key = 'schema'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFolder folder;
        if (c.sql) {
            // Starts from a sound store, so that the raised layout number is the only thing wrong
            // with it.
            ASSERT_TRUE(SyncFolder::wait(folder.database().save(localCloudTestRecords(1))));
            localCloudTestSql(folder.path(), c.sql);
        } else {
            // Folder and file are made private, since otherwise the store would be refused with
            // the text about privacy instead of the one expected below.
            QDir().mkpath(folder.path());
            ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
            ::chmod(QFile::encodeName(folder.dir().write("sync/records.sqlite", c.contents)).constData(), 0600);
        }
        // The log is read along with the database, because a write could sit in the log alone and
        // leave the main file unchanged.
        const auto contents
            = [&] { return folder.dir().read("sync/records.sqlite") + folder.dir().read("sync/records.sqlite-wal"); };
        const QByteArray before = contents();
        LocalCloudDatabase database(folder.path(), SyncFolder::containerID());
        EXPECT_EQ(SyncFolder::wait(database.unavailableReason()), localCloudTestUnreadable);
        const SyncResult saved = SyncFolder::wait(database.save(localCloudTestRecords(1)));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().description, localCloudTestUnreadable);
        EXPECT_EQ(contents(), before);
    }
}

TEST(LocalCloudDatabase, SubscriptionsAreKeptByIdAndTellWhetherThePhoneWantsAlerts)
{
    SyncFolder folder;
    LocalCloudDatabase &database = folder.database();
    const AlertSubscription alerts = SyncSchema::alertSubscription(SyncSchema::alertSubscriptionID());
    // A subscription can be saved before there is a zone, but it doesn't count as wanting alerts
    // until a save of records makes one. Both checks are needed to tell these two conditions
    // apart.
    ASSERT_TRUE(SyncFolder::wait(database.saveSubscription(alerts)));
    EXPECT_EQ(SyncFolder::wait(database.subscription(alerts.id))->value(), alerts);
    EXPECT_EQ(localCloudTestWantsAlerts(database), false) << "no zone yet";

    ASSERT_TRUE(SyncFolder::wait(database.save(localCloudTestRecords(1))));
    EXPECT_EQ(localCloudTestWantsAlerts(database), true);

    AlertSubscription other = SyncSchema::alertSubscription(QStringLiteral("check-1"));
    // Differs from the schema's defaults in its title and flag, so the comparison shows that the
    // fields are stored as given. The markup must come back unchanged.
    other.title = QStringLiteral("<b>x</b>");
    other.mutableContent = false;
    ASSERT_TRUE(SyncFolder::wait(database.saveSubscription(other)));
    EXPECT_EQ(SyncFolder::wait(database.subscription(other.id))->value(), other);
    ASSERT_TRUE(SyncFolder::wait(database.deleteSubscription(other.id)));
    // Unlike records, where deleting what is gone succeeds, a subscription that doesn't exist is
    // reported as unknownItem.
    EXPECT_EQ(SyncFolder::wait(database.deleteSubscription(other.id)).error().code, SyncError::unknownItem);
    // Looking up a missing subscription is no failure: the call succeeds and holds an empty value.
    EXPECT_EQ(SyncFolder::wait(database.subscription(other.id))->has_value(), false);

    ASSERT_TRUE(SyncFolder::wait(database.deleteSubscription(alerts.id)));
    EXPECT_EQ(localCloudTestWantsAlerts(database), false);
}

TEST(LocalCloudDatabase, TheFixtureWritesCommandsThatReadBackAsThePhoneWroteThem)
{
    SyncFolder folder;
    const PhoneCommand command(QUuid::createUuid(), PhoneCommand::Action::addTask, QUuid::createUuid(), std::nullopt,
        QStringLiteral("<b>x</b>"), QStringLiteral("next"), std::nullopt,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    ASSERT_TRUE(folder.writeCommand(command));
    const auto record = SyncFolder::wait(folder.database().record(command.recordName()));
    // Both the record and its payload have to be there, as a record whose value doesn't open still
    // reads successfully but without a payload.
    ASSERT_TRUE(record && record->payload);
    EXPECT_EQ(record->type, SyncSchema::commandType());
    const auto decoded = SyncSchema::decodeNamed<PhoneCommand>(record->name, *record->payload);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, command);
}

// The half of the next test that runs in a program of its own on a session bus without a
// Secret Service (a forked copy of this program would wait for the keyring thread it no
// longer has). It does nothing unless the test below starts it.
TEST(LocalCloudDatabase, KeyringUnreachableChild)
{
    // When the variable isn't set, splitting the empty text gives one entry and the test ends at
    // once. The parent test sets two paths joined by a bar: a store with a fingerprint, then one
    // without.
    const QStringList folders = qEnvironmentVariable("QUORVEL_TEST_UNREACHABLE_KEYRING").split(QLatin1Char('|'));
    if (folders.size() != 2)
        return;
    LocalCloudDatabase database(folders[0], SyncFolder::containerID());
    EXPECT_EQ(SyncFolder::wait(database.unavailableReason()),
        QStringLiteral("Your keyring is locked or unavailable. Quorvel will try again."));
    const SyncResult saved = SyncFolder::wait(database.save(localCloudTestRecords(1)));
    // A success is turned into 0, which isn't the expected code, so the check fails without asking
    // a successful result for its error.
    EXPECT_EQ(saved ? 0 : saved.error().code, SyncError::notAuthenticated);
    // The first writer of a store without a key needs the keyring to make one.
    LocalCloudDatabase empty(folders[1], SyncFolder::containerID());
    const SyncResult first = SyncFolder::wait(empty.save(localCloudTestRecords(1)));
    EXPECT_EQ(first ? 0 : first.error().code, SyncError::notAuthenticated);
    // The failed save must leave no record behind, and reading this store must work without the
    // keyring.
    const auto changes = SyncFolder::wait(empty.zoneChanges({}));
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->records.isEmpty());
}

TEST(LocalCloudDatabase, AKeyringThatCannotBeReachedIsAFailureOfItsOwn)
{
    SyncFolder folder;
    // A store with a key's fingerprint, made without touching the keyring in this process.
    ASSERT_TRUE(SyncFolder::wait(folder.database().deleteAll()));
    // The row makes the store look as if a key had been made for it, so the child has to ask the
    // keyring. The deleteAll above comes first because it leaves the meta table that this insert
    // needs.
    localCloudTestSql(folder.path(), "INSERT INTO meta (key, value) VALUES ('fingerprint', x'00')");
    SyncFolder fresh;
    ASSERT_TRUE(SyncFolder::wait(fresh.database().deleteAll()));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the child alone, so this process keeps its own session bus and the other tests their
    // keyring.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("QUORVEL_TEST_UNREACHABLE_KEYRING"), folder.path() + "|" + fresh.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same executable, narrowed to one test. The filter has to be changed along with the
    // name of the test above.
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=LocalCloudDatabase.KeyringUnreachableChild")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone isn't enough, since a filter that matches no test can also end with 0.
    // The summary line shows that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(LocalCloudDatabase, AWriterWaitsForAnotherProgramsLock)
{
    SyncFolder folder;
    ASSERT_TRUE(SyncFolder::wait(folder.database().save(localCloudTestRecords(1))));

    // Another program holds the write lock for a while, then lets go.
    LocalCloudTestOtherProgram other(folder.path());
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The word is
    // joined from two halves, so "held" can only come from the executed SELECT and not from the
    // text of the statement, and the lock is in place when ask() returns.
    ASSERT_TRUE(other.ask(
        "BEGIN IMMEDIATE;\nUPDATE meta SET value = value WHERE key = 'schema';\nSELECT 'he' || 'ld';\n", "\nheld"));

    // One that waits only briefly finds the folder busy.
    LocalCloudDatabase impatient(folder.path(), SyncFolder::containerID(), std::chrono::milliseconds(100));
    // Gives up after the 100 milliseconds set above, with zoneBusy as a code of its own, so that a
    // passing lock can be told from a folder that can't be used.
    const SyncResult busy = SyncFolder::wait(impatient.save(localCloudTestRecords(1, "busy-")));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().code, SyncError::zoneBusy);
    EXPECT_EQ(busy.error().description, QStringLiteral("The sync folder is busy. Quorvel will try again."));
    EXPECT_EQ(SyncFolder::wait(impatient.deleteAll()).error().code, SyncError::zoneBusy);
    // Readers never wait.
    EXPECT_EQ(SyncFolder::wait(impatient.unavailableReason()), std::nullopt);
    EXPECT_TRUE(SyncFolder::wait(impatient.zoneChanges({})));

    QFuture<SyncResult> saved = folder.database().save(localCloudTestRecords(3, "later-"));
    // Half a second is well beyond the impatient store's limit, so a save that is still unfinished
    // shows that the default limit is longer.
    test::runEventLoop(500);
    EXPECT_FALSE(saved.isFinished()) << "the save waits for the lock";
    other.process.write("COMMIT;\n.quit\n");
    // Makes sure that the COMMIT has left this process before the save is waited on, as the save
    // can't finish until the lock is released.
    ASSERT_TRUE(other.process.waitForBytesWritten(10000));
    other.process.closeWriteChannel();
    EXPECT_TRUE(SyncFolder::wait(saved));
    EXPECT_TRUE(other.process.waitForFinished(10000));
    // The last of the three records shows that the save which waited was carried out in full.
    EXPECT_TRUE(SyncFolder::wait(folder.database().record("later-2")));
}
