// Today sent to a real sync folder, read back by a second store on it; overlapping sends;
// the recent agent sessions from hand-made transcripts and rollouts; the loop's decisions on
// a hand-moved clock; and no service, no file without the setting.
#include "AppStateFixture.h"

#include "Quorvel/Shell/QuorvelApp.h"
#include "Quorvel/Shell/QuorvelProcess.h"
#include "QuorvelCore/Agents/TranscriptFixtures.h"
#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Sync/SyncOverview.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"
#include "support/SyncFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;
using quorvel::test::SyncFolder;
namespace t = quorvel::test::transcript;

namespace {

// A project of the library in a new folder, with the given status and name.
QUuid addSyncProject(AppStateFixture &fixture, const QString &folder, ProjectStatus status, const QString &name)
{
    const QUuid id = fixture.library->addProject(fixture.data.mkdir(folder)).projectID;
    fixture.library->updateProject(id, [&](Project &project) {
        project.status = status;
        project.name = name;
    });
    return id;
}

// The fixture's state with a sync service over the folder's store, sync on.
struct SyncedState {
    AppStateFixture fixture;
    SyncFolder folder;
    std::unique_ptr<ICloudSync> sync;

    SyncedState()
    {
        sync = std::make_unique<ICloudSync>(folder.database(), *fixture.settings);
        fixture.iPhoneSync = sync.get();
    }
    ~SyncedState()
    {
        fixture.state.reset();
        sync.reset();
    }
};

} // namespace

TEST(AppStateSync, SendsEachTodayProjectOnceAndTheOverviewForAnotherStoreToRead)
{
    SyncedState synced;
    AppStateFixture &fixture = synced.fixture;
    const QUuid alpha = addSyncProject(fixture, "alpha", ProjectStatus::active, "<b>Alpha</b>");
    const QUuid beta = addSyncProject(fixture, "beta", ProjectStatus::planning, "Beta");
    addSyncProject(fixture, "gamma", ProjectStatus::shipped, "Gamma");
    // A later project with the id of an earlier one: the first wins.
    const QUuid copy = addSyncProject(fixture, "copy", ProjectStatus::active, "Copy");
    fixture.library->updateProject(copy, [&](Project &project) { project.id = alpha; });
    // Beta's folder is gone.
    ASSERT_TRUE(QDir(fixture.data.filePath("beta")).removeRecursively());
    fixture.library->refreshFolderAvailability();
    AppState &state = fixture.make();
    synced.sync->turnOn();

    const QFuture<QList<ProjectSnapshot>> built = state.iPhoneSnapshots();
    ASSERT_TRUE(finish(built));
    const QList<ProjectSnapshot> snapshots = built.result();
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_EQ(snapshots[0].id, alpha);
    EXPECT_EQ(snapshots[0].name, "<b>Alpha</b>");
    EXPECT_FALSE(snapshots[0].folderMissing);
    EXPECT_EQ(snapshots[1].id, beta);
    EXPECT_TRUE(snapshots[1].folderMissing);
    EXPECT_FALSE(snapshots[1].week);
    // Commands are off: no sessions at all.
    EXPECT_FALSE(snapshots[0].recentSessions);
    EXPECT_FALSE(snapshots[0].gitHub);

    ASSERT_TRUE(finish(state.sendToIPhone()));
    EXPECT_TRUE(std::holds_alternative<ICloudSync::Sent>(synced.sync->state()));

    const auto other = synced.folder.openAgain();
    const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(other->zoneChanges({}));
    ASSERT_TRUE(changes.hasValue());
    QMap<QString, SyncStoredRecord> records;
    for (const SyncStoredRecord &record : changes->records)
        records.insert(record.name, record);
    QStringList names {
        SyncSchema::overviewName(), SyncSchema::projectRecordName(alpha), SyncSchema::projectRecordName(beta)};
    names.sort();
    EXPECT_EQ(records.keys(), names);
    const SyncStoredRecord &alphaRecord = records[SyncSchema::projectRecordName(alpha)];
    ASSERT_TRUE(alphaRecord.payload);
    const Expected<ProjectSnapshot, QString> alphaRead = SyncSchema::decode<ProjectSnapshot>(*alphaRecord.payload);
    ASSERT_TRUE(alphaRead.hasValue());
    EXPECT_EQ(alphaRead->name, "<b>Alpha</b>");
    const SyncStoredRecord &overviewRecord = records[SyncSchema::overviewName()];
    ASSERT_TRUE(overviewRecord.payload);
    const Expected<SyncOverview, QString> overview = SyncSchema::decode<SyncOverview>(*overviewRecord.payload);
    ASSERT_TRUE(overview.hasValue());
    EXPECT_EQ(overview->projectCount, 2);
    EXPECT_EQ(overview->todayStatuses, state.pageLayout().todayStatusOrder());
}

