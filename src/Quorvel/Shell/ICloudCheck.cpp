/*
 * Checks the sync folder from end to end with sample records: it saves them, reads them back,
 * looks for unsealed payloads, passes a command through the inbox, and deletes what it made. run()
 * finds the folder and hands it to runSteps(), which takes the steps in order and turns the first
 * failure into a line of output and the result 1. The steps wait for store operations on their own
 * thread, while the inbox lives on the application's thread, so the check must not run on that
 * one. A stop request sets a shared flag that is read between steps and during pauses.
 */
#include "Quorvel/Shell/ICloudCheck.h"

#include "Quorvel/BuildValues.h"
#include "Quorvel/Shell/WindowlessRun.h"
#include "QuorvelCore/Phone/PhoneCommandInbox.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/ICloudSync.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/Foundation/CacheFolder.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/ProjectVersion.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/PhoneCommand.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace quorvel::ICloudCheck {

namespace {

const QString icloudCheckSampleName = QStringLiteral("Quorvel sync check");

// Set by a quit signal; every pause of the check ends at once when it is.
std::mutex icloudCheckStopMutex;
std::condition_variable icloudCheckStopChanged;
// Read and written only under the mutex; once set it stays set, so the rest of the check stops as
// well.
bool icloudCheckStopRequested = false;

void icloudCheckRequestStop()
{
    {
        // Setting the flag under the mutex keeps a pause from missing the wake-up between testing
        // the flag and falling asleep. The lock goes before the notification, so the woken thread
        // can take it at once.
        const std::lock_guard lock(icloudCheckStopMutex);
        icloudCheckStopRequested = true;
    }
    icloudCheckStopChanged.notify_all();
}

// A pause between tries; a stop ends it with a failure, so the step cleans up and fails.
void icloudCheckPause(std::chrono::seconds duration)
{
    std::unique_lock lock(icloudCheckStopMutex);
    // wait_for returns the flag's value: false after the full time, which ends the pause normally,
    // and true for a stop. It tests the flag before sleeping, so a pause begun after a stop fails
    // at once.
    if (icloudCheckStopChanged.wait_for(lock, duration, [] { return icloudCheckStopRequested; }))
        throw StepError(CheckError {QStringLiteral("the check was stopped")});
}

void icloudCheckThrowIfStopped()
{
    // For places without a pause: a stop that came during a step is noticed before the next one
    // starts.
    const std::lock_guard lock(icloudCheckStopMutex);
    if (icloudCheckStopRequested)
        throw StepError(CheckError {QStringLiteral("the check was stopped")});
}

void icloudCheckPrint(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Output to a pipe or a file is buffered; the flush shows each line as its step ends.
    std::fflush(stdout);
}

// A path as one line of the output: control characters can't start a line of their own.
QString icloudCheckOneLine(QString text)
{
    for (QChar &c : text) {
        // The line and paragraph separators are tested by name because Unicode doesn't class them
        // as control characters. A newline in a folder name thus prints as the replacement
        // character.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// The result of a store operation, waited for on this thread.
template<typename T> T icloudCheckAwait(QFuture<T> future)
{
    future.waitForFinished();
    // A cancelled future, or one that finished without a value, has no result to take, so it
    // becomes an error like any other failed step.
    if (future.isCanceled() || future.resultCount() == 0)
        throw StepError(SyncError {SyncError::internalError, QStringLiteral("The sync folder isn’t available."), {}});
    return future.result();
}

void icloudCheckRequire(const SyncResult &result)
{
    if (!result)
        throw StepError(result.error());
}

// Runs `function` on the application's thread and waits for its result.
template<typename Function> auto icloudCheckOnMain(Function function)
{
    using Result = std::invoke_result_t<Function>;
    if constexpr (std::is_void_v<Result>) {
        // The blocking call waits until the application's thread has run the function, so lambdas
        // may capture the caller's locals by reference. Called on that thread itself, it would
        // wait for itself forever.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::BlockingQueuedConnection);
    } else {
        // The result is made empty first and filled by the call, so the function's result type
        // needs a default constructor.
        Result result {};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), std::move(function), Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

struct IcloudCheckSample {
    // Holds the command's record too; the command is also kept as a value so that the inbox step
    // can compare what arrives with it.
    QList<SyncRecord> records;
    PhoneCommand command;
};

// Makes the sample values in memory only; nothing reaches the store here. The result is either the
// full set or the text of the first encoding failure, never a partial set.
Expected<IcloudCheckSample, QString> icloudCheckMakeSample(const QString &runID, bool withAlert)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Project project;
    project.id = QUuid::createUuid();
    project.name = icloudCheckSampleName;
    project.status = ProjectStatus::active;
    project.folderPath = QStringLiteral("/");
    project.createdAt = now;
    project.updatedAt = now;
    const QuorvelFile file = QuorvelFile::parse(QStringLiteral("## Now\n- [ ] Check sync"), now);

    IcloudCheckSample sample;
    sample.command = PhoneCommand(QUuid::createUuid(), PhoneCommand::Action::start, project.id, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, now);

    QString failure;
    const auto add = [&](const QString &name, const QString &type, const Expected<QByteArray, QString> &payload) {
        // After a first failure the later records are skipped, so the first reason is the one
        // returned.
        if (!failure.isEmpty())
            return;
        if (!payload)
            failure = payload.error();
        else
            sample.records.append(SyncRecord {name, type, *payload});
    };
    // The run's ID ends the record names, so two runs on the same folder don't overwrite each
    // other's samples.
    add(QStringLiteral("check-project-") + runID, SyncRecord::projectType(),
        SyncSchema::encode(ProjectSnapshot::make(project, &file, nullptr, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, false, std::nullopt, now)));
    add(QStringLiteral("check-overview-") + runID, SyncRecord::overviewType(),
        SyncSchema::encode(
            SyncOverview(now, {ProjectStatus::active}, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt)));
    add(QStringLiteral("check-claude-") + runID, SyncSchema::claudeType(),
        SyncSchema::encode(ClaudeSnapshot(runID, project.id, QStringLiteral("Sync check"), ClaudeSnapshot::State::ready,
            std::nullopt, QStringLiteral("Checked."), now, CodingAgent::claude)));
    // The command names its own record, from which the inbox filter and the later lookup find it
    // again.
    add(sample.command.recordName(), SyncSchema::commandType(), SyncSchema::encode(sample.command));
    if (withAlert) {
        add(QStringLiteral("check-alert-") + runID, SyncSchema::alertType(),
            SyncSchema::encode(ClaudeAlert(QUuid::createUuid(), ClaudeAlert::Kind::done, project.id,
                icloudCheckSampleName, runID, QStringLiteral("Checked."), now, CodingAgent::claude)));
    }
    if (!failure.isEmpty())
        return unexpected(failure);
    return sample;
}

// The first record whose payload, as it is, one of the store's files holds: a value stored
// unsealed. The files are read once for all records.
std::optional<SyncRecord> icloudCheckStoredInTheClear(const QString &folder, const QList<SyncRecord> &records)
{
    QList<QByteArray> files;
    // SQLite can hold fresh pages in the write-ahead log before they reach the main file, so the
    // search covers the log and the rollback journal as well.
    for (const char *suffix : {"", "-wal", "-journal"}) {
        Expected<QByteArray, FileReadError> bytes
            = readRegularFile(folder + QStringLiteral("/records.sqlite") + QLatin1String(suffix), 256LL * 1024 * 1024);
        // A file that can't be read is left out: the log and the journal needn't exist beside the
        // database.
        if (bytes)
            files.append(std::move(bytes).value());
    }
    for (const SyncRecord &record : records) {
        for (const QByteArray &file : files) {
            if (file.contains(record.payload))
                return record;
        }
    }
    return std::nullopt;
}

// What step 4 keeps on the application's thread: a throw-away settings file, the inbox on
// it and the commands its handler was given.
struct IcloudCheckInboxRun {
    IcloudCheckInboxRun(const QString &settingsFile, LocalCloudDatabase &database, const QString &recordName)
        : settings(settingsFile)
    {
        // The handler only notes the command and returns a finished future, so the inbox has
        // nothing to wait for.
        inbox = std::make_unique<PhoneCommandInbox>(database, settings, std::nullopt, [this](const PhoneCommand &c) {
            received.append(c);
            return QtFuture::makeReadyFuture();
        });
        // Only the sample's own record: commands waiting in the zone for Quorvel stay there.
        inbox->setRecordNameFilter([recordName](const QString &name) { return name == recordName; });
        // Started last, with the filter already in place, so that no other command can reach the
        // handler.
        inbox->start();
    }
    ~IcloudCheckInboxRun()
    {
        // The inbox goes first, by hand: its handler appends to `received`, which is declared
        // after it and would otherwise be destroyed before it.
        inbox->stop();
        inbox.reset();
    }

    Settings settings;
    std::unique_ptr<PhoneCommandInbox> inbox;
    QList<PhoneCommand> received;
};

// `handled` runs once the inbox is gone, before the record is looked for.
void icloudCheckReadCommand(
    const PhoneCommand &command, LocalCloudDatabase &database, const std::function<void()> &handled)
{
    // The settings live in a folder of their own that goes on every way out of the step, so
    // the next run's inbox starts with no handled commands.
    const Expected<QString, QString> cache = privateCacheFolder(QStringLiteral("Quorvel"));
    if (!cache)
        throw StepError(CheckError {QStringLiteral("couldn’t make its settings")});
    // Declared before the inbox run is made, so the folder is removed only after the run, with its
    // settings file, has been deleted.
    QTemporaryDir settingsFolder(*cache + QStringLiteral("/sync-check-XXXXXX"));
    if (!settingsFolder.isValid())
        throw StepError(CheckError {QStringLiteral("couldn’t make its settings")});
    const QString settingsFile = settingsFolder.filePath(QStringLiteral("settings.ini"));

    // The run is made, asked and deleted on the application's thread; this thread only holds the
    // pointer.
    IcloudCheckInboxRun *run
        = icloudCheckOnMain([&] { return new IcloudCheckInboxRun(settingsFile, database, command.recordName()); });
    // Compares the whole command, so one that came back changed counts as not arrived.
    const auto arrived = [&] { return icloudCheckOnMain([&] { return run->received.contains(command); }); };
    try {
        // Makes up to five fetches with a pause of 2 seconds after each that brings nothing, so up
        // to 10 seconds of pauses. Once the command is there, the remaining passes do nothing.
        for (int pass = 0; pass < 5; ++pass) {
            if (arrived())
                continue;
            // Only the start of the fetch runs on the application's thread. The wait is on this
            // one, which leaves the event loop free for the inbox's work.
            const QFuture<SyncResult> fetched = icloudCheckOnMain([&] { return run->inbox->fetchChanges(); });
            icloudCheckRequire(icloudCheckAwait(fetched));
            if (!arrived())
                icloudCheckPause(std::chrono::seconds(2));
        }
        // Asked once more, as the command may have come during the last pause.
        if (!arrived())
            throw StepError(CheckError {QStringLiteral("the command didn’t come through")});
    } catch (...) {
        // The run has to go on the application's thread on failure too, and before the settings
        // folder does; the error then goes on to the step loop.
        icloudCheckOnMain([&] { delete run; });
        throw;
    }
    icloudCheckOnMain([&] { delete run; });
    handled();

    // Read through a store object of its own, as another process would.
    LocalCloudDatabase fresh(database.folder(), QString::fromLatin1(build::appID));
    // The deletion may take a moment to show: five lookups, each followed by a pause of 1 second
    // while the record is still there.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Expected<SyncStoredRecord, SyncError> found = icloudCheckAwait(fresh.record(command.recordName()));
        if (!found) {
            // Here the missing record is the success; another error ends the step at once instead
            // of being tried again.
            if (found.error().code == SyncError::unknownItem)
                return;
            throw StepError(found.error());
        }
        icloudCheckPause(std::chrono::seconds(1));
    }
    throw StepError(CheckError {QStringLiteral("the command’s record wasn’t deleted")});
}

} // namespace

// Turns a failure into the text after the step's name. The check's own errors bring their message;
// a sync error gets its description and its code, except for the keyring case, which has a
// sentence of its own.
QString explain(const StepError &error)
{
    if (const auto *check = std::get_if<CheckError>(&error))
        return check->message;
    const SyncError &sync = std::get<SyncError>(error);
    if (sync.code == SyncError::notAuthenticated)
        return QStringLiteral("the keyring is locked or unavailable on this computer.");
    return ICloudSync::describe(sync) + QStringLiteral(" (sync error %1)").arg(sync.code);
}

int run()
{
    icloudCheckPrint(icloudCheckSampleName);
    const QString containerID = QString::fromLatin1(build::appID);
    std::optional<QString> folder;
    QString environment;
    {
        // The block copies out the folder and the environment, so the settings are closed before
        // the steps begin.
        const Settings settings;
        const ICloudEntitlements entitlements(containerID, settings);
        folder = entitlements.container();
        environment = entitlements.environment();
    }
    if (!folder) {
        icloudCheckPrint(QStringLiteral("✗ No sync folder is set."));
        icloudCheckPrint(QStringLiteral("  Set sync.container to a private folder of yours (README › Sync folder)."));
        return 1;
    }
    // Both values come from outside the code, so they are brought to one line before they are
    // printed.
    icloudCheckPrint(QStringLiteral("✓ Sync folder %1, %2 environment")
                         .arg(icloudCheckOneLine(*folder), icloudCheckOneLine(environment)));
    // The empty last member is the `between` hook: a normal run has none, and the steps go through
    // without calls at their points.
    return runSteps(Run {*folder, environment, icloudCheckPrint, {}});
}

// Returns 0 when all steps pass and 1 otherwise, with all output through run.print. A caller that
// sets `between` is called at fixed points inside the steps, with the sample records.
int runSteps(const Run &run)
{
    const auto print = run.print;
    const auto at = [&run](Point point, const QList<SyncRecord> &records) {
        if (run.between)
            run.between(point, records);
    };
    const QString &folder = run.folder;
    LocalCloudDatabase database(folder, QString::fromLatin1(build::appID));
    const QString runID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // The alert is part of the sample only in the Development environment, so the save, the
    // read-back and the deletion handle five records there and four elsewhere.
    Expected<IcloudCheckSample, QString> made
        = icloudCheckMakeSample(runID, run.environment == QLatin1String("Development"));
    if (!made) {
        print(QStringLiteral("✗ Couldn’t make the sample: ") + made.error());
        return 1;
    }
    const IcloudCheckSample sample = std::move(made).value();

    // The order matters: the inbox can only find a command that was saved, and the read-back must
    // come before the inbox deletes that command. The lambdas capture this function's locals by
    // reference, so they can't be kept beyond it.
    const std::pair<QString, std::function<void()>> steps[] = {
        {QStringLiteral("Sync folder and keyring"),
            [&] {
                // A value here is the reason the store can't be used; an empty optional means that
                // it can.
                if (const std::optional<QString> reason = icloudCheckAwait(database.unavailableReason()))
                    throw StepError(CheckError {*reason});
            }},
        {QStringLiteral("Save a sample project, overview, Claude, and command, and in Development an alert "
                        "(encrypted)"),
            [&] { icloudCheckRequire(icloudCheckAwait(database.save(sample.records))); }},
        {QStringLiteral("Read them back"),
            [&] {
                at(Point::beforeReadBack, sample.records);
                for (const SyncRecord &record : sample.records) {
                    const Expected<SyncStoredRecord, SyncError> stored = icloudCheckAwait(database.record(record.name));
                    if (!stored)
                        throw StepError(stored.error());
                    // Compares the type as well as the bytes, so a record filed under the wrong
                    // type fails even when its payload is intact.
                    if (stored->type != record.type || stored->payload != record.payload)
                        throw StepError(CheckError {record.type + QStringLiteral(" came back different")});
                }
                // A correct read-back doesn't show how the data lies on disk, so the store's files
                // are searched for the same payloads.
                if (const std::optional<SyncRecord> clear = icloudCheckStoredInTheClear(folder, sample.records))
                    throw StepError(CheckError {clear->type + QStringLiteral(" was stored unencrypted")});
            }},
        {QStringLiteral("Read the command with the command inbox, as Quorvel does, and delete it"),
            [&] {
                at(Point::beforeInbox, sample.records);
                icloudCheckReadCommand(sample.command, database, [&] { at(Point::beforeRecordCheck, sample.records); });
            }},
        {QStringLiteral("Delete the sample records"),
            [&] {
                QStringList names;
                // The list still names the command, whose record the inbox step has seen deleted,
                // so the store must accept a name without a record for this step to pass.
                for (const SyncRecord &record : sample.records)
                    names.append(record.name);
                icloudCheckRequire(icloudCheckAwait(database.deleteRecords(names)));
            }},
        {QStringLiteral("Save and delete a subscription for new alerts, as the phone-command tool saves one"),
            [&] {
                // The ID carries the run's ID, so the deletion below reaches only the subscription
                // made here.
                const AlertSubscription subscription
                    = SyncSchema::alertSubscription(QStringLiteral("check-alerts-") + runID);
                icloudCheckRequire(icloudCheckAwait(database.saveSubscription(subscription)));
                icloudCheckRequire(icloudCheckAwait(database.deleteSubscription(subscription.id)));
            }},
    };
    for (const auto &[name, step] : steps) {
        try {
            icloudCheckThrowIfStopped();
            step();
        } catch (const StepError &error) {
            print(QStringLiteral("✗ ") + name + QStringLiteral(": ") + explain(error));
            return 1;
        }
        print(QStringLiteral("✓ ") + name);
    }
    print(QStringLiteral("✓ The sync folder works in this build"));
    return 0;
}

void runAndExit(int argc, char *argv[])
{
    // The second function only sets the stop flag. The check then ends at its next pause or before
    // its next step, and run() returns 1 from there.
    runWindowlessAndExit(argc, argv, [] { return run(); }, [] { icloudCheckRequestStop(); });
}

} // namespace quorvel::ICloudCheck
