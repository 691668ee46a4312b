#include "AppStateFixture.h"

#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A project whose main folder holds an inside repository, with extra folders whose paths
// hold a single quote and a backslash and one that has gone; the tabs' login shell finds
// stub `claude` and `codex` scripts first on its PATH.
struct AgentsFixture {
    AppStateFixture app;
    EnvironmentGuard environment;
    StubPrograms programs;
    QUuid id;
    ProjectFolder inside, quoted, backslash, gone;

    explicit AgentsFixture(const QString &shell) : programs(app.data, environment, {"claude", "codex"})
    {
        TempDir &dir = app.data;
        environment.set("QUORVEL_DATA_DIR", dir.mkdir("quorvel"));
        environment.set("SHELL", shell);
        app.make();

        ProjectLibrary &library = *app.library;
        id = library.addProject(dir.mkdir("main")).projectID;
        library.syncInsideRepositories({dir.mkdir("main/app")}, id);
        for (const char *name : {"it's", "back\\slash", "gone"})
            library.addFolder(dir.mkdir(name), id);
        const Project added = project();
        for (const ProjectFolder &folder : *added.extraFolders) {
            ProjectFolder &slot = folder.isInside.value_or(false) ? inside
                                  : folder.path.endsWith("it's")  ? quoted
                                  : folder.path.endsWith("gone")  ? gone
                                                                  : backslash;
            slot = folder;
        }
        QDir(gone.path).removeRecursively();
        library.refreshFolderAvailability(id);
    }

    AppState &state() { return *app.state; }
    // What the selected tab shows, for failure messages.
    QString screen() const
    {
        const std::optional<QUuid> tab = app.state->terminals().tabs(id).selectedID();
        ProjectTerminalView *view = tab ? app.state->terminals().existingView(*tab) : nullptr;
        if (!view)
            return QStringLiteral("(no terminal)");
        return view->withSurface([view](TerminalSurface &surface) {
            return surface.text(-surface.scrollbackSize(), 0, view->rows() - 1, view->columns() - 1);
        });
    }
    Project project() const { return *app.library->project(id); }
    qsizetype tabCount() const { return app.state->terminals().tabs(id).tabs().size(); }

    std::optional<ProgramRun> nextRun() { return programs.next(); }
};

QStringList claudeDirectories(const QStringList &folders)
{
    QStringList arguments{"--add-dir"};
    return arguments + folders;
}

class AppStateAgents : public testing::TestWithParam<const char *> {};

TEST_P(AppStateAgents, CommandLinesStartInTheRightFolderWithTheOtherFolders)
{
    AgentsFixture fixture(GetParam());
    AppState &state = fixture.state();
    const QString main = fixture.project().folderPath;

    // Started in the main folder: the inside repository lies in it, the gone folder is left out.
    state.startAgent(CodingAgent::claude, fixture.project());
    auto run = fixture.nextRun();
    ASSERT_TRUE(run) << fixture.screen().toStdString();
    EXPECT_EQ(run->program, "claude");
    EXPECT_EQ(run->folder, main);
    EXPECT_EQ(run->arguments, claudeDirectories({fixture.quoted.path, fixture.backslash.path}));

    state.startAgent(CodingAgent::codex, fixture.project());
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "codex");
    EXPECT_EQ(run->arguments,
              QStringList({"--add-dir", fixture.quoted.path, "--add-dir", fixture.backslash.path}));

    // Diagrams of the inside repository: written there, with the main folder beside it.
    state.drawDiagrams(fixture.project(), fixture.inside, false);
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->folder, fixture.inside.path);
    ASSERT_EQ(run->arguments.size(), 5);
    EXPECT_EQ(run->arguments.mid(1), claudeDirectories({main, fixture.quoted.path, fixture.backslash.path}));

    // Diagrams of a folder that has gone: the alert, and no tab opened anywhere.
    const qsizetype tabs = fixture.tabCount();
    state.drawDiagrams(fixture.project(), fixture.gone, true);
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, "The “gone” folder can’t be found.");
    EXPECT_EQ(fixture.tabCount(), tabs);
    state.setAlert(std::nullopt);

    // Claude without a session goes to the selected tab: one of the quoted folder, so the
    // main folder is among its directories.
    state.newTerminal(fixture.project(), fixture.quoted);
    state.runClaude(fixture.project());
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->folder, fixture.quoted.path);
    EXPECT_EQ(run->arguments, claudeDirectories({main, fixture.backslash.path}));

    // Resuming: a session text that is not a UUID does nothing; a UUID resumes in lower case.
    state.runClaude(fixture.project(), QStringLiteral("{not-a-uuid}"));
    const QUuid session = QUuid::createUuid();
    state.runClaude(fixture.project(), uuidText(session));
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->arguments.mid(0, 2), QStringList({"--resume", uuidText(session).toLower()}));
    // A Codex session its history does not place resumes in the main folder (the history is
    // read off the GUI thread).
    state.runCodex(fixture.project(), uuidText(session));
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "codex");
    EXPECT_EQ(run->folder, main);
    EXPECT_EQ(run->arguments.mid(run->arguments.size() - 2), QStringList({"resume", uuidText(session).toLower()}));

    // A Codex task under Done with a backslash and a quote reaches Codex as written.
    state.setCodingAgent(CodingAgent::codex);
    const QString task = QStringLiteral("Check C:\\temp and 'quoted' names");
    state.chat(task, QuorvelFile::Section::done, fixture.project());
    run = fixture.nextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "codex");
    EXPECT_EQ(run->folder, main);
    ASSERT_GE(run->arguments.size(), 2);
    EXPECT_EQ(run->arguments[run->arguments.size() - 2], "--");
    EXPECT_TRUE(run->arguments.last().contains(task)) << run->arguments.last().toStdString();
    EXPECT_FALSE(state.alert());
}

INSTANTIATE_TEST_SUITE_P(Shells, AppStateAgents, testing::Values("/bin/bash", "/usr/bin/fish", "/bin/dash"),
                         [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });

TEST(AppStateAgentsChecks, AMissingMainFolderStopsEveryTerminalAction)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QUuid id = fixture.library->addProject(fixture.data.mkdir("main")).projectID;
    QDir(fixture.data.filePath("main")).removeRecursively();
    fixture.library->refreshFolderAvailability(id);
    const Project project = *fixture.library->project(id);
    const auto command = RunCommand::make("Serve", "sleep 60");
    ASSERT_TRUE(command);

    const std::vector<std::pair<const char *, std::function<void()>>> actions{
        {"startAgent", [&] { state.startAgent(CodingAgent::claude, project); }},
        {"runClaude", [&] { state.runClaude(project); }},
        {"newTerminal", [&] { state.newTerminal(project); }},
        {"drawDiagrams", [&] { state.drawDiagrams(project, std::nullopt, false); }},
        {"run", [&] { state.run(*command, project); }},
        {"chat", [&] { state.chat("Ship it", QuorvelFile::Section::next, project); }},
    };
    for (const auto &[name, action] : actions) {
        state.setAlert(std::nullopt);
        action();
        ASSERT_TRUE(state.alert()) << name;
        EXPECT_EQ(state.alert()->title, "The project folder can’t be found.") << name;
        EXPECT_TRUE(state.terminals().tabs(id).tabs().isEmpty()) << name;
    }
}

} // namespace
