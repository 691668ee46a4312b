/*
 * Checks the service that writes projects, agent sessions and alerts to a sync store, remembers in
 * the settings what it sent, and deletes it when sync or commands go off. Some tests use a real
 * store in a temporary folder and read the records back. Others use a store that logs its calls
 * and can hold the answers, which lets a test switch something while a write is in flight and then
 * check the order of the calls. In those, a test releases one answer, waits for the next call to
 * be held and goes on from there.
 */
#include "QuorvelCore/Sync/ICloudSync.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/SyncFolder.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPromise>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quorvel;
using quorvel::test::SyncFolder;
using quorvel::test::TempDir;

namespace {

// Tests pass times counted from this moment to send and sendAlert, so waits such as 1800 s are
// simulated and not sat through.
const QDateTime iCloudSyncNoon(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
const QList<ProjectStatus> iCloudSyncStatuses {ProjectStatus::active, ProjectStatus::planning};

// The number fills the last two digits of the id, so 1 ends in 01 and the same number gives the
// same project again. It has to stay within 0 to 99 or the id gets too long to parse. The update
// time is fixed, so equal arguments make equal snapshots, which the tests for unchanged projects
// need. The default name holds markup to show that it is stored as it is.
ProjectSnapshot iCloudSyncProject(int number, const QString &name = QStringLiteral("<b>x</b>"))
{
    ProjectSnapshot snapshot;
    snapshot.id = *parseUuid(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E%1").arg(number, 2, 10, QChar('0')));
    snapshot.name = name;
    snapshot.updatedAt = iCloudSyncNoon;
    return snapshot;
}

// Sessions differ by id and reply alone; a new reply for the same id makes a changed session.
ClaudeSnapshot iCloudSyncClaude(const QString &id, const QString &reply = QStringLiteral("Done"))
{
    return ClaudeSnapshot(id, iCloudSyncProject(1).id, QStringLiteral("Title"), ClaudeSnapshot::State::ready,
        std::nullopt, reply, iCloudSyncNoon, CodingAgent::claude);
}

// The same number and time give the same alert, so a test can build it again to get the record
// name it expects to be deleted.
ClaudeAlert iCloudSyncAlert(int number, const QDateTime &when)
{
    const QUuid id = *parseUuid(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C%1").arg(number, 2, 10, QChar('0')));
    return ClaudeAlert(id, ClaudeAlert::Kind::needsYou, iCloudSyncProject(1).id, QStringLiteral("P"),
        QStringLiteral("s-1"), QStringLiteral("Which branch?"), when, CodingAgent::claude);
}

// Waits until the future has finished. A failed ASSERT leaves this helper and not the test that
// called it, so the test goes on with its own checks after a timeout.
void iCloudSyncAwait(const QFuture<void> &future)
{
    ASSERT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
}

// Keeps the statuses and the flag the same for each send, so that two sends differ in projects,
// time or agent alone.
QFuture<void> iCloudSyncSend(ICloudSync &sync, const QList<ProjectSnapshot> &projects, const QDateTime &now,
    CodingAgent agent = CodingAgent::claude)
{
    return sync.send(projects, iCloudSyncStatuses, true, agent, now);
}

// The names of the records in the folder, sorted; none when there is no zone.
QStringList iCloudSyncStored(SyncFolder &folder)
{
    const auto changes = SyncFolder::wait(folder.database().zoneChanges({}, 10000));
    QStringList names;
    if (changes) {
        for (const SyncStoredRecord &record : changes->records)
            names.append(record.name);
    }
    names.sort();
    return names;
}

// A store that records every call and answers when the test says so. Each answer is the
// matching result field at the time of the call.
class ICloudSyncGatedDatabase : public SyncDatabase {
public:
    // One logged call. The names are those of the records saved or deleted, in the order given,
    // and stay empty for calls that have none.
    struct Call {
        QString kind;
        QStringList names;
    };

    QList<Call> calls;
    // While this is true a new call is logged but left unanswered. Setting it back to false
    // doesn't answer the calls already held; they still need a release.
    bool holding = false;
    // Empty means that the store is available.
    std::optional<QString> reason;
    // A result left at its default is a success; tests assign an error to make the next calls of
    // that kind fail.
    SyncResult saveResult;
    SyncResult deleteResult;
    SyncResult deleteAllResult;
    Expected<bool, SyncError> wantsAlerts = true;

    QFuture<std::optional<QString>> unavailableReason() override
    {
        return answer(QStringLiteral("reason"), {}, reason);
    }
    QFuture<SyncResult> save(const QList<SyncRecord> &records) override
    {
        QStringList names;
        for (const SyncRecord &record : records)
            names.append(record.name);
        return answer(QStringLiteral("save"), names, saveResult);
    }
    QFuture<SyncResult> deleteRecords(const QStringList &names) override
    {
        return answer(QStringLiteral("delete"), names, deleteResult);
    }
    QFuture<Expected<bool, SyncError>> iPhoneWantsAlerts() override
    {
        return answer(QStringLiteral("wants"), {}, wantsAlerts);
    }
    QFuture<SyncResult> deleteAll() override { return answer(QStringLiteral("deleteAll"), {}, deleteAllResult); }

    // Answers the oldest held call.
    void releaseOne()
    {
        ASSERT_FALSE(m_held.isEmpty());
        // The answer leaves the list before it runs, because finishing it may lead the service to
        // make its next call, which can add to the same list.
        m_held.takeFirst()();
    }
    void releaseAll()
    {
        // Looks at the list again after each answer, so calls held during the loop are answered
        // too. A call that the service makes later, from the event loop, stays held and needs
        // another release.
        while (!m_held.isEmpty())
            m_held.takeFirst()();
    }
    qsizetype held() const { return m_held.size(); }

    QStringList kinds() const
    {
        QStringList kinds;
        for (const Call &call : calls)
            kinds.append(call.kind);
        return kinds;
    }

private:
    // Logs the call before answering it, so a test can see a held call in calls at once. The
    // result is copied here: changing a result field afterwards affects later calls, not one
    // already held.
    template<typename T> QFuture<T> answer(const QString &kind, const QStringList &names, const T &result)
    {
        calls.append({kind, names});
        // QPromise can't be copied but std::function needs a copyable target, so the lambda shares
        // the promise through a pointer. That also keeps it alive while the call is held.
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        auto finish = [promise, result] {
            promise->addResult(result);
            promise->finish();
        };
        if (holding)
            m_held.append(finish);
        else
            finish();
        // The future is valid in both cases: already finished with its result, or waiting for a
        // release.
        return promise->future();
    }

    QList<std::function<void()>> m_held;
};

// A service over the gated store and settings in a temporary file.
struct ICloudSyncGated {
    // The order of the members matters: the settings need the directory, and the service needs the
    // database and the settings. Destruction runs the other way, so the service goes before what
    // it refers to.
    TempDir dir;
    Settings settings {dir.filePath(QStringLiteral("settings.ini"))};
    ICloudSyncGatedDatabase database;
    std::unique_ptr<ICloudSync> sync = std::make_unique<ICloudSync>(database, settings);

    // A new service on the same settings, as after a restart.
    void restart() { sync = std::make_unique<ICloudSync>(database, settings); }

    // Starts a send, with the calls so far forgotten, and holds it at its save.
    QFuture<void> sendHeldAtItsSave(const QList<ProjectSnapshot> &projects, const QDateTime &now)
    {
        database.calls.clear();
        database.holding = true;
        const QFuture<void> send = iCloudSyncSend(*sync, projects, now);
        // Answers the question about availability that comes first in a send. The save that
        // follows is held, and holding is still on when this returns. Nothing may be held
        // beforehand, or the wrong call would be answered.
        database.releaseOne();
        EXPECT_TRUE(test::waitUntil([&] { return database.held() == 1; }));
        return send;
    }
};

SyncError iCloudSyncError(int code, const QString &description = QStringLiteral("Broken."))
{
    return SyncError {code, description, {}};
}

} // namespace

TEST(ICloudSync, SendsWhatChangedSkipsWhatDidNotAndCountsEachProjectOnce)
{
    SyncFolder folder;
    ICloudSync sync(folder.database(), folder.settings());
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Off {}));
    iCloudSyncAwait(iCloudSyncSend(sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    EXPECT_TRUE(iCloudSyncStored(folder).isEmpty()) << "nothing is sent while sync is off";

    sync.turnOn();
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sending {}));
    // A second project of the same id is left out: the first one wins.
    const QList<ProjectSnapshot> projects {
        iCloudSyncProject(1), iCloudSyncProject(2), iCloudSyncProject(1, QStringLiteral("dup"))};
    iCloudSyncAwait(iCloudSyncSend(sync, projects, iCloudSyncNoon));
    // Three projects went in but two count, the duplicate id being dropped. The overview is a
    // record of its own and isn't counted either.
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon, 2}));
    QStringList sent {projects[0].recordName(), projects[1].recordName(), QStringLiteral("overview")};
    sent.sort();
    EXPECT_EQ(iCloudSyncStored(folder), sent);
    const auto stored = SyncFolder::wait(folder.database().record(projects[0].recordName()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(SyncRecord::decode<ProjectSnapshot>(stored->payload.value_or(QByteArray()))->name, "<b>x</b>");
    // The settings keep one hash for each record sent, under the record's name. Later sends
    // compare against these to find what changed and what has gone.
    EXPECT_EQ(folder.settings().stringMapValue(ICloudSync::sentHashesKey())->keys(), sent);
    EXPECT_EQ(folder.settings().stringValue(ICloudSync::sentStartsAgentKey()), "claude");

    // Unchanged: nothing is written until 1800 s have passed, then the overview alone.
    const QList<int> batches = folder.database().committedSaveBatches();
    iCloudSyncAwait(iCloudSyncSend(sync, projects, iCloudSyncNoon.addSecs(1799)));
    EXPECT_EQ(folder.database().committedSaveBatches(), batches);
    // The state keeps the time of the last write, since the send at 1799 s wrote nothing.
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon, 2}));
    iCloudSyncAwait(iCloudSyncSend(sync, projects, iCloudSyncNoon.addSecs(1800)));
    EXPECT_EQ(folder.database().committedSaveBatches(), batches + QList<int> {1});
    EXPECT_EQ(folder.settings().dateValue(ICloudSync::lastSentKey()), iCloudSyncNoon.addSecs(1800));

    // Another agent for start commands is news for the phone at once.
    iCloudSyncAwait(iCloudSyncSend(sync, projects, iCloudSyncNoon.addSecs(1801), CodingAgent::codex));
    // Only a second has passed since the last write, so this save comes from the changed agent and
    // not from the 1800 s limit.
    EXPECT_EQ(folder.database().committedSaveBatches(), (batches + QList<int> {1, 1}));
    EXPECT_EQ(folder.settings().stringValue(ICloudSync::sentStartsAgentKey()), "codex");

    // A project that left Today is deleted and forgotten; a changed one is written again.
    ProjectSnapshot renamed = iCloudSyncProject(2, QStringLiteral("Renamed"));
    iCloudSyncAwait(iCloudSyncSend(sync, {renamed}, iCloudSyncNoon.addSecs(1802), CodingAgent::codex));
    EXPECT_EQ(iCloudSyncStored(folder), (QStringList {QStringLiteral("overview"), renamed.recordName()}));
    // The two records are the overview and the renamed project; project 1 went by a deletion,
    // which isn't a save.
    EXPECT_EQ(folder.database().committedSaveBatches().last(), 2);
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon.addSecs(1802), 1}));

    // A restart shows the last send with its count of projects.
    ICloudSync again(folder.database(), folder.settings());
    // The new service gets the time and the count from the settings alone, without a send of its
    // own.
    EXPECT_EQ(again.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon.addSecs(1802), 1}));
}

