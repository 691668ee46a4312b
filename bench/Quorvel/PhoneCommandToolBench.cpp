// The phone-command tool from exec to exit of the real quorvel: listing 100 agent sessions
// with long replies, and cleaning 400 alert records out of the sync folder. The store, its
// key in the keyring (run under scripts/private-session) and a library of 100 projects are
// all real.
#include "Quorvel/BuildValues.h"
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelCore/Sync/ICloudEntitlements.h"
#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Projects/LibraryData.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// Blocks the calling thread without running its event loop, so it suits only futures that can
// finish without that loop.
template<typename T> T phoneToolBenchWait(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

// A home for quorvel with a sync folder in its settings, a library of 100 projects and a
// store object on the folder under the application's id; the key leaves the keyring with it.
struct PhoneToolBenchHome {
    // Declared first and so destroyed last: the store object is gone before its folder is removed.
    QTemporaryDir root;
    QList<Project> projects;
    std::unique_ptr<LocalCloudDatabase> database;

    PhoneToolBenchHome()
    {
        // The folders come first because the settings and the library are written into them below.
        for (const char *folder : {"home", "config/Quorvel", "share", "cache", "data"})
            QDir().mkpath(root.filePath(QString::fromLatin1(folder)));
        const QString container = root.filePath(QStringLiteral("sync"));
        Settings settings(root.filePath(QStringLiteral("config/Quorvel/Quorvel.ini")));
        settings.setString(ICloudEntitlements::containerKey(), container);
        // The tool is another process and reads the settings from disk, so they have to be written
        // out before it starts.
        settings.sync();
        LibraryData library;
        // The projects differ in id and name but share one folder, so no more folders are needed.
        for (int i = 0; i < 100; ++i) {
            Project project;
            project.id = QUuid::createUuid();
            project.name = QStringLiteral("Project %1").arg(i);
            project.folderPath = root.filePath(QStringLiteral("home"));
            project.createdAt = QDateTime::currentDateTimeUtc();
            project.updatedAt = project.createdAt;
            library.projects.append(project);
        }
        // Kept so that the benchmarks can make records that belong to projects the library holds.
        projects = library.projects;
        (void)LibraryStorage(root.filePath(QStringLiteral("data/library.json"))).save(library);
        database = std::make_unique<LocalCloudDatabase>(container, QString::fromLatin1(build::appID));
    }
    // The keyring entry lies outside the temporary folder and wouldn't go with it. This body runs
    // before the members are destroyed, so the store can still be asked for the id its key is
    // filed under. Without an id nothing is removed.
    ~PhoneToolBenchHome()
    {
        if (const Expected<QString, SyncError> id = phoneToolBenchWait(database->storeID()))
            KeychainCredentialStore(LocalCloudDatabase::keyringService(QString::fromLatin1(build::appID)), *id)
                .remove();
    }

    // Returns once the store has answered; true means that the whole save gave a value, not an
    // error.
    bool save(const QList<SyncRecord> &records) const { return phoneToolBenchWait(database->save(records)).hasValue(); }

    // Runs quorvel --phone-command with the arguments; its status, -1 when it didn't end.
    int run(const QStringList &arguments) const
    {
        // Starts empty, so the tool sees only what is added here and none of the user's other
        // variables. The session bus address is passed on because the keyring is reached over it.
        QProcessEnvironment environment;
        // A variable that isn't set stays absent rather than becoming an empty string.
        for (const char *name : {"PATH", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // These point the tool at the folders the constructor filled: config holds
        // Quorvel/Quorvel.ini with the sync folder, and data holds library.json.
        environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("share")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QUORVEL_DATA_DIR"), root.filePath(QStringLiteral("data")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE), QStringList {QStringLiteral("--phone-command")} + arguments);
        // A tool that doesn't start, runs past 30 seconds or crashes gives -1. The callers take
        // any status but 0 as a failure, so they need no case of their own for it.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        process.readAllStandardOutput();
        return process.exitCode();
    }
};

void BM_PhoneToolClaudes(benchmark::State &state)
{
    PhoneToolBenchHome home;
    QList<SyncRecord> records;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Session i goes to project i modulo the number of projects, so 100 sessions give each project
    // one. Each is a second older than the one before, so no two share a time. The reply is a
    // 57-character sentence 60 times over, 3,420 characters.
    for (int i = 0; i < state.range(0); ++i) {
        const ClaudeSnapshot claude(QUuid::createUuid().toString(QUuid::WithoutBraces),
            home.projects[i % home.projects.size()].id, QStringLiteral("Session %1").arg(i),
            ClaudeSnapshot::State::needsYou, QStringLiteral("May I run the tests?"),
            QStringLiteral("Ran the build, fixed two warnings and updated the notes. ").repeated(60),
            now.addSecs(-i), CodingAgent::claude);
        records.append({claude.recordName(), SyncSchema::claudeType(), SyncSchema::encode(claude).valueOr(QByteArray())});
    }
    // The records are saved once, before the timed loop, so each round lists the same sessions and
    // only the tool's run is measured.
    if (!home.save(records)) {
        state.SkipWithError("the store can't be written");
        return;
    }
    for (auto _ : state) {
        if (home.run({QStringLiteral("claudes")}) != 0) {
            state.SkipWithError("the tool failed");
            return;
        }
    }
    // Counts sessions, not runs: 100 sessions listed in half a second are reported as 200 items a
    // second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The work happens in a child process, which this thread's CPU time leaves out, so the wall clock
// is what has to be measured.
BENCHMARK(BM_PhoneToolClaudes)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cleaning uses up its records, so each round saves a new set while the clock is paused. The home
// is made once and kept for all rounds.
void BM_PhoneToolClean(benchmark::State &state)
{
    PhoneToolBenchHome home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        state.PauseTiming();
        QList<SyncRecord> records;
        // The remainder by 100 matches the 100 projects of the home and keeps the index in range;
        // 400 alerts give each project four.
        for (int i = 0; i < state.range(0); ++i) {
            const ClaudeAlert alert(QUuid::createUuid(), ClaudeAlert::Kind::done, home.projects[i % 100].id,
                home.projects[i % 100].name, std::nullopt, QStringLiteral("Fixed the build."), now, CodingAgent::claude);
            records.append({alert.recordName(), SyncSchema::alertType(), SyncSchema::encode(alert).valueOr(QByteArray())});
        }
        // The result is kept and checked only after the clock resumes, so both failures leave
        // through one exit. When the save failed the tool isn't run at all.
        const bool saved = home.save(records);
        state.ResumeTiming();
        if (!saved || home.run({QStringLiteral("clean")}) != 0) {
            state.SkipWithError("the store or the tool failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// As for the listing, the wall clock is used because the tool is a process of its own; the paused
// saving stays out of it.
BENCHMARK(BM_PhoneToolClean)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
