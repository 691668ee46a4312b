#include "WorkspaceFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Terminal/ClaudeTerminalPanel.h"
#include "Quorvel/Terminal/TerminalSessions.h"

#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <QMenu>

using namespace quorvel;
using namespace quorvel::test;
using Content = ClaudeTerminalPanel::Content;

namespace {

// The main window over a project with an extra folder, whose terminal tabs find stub agents
// and a stub npm first on their PATH; the project is selected and its panel shows a tab.
struct TerminalWindow {
    WorkspaceFixture fixture;
    EnvironmentGuard environment;
    StubPrograms programs {fixture.folders, environment, {"claude", "codex", "npm"}};
    Project project;
    ProjectFolder extra;

    TerminalWindow()
    {
        environment.set("SHELL", "/bin/bash");
        environment.set("QUORVEL_DATA_DIR", fixture.folders.mkdir("quorvel"));
        project = fixture.addProject("Atlas");
        fixture.folders.write("p1/package.json", R"({"scripts": {"dev": "vite"}})");
        fixture.library->addFolder(fixture.folders.mkdir("api"), project.id);
        project = *fixture.library->project(project.id);
        extra = project.extraFolders->first();
        // Selected before the window shows: a Today page on screen would check the plan
        // limits through the stub claude, a run these tests do not expect.
        fixture.make();
        fixture.state->setSelection(SidebarItem::project(project.id));
        fixture.show();
        fixture.settle();
    }

    TerminalSessions &sessions() const { return fixture.state->terminals(); }
    ClaudeTerminalPanel *panel() const { return fixture.window->findChild<ClaudeTerminalPanel *>(); }
    TerminalTabs tabs() const { return sessions().tabs(project.id); }
};

// Start from the sidebar and from the Project menu starts the agent in the main folder with
// the project's other folders, even while the selected tab works in another folder.
TEST(TerminalWiring, StartPassesTheProject)
{
    TerminalWindow window;
    ASSERT_TRUE(window.panel());
    ASSERT_TRUE(waitUntil([&] { return window.panel()->content() == Content::terminal; }));
    window.fixture.state->newTerminal(window.project, window.extra);
    ASSERT_EQ(window.tabs().selected()->folderName, "api");

    QMenu *menu = window.fixture.content->sidebar().makeContextMenu(window.project);
    ASSERT_EQ(menu->actions().first()->text(), "Start Claude");
    menu->actions().first()->trigger();
    delete menu;
    std::optional<ProgramRun> run = window.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "claude");
    EXPECT_EQ(run->folder, window.project.folderPath);
    EXPECT_EQ(run->arguments, QStringList({"--add-dir", window.extra.path}));

    window.fixture.state->newTerminal(window.project, window.extra);
    window.fixture.commands->rebuild();
    window.fixture.commands->action(ProjectSlot::startAgent)->trigger();
    run = window.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->folder, window.project.folderPath);
}

// New Terminal from the menu adds a selected tab that the panel shows; Run runs the
// project's run command in a run tab of its own.
TEST(TerminalWiring, NewTerminalAndRunOpenTabsInThePanel)
{
    TerminalWindow window;
    ASSERT_TRUE(waitUntil([&] { return window.tabs().tabs().size() == 1; }));
    window.fixture.commands->rebuild();
    window.fixture.commands->action(ProjectSlot::newTerminal)->trigger();
    window.fixture.settle();
    ASSERT_EQ(window.tabs().tabs().size(), 2);
    const QUuid added = *window.tabs().selectedID();
    ASSERT_TRUE(waitUntil([&] {
        return window.panel()->content() == Content::terminal && window.sessions().existingView(added)
               && window.sessions().existingView(added)->isVisible();
    }));

    ASSERT_TRUE(waitUntil([&] {
        const auto insights = window.fixture.state->insights().insights(window.project);
        return insights && !insights->runCommands.isEmpty();
    }));
    window.fixture.commands->rebuild();
    QAction *runAction = window.fixture.commands->action(ProjectSlot::run);
    ASSERT_TRUE(runAction->isEnabled());
    runAction->trigger();
    const std::optional<ProgramRun> run = window.programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "npm");
    EXPECT_EQ(run->folder, window.project.folderPath);
    EXPECT_EQ(run->arguments, QStringList({"run", "dev"}));
    const auto selected = window.tabs().selected();
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->runName);
    EXPECT_EQ(window.tabs().tabs().size(), 3);
}

// Leaving the project's page hands its terminal back: the shell goes on, and the page made
// when the project is selected again shows the same terminal.
TEST(TerminalWiring, NoShellEndsWithItsPage)
{
    TerminalWindow window;
    ASSERT_TRUE(waitUntil([&] { return window.panel() && window.panel()->content() == Content::terminal; }));
    const QUuid tab = *window.tabs().selectedID();
    ProjectTerminalView *view = window.sessions().existingView(tab);
    ASSERT_TRUE(view);
    const qint64 pid = view->processId();

    window.fixture.state->setSelection(SidebarItem::today());
    window.fixture.settle();
    ASSERT_TRUE(waitUntil([&] { return !window.panel(); }));
    ASSERT_EQ(window.sessions().existingView(tab), view);
    EXPECT_EQ(view->processId(), pid);
    EXPECT_FALSE(window.sessions().ended().contains(tab));

    window.fixture.state->setSelection(SidebarItem::project(window.project.id));
    window.fixture.settle();
    ASSERT_TRUE(waitUntil([&] { return window.panel() && view->isVisible(); }));
    EXPECT_TRUE(window.panel()->isAncestorOf(view));
    EXPECT_EQ(view->processId(), pid);
}

} // namespace