TEST(ICloudSync, TurningOffDeletesTheZoneAndForgetsWhatWasSent)
{
    SyncFolder folder;
    ICloudSync sync(folder.database(), folder.settings());
    sync.turnOn();
    // Sync has to be on first, as commands are refused while it is off.
    iCloudSyncAwait(sync.setAllowsCommands(true));
    EXPECT_TRUE(sync.commandsAllowed());
    iCloudSyncAwait(iCloudSyncSend(sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    iCloudSyncAwait(sync.sendClaudes({iCloudSyncClaude(QStringLiteral("s-1"))}));
    // One project, the overview and one session.
    ASSERT_EQ(iCloudSyncStored(folder).size(), 3);

    // Counts the signals: switching sync off also switches commands off, and that has to be
    // announced once.
    int changes = 0;
    QObject::connect(&sync, &ICloudSync::commandsAllowedChanged, &sync, [&] { ++changes; });
    iCloudSyncAwait(sync.turnOff());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Off {}));
    EXPECT_FALSE(sync.isEnabled());
    EXPECT_FALSE(sync.allowsCommands());
    EXPECT_TRUE(iCloudSyncStored(folder).isEmpty());
    // What describes the deleted records has to go with them. A hash left behind would make a
    // later send skip a project that is no longer in the store.
    for (const QString &key : {ICloudSync::sentHashesKey(), ICloudSync::lastSentKey(), ICloudSync::sentClaudesKey(),
             ICloudSync::sentAllowsCommandsKey(), ICloudSync::sentStartsAgentKey()})
        EXPECT_FALSE(folder.settings().contains(key)) << qPrintable(key);
    EXPECT_FALSE(sync.deletionPending());

    // Commands can't be allowed while sync is off.
    iCloudSyncAwait(sync.setAllowsCommands(true));
    EXPECT_FALSE(sync.allowsCommands());
    // The refused request leaves the stored switch off as well, so a restart can't bring commands
    // back.
    EXPECT_EQ(folder.settings().boolValue(ICloudSync::commandsKey()), false);
}

