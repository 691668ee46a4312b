/*
 * Runs the sync check against throwaway sync folders and compares its printed lines and exit
 * status with the expected ones. Three tests start the real program with --icloud-check while a
 * store object of the test's own works on the same folder; this shows what the check leaves behind
 * and how it shares the folder. Another runs the steps on a thread in this process, so that the
 * test can disturb the folder at set points between them. The last one checks only how errors are
 * put into words.
 */
#include "Quorvel/Shell/ICloudCheck.h"
#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/QuorvelProcess.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncSchema.h"
#include "support/EventLoopWait.h"
#include "support/SyncFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace quorvel::test {
namespace {

const QString checkHeading = QStringLiteral("Quorvel sync check");
// The order is that of the steps, and it matters: a run that fails is compared with the beginning
// of this list, a run that passes with the whole of it.
const QStringList checkStepLines = {
    QStringLiteral("✓ Sync folder and keyring"),
    QStringLiteral("✓ Save a sample project, overview, Claude, and command, and in Development an alert (encrypted)"),
    QStringLiteral("✓ Read them back"),
    QStringLiteral("✓ Read the command with the command inbox, as Quorvel does, and delete it"),
    QStringLiteral("✓ Delete the sample records"),
    QStringLiteral("✓ Save and delete a subscription for new alerts, as the phone-command tool saves one"),
    QStringLiteral("✓ The sync folder works in this build"),
};

// A sync folder that the real quorvel of a QuorvelHome uses, with a store object of the
// test's own on it under the application's id, so both share one key in the keyring.
struct CheckedFolder {
    // Members are destroyed in reverse order after the destructor's body, so the store object goes
    // first, then the folder, then the home.
    QuorvelHome home;
    SyncFolder folder;
    std::unique_ptr<LocalCloudDatabase> database;

    explicit CheckedFolder(const QString &environment = QString())
    {
        // The child process reads this file at its start, so the container and environment have to
        // be on disk, by way of sync(), before start() is called.
        Settings settings(home.root.filePath(QStringLiteral("config/Quorvel/Quorvel.ini")));
        settings.setString(ICloudEntitlements::containerKey(), folder.path());
        // With no environment given the key stays unset, and the check then reports Development.
        if (!environment.isEmpty())
            settings.setString(ICloudEntitlements::environmentKey(), environment);
        settings.sync();
        database = std::make_unique<LocalCloudDatabase>(folder.path(), QString::fromLatin1(build::appID));
    }
    ~CheckedFolder()
    {
        // The keyring entry is filed under the store's ID, which is asked from the store. If no
        // store file was made, as in the refused folder, the cleanup ends here.
        if (!QFile::exists(folder.path() + QStringLiteral("/records.sqlite")))
            return;
        const Expected<QString, SyncError> id = SyncFolder::wait(database->storeID());
        if (id)
            KeychainCredentialStore(LocalCloudDatabase::keyringService(QString::fromLatin1(build::appID)), *id)
                .remove();
    }

    std::unique_ptr<QProcess> start() const { return home.start({QStringLiteral("--icloud-check")}); }