TEST(AppStateSync, SharedRunsServeEveryRequestOnceAndCancelWhatIsOwedWhenGone)
{
    QList<RunCoalescer::End> ends;
    auto runs = std::make_unique<RunCoalescer>([&](RunCoalescer::End end) { ends.append(std::move(end)); });
    const QFuture<void> first = runs->request();
    const QFuture<void> second = runs->request();
    const QFuture<void> third = runs->request();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(runs->isRunning());

    // The first run's end, called twice, starts the one queued run once.
    const RunCoalescer::End firstEnd = ends.first();
    firstEnd();
    firstEnd();
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    ASSERT_EQ(ends.size(), 2);
    ends.last()();
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(third.isFinished());
    EXPECT_FALSE(runs->isRunning());

    // Gone while a run goes and one is queued: the queued one is cancelled, and the running
    // one's late end finishes only its own future.
    const QFuture<void> running = runs->request();
    const QFuture<void> queued = runs->request();
    const RunCoalescer::End lateEnd = ends.last();
    ends.clear();
    runs.reset();
    lateEnd();
    EXPECT_TRUE(queued.isCanceled());
    EXPECT_TRUE(running.isFinished());
}

TEST(AppStateSync, OverlappingSendsShareOneBuildInFlightAndOneQueued)
{
    SyncedState synced;
    AppStateFixture &fixture = synced.fixture;
    addSyncProject(fixture, "alpha", ProjectStatus::active, "Alpha");
    AppState &state = fixture.make();

    // Sync off: nothing is built.
    EXPECT_TRUE(state.sendToIPhone().isFinished());
    EXPECT_EQ(state.iPhoneSendBuilds(), 0);

    synced.sync->turnOn();
    const QFuture<void> first = state.sendToIPhone();
    const QFuture<void> second = state.sendToIPhone();
    const QFuture<void> third = state.sendToIPhone();
    EXPECT_EQ(state.iPhoneSendBuilds(), 1);
    ASSERT_TRUE(finish(first));
    ASSERT_TRUE(finish(second));
    ASSERT_TRUE(finish(third));
    EXPECT_EQ(state.iPhoneSendBuilds(), 2);
    // The queued build ran after the first had ended and sent: its send found nothing new.
    EXPECT_TRUE(std::holds_alternative<ICloudSync::Sent>(synced.sync->state()));

    // A call once all is over starts a build of its own.
    ASSERT_TRUE(finish(state.sendToIPhone()));
    EXPECT_EQ(state.iPhoneSendBuilds(), 3);
}