TEST(ICloudSync, SwitchingCommandsOffDeletesAgentAndAlertRecordsOnly)
{
    SyncFolder folder;
    // Stands in for a phone that has asked for alerts. It has to be saved before sendAlert below,
    // which asks the store whether alerts are wanted before it saves one.
    ASSERT_TRUE(SyncFolder::wait(
        folder.database().saveSubscription(SyncSchema::alertSubscription(SyncSchema::alertSubscriptionID()))));
    ICloudSync sync(folder.database(), folder.settings());
    sync.turnOn();
    iCloudSyncAwait(sync.setAllowsCommands(true));
    const ProjectSnapshot project = iCloudSyncProject(1);
    iCloudSyncAwait(iCloudSyncSend(sync, {project}, iCloudSyncNoon));

    iCloudSyncAwait(
        sync.sendClaudes({iCloudSyncClaude(QStringLiteral("s-1")), iCloudSyncClaude(QStringLiteral("s-2"))}));
    EXPECT_EQ(sync.claudeError(), std::nullopt);
    // A session that ended is deleted by the next pass.
    iCloudSyncAwait(sync.sendClaudes({iCloudSyncClaude(QStringLiteral("s-2"), QStringLiteral("More"))}));
    const ClaudeAlert alert = iCloudSyncAlert(1, iCloudSyncNoon);
    iCloudSyncAwait(sync.sendAlert(alert, iCloudSyncNoon));
    // claude-s-1 is gone because each list counts as the full set of sessions, and the second list
    // names s-2 alone.
    EXPECT_EQ(iCloudSyncStored(folder),
        (QStringList {
            alert.recordName(), QStringLiteral("claude-s-2"), QStringLiteral("overview"), project.recordName()}));
    EXPECT_EQ(folder.settings().dateMapValue(ICloudSync::sentAlertsKey())->keys(), QStringList {alert.recordName()});

    iCloudSyncAwait(sync.setAllowsCommands(false));
    EXPECT_EQ(iCloudSyncStored(folder), (QStringList {QStringLiteral("overview"), project.recordName()}));
    // The maps are emptied but stay in the settings, unlike after switching sync off, where the
    // keys themselves go.
    EXPECT_EQ(folder.settings().stringMapValue(ICloudSync::sentClaudesKey()), (QMap<QString, QString> {}));
    EXPECT_EQ(folder.settings().dateMapValue(ICloudSync::sentAlertsKey()), (QMap<QString, QDateTime> {}));
    EXPECT_FALSE(sync.commandsAllowed());
    // Projects and the overview are still synced; commands are a switch of their own under sync.
    EXPECT_TRUE(sync.isEnabled());
}

