#include "Quorvel/Shell/QuorvelApp.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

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
        QuorvelApp::endRun(library, terminals);
        EXPECT_EQ(savedAtChange, QStringList {"saved"}) << name.toStdString();
        EXPECT_TRUE(terminals.tabLists().isEmpty());
    }
}

} // namespace