TEST(AppStateSync, SnapshotsAskGitHubForTheFirstLinkedRepositoryOnlyWhileSignedIn)
{
    test::StandIn standIn;
    test::FakeGitHub gitHub {standIn.server};
    test::FixedClock clock;
    test::RecordingSleep sleep;
    gitHub.route = [&](const auto &request, const QString &) {
        if (request.path.startsWith("/repos/acme/broken/"))
            return test::LoopbackHttpServer::Response::json(R"({"message":"boom"})", 500);
        if (request.path.endsWith("/actions/runs"))
            return test::LoopbackHttpServer::Response::json(R"({"workflow_runs":[]})");
        return test::LoopbackHttpServer::Response::json("[]");
    };
    GitHubAccounts accounts({{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}}, standIn.http,
        std::make_shared<test::MemoryStore>(), sleep.function(), clock.function(),
        GitHubHosts {standIn.base(), standIn.base()});
    QSignalSpy ended(&accounts, &GitHubAccounts::signInEnded);
    accounts.beginSignIn();
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_FALSE(accounts.logins().isEmpty());

    AppStateFixture fixture;
    ProjectLibrary &library = *fixture.library;
    // Alpha links two repositories (its main folder's first), beta one whose fetch fails.
    const QUuid alpha = addSyncProject(fixture, "alpha", ProjectStatus::active, "Alpha");
    library.linkGitHubRepository(*GitHubRepository::make("acme", "first"), alpha);
    const QUuid extra = library.addFolder(fixture.data.mkdir("alpha-docs"), alpha).id;
    library.linkGitHubRepository(*GitHubRepository::make("acme", "second"), extra, alpha);
    ASSERT_EQ(library.project(alpha)->linkedRepositories().size(), 2);
    const QUuid beta = addSyncProject(fixture, "beta", ProjectStatus::active, "Beta");
    library.linkGitHubRepository(*GitHubRepository::make("acme", "broken"), beta);
    AppState &state = fixture.make();
    state.setClock(clock.function());
    const auto requestsTo = [&](const QString &repository) {
        qsizetype count = 0;
        for (const QString &path : {"/pulls", "/actions/runs", "/issues"})
            count += standIn.server.requestsTo(("/repos/acme/" + repository + path).toUtf8()).size();
        return count;
    };

    // Signed out: the linked repository without any activity, and nothing is asked.
    const QFuture<QList<ProjectSnapshot>> signedOut = state.iPhoneSnapshots();
    ASSERT_TRUE(finish(signedOut));
    ASSERT_EQ(signedOut.result().size(), 2);
    ASSERT_TRUE(signedOut.result()[0].gitHub);
    EXPECT_EQ(signedOut.result()[0].gitHub->repository, "acme/first");
    EXPECT_FALSE(signedOut.result()[0].gitHub->openPullRequestCount);
    EXPECT_EQ(requestsTo("first") + requestsTo("broken"), 0);

    state.setGitHub(&accounts);
    const QFuture<QList<ProjectSnapshot>> signedIn = state.iPhoneSnapshots();
    ASSERT_TRUE(finish(signedIn));
    const QList<ProjectSnapshot> snapshots = signedIn.result();
    ASSERT_EQ(snapshots.size(), 2);
    ASSERT_TRUE(snapshots[0].gitHub);
    EXPECT_EQ(snapshots[0].gitHub->repository, "acme/first");
    EXPECT_EQ(snapshots[0].gitHub->openPullRequestCount, 0);
    EXPECT_GT(requestsTo("first"), 0);
    EXPECT_EQ(requestsTo("second"), 0);
    // A failed fetch leaves only that snapshot without activity.
    EXPECT_GT(requestsTo("broken"), 0);
    ASSERT_TRUE(snapshots[1].gitHub);
    EXPECT_FALSE(snapshots[1].gitHub->openPullRequestCount);
    state.setGitHub(nullptr);
}

namespace {

QString syncIso(qint64 minute)
{
    return QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC).addSecs(minute * 60).toString(Qt::ISODateWithMs);
}

QString syncSessionID(int number)
{
    return QStringLiteral("7b1e2f3b-0c9d-4e8f-9a7b-%1").arg(number, 12, 10, QLatin1Char('0'));
}

void writeSyncClaudeChat(AppStateFixture &fixture, const QString &folder, int number, qint64 minute)
{
    fixture.data.write("claude/projects/" + ClaudeHistory::folderName(folder) + "/" + syncSessionID(number) + ".jsonl",
        t::lines({t::user("chat " + QString::number(number), syncIso(minute - 5)),
            t::assistant({t::textBlock("ok")}, syncIso(minute))}));
}

void writeSyncCodexRollout(AppStateFixture &fixture, const QString &folder, const QString &id, qint64 minute)
{
    const QByteArray time = syncIso(minute).toUtf8();
    const QString file = "codex/sessions/2025/03/04/rollout-" + id + ".jsonl";
    fixture.data.write(file,
        R"({"timestamp":")" + time + R"(","type":"session_meta","payload":{"id":")" + id.toUtf8() + R"(","cwd":")"
            + folder.toUtf8() + R"("}})" + "\n" + R"({"timestamp":")" + time
            + R"(","type":"event_msg","payload":{"type":"user_message","message":"codex )" + id.toUtf8() + R"("}})"
            + "\n");
    // Codex counts the file's last change as activity too.
    QFile written(fixture.data.filePath(file));
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    ASSERT_TRUE(written.setFileTime(
        QDateTime::fromString(syncIso(minute), Qt::ISODateWithMs), QFileDevice::FileModificationTime));
}

std::optional<QList<ProjectSnapshot::RecentSession>> syncRecentSessions(AppState &state, const QUuid &projectID)
{
    const QFuture<std::optional<QList<ProjectSnapshot::RecentSession>>> read
        = state.recentSessions(*state.library().project(projectID));
    EXPECT_TRUE(finish(read));
    return read.result();
}

} // namespace

