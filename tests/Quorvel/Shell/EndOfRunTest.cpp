#include "Quorvel/Shell/QuorvelApp.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"

#include "support/ClaudeStandIn.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtConcurrent/QtConcurrent>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// At the end the library is on disk before the terminals close: what a closing tab sets off
// already finds it saved. The agents' owners hear of the closing once, also without tabs.
TEST(EndOfRun, TheLibraryIsSavedBeforeTheTerminalsClose)
{
    TempDir dir;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    environment.set("SHELL", "/bin/sh");
    const QString file = dir.filePath("library.json");
    ProjectLibrary library(LibraryStorage(file), FolderLocator {}, std::chrono::hours(1));
    TerminalSessions terminals(std::nullopt);

    for (const bool withTab : {false, true}) {
        const QString name = withTab ? "with-tab" : "without-tab";
        const QUuid id = library.addProject(dir.mkdir(name)).projectID;
        if (withTab) {
            const Project project = *library.project(id);
            const QUuid tab = terminals.addTab(project, std::nullopt).id;
            terminals.terminalView(tab, project);
        }
        QStringList savedAtChange;
        terminals.onClaudeChange = [&] {
            QFile saved(file);
            savedAtChange << (saved.open(QIODevice::ReadOnly) && saved.readAll().contains(name.toUtf8())
                                  ? "saved"
                                  : "not saved");
        };
        SystemProcessRunner claudeRunner;
        QuorvelApp::endRun(claudeRunner, library, terminals);
        EXPECT_EQ(savedAtChange, QStringList {"saved"}) << name.toStdString();
        EXPECT_TRUE(terminals.tabLists().isEmpty());
    }
}

// A request to Claude Code still waiting for its answer ends with the run, long before its
// own time-out.
TEST(EndOfRun, AClaudeRequestStillGoingEnds)
{
    TempDir dir;
    EnvironmentGuard environment("QUORVEL_DATA_DIR", dir.mkdir("data"));
    const QString home = dir.mkdir("home");
    ClaudeStandIn claude(home + "/.local/bin/claude");
    claude.sleep(120);
    const auto runner = std::make_shared<SystemProcessRunner>();
    const ClaudeCLI cli(runner, home);
    ProjectLibrary library(LibraryStorage(dir.filePath("library.json")), FolderLocator {}, std::chrono::hours(1));
    TerminalSessions terminals(std::nullopt);

    auto asked = QtConcurrent::run([&cli] { return cli.ask("prompt", "{}"); });
    ASSERT_TRUE(claude.waitForRuns(1));
    QuorvelApp::endRun(*runner, library, terminals);

    EXPECT_TRUE(waitUntil([&] { return asked.isFinished(); }, 15000));
    asked.waitForFinished();
}

} // namespace