TEST(ICloudSync, StartsFromTheStoredSwitchesReadingOtherTypesAsAbsent)
{
    const struct Case {
        const char *what;
        // Fills the settings before the service is built, because the service takes its first
        // state from them.
        std::function<void(Settings &)> store;
        ICloudSync::State state;
        bool allowsCommands;
    } cases[] = {
        {"nothing stored", [](Settings &) {}, ICloudSync::Off {}, false},
        {"off, commands stored on",
            [](Settings &s) {
                // The commands switch counts only together with sync, so a stored yes has no
                // effect here.
                s.setBool(ICloudSync::enabledKey(), false);
                s.setBool(ICloudSync::commandsKey(), true);
            },
            ICloudSync::Off {}, false},
        {"on, never sent",
            [](Settings &s) {
                s.setBool(ICloudSync::enabledKey(), true);
                s.setBool(ICloudSync::commandsKey(), true);
            },
            ICloudSync::Sending {}, true},
        {"on, sent four projects",
            [](Settings &s) {
                s.setBool(ICloudSync::enabledKey(), true);
                s.setDate(ICloudSync::lastSentKey(), iCloudSyncNoon);
                // Five hashes give a count of 4, since the overview isn't a project.
                s.setStringMap(ICloudSync::sentHashesKey(),
                    {{"project-1", "a"}, {"project-2", "b"}, {"project-3", "c"}, {"project-4", "d"},
                        {"overview", "e"}});
            },
            ICloudSync::Sent {iCloudSyncNoon, 4}, false},
        {"on, sent, a hash that is not text",
            [](Settings &s) {
                s.setBool(ICloudSync::enabledKey(), true);
                s.setDate(ICloudSync::lastSentKey(), iCloudSyncNoon);
                // One number among the hashes makes the whole map count as absent: the count is 0
                // and not 1. The date is read on its own and still gives Sent.
                s.setString(ICloudSync::sentHashesKey(), QStringLiteral(R"({"project-1":"a","project-2":2})"));
            },
            ICloudSync::Sent {iCloudSyncNoon, 0}, false},
        {"switch stored as text",
            [](Settings &s) {
                // Text is not a switch value, whatever it says, so both switches read as off.
                s.setString(ICloudSync::enabledKey(), QStringLiteral("yes"));
                s.setString(ICloudSync::commandsKey(), QStringLiteral("yes"));
            },
            ICloudSync::Off {}, false},
        {"on, last sent stored as text",
            [](Settings &s) {
                s.setBool(ICloudSync::enabledKey(), true);
                // A list isn't a date even when its one entry spells one, so the service starts as
                // if nothing had been sent. The integer 1 below isn't a switch value either and
                // leaves commands off.
                s.setStringList(ICloudSync::lastSentKey(), {iCloudSyncNoon.toString(Qt::ISODate)});
                s.setInt64(ICloudSync::commandsKey(), 1);
            },
            ICloudSync::Sending {}, false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Settings settings(dir.filePath(QStringLiteral("settings.ini")));
        c.store(settings);
        ICloudSyncGatedDatabase database;
        const ICloudSync sync(database, settings);
        EXPECT_EQ(sync.state(), c.state) << c.what;
        EXPECT_EQ(sync.allowsCommands(), c.allowsCommands) << c.what;
        EXPECT_TRUE(database.calls.isEmpty()) << c.what << ": no store call at start-up";
    }
}

TEST(ICloudSync, AnUnavailableOrFailingStoreShowsInTheStateAndRecordsNothing)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    gated.database.reason = QStringLiteral("The sync folder isn’t private to you on this computer.");
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Unavailable {*gated.database.reason}));
    // The send ends after the question about availability and never reaches a save.
    EXPECT_EQ(gated.database.kinds(), QStringList {"reason"});

    gated.database.reason.reset();
    // The store is available again, but now the save itself fails.
    gated.database.saveResult = unexpected(iCloudSyncError(SyncError::quotaExceeded));
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    EXPECT_EQ(gated.sync->state(),
        ICloudSync::State(ICloudSync::Failed {QStringLiteral("The disk that holds the sync folder is full.")}));
    // A failed save must leave no hash and no time behind, or the next send would take the project
    // as already stored.
    EXPECT_FALSE(gated.settings.contains(ICloudSync::sentHashesKey()));
    EXPECT_FALSE(gated.settings.contains(ICloudSync::lastSentKey()));

    // A failed pass of agent sessions shows in claudeError until a pass succeeds.
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    gated.database.saveResult = unexpected(iCloudSyncError(SyncError::zoneBusy));
    iCloudSyncAwait(gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("s-1"))}));
    EXPECT_EQ(gated.sync->claudeError(), "The sync folder is busy. Quorvel will try again.");
    // For the same reason the failed pass leaves no trace of the session, so the next pass has to
    // save it again.
    EXPECT_FALSE(gated.settings.contains(ICloudSync::sentClaudesKey()));
    gated.database.saveResult = {};
    iCloudSyncAwait(gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("s-1"))}));
    EXPECT_EQ(gated.sync->claudeError(), std::nullopt);
}

