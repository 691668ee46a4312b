#pragma once

// A state whose terminal tabs report their agents through the real hook command, with the
// real sync service over a sync folder of the test's own, and what the folder's store holds
// read back by another store object.
#include "AppStateFixture.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/EventLoopWait.h"
#include "support/SyncFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace quorvel::test {

// The state with a hooks folder for its tabs and the sync service over the folder's store,
// sync on and commands allowed unless told otherwise; the phone has subscribed to alerts.
struct ClaudesState {
    AppStateFixture fixture;
    SyncFolder folder;
    std::unique_ptr<ICloudSync> sync;
    bool away = false;
    int presenceQuestions = 0;

    ClaudesState()
    {
        fixture.hooksFolder = ClaudeHooks::prepareHooksFolder(fixture.data.mkdir("data"));
        sync = std::make_unique<ICloudSync>(folder.database(), *fixture.settings);
        fixture.iPhoneSync = sync.get();
        fixture.syncDatabase = &folder.database();
        EXPECT_TRUE(SyncFolder::wait(
            folder.database().saveSubscription(SyncSchema::alertSubscription(SyncSchema::alertSubscriptionID())))
                        .hasValue());
    }
    ~ClaudesState()
    {
        fixture.state.reset();
        sync.reset();
    }

    AppState &make(bool commandsAllowed = true)
    {
        AppState &state = fixture.make();
        state.setUserPresence([this] {
            ++presenceQuestions;
            return away;
        });
        state.setQuestionAlertDelay(std::chrono::milliseconds(1500));
        if (commandsAllowed) {
            sync->turnOn();
            EXPECT_TRUE(finish(sync->setAllowsCommands(true)));
        }
        return state;
    }

    QUuid addProject(const QString &folderName, ProjectStatus status)
    {
        const QUuid id = fixture.library->addProject(fixture.data.mkdir(folderName)).projectID;
        fixture.library->updateProject(id, [&](Project &project) {
            project.status = status;
            project.name = folderName;
        });
        return id;
    }
    QUuid addTab(const QUuid &projectID)
    {
        return fixture.state->terminals().addTab(*fixture.library->project(projectID), std::nullopt).id;
    }

    // Appends a record the way the agent's hook does: the real hook command run by sh.
    void hook(const QUuid &tab, const QByteArray &payload, bool codex = false)
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(ClaudeHooks::eventsVariable,
            ClaudeHooks::eventsFile(*fixture.state->terminals().claudeFolder(), tab));
        process.setProcessEnvironment(variables);
        process.start(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"),
                codex ? CodexHooks::wholePayloadCommand() : ClaudeHooks::wholePayloadCommand()});
        process.write(payload);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(5000));
    }
    void event(const QUuid &tab, const QString &name, const QString &extra = {}, bool codex = false)
    {
        hook(tab, (R"({"hook_event_name":")" + name + "\"" + extra + "}").toUtf8(), codex);
    }

    std::optional<ClaudeSnapshot::State> sentState(const QString &sessionID) const
    {
        const auto sent = fixture.state->sentClaudes().constFind(sessionID);
        return sent == fixture.state->sentClaudes().cend() ? std::nullopt : std::optional(sent->state);
    }
    bool reaches(const QString &sessionID, ClaudeSnapshot::State state)
    {
        return test::waitUntil([&] { return sentState(sessionID) == state; }, 10000);
    }

    // What the store holds now, read by another store object.
    QList<SyncStoredRecord> stored(const QString &type) const
    {
        QList<SyncStoredRecord> records;
        const auto other = folder.openAgain();
        const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(other->zoneChanges({}));
        // Nothing written yet: the zone is made by the first save.
        if (!changes && changes.error().code == SyncError::zoneNotFound)
            return records;
        EXPECT_TRUE(changes.hasValue());
        if (changes)
            for (const SyncStoredRecord &record : changes->records)
                if (record.type == type)
                    records.append(record);
        return records;
    }
    QList<ClaudeAlert> alerts() const
    {
        QList<ClaudeAlert> found;
        for (const SyncStoredRecord &record : stored(SyncSchema::alertType()))
            if (record.payload)
                if (auto alert = SyncSchema::decodeNamed<ClaudeAlert>(record.name, *record.payload))
                    found.append(*alert);
        return found;
    }
    QStringList claudeNames() const
    {
        QStringList names;
        for (const SyncStoredRecord &record : stored(SyncSchema::claudeType()))
            names.append(record.name);
        names.sort();
        return names;
    }
};

inline QString claudesSession(int number)
{
    return QStringLiteral("2c4d6e8f-1a3b-4c5d-8e9f-%1").arg(number, 12, 10, QLatin1Char('0'));
}

inline QString claudesStart(int number)
{
    return R"(,"session_id":")" + claudesSession(number) + "\"";
}


} // namespace quorvel::test
