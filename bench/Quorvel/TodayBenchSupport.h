/*
 * Builds the real inputs that a Today load needs: Git repositories on disk, an AppState over them,
 * and a way to wait for its asynchronous work. A benchmark makes the repositories first, passes
 * their folders to the state, then starts a load and waits for its future while events keep
 * running. The repositories can serve several states in turn, but must outlive them, because their
 * temporary folder is deleted with them.
 */
#pragma once

#include "Quorvel/BenchServices.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "QuorvelCore/GitBenchSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include <memory>

namespace quorvel::bench {

// Repositories with a QUORVEL.md, a few commits, a tag and an uncommitted change.
struct TodayRepositories {
    QTemporaryDir dir;
    QStringList folders;

    explicit TodayRepositories(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString folder = dir.filePath(QStringLiteral("repo%1").arg(i));
            QDir().mkpath(folder);
            runGit(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
            writeFile(folder + QStringLiteral("/QUORVEL.md"), "## Now\n- [ ] Ship the beta\n## Next\n- [ ] Docs\n");
            writeFile(folder + QStringLiteral("/src/main.cpp"), "int main() { return 0; }\n");
            // CHANGES gets a new number each round, as Git refuses a commit in which nothing
            // changed. The first commit also takes in QUORVEL.md and the source file.
            for (int commit = 0; commit < 3; ++commit) {
                writeFile(folder + QStringLiteral("/CHANGES"), QByteArray::number(commit));
                runGit(folder, {QStringLiteral("add"), QStringLiteral(".")});
                runGit(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                                QStringLiteral("Change %1").arg(commit)});
            }
            // Tags the last of the three commits; repo3 gets v1.3.0.
            runGit(folder, {QStringLiteral("tag"), QStringLiteral("v1.%1.0").arg(i)});
            // Written after the last commit, so that it stays untracked and the repository has
            // something uncommitted.
            writeFile(folder + QStringLiteral("/notes.txt"), "uncommitted\n");
            folders.append(folder);
        }
    }
};

// An AppState over a library of these folders (no library file), with the real Git
// inspector, its settings and the agents' histories in a data folder of its own.
struct TodayAppState {
    // The order of the members matters: the settings and histories take their paths from this
    // folder, so it comes first, and the state comes last so that it is destroyed before the
    // objects it was built from.
    QTemporaryDir data;
    Settings settings {data.filePath(QStringLiteral("settings.ini"))};
    ProjectLibrary library {std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)};
    ClaudeHistory claudeHistory {data.filePath(QStringLiteral("claude/projects"))};
    CodexHistory codexHistory {data.filePath(QStringLiteral("codex"))};
    std::unique_ptr<AppState> state;

    explicit TodayAppState(const QStringList &folders)
    {
        for (const QString &folder : folders)
            library.addProject(folder);
        state = std::make_unique<AppState>(benchServices(library, settings, claudeHistory, codexHistory));
        // Handles the events that set-up has queued, so that they don't run inside a caller's
        // measurement.
        QCoreApplication::processEvents();
    }
};

// Runs the event loop until the future has finished.
inline void waitForFuture(const QFuture<void> &future)
{
    // A local event loop keeps signals and queued calls on this thread going, which a blocking
    // wait would hold up.
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Connected before the future is set, so that the finished signal can't be missed. A future
    // that is already done skips the loop; one that ends just after the check still quits it, as
    // the watcher's event is delivered inside exec().
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

} // namespace quorvel::bench