TEST(ICloudSync, DescribesStoreErrorsForTheUser)
{
    // The first four codes have a text of their own and ignore the description "Broken.". In the
    // last two cases the description is shown as it is, markup included, and an empty one gives
    // way to a text with the number of the code.
    const struct Case {
        SyncError error;
        QString text;
    } cases[] = {
        {iCloudSyncError(SyncError::zoneBusy), "The sync folder is busy. Quorvel will try again."},
        {iCloudSyncError(SyncError::quotaExceeded), "The disk that holds the sync folder is full."},
        {iCloudSyncError(SyncError::notAuthenticated), "Unlock your keyring, then try again."},
        {iCloudSyncError(SyncError::limitExceeded), "A record is too large for the sync folder."},
        {iCloudSyncError(SyncError::zoneNotFound, "<b>x</b> is gone."), "<b>x</b> is gone."},
        {iCloudSyncError(SyncError::internalError, {}), "The sync folder failed (sync error 1)."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ICloudSync::describe(c.error), c.text) << c.error.code;
    // A failed switch-off puts the description of the error between what went wrong and how to
    // retry.
    EXPECT_EQ(ICloudSync::turnOffFailureText(iCloudSyncError(SyncError::zoneBusy)),
        "Couldn’t remove your projects from the sync folder: The sync folder is busy. Quorvel will try again. Turn "
        "it on and off again to retry.");
}

TEST(ICloudSync, SendsTheFirstAndTheNewestOfOverlappingAgentLists)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    // Switched on after the setup, so that the calls for commands are not held.
    gated.database.holding = true;
    const QFuture<void> a = gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("a"))});
    // The pass for a is at its save now. This list waits and is then replaced by the one for c, so
    // b is never written.
    const QFuture<void> b = gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("b"))});
    const QFuture<void> c = gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("c"))});
    // Passes don't overlap: one save is held although three lists were handed in.
    ASSERT_EQ(gated.database.held(), 1);
    gated.database.releaseOne();
    // With the save of a answered, the pass for c starts and is held at its own save.
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    gated.database.releaseAll();
    // After saving c the same pass deletes a, which was recorded as sent but is not in the newest
    // list.
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    gated.database.releaseAll();
    // The future for b finishes too although its list was skipped, so a caller waiting for it
    // doesn't hang.
    for (const QFuture<void> &future : {a, b, c})
        iCloudSyncAwait(future);
    QList<QStringList> written;
    for (const auto &call : gated.database.calls)
        written.append(call.names);
    EXPECT_EQ(gated.database.kinds(), (QStringList {"save", "save", "delete"}));
    EXPECT_EQ(written, (QList<QStringList> {{"claude-a"}, {"claude-c"}, {"claude-a"}}));
    // The record of what was sent matches the store at the end: c alone.
    EXPECT_EQ(gated.settings.stringMapValue(ICloudSync::sentClaudesKey())->keys(), QStringList {"claude-c"});
}

TEST(ICloudSync, ASendWhileAnotherRunsReturnsAtOnce)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    gated.database.holding = true;
    const QFuture<void> first = iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon);
    // Unlike a list of sessions, a send that meets a running one is dropped and not queued.
    const QFuture<void> second = iCloudSyncSend(*gated.sync, {iCloudSyncProject(2)}, iCloudSyncNoon);
    EXPECT_TRUE(second.isFinished());
    // Answers the question about availability; the first send then moves on to its save.
    gated.database.releaseOne();
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    gated.database.releaseAll();
    iCloudSyncAwait(first);
    EXPECT_EQ(gated.database.kinds(), (QStringList {"reason", "save"}));
    // The overview comes first in the save. Project 2 doesn't appear, as the second send made no
    // call at all.
    EXPECT_EQ(gated.database.calls[1].names, (QStringList {"overview", iCloudSyncProject(1).recordName()}));
}