TEST(AppStateSync, RecentSessionsAreTheTenNewestOfBothAgentsWhileCommandsAreAllowed)
{
    SyncedState synced;
    AppStateFixture &fixture = synced.fixture;
    const QUuid alpha = addSyncProject(fixture, "alpha", ProjectStatus::active, "Alpha");
    const QUuid gone = addSyncProject(fixture, "gone", ProjectStatus::active, "Gone");
    const QString folder = fixture.library->project(alpha)->folderPath;
    // Eleven sessions: Claude Code at minutes 1 to 8; Codex at minute 8 beside Claude's, and
    // two older than every Claude session.
    for (int number = 1; number <= 8; ++number)
        writeSyncClaudeChat(fixture, folder, number, number);
    writeSyncCodexRollout(fixture, folder, syncSessionID(108), 8);
    writeSyncCodexRollout(fixture, folder, syncSessionID(100), 0);
    writeSyncCodexRollout(fixture, folder, syncSessionID(99), -1);
    ASSERT_TRUE(QDir(fixture.data.filePath("gone")).removeRecursively());
    fixture.library->refreshFolderAvailability();
    AppState &state = fixture.make();

    // Sync off, then on without commands: nothing, not an empty list.
    EXPECT_EQ(syncRecentSessions(state, alpha), std::nullopt);
    synced.sync->turnOn();
    EXPECT_EQ(syncRecentSessions(state, alpha), std::nullopt);
    ASSERT_TRUE(finish(synced.sync->setAllowsCommands(true)));
    ASSERT_TRUE(synced.sync->commandsAllowed());

    const auto sessions = syncRecentSessions(state, alpha);
    ASSERT_TRUE(sessions);
    // The ten newest; on equal times Claude Code first.
    QStringList ids;
    QList<CodingAgent> agents;
    for (const ProjectSnapshot::RecentSession &session : *sessions) {
        ids.append(session.id);
        agents.append(session.codingAgent());
    }
    QStringList expected {syncSessionID(8), syncSessionID(108)};
    for (int number = 7; number >= 1; --number)
        expected.append(syncSessionID(number));
    expected.append(syncSessionID(100));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(agents[0], CodingAgent::claude);
    EXPECT_EQ(agents[1], CodingAgent::codex);
    EXPECT_EQ(sessions->first().title, "chat 8");

    EXPECT_EQ(syncRecentSessions(state, gone), std::make_optional(QList<ProjectSnapshot::RecentSession>()));
}

TEST(AppStateSync, TheLoopSendsWhenNothingWasSentTheGenerationMovedOrFifteenMinutesPassed)
{
    SyncedState synced;
    AppState &state = synced.fixture.make();
    test::SyncLoopClock clock(state);
    test::ManualDebounceTimer &pause = *clock.pause;
    const auto passAt = [&](double at) { EXPECT_TRUE(clock.passAt(at)); };

    // Sync off at launch: the loop runs, sends nothing.
    state.runIPhoneSync();
    EXPECT_TRUE(pause.isActive());
    EXPECT_EQ(pause.delay(), std::chrono::seconds(10));
    EXPECT_EQ(state.iPhoneSendBuilds(), 0);
    // An idle pass touches no store: the folder is not even made.
    EXPECT_FALSE(QFileInfo::exists(synced.folder.path()));
    state.runIPhoneSync(); // once only
    EXPECT_EQ(pause.starts(), 1);

    // Turned on five minutes later: the next pass sends, nothing having been sent yet.
    synced.sync->turnOn();
    passAt(1300);
    EXPECT_EQ(state.iPhoneSendBuilds(), 1);

    struct Pass {
        double at;
        bool raiseGeneration;
        qint64 builds;
    };
    const Pass passes[] = {
        {1310, false, 1}, // nothing new
        {1330, true, 2}, // the generation moved 30 s after the send
        {1340, false, 2},
        {1330 + 899, false, 2},
        {1330 + 900, false, 3}, // fifteen minutes after the loop's last send
        {1330 + 910, false, 3},
    };
    for (const Pass &pass : passes) {
        if (pass.raiseGeneration)
            state.raiseRefreshGeneration();
        passAt(pass.at);
        EXPECT_EQ(state.iPhoneSendBuilds(), pass.builds) << "at " << pass.at;
    }

    // A send by another caller does not move the loop's last send.
    ASSERT_TRUE(finish(state.sendToIPhone()));
    EXPECT_EQ(state.iPhoneSendBuilds(), 4);
    passAt(1330 + 1799);
    EXPECT_EQ(state.iPhoneSendBuilds(), 4);
    passAt(1330 + 1800);
    EXPECT_EQ(state.iPhoneSendBuilds(), 5);

    // Switched off: the loop goes on, sending nothing, whatever the generation.
    ASSERT_TRUE(finish(synced.sync->turnOff()));
    state.raiseRefreshGeneration();
    passAt(9000);
    EXPECT_EQ(state.iPhoneSendBuilds(), 5);
}

