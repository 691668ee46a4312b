// The command inbox following the switches, over a real sync folder: started once and
// stopped once, what belonged to it dropped with its state file, and commands reaching it
// through the store's change feed and through the loop's minute fetch.
#include "ClaudesStateFixture.h"

#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Shell/RemoteNotifications.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"

#include "support/EnvironmentGuard.h"
#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::ClaudesState;
using quorvel::test::claudesSession;
using quorvel::test::claudesStart;
using quorvel::test::finish;
using quorvel::test::SyncFolder;
using quorvel::test::waitUntil;

namespace {

// A start command as the phone writes one, for a project this computer does not know.
PhoneCommand inboxCommand()
{
    return PhoneCommand(QUuid::createUuid(), PhoneCommand::Action::start, QUuid::createUuid(), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
}

// Whether the command's record has left the store: the inbox deletes a batch after its
// handlers.
bool inboxRecordGone(SyncFolder &folder, const PhoneCommand &command)
{
    const Expected<SyncStoredRecord, SyncError> record
        = SyncFolder::wait(folder.database().record(command.recordName()));
    return !record && record.error().code == SyncError::unknownItem;
}

} // namespace

TEST(AppStatePhoneInbox, StartsOnceStopsOnceAndDropsWhatBelongedToIt)
{
    ClaudesState claudes;
    test::EnvironmentGuard dataFolder("QUORVEL_DATA_DIR", claudes.fixture.data.mkdir("app"));
    const QUuid alpha = claudes.addProject("alpha", ProjectStatus::active);
    AppState &state = claudes.make(false);
    QSignalSpy passes(&state, &AppState::claudesChanged);

    // Off: nothing to stop.
    state.updatePhoneCommands();
    EXPECT_FALSE(state.phoneInbox());
    EXPECT_EQ(passes.count(), 0);

    claudes.sync->turnOn();
    ASSERT_TRUE(finish(claudes.sync->setAllowsCommands(true)));
    state.updatePhoneCommands();
    PhoneCommandInbox *inbox = state.phoneInbox();
    ASSERT_TRUE(inbox);
    EXPECT_TRUE(inbox->isStarted());
    EXPECT_EQ(inbox->stateFile(), claudes.fixture.data.filePath("app/PhoneCommandInbox.json"));
    EXPECT_EQ(AppState::phoneInboxStateFile(), inbox->stateFile());
    ASSERT_TRUE(RemoteNotifications::shared());
    EXPECT_EQ(RemoteNotifications::shared()->folder(), claudes.folder.path());
    EXPECT_EQ(passes.count(), 1) << "one pass right after the start";
    state.updatePhoneCommands();
    EXPECT_EQ(state.phoneInbox(), inbox);
    EXPECT_EQ(passes.count(), 1);

    // An agent that needs the user, its alert waiting out a long delay; a state file.
    state.setQuestionAlertDelay(std::chrono::milliseconds(1500));
    claudes.away = true;
    const QUuid tab = claudes.addTab(alpha);
    claudes.event(tab, "SessionStart", claudesStart(1));
    claudes.event(tab, "UserPromptSubmit");
    ASSERT_TRUE(claudes.reaches(claudesSession(1), ClaudeSnapshot::State::working));
    claudes.event(tab, "PermissionRequest");
    ASSERT_TRUE(claudes.reaches(claudesSession(1), ClaudeSnapshot::State::needsYou));
    ASSERT_EQ(state.pendingQuestionAlerts(), QStringList {claudesSession(1)});
    claudes.fixture.data.write("app/PhoneCommandInbox.json", "{}");

    // Off: the inbox, the snapshots, the waiting alert and the state file go.
    ASSERT_TRUE(finish(claudes.sync->setAllowsCommands(false)));
    state.updatePhoneCommands();
    EXPECT_FALSE(state.phoneInbox());
    EXPECT_TRUE(state.sentClaudes().isEmpty());
    EXPECT_TRUE(state.pendingQuestionAlerts().isEmpty());
    EXPECT_TRUE(state.phoneMessages().isEmpty());
    EXPECT_FALSE(QFile::exists(claudes.fixture.data.filePath("app/PhoneCommandInbox.json")));
    // Again: nothing more to do, and no state file to miss.
    state.updatePhoneCommands();
    EXPECT_FALSE(state.phoneInbox());
    test::runEventLoop(2000);
    EXPECT_EQ(claudes.presenceQuestions, 0) << "no alert after commands were switched off";

    // On again: a new inbox, and the agents sent at once.
    const int before = passes.count();
    ASSERT_TRUE(finish(claudes.sync->setAllowsCommands(true)));
    state.updatePhoneCommands();
    ASSERT_TRUE(state.phoneInbox());
    EXPECT_EQ(passes.count(), before + 1);
    EXPECT_EQ(state.sentClaudes().keys(), QStringList {claudesSession(1)});
}

TEST(AppStatePhoneInbox, WithoutASyncServiceNoInboxStarts)
{
    test::AppStateFixture fixture;
    AppState &state = fixture.make();
    state.updatePhoneCommands();
    EXPECT_FALSE(state.phoneInbox());
}

TEST(AppStatePhoneInbox, ACommandSavedByAnotherProcessComesThroughTheChangeFeed)
{
    ClaudesState claudes;
    AppState &state = claudes.make();
    // As the application sets it up: a change fetches the running inbox.
    AppDelegate delegate;
    const QPointer<AppState> held(&state);
    delegate.onRemoteNotification = [held] {
        if (held && held->phoneInbox())
            held->phoneInbox()->fetchChanges();
    };
    state.updatePhoneCommands();
    ASSERT_TRUE(state.phoneInbox());
    const qint64 delivered = RemoteNotifications::shared()->deliveredCount();

    // Another store object (the tool, another process) saves a command; nobody fetches but
    // the wake-up.
    const PhoneCommand command = inboxCommand();
    const auto other = claudes.folder.openAgain();
    ASSERT_TRUE(SyncFolder::wait(other->save({SyncFolder::commandRecord(command)})).hasValue());
    EXPECT_TRUE(waitUntil([&] { return inboxRecordGone(claudes.folder, command); }, 10000));
    EXPECT_GT(RemoteNotifications::shared()->deliveredCount(), delivered);
}

TEST(AppStatePhoneInbox, TheLoopFetchesAMinuteAfterItStarted)
{
    ClaudesState claudes;
    AppState &state = claudes.make();
    ASSERT_FALSE(AppDelegate::shared()) << "no wake-ups here: only the loop fetches";
    test::SyncLoopClock clock(state);
    test::ManualDebounceTimer &pause = *clock.pause;
    const auto passAt = [&](double at) { EXPECT_TRUE(clock.passAt(at)); };
    state.runIPhoneSync();
    ASSERT_TRUE(waitUntil([&] { return pause.isActive(); }));
    ASSERT_TRUE(state.phoneInbox()) << "the pass starts the inbox";

    const PhoneCommand command = inboxCommand();
    ASSERT_TRUE(claudes.folder.writeCommand(command).hasValue());
    passAt(1059);
    test::runEventLoop(300);
    EXPECT_FALSE(inboxRecordGone(claudes.folder, command));
    passAt(1060);
    EXPECT_TRUE(inboxRecordGone(claudes.folder, command)) << "the pass ends after its fetch";
}