TEST(ICloudSync, SwitchingOffWaitsForTheWriteInFlightAndStartsNoOther)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    // Nothing is held yet, so this send runs to its end and leaves two projects recorded as sent.
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1), iCloudSyncProject(2)}, iCloudSyncNoon));

    // The next send saves one project and would delete the other.
    const QFuture<void> send
        = gated.sendHeldAtItsSave({iCloudSyncProject(1, QStringLiteral("New"))}, iCloudSyncNoon.addSecs(5));
    ASSERT_EQ(gated.database.kinds(), (QStringList {"reason", "save"}));

    // The save is still unanswered at this point, so the deletion of the zone has to wait for it.
    const QFuture<void> off = gated.sync->turnOff();
    // The state shows Off at once, before the deletion has started.
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Off {}));
    // Gives a deletion that started too early the time to show up in the log.
    test::runEventLoop(50);
    EXPECT_EQ(gated.database.kinds(), (QStringList {"reason", "save"})) << "the zone is deleted after the save";

    gated.database.releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    // The send would have gone on to delete project 2. It stops after its save instead, and
    // deleting the zone covers that project too.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"reason", "save", "deleteAll"})) << "no delete once off";
    gated.database.releaseAll();
    iCloudSyncAwait(send);
    iCloudSyncAwait(off);
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Off {}));
    EXPECT_FALSE(gated.sync->deletionPending());
    // The late save must not bring its hashes back into the settings, because its records went
    // with the zone.
    EXPECT_FALSE(gated.settings.contains(ICloudSync::sentHashesKey()));
}

TEST(ICloudSync, SwitchingOnAgainBeforeTheWritesEndKeepsWhatTheyWrite)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    // Commands and a stored session are part of the setup, because the session's record must go at
    // the end although the zone stays.
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    iCloudSyncAwait(gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("a"))}));

    // A send is writing when sync goes off and on again.
    const QFuture<void> send
        = gated.sendHeldAtItsSave({iCloudSyncProject(1, QStringLiteral("New"))}, iCloudSyncNoon.addSecs(5));
    ASSERT_EQ(gated.database.held(), 1);
    // The deletion that belongs to this call can't start yet, as the save of the send is still
    // held.
    const QFuture<void> off = gated.sync->turnOff();
    // Switching on again calls that deletion off. If it ran later, it would remove the records
    // that the send is about to store.
    gated.sync->turnOn();
    // From here on calls are answered at once; the save that is already held still needs its
    // release.
    gated.database.holding = false;
    gated.database.releaseAll();
    iCloudSyncAwait(send);
    iCloudSyncAwait(off);

    // The send's records stay and are remembered; the deletion of that Off never ran, but
    // the agent records go, commands being off now.
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon.addSecs(5), 1}));
    EXPECT_FALSE(gated.database.kinds().contains(QStringLiteral("deleteAll")))
        << gated.database.kinds().join(u' ').toStdString();
    EXPECT_EQ(gated.database.calls.last().kind, QStringLiteral("delete"));
    // turnOff took the commands switch down and turnOn doesn't put it back, so the session's
    // record has no place in the store any more.
    EXPECT_EQ(gated.database.calls.last().names, QStringList {SyncSchema::claudeRecordName(QStringLiteral("a"))});
    EXPECT_EQ(gated.settings.stringMapValue(ICloudSync::sentHashesKey())->keys(),
        (QStringList {QStringLiteral("overview"), iCloudSyncProject(1).recordName()}));
    const std::optional<QMap<QString, QString>> claudes = gated.settings.stringMapValue(ICloudSync::sentClaudesKey());
    // Has to hold before the map is read. It is present but empty, as after switching commands
    // off.
    ASSERT_TRUE(claudes.has_value());
    EXPECT_TRUE(claudes->isEmpty());
    // Nothing may go on looking like a deletion in progress after the one that was called off.
    EXPECT_FALSE(gated.sync->isDeleting());

    // Off again: this Off's deletion runs.
    iCloudSyncAwait(gated.sync->turnOff());
    EXPECT_EQ(gated.database.calls.last().kind, QStringLiteral("deleteAll"));
    EXPECT_FALSE(gated.settings.contains(ICloudSync::sentHashesKey()));
}