TEST(AppStateSync, WithoutTheSettingThereIsNoServiceAndNothingIsWritten)
{
    test::TempDir dir;
    Settings settings(dir.filePath("settings.ini"));
    EXPECT_FALSE(QuorvelApp::makeSync(settings).service);
    settings.setString(ICloudEntitlements::containerKey(), QStringLiteral("relative/sync"));
    EXPECT_FALSE(QuorvelApp::makeSync(settings).service);

    // With a folder named, making the service touches nothing yet.
    settings.setString(ICloudEntitlements::containerKey(), dir.filePath("sync"));
    {
        const QuorvelApp::Sync sync = QuorvelApp::makeSync(settings);
        EXPECT_TRUE(sync.service);
        EXPECT_TRUE(sync.database);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("sync")));

    // A state without a service sends nothing, reads no sessions and runs no loop.
    AppStateFixture fixture;
    addSyncProject(fixture, "alpha", ProjectStatus::active, "Alpha");
    AppState &state = fixture.make();
    auto timer = std::make_unique<test::ManualDebounceTimer>();
    test::ManualDebounceTimer &pause = *timer;
    state.setIPhoneSyncClock([] { return 0.0; }, std::move(timer));
    state.runIPhoneSync();
    EXPECT_EQ(pause.starts(), 0);
    EXPECT_TRUE(state.sendToIPhone().isFinished());
    EXPECT_EQ(state.iPhoneSendBuilds(), 0);
    EXPECT_EQ(syncRecentSessions(state, fixture.library->projects().first().id), std::nullopt);
}

TEST(AppStateSync, TheApplicationWritesTodayIntoTheSyncFolderForAnotherProcessToRead)
{
    test::QuorvelHome home;
    const QString container = home.root.filePath("sync");
    QUuid projectID;
    {
        ProjectLibrary library(
            LibraryStorage(home.dataFolder() + "/library.json"), FolderLocator {}, std::chrono::milliseconds(0));
        projectID = library.addProject(home.root.mkdir("projects/alpha")).projectID;
        library.updateProject(projectID, [](Project &project) { project.status = ProjectStatus::active; });
        library.saveNow();
    }
    {
        Settings settings(home.root.filePath("config/Quorvel/Quorvel.ini"));
        settings.setString(ICloudEntitlements::containerKey(), container);
        settings.setBool(ICloudSync::enabledKey(), true);
        settings.sync();
    }

    const auto process = home.start();
    const QString appID = QStringLiteral(QUORVEL_APP_ID_FOR_TESTS);
    // Another store on the folder, as a second process would open it.
    std::optional<ProjectSnapshot> read;
    QDeadlineTimer deadline(60000);
    while (!read && !deadline.hasExpired() && process->state() == QProcess::Running) {
        QThread::msleep(200);
        if (!QFileInfo::exists(container + "/" + LocalCloudDatabase::changeFeedName()))
            continue;
        LocalCloudDatabase other(container, appID);
        const Expected<SyncStoredRecord, SyncError> record
            = SyncFolder::wait(other.record(SyncSchema::projectRecordName(projectID)));
        if (record && record->payload)
            read = SyncSchema::decodeNamed<ProjectSnapshot>(record->name, *record->payload);
    }
    process->terminate();
    process->waitForFinished(30000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, projectID);

    // The key leaves the session's keyring with the folder.
    LocalCloudDatabase other(container, appID);
    const Expected<QString, SyncError> id = SyncFolder::wait(other.storeID());
    ASSERT_TRUE(id.hasValue());
    KeychainCredentialStore(LocalCloudDatabase::keyringService(appID), *id).remove();
}