    // The settings folders the check made under the cache folder and left behind.
    QStringList leftSettingsFolders() const
    {
        // Hidden and system entries are included so that a leftover of any kind shows up in the
        // list.
        return QDir(home.root.filePath(QStringLiteral("cache/Quorvel")))
            .entryList({QStringLiteral("sync-check-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

// A status of -1 means that the process crashed or the steps gave no result; it can't be mistaken
// for the expected 0 or 1.
struct CheckRun {
    QStringList lines;
    int status = -1;
};

// Waits for the check to end and takes its standard output apart. Standard error is left in the
// process, so a caller can still read it.
CheckRun finishCheck(QProcess &process)
{
    CheckRun run;
    // The process may have ended already, as it has after the loop in the shared folder test, and
    // waitForFinished() returns false for a process that isn't running.
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(60000));
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // Output of "a\nb\n" splits into "a", "b" and an empty string. Taking the last one off checks
    // the final line feed and leaves just the printed lines.
    EXPECT_EQ(run.lines.takeLast(), QString()) << "the output ends with a line feed";
    return run;
}

// Fresh random IDs on each call keep one test command apart from another and from the check's own
// sample.
PhoneCommand checkTestCommand()
{
    return PhoneCommand(QUuid::createUuid(), PhoneCommand::Action::addTask, QUuid::createUuid(), std::nullopt,
        QStringLiteral("Buy milk"), QStringLiteral("next"), std::nullopt, QDateTime::currentDateTimeUtc());
}

// Runs once per environment, since the alert sample is written in Development only, and looks at
// the zone afterwards through the test's own store.
TEST(ICloudCheck, PassesLeavesNothingBehindAndLeavesOtherCommandsAlone)
{
    for (const QString &environment : {QStringLiteral("Development"), QStringLiteral("Production")}) {
        SCOPED_TRACE(environment.toStdString());
        CheckedFolder checked(environment);
        // A command for Quorvel waits in the zone: the check must neither take nor delete it.
        const PhoneCommand waiting = checkTestCommand();
        const SyncRecord waitingRecord = SyncFolder::commandRecord(waiting);
        ASSERT_TRUE(SyncFolder::wait(checked.database->save({waitingRecord})).hasValue());

        auto process = checked.start();
        const CheckRun run = finishCheck(*process);
        EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
        // Nine lines in all: the heading, the folder with its environment, and the seven steps.
        EXPECT_EQ(run.lines,
            QStringList({checkHeading,
                QStringLiteral("✓ Sync folder %1, %2 environment").arg(checked.folder.path(), environment)})
                + checkStepLines);
        EXPECT_EQ(process->readAllStandardError(), QByteArray());

        const Expected<SyncZoneChanges, SyncError> zone = SyncFolder::wait(checked.database->zoneChanges({}));
        ASSERT_TRUE(zone.hasValue());
        // The check's records are listed under deletedNames by now, so the waiting command has to
        // be the only live record.
        ASSERT_EQ(zone->records.size(), 1);
        EXPECT_EQ(zone->records[0].name, waitingRecord.name);
        EXPECT_EQ(zone->records[0].payload, waitingRecord.payload);
        // Every sample record was written and deleted again; the alert only in Development.
        QStringList kinds;
        // Cuts the random part off a name: "check-project-1234" keeps its first two sections and
        // gives "check-project", while "command-1234" keeps one and gives "command".
        for (const QString &name : zone->deletedNames)
            kinds.append(name.section(u'-', 0, name.startsWith(QLatin1String("check-")) ? 1 : 0));
        // Sorted because the order of deletions isn't part of what is tested. The expected list is
        // in the same order, also with "check-alert" put in front.
        kinds.sort();
        QStringList expected = {QStringLiteral("check-claude"), QStringLiteral("check-overview"),
            QStringLiteral("check-project"), QStringLiteral("command")};
        if (environment == QLatin1String("Development"))
            expected.prepend(QStringLiteral("check-alert"));
        // The lists must match entry for entry, so a sample that was written twice under two names
        // would fail here too.
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(checked.leftSettingsFolders(), QStringList());
    }
}

// Keeps writing to and reading from the folder while the check runs in another process, then looks
// at both sides: the check must pass, and the test's own records must survive.
TEST(ICloudCheck, SharesTheFolderWithAnotherProcessWhileItRuns)
{
    CheckedFolder checked;
    // The test's store writes first and so makes the key: the check must seal with it.
    QList<SyncRecord> ours;
    // A failed ASSERT in here leaves only the lambda. The record is added to the list after its
    // save succeeded, so the last loop looks only for records the store accepted.
    const auto writeOne = [&] {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Ours %1").arg(ours.size());
        project.folderPath = QStringLiteral("/");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        project.createdAt = now;
        project.updatedAt = now;
        const Expected<SyncRecord, QString> record = SyncRecord::project(ProjectSnapshot::make(project, nullptr,
            nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, now));
        ASSERT_TRUE(record.hasValue());
        const SyncResult saved = SyncFolder::wait(checked.database->save({*record}));
        ASSERT_TRUE(saved.hasValue()) << saved.error().description.toStdString();
        ours.append(*record);
    };
    writeOne();

    auto process = checked.start();
    // Write and read while the check runs; neither side may fail on the other's lock.
    QByteArray token;
    QSet<QString> seenNames;
    QList<SyncStoredRecord> seenSamples;
    bool running = true;
    // The state is taken at the top, before the write and the read. When the process ends during a
    // pass, the next one still reads, and only then does the loop stop.
    while (running) {
        // One more read after the end sees the check's last deletions.
        running = process->state() != QProcess::NotRunning;
        if (running)
            writeOne();
        const Expected<SyncZoneChanges, SyncError> changes = SyncFolder::wait(checked.database->zoneChanges(token));
        ASSERT_TRUE(changes.hasValue()) << changes.error().description.toStdString();
        // The token carries over to the next pass, so each read returns what changed since the one
        // before instead of the whole zone.
        token = changes->token;
        for (const SyncStoredRecord &record : changes->records) {
            // Names are collected from live and from deleted records, because a sample can be
            // written and deleted between two reads and then shows up only as deleted.
            seenNames.insert(record.name);
            if (record.name.startsWith(QLatin1String("check-")))
                seenSamples.append(record);
        }
        for (const QString &name : changes->deletedNames)
            seenNames.insert(name);
        // Paces the loop at up to 20 ms a pass and lets QProcess notice the exit of the child,
        // which state() reports at the top.
        process->waitForFinished(20);
    }
    const CheckRun run = finishCheck(*process);
    EXPECT_EQ(run.status, 0) << run.lines.join(u'\n').toStdString();
    // Skips the heading and the line with the folder's path, which is checked in the test before.
    EXPECT_EQ(run.lines.mid(2), checkStepLines);

    // The test saw the check's records come and go, and what it caught of them opens with
    // the shared key.
    for (const QString &prefix : {QStringLiteral("check-project-"), QStringLiteral("check-overview-"),
             QStringLiteral("check-claude-"), QStringLiteral("check-alert-")}) {
        // The alert is expected as well, since a folder without a set environment is checked as
        // Development.
        EXPECT_TRUE(std::any_of(seenNames.begin(), seenNames.end(), [&](const QString &name) {
            return name.startsWith(prefix);
        })) << prefix.toStdString();
    }
    // Which samples were caught alive depends on timing, so the test asks for none in particular.
    // One that was caught must have a payload.
    for (const SyncStoredRecord &sample : seenSamples)
        EXPECT_TRUE(sample.payload.has_value()) << sample.name.toStdString();
    for (const SyncStoredRecord &sample : seenSamples) {
        if (sample.type == SyncRecord::projectType() && sample.payload) {
            const Expected<ProjectSnapshot, QString> snapshot = SyncSchema::decode<ProjectSnapshot>(*sample.payload);
            ASSERT_TRUE(snapshot.hasValue());
            // The sample project carries the check's heading as its name, so this shows that the
            // payload was really decoded and not just present.
            EXPECT_EQ(snapshot->name, checkHeading);
        }
    }
    // Every record the test wrote during the run is still there, whole.
    for (const SyncRecord &record : ours) {
        // Reads by name from the store instead of trusting the changes seen in the loop, which
        // ended while both processes had been writing.
        const Expected<SyncStoredRecord, SyncError> stored = SyncFolder::wait(checked.database->record(record.name));
        ASSERT_TRUE(stored.hasValue()) << record.name.toStdString();
        EXPECT_EQ(stored->payload, std::optional<QByteArray>(record.payload));
    }
}

TEST(ICloudCheck, RefusesAFolderThatIsNotPrivate)
{
    CheckedFolder checked;
    ASSERT_TRUE(QDir().mkpath(checked.folder.path()));
    // Mode 0755 lets other users list and enter the folder, which is enough for the check to
    // refuse it.
    ASSERT_EQ(::chmod(QFile::encodeName(checked.folder.path()).constData(), 0755), 0);

    auto process = checked.start();
    const CheckRun run = finishCheck(*process);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines,
        QStringList(
            {checkHeading, QStringLiteral("✓ Sync folder %1, Development environment").arg(checked.folder.path()),
                QStringLiteral("✗ Sync folder and keyring: The sync folder isn’t private to you "
                               "on this computer.")}));
    // The refusal has to come before the store is made, or there would be a database in a folder
    // that others can open.
    EXPECT_FALSE(QFile::exists(checked.folder.path() + QStringLiteral("/records.sqlite")));
}

// The check's steps in this process, on the checked folder, with `between` acting at the
// check's points as another program would.
CheckRun checkInProcess(const CheckedFolder &checked,
    std::function<void(ICloudCheck::Point point, const QList<SyncRecord> &sample)> between)
{
    // The other thread writes the lines and the status into this object. It is returned only after
    // wait(), which has no time limit, so nothing writes to it any more by then.
    CheckRun run;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        run.status = ICloudCheck::runSteps({checked.folder.path(), QStringLiteral("Development"),
            [&run](const QString &line) { run.lines.append(line); }, std::move(between)});
    }));
    thread->start();
    EXPECT_TRUE(test::waitUntil([&] { return thread->isFinished(); }, 60000));
    thread->wait();
    return run;
}

SyncRecord checkSampleOf(const QList<SyncRecord> &sample, const QString &type)
{
    const auto found
        = std::find_if(sample.begin(), sample.end(), [&](const SyncRecord &record) { return record.type == type; });
    EXPECT_NE(found, sample.end()) << type.toStdString();
    // A missing type has already failed the test above. The empty record keeps the caller from
    // dereferencing the end iterator.
    return found != sample.end() ? *found : SyncRecord();
}

// Each case does one piece of damage at one point of the run and expects the step that follows to
// notice it, with its own message on the last line.
TEST(ICloudCheck, EachFailingStepSaysWhatFailedAndEndsWithStatusOne)
{
    using ICloudCheck::Point;
    const QString inboxStep = QStringLiteral("Read the command with the command inbox, as Quorvel does, and delete it");
    const struct {
        const char *what;
        Point point;
        // Acts on the folder through a store of the test's own, sharing the check's key.
        std::function<void(LocalCloudDatabase &database, const QString &folder, const QList<SyncRecord> &sample)> act;
        QString lastLine;
    } cases[] = {
        {"another writer changes the overview", Point::beforeReadBack,
            [](LocalCloudDatabase &database, const QString &, const QList<SyncRecord> &sample) {
                // The copy keeps the sample's name, so saving it replaces the overview under the
                // check's eyes while the record itself still exists.
                SyncRecord changed = checkSampleOf(sample, SyncRecord::overviewType());
                changed.payload = "{}";
                EXPECT_TRUE(SyncFolder::wait(database.save({changed})));
            },
            QStringLiteral("✗ Read them back: Overview came back different")},
        {"the project's payload lies in the file unsealed", Point::beforeReadBack,
            [](LocalCloudDatabase &, const QString &folder, const QList<SyncRecord> &sample) {
                // Writes the payload's plain bytes into the meta table as a hex blob, past the
                // store that would seal them. The records stay intact, so only a search of the
                // file itself can find this.
                const QByteArray payload = checkSampleOf(sample, SyncRecord::projectType()).payload;
                QProcess sqlite;
                sqlite.start(QStringLiteral("sqlite3"),
                    {folder + QStringLiteral("/records.sqlite"),
                        QStringLiteral("INSERT INTO meta (key, value) VALUES ('left', X'%1')")
                            .arg(QString::fromLatin1(payload.toHex()))});
                EXPECT_TRUE(sqlite.waitForFinished(30000));
                EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
            },
            QStringLiteral("✗ Read them back: Project was stored unencrypted")},
        {"the command is gone before the inbox reads", Point::beforeInbox,
            [](LocalCloudDatabase &database, const QString &, const QList<SyncRecord> &sample) {
                // Deleting by the sample's name leaves the inbox with nothing to read, although
                // the read-back before it passed.
                EXPECT_TRUE(
                    SyncFolder::wait(database.deleteRecords({checkSampleOf(sample, SyncSchema::commandType()).name})));
            },
            QStringLiteral("✗ ") + inboxStep + QStringLiteral(": the command didn’t come through")},
        {"the command is written again after the inbox deleted it", Point::beforeRecordCheck,
            [](LocalCloudDatabase &database, const QString &, const QList<SyncRecord> &sample) {
                // Saving the same record again makes it look as if the inbox had left it in place.
                EXPECT_TRUE(SyncFolder::wait(database.save({checkSampleOf(sample, SyncSchema::commandType())})));
            },
            QStringLiteral("✗ ") + inboxStep + QStringLiteral(": the command’s record wasn’t deleted")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CheckedFolder checked;
        int acted = 0;
        // The hook is called at several points, and the case acts at its own one only. The counter
        // shows that this point was reached exactly once.
        const CheckRun run = checkInProcess(checked, [&](Point point, const QList<SyncRecord> &sample) {
            if (point != c.point)
                return;
            ++acted;
            c.act(*checked.database, checked.folder.path(), sample);
        });
        EXPECT_EQ(acted, 1);
        EXPECT_EQ(run.status, 1);
        ASSERT_FALSE(run.lines.isEmpty());
        EXPECT_EQ(run.lines.last(), c.lastLine) << run.lines.join(u'\n').toStdString();
        // The steps before passed, and nothing ran after the failure.
        const QStringList before = run.lines.mid(0, run.lines.size() - 1);
        EXPECT_EQ(before, checkStepLines.mid(0, before.size()));
        // Damage before the read-back gives two passed steps and the failed one, so three lines.
        // The other two points come after the read-back passed, which makes four.
        EXPECT_EQ(run.lines.size(), c.point == Point::beforeReadBack ? 3 : 4);
    }
}

TEST(ICloudCheck, ExplainsFailures)
{
    using ICloudCheck::CheckError;
    // A check error is shown as it is. For a sync error the number is added, except when the
    // keyring is locked, where a fixed text takes the place of the description. For busy and
    // oversized records the wording is fixed too: the description "x" doesn't appear.
    const struct {
        ICloudCheck::StepError error;
        QString text;
    } cases[] = {
        {CheckError {QStringLiteral("the command didn’t come through")},
            QStringLiteral("the command didn’t come through")},
        {SyncError {SyncError::notAuthenticated, QStringLiteral("Locked."), {}},
            QStringLiteral("the keyring is locked or unavailable on this computer.")},
        {SyncError {SyncError::zoneBusy, QString(), {}},
            QStringLiteral("The sync folder is busy. Quorvel will try again. (sync error 23)")},
        {SyncError {SyncError::internalError, QStringLiteral("The sync folder isn’t available."), {}},
            QStringLiteral("The sync folder isn’t available. (sync error 1)")},
        {SyncError {SyncError::limitExceeded, QStringLiteral("x"), QStringLiteral("check-project-1")},
            QStringLiteral("A record is too large for the sync folder. (sync error 27)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ICloudCheck::explain(c.error), c.text);
}

} // namespace
} // namespace quorvel::test