TEST(ICloudSync, AFolderOpenedToOthersWhileRunningIsRefusedUntilItIsPrivateAgain)
{
    SyncFolder folder;
    ICloudSync sync(folder.database(), folder.settings());
    sync.turnOn();
    iCloudSyncAwait(sync.setAllowsCommands(true));
    iCloudSyncAwait(iCloudSyncSend(sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    ASSERT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon, 1}));
    const QString notPrivate = LocalCloudDatabase::notPrivateText();

    const QString path = folder.path();
    // Opens the folder and then the database file inside it, one at a time, because either one
    // alone has to be enough for a refusal.
    for (const QString &opened : {path, path + QStringLiteral("/records.sqlite")}) {
        SCOPED_TRACE(opened.toStdString());
        // Kept to restore exactly these permissions; the next round and the last send need a
        // private folder.
        const QFile::Permissions before = QFile::permissions(opened);
        ASSERT_TRUE(QFile::setPermissions(opened, before | QFile::ReadOther | QFile::ReadGroup));
        // The new name gives the send something to write, so an unchanged record below shows that
        // it was refused and not just skipped.
        iCloudSyncAwait(iCloudSyncSend(sync, {iCloudSyncProject(1, QStringLiteral("Renamed"))}, iCloudSyncNoon));
        EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Unavailable {notPrivate}));
        iCloudSyncAwait(sync.sendClaudes({iCloudSyncClaude(QStringLiteral("s-1"))}));
        // Sessions report the refusal through claudeError, as the state belongs to the projects.
        EXPECT_EQ(sync.claudeError(), notPrivate);
        ASSERT_TRUE(QFile::setPermissions(opened, before));

        // Nothing was written meanwhile.
        const auto stored = SyncFolder::wait(folder.database().record(iCloudSyncProject(1).recordName()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(SyncRecord::decode<ProjectSnapshot>(stored->payload.value_or(QByteArray()))->name, "<b>x</b>");
        // Still the project and the overview: the session handed in above wasn't stored.
        EXPECT_EQ(iCloudSyncStored(folder).size(), 2);
    }

    // Private again: the next send writes.
    iCloudSyncAwait(iCloudSyncSend(sync, {iCloudSyncProject(1, QStringLiteral("Renamed"))}, iCloudSyncNoon.addSecs(1)));
    // The check is made for each send, so the same service recovers without a restart.
    EXPECT_EQ(sync.state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon.addSecs(1), 1}));
    const auto stored = SyncFolder::wait(folder.database().record(iCloudSyncProject(1).recordName()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(SyncRecord::decode<ProjectSnapshot>(stored->payload.value_or(QByteArray()))->name, "Renamed");
}

TEST(ICloudSync, AnAgentPassHeldAtSwitchOffWritesNothingMore)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    iCloudSyncAwait(gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("a"))}));

    // The next pass saves b and would then delete a.
    gated.database.calls.clear();
    // Switched on after the first pass, which had to finish so that a counts as sent.
    gated.database.holding = true;
    const QFuture<void> pass = gated.sync->sendClaudes({iCloudSyncClaude(QStringLiteral("b"))});
    // Called while the save of b is held, so the zone can't be deleted yet.
    const QFuture<void> off = gated.sync->turnOff();
    EXPECT_EQ(gated.database.kinds(), QStringList {"save"});
    gated.database.releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    // There is no single delete for a between the two calls: the pass ends after its save, and the
    // zone goes as a whole.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"save", "deleteAll"}));
    gated.database.releaseAll();
    iCloudSyncAwait(pass);
    iCloudSyncAwait(off);
    // The save of b succeeded, but after the switch-off it must not be recorded as sent.
    EXPECT_FALSE(gated.settings.contains(ICloudSync::sentClaudesKey()));
}

TEST(ICloudSync, AnAlertSavedAfterCommandsWentOffIsDeletedAgain)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    // Holds both steps of an alert: the question whether alerts are wanted, then the save.
    gated.database.holding = true;
    const ClaudeAlert alert = iCloudSyncAlert(1, iCloudSyncNoon);
    const QFuture<void> sent = gated.sync->sendAlert(alert, iCloudSyncNoon);
    gated.database.releaseOne(); // wants alerts: yes
    ASSERT_TRUE(test::waitUntil([&] { return gated.database.held() == 1; }));
    ASSERT_EQ(gated.database.kinds(), (QStringList {"wants", "save"}));

    // Commands go off while the alert is being saved. Its record can't be removed before that save
    // has been answered.
    const QFuture<void> off = gated.sync->setAllowsCommands(false);
    gated.database.holding = false;
    gated.database.releaseAll();
    iCloudSyncAwait(sent);
    iCloudSyncAwait(off);
    // The delete follows the save. Without it the alert would stay in the store although commands
    // are off.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"wants", "save", "delete"}));
    EXPECT_EQ(gated.database.calls.last().names, QStringList {alert.recordName()});
    // The alert isn't remembered either, so nothing is left to clean up later.
    EXPECT_EQ(gated.settings.dateMapValue(ICloudSync::sentAlertsKey()), (QMap<QString, QDateTime> {}));
}

TEST(ICloudSync, ReusesAYesForTenMinutesAndRemovesAlertsAfterAnHour)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    iCloudSyncAwait(gated.sync->setAllowsCommands(true));
    // 10:00, two hours before noon; the offsets below count seconds from here.
    const QDateTime ten = iCloudSyncNoon.addSecs(-7200);

    // A no is asked again at the next alert, and nothing is saved.
    gated.database.wantsAlerts = false;
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(1, ten), ten));
    gated.database.wantsAlerts = true;
    // Same alert, same time: the no from a moment ago isn't reused, so the phone's new answer
    // takes effect at once.
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(1, ten), ten));
    EXPECT_EQ(gated.database.kinds(), (QStringList {"wants", "wants", "save"}));

    gated.database.calls.clear();
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(2, ten.addSecs(300)), ten.addSecs(300)));
    EXPECT_EQ(gated.database.kinds(), QStringList {"save"}) << "a yes is reused for 600 s";
    // 10:11 is 660 s after the yes of 10:00, so the question is asked again and this answer
    // becomes the one to reuse.
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(3, ten.addSecs(660)), ten.addSecs(660)));
    EXPECT_EQ(gated.database.kinds(), (QStringList {"save", "wants", "save"}));

    // 10:59 keeps the 10:00 alert; 11:00 and later remove it.
    gated.database.calls.clear();
    // 10:59:59 is far more than 600 s after the yes of 10:11, hence the new question. The first
    // alert is 3599 s old and stays.
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(4, ten.addSecs(3599)), ten.addSecs(3599)));
    EXPECT_EQ(gated.database.kinds(), (QStringList {"wants", "save"}));
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(5, ten.addSecs(3601)), ten.addSecs(3601)));
    // The first two entries belong to the alert at 10:59:59. Two seconds later its yes is reused,
    // the new alert is saved, and then the first alert, now 3601 s old, is deleted.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"wants", "save", "save", "delete"}));
    EXPECT_EQ(gated.database.calls.last().names, QStringList {iCloudSyncAlert(1, ten).recordName()});
    // Five alerts were saved and one removed. The alert of 10:05 is not yet an hour old.
    EXPECT_EQ(gated.settings.dateMapValue(ICloudSync::sentAlertsKey())->size(), 4);

    // A future answer time (a clock set back) is not reused.
    gated.database.calls.clear();
    // 10:50 lies before the yes of 10:59:59. Its age would be negative and so below 600 s, which
    // must not pass for a fresh answer.
    iCloudSyncAwait(gated.sync->sendAlert(iCloudSyncAlert(6, ten.addSecs(3000)), ten.addSecs(3000)));
    EXPECT_EQ(gated.database.kinds().first(), "wants");
}

TEST(ICloudSync, AFailedSwitchOffIsRetriedAfterARestartAndByTryAgain)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    // The switch-off fails in the store, so the records may still be there.
    gated.database.deleteAllResult = unexpected(iCloudSyncError(SyncError::notAuthenticated));
    iCloudSyncAwait(gated.sync->turnOff());
    const ICloudSync::State failed = ICloudSync::Failed {QStringLiteral(
        "Couldn’t remove your projects from the sync folder: Unlock your keyring, then try again. Turn it on and "
        "off again to retry.")};
    EXPECT_EQ(gated.sync->state(), failed);
    // The hashes stay, as they tell that there is still something to delete.
    EXPECT_TRUE(gated.settings.contains(ICloudSync::sentHashesKey()));

    gated.restart();
    // The failure text doesn't outlive the restart, but the pending deletion does.
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Off {}));
    EXPECT_TRUE(gated.sync->deletionPending());
    gated.database.calls.clear();
    iCloudSyncAwait(gated.sync->retryPendingDeletion());
    EXPECT_EQ(gated.database.kinds(), QStringList {"deleteAll"});
    // The store still fails in the same way, so the retry shows the same text again.
    EXPECT_EQ(gated.sync->state(), failed);

    // "Try Again" sends, which with sync off retries the deletion.
    gated.database.deleteAllResult = {};
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    // The second deletion is the one started by the send. No question about availability and no
    // save were made, since sync is off.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"deleteAll", "deleteAll"}));
    EXPECT_FALSE(gated.sync->deletionPending());
    EXPECT_FALSE(gated.settings.contains(ICloudSync::lastSentKey()));
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Off {})) << "the failure shown before is over";

    gated.database.calls.clear();
    iCloudSyncAwait(gated.sync->retryPendingDeletion());
    // With the record of what was sent gone, a retry ends without a call to the store.
    EXPECT_TRUE(gated.database.calls.isEmpty()) << "nothing left to delete";
}

TEST(ICloudSync, ALastSendInTheFutureCountsAsDue)
{
    ICloudSyncGated gated;
    gated.sync->turnOn();
    // Records a last send three days ahead of the one that follows.
    const QDateTime ahead = iCloudSyncNoon.addDays(3);
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, ahead));
    gated.database.calls.clear();

    // The clock was set back: the overview's future time is replaced at once.
    iCloudSyncAwait(iCloudSyncSend(*gated.sync, {iCloudSyncProject(1)}, iCloudSyncNoon));
    // The time since the last send is minus three days here. Taken as merely less than 1800 s, it
    // would keep the overview from being written until the clock had caught up.
    EXPECT_EQ(gated.database.kinds(), (QStringList {"reason", "save"}));
    // The project itself is unchanged, so the overview goes alone.
    EXPECT_EQ(gated.database.calls.last().names, QStringList {"overview"});
    EXPECT_EQ(gated.sync->state(), ICloudSync::State(ICloudSync::Sent {iCloudSyncNoon, 1}));
    // The stored time moves back to the present, and the 1800 s count from there again.
    EXPECT_EQ(gated.settings.dateValue(ICloudSync::lastSentKey()), iCloudSyncNoon);
}
