// The plain values behind the project row, the toolbar, the menus, the sidebar, the
// workspace page, the details form and the welcome page, checked by tables.
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/SidebarRows.h"
#include "Quorvel/Main/WelcomeView.h"
#include "Quorvel/Workspace/ProjectCommands.h"
#include "Quorvel/Workspace/ProjectDetailView.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Feeds hand-built values to the functions that derive what each part of the interface shows, and
// compares the results with literal texts and flags, without opening a window or a library. Three
// helpers supply the inputs: projects with fresh ids, insights parsed from a short Markdown text,
// and a baseline toolbar input that table rows then change. The larger tests loop over a local
// table and put the row's name into the failure message, so a broken row can be found. The tests
// share no state and can run in any order.
Project makeProject(const QString &name, ProjectStatus status = ProjectStatus::active, int extraFolders = 0)
{
    Project project;
    // A fresh id on each call keeps two projects apart even when their names match; the toolbar
    // test compares ids to notice that a row swapped the project.
    project.id = QUuid::createUuid();
    project.name = name;
    project.status = status;
    // The path is only text and no folder is created for it, so whether a folder can be used has
    // to come from the availability or flag that a test passes in.
    project.folderPath = QStringLiteral("/work/") + name;
    QList<ProjectFolder> folders;
    // With extraFolders = 2 this makes extra0 and extra1. folders() then has three entries with
    // the main folder first, so index 1 is extra0.
    for (int i = 0; i < extraFolders; ++i) {
        ProjectFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("extra%1").arg(i);
        folder.path = QStringLiteral("/work/extra%1").arg(i);
        folders.append(folder);
    }
    // A project without extras keeps the field's default value instead of being given an empty
    // list.
    if (!folders.isEmpty())
        project.extraFolders = folders;
    return project;
}

// Passes the description separately from the file text, so a case can offer an open task and a
// description together and show which of them wins.
ProjectInsights insightsWith(const QString &quorvelFile, const std::optional<QString> &description)
{
    ProjectInsights insights;
    // An empty text means there is no file at all: insights.file stays unset instead of holding a
    // parsed but empty file.
    if (!quorvelFile.isEmpty())
        insights.file = QuorvelFile::parse(quorvelFile);
    insights.description = description;
    return insights;
}

// The subtitle is the first open task under Now, then one under Next, and only then the
// description. The "missing" row has both an open task and the description "A map", and shows the
// task; where every task is ticked, the description takes over.
TEST(ProjectRowModel, NameWarningSubtitleAndSummary)
{
    const struct {
        const char *name;
        QString projectName;
        FolderAvailability availability;
        std::optional<ProjectInsights> insights;
        QString shownName;
        QString warning;
        QString subtitle;
        QString summary;
    } cases[] = {
        {"not scanned", "Atlas", FolderAvailability::available(), std::nullopt, "Atlas", "", "", "Active"},
        {"empty name", "", FolderAvailability::available(), std::nullopt, "Untitled Project", "", "", "Active"},
        {"spaces stay", "  ", FolderAvailability::available(), std::nullopt, "  ", "", "", "Active"},
        {"moved counts as usable", "Atlas", FolderAvailability::moved("/new"), std::nullopt, "Atlas", "", "", "Active"},
        {"missing", "Atlas", FolderAvailability::missing(), insightsWith("## Now\n- [ ] Write the README\n", "A map"),
         "Atlas", "Folder not found", "Write the README", "Active, folder not found, Write the README"},
        {"not a folder", "Atlas", FolderAvailability::notADirectory(), std::nullopt, "Atlas", "Folder not found", "",
         "Active, folder not found"},
        {"there but closed", "Atlas", FolderAvailability::unreadable("Permission denied"), std::nullopt, "Atlas",
         "Folder can’t be opened: Permission denied", "", "Active, folder can’t be opened: Permission denied"},
        {"only done tasks give the description", "Atlas", FolderAvailability::available(),
         insightsWith("## Now\n- [x] Done\n## Next\n- [x] Also done\n", "A map of things"), "Atlas", "",
         "A map of things", "Active, A map of things"},
        {"Next when Now is done", "Atlas", FolderAvailability::available(),
         insightsWith("## Now\n- [x] Done\n## Next\n- [ ] Ship it\n", std::nullopt), "Atlas", "", "Ship it",
         "Active, Ship it"},
        {"no file, no description", "Atlas", FolderAvailability::available(), insightsWith("", std::nullopt), "Atlas",
         "", "", "Active"},
    };
    for (const auto &c : cases) {
        // Each row's project has the default active status, which is why every expected summary
        // starts with "Active".
        const ProjectRowModel model = ProjectRowModel::make(makeProject(c.projectName), c.availability, c.insights);
        EXPECT_EQ(model.name, c.shownName) << c.name;
        EXPECT_EQ(model.folderWarning, c.warning) << c.name;
        EXPECT_EQ(model.subtitle, c.subtitle) << c.name;
        // The summary joins status, warning and subtitle with commas, leaves out empty parts and
        // starts the warning in lower case: "Active", "Folder not found" and "Write the README"
        // become "Active, folder not found, Write the README". The name is not part of it.
        EXPECT_EQ(model.accessibilitySummary(), c.summary) << c.name;
    }
}

// Gives the baseline that each row changes. Fields not set here keep their defaults, and some rows
// depend on that: "panel shown" sets only the project and still expects the text for hiding the
// terminal.
WorkspaceToolbarState::Input toolbarInput(const Project &project)
{
    WorkspaceToolbarState::Input input;
    input.project = project;
    input.shownFolder = project.mainFolder();
    // Every folder counts as usable until a row puts in its own check. This is separate from
    // folderIsUsable, which drives the terminal and T3 Code buttons.
    input.isUsable = [](const QUuid &) { return true; };
    return input;
}

TEST(WorkspaceToolbarState, TabsFolderMenuAndTerminalButtons)
{
    // An empty name and a paused status in one project let the first row check the fallback title
    // and the passed-on status together. With no extra folders it also gets no folder menu.
    const Project one = makeProject("", ProjectStatus::paused);
    // Two extra folders bring up the folder menu with three entries, enough to show that disabling
    // the middle one leaves its neighbours alone.
    const Project multi = makeProject("Atlas", ProjectStatus::active, 2);
    // The layout takes the tabs to hide, so this set leaves only the Dashboard. The tooltip then
    // names that one tab and its key instead of the range Ctrl+1 to Ctrl+6.
    const std::set<WorkspaceTab> allButDashboard {WorkspaceTab::code, WorkspaceTab::claude, WorkspaceTab::gitHub,
                                                  WorkspaceTab::diagrams, WorkspaceTab::database};
    const struct {
        const char *name;
        // A row edits the baseline through change and inspects the finished state through check,
        // so it mentions only the fields it is about.
        std::function<void(WorkspaceToolbarState::Input &)> change;
        std::function<void(const WorkspaceToolbarState &)> check;
    } cases[] = {
        {"title of an unnamed project", [&](auto &in) { in.project = one; },
         [](const auto &s) {
             EXPECT_EQ(s.title, "Untitled Project");
             EXPECT_EQ(s.status, ProjectStatus::paused);
             EXPECT_FALSE(s.showsFolderMenu);
         }},
        {"six tabs", [&](auto &in) { in.project = one; },
         [](const auto &s) {
             EXPECT_EQ(s.tabs.size(), 6);
             EXPECT_EQ(s.selectedTab, WorkspaceTab::overview);
             EXPECT_EQ(s.tabsToolTip, "Switch views (Ctrl+1 to Ctrl+6)");
         }},
        {"only the Dashboard", [&](auto &in) { in.project = one; in.layout = WorkspaceTabLayout(allButDashboard); },
         [](const auto &s) {
             EXPECT_EQ(s.tabs, QList<WorkspaceTab> {WorkspaceTab::overview});
             EXPECT_EQ(s.tabsToolTip, "Dashboard (Ctrl+1)");
         }},
        {"terminal only selects no tab", [&](auto &in) { in.project = multi; in.onlyTerminal = true; in.tab = WorkspaceTab::code; },
         [](const auto &s) {
             // The input still says the Code tab, but terminal-only mode overrides it: no tab is
             // selected and the folder menu is off, although Code alone would enable it.
             EXPECT_EQ(s.selectedTab, std::nullopt);
             EXPECT_FALSE(s.folderMenuEnabled);
             EXPECT_EQ(s.onlyTerminal.text, "Show Tabs");
             EXPECT_EQ(s.onlyTerminal.symbol, "rectangle.split.2x1");
             EXPECT_EQ(s.onlyTerminal.toolTip, "Show the Dashboard and other tabs again (Ctrl+Shift+M)");
         }},
        {"folder menu on Code", [&](auto &in) { in.project = multi; in.tab = WorkspaceTab::code; },
         [&](const auto &s) {
             EXPECT_TRUE(s.showsFolderMenu);
             EXPECT_TRUE(s.folderMenuEnabled);
             EXPECT_EQ(s.folderMenuToolTip, "Choose which folder this tab shows");
             EXPECT_EQ(s.folderMenuLabel, "Atlas");
             EXPECT_EQ(s.folderMenuAccessibleName, "Folder: Atlas");
             EXPECT_EQ(s.folders.size(), 3);
             // The first entry is the main folder. It is checked because the loop below resets the
             // shown folder to the main folder of the row's project.
             EXPECT_TRUE(s.folders[0].checked);
         }},
        {"folder menu on Pull Requests", [&](auto &in) {
             in.project = multi;
             in.tab = WorkspaceTab::gitHub;
             in.section = GitSection::activity;
         },
         [](const auto &s) {
             // Pull Requests and Commits share the GitHub tab, so the tab alone can't decide this.
             // Here the activity section turns the menu off; the next row keeps the default
             // section and has it on.
             EXPECT_FALSE(s.folderMenuEnabled);
             EXPECT_EQ(s.folderMenuToolTip, "Code, Commits, Diagrams, and Database show one folder at a time. This tab "
                                            "shows every folder.");
         }},
        {"folder menu on Commits", [&](auto &in) { in.project = multi; in.tab = WorkspaceTab::gitHub; },
         [](const auto &s) { EXPECT_TRUE(s.folderMenuEnabled); }},
        {"folder menu on Chats", [&](auto &in) { in.project = multi; in.tab = WorkspaceTab::claude; },
         [](const auto &s) { EXPECT_FALSE(s.folderMenuEnabled); }},
        {"a missing extra folder cannot be chosen", [&](auto &in) {
             in.project = multi;
             const QUuid missing = multi.folders().at(1).id;
             in.isUsable = [missing](const QUuid &id) { return id != missing; };
         },
         [](const auto &s) {
             // Compares the three flags as one list, so a failure prints them all. Only the folder
             // whose id the row's check rejects is off.
             EXPECT_EQ((QList<bool> {s.folders[0].enabled, s.folders[1].enabled, s.folders[2].enabled}),
                       (QList<bool> {true, false, true}));
         }},
        {"unusable main folder", [&](auto &in) {
             in.project = multi;
             in.folderIsUsable = false;
             in.apps.t3CodeInstalled = true;
             in.tab = WorkspaceTab::code;
         },
         [](const auto &s) {
             // T3 Code is marked as installed in this row, so the button is off because of the
             // folder and not because the app is absent.
             EXPECT_FALSE(s.t3CodeEnabled);
             EXPECT_FALSE(s.terminal.enabled);
             EXPECT_FALSE(s.onlyTerminal.enabled);
             EXPECT_TRUE(s.folderMenuEnabled) << "the folder menu follows its own rule";
         }},
        {"no T3 Code", [&](auto &in) { in.project = one; }, [](const auto &s) { EXPECT_FALSE(s.showsT3Code); }},
        {"panel hidden", [&](auto &in) { in.project = one; in.showsTerminalPanel = false; },
         [](const auto &s) {
             EXPECT_EQ(s.terminal.text, "Show Terminal");
             EXPECT_EQ(s.terminal.toolTip, "Show the terminal (Ctrl+`)");
             EXPECT_EQ(s.onlyTerminal.text, "Show Only Terminal");
             EXPECT_EQ(s.onlyTerminal.toolTip, "Show only the terminal (Ctrl+Shift+M)");
         }},
        {"panel shown", [&](auto &in) { in.project = one; },
         [](const auto &s) { EXPECT_EQ(s.terminal.toolTip, "Hide the terminal (Ctrl+`)"); }},
    };
    for (const auto &c : cases) {
        // The expectations run inside the row's lambda, which doesn't know the row's name; the
        // trace adds it to any failure there.
        SCOPED_TRACE(c.name);
        // The project "x" is a placeholder that each row replaces through change.
        WorkspaceToolbarState::Input input = toolbarInput(makeProject("x"));
        c.change(input);
        // After a row swaps the project, the shown folder still belongs to "x". The main folder
        // goes by the project's own id, so a mismatch means the folder is stale and is replaced
        // with the new project's main folder. Without this step the menu's label and check mark
        // would refer to a folder the project doesn't have.
        if (input.shownFolder.id != input.project.id)
            input.shownFolder = input.project.mainFolder();
        c.check(WorkspaceToolbarState::make(input));
    }
}

// Covers which menu items exist, which are enabled and how they are titled. With a missing folder,
// the items that work inside it are off, while GitHub, Add Folder, Locate Folder and Remove stay
// on. If the folder is there but can't be opened, Locate Folder is not present.
TEST(ProjectMenuState, SlotsFollowTheSelectedProject)
{
    const EditorApp code {"code", "VS Code"};
    const EditorApp zed {"dev.zed.Zed", "Zed"};
    // When this is the only command, the item reads "Run…", as in the missing-folder row. With
    // lint and deploy together the title is plain "Run".
    const RunCommand deploy = *RunCommand::make("deploy", "./deploy.sh", true);
    const RunCommand lint = *RunCommand::make("lint", "npm run lint");
    // One extra folder and a linked repository make "New Terminal in" present and "Open on GitHub"
    // enabled. The "Solo" projects have neither, and show the opposite.
    Project linked = makeProject("Atlas", ProjectStatus::active, 1);
    linked.gitHubRepository = GitHubRepository::make("octo", "atlas");

    using Slot = ProjectSlot;
    // A row lists only the slots it is about; slots left out are not checked for that row.
    struct Expect {
        Slot slot;
        QString title;
        bool present;
        bool enabled;
    };
    // The inputs are filled by position, so reordering or inserting fields in
    // ProjectMenuState::Input changes what these rows mean, possibly without a compile error.
    // Trailing fields left out keep their defaults.
    const struct {
        const char *name;
        ProjectMenuState::Input input;
        QList<Expect> expected;
    } cases[] = {
        {"no project", {std::nullopt, false, TerminalApp::terminal(), std::nullopt, {}, {}, {}},
         {{Slot::openInFileManager, "Open in File Manager", true, false},
          {Slot::openInTerminal, "Open in Terminal", true, false},
          {Slot::openInEditor, "Open in Editor", true, false},
          {Slot::editorSubmenu, "Open in Other Editor", false, false},
          {Slot::openInT3Code, "Open in T3 Code", false, false},
          {Slot::openOnGitHub, "Open on GitHub", true, false},
          {Slot::run, "Run", true, false},
          {Slot::startAgent, "Start Claude", true, false},
          {Slot::newTerminalIn, "New Terminal in", false, false},
          {Slot::addFolder, "Add Folder to Project…", true, false},
          {Slot::refresh, "Refresh", true, true},
          {Slot::locateFolder, "Locate Folder…", false, true},
          {Slot::remove, "Remove from Quorvel…", true, false}}},
        {"missing folder: the repair form",
         {linked, false, {"kitty", "kitty"}, code, {{}, {code}, true}, {deploy}, {}, CodingAgent::codex},
         {{Slot::openInFileManager, "Open in File Manager", true, false},
          {Slot::openInTerminal, "Open in kitty", true, false},
          {Slot::openInEditor, "Open in VS Code", true, false},
          {Slot::editorSubmenu, "Open Folder in Editor", true, false},
          {Slot::openInT3Code, "Open in T3 Code", true, false},
          {Slot::openOnGitHub, "Open on GitHub", true, true},
          {Slot::run, "Run…", true, false},
          {Slot::startAgent, "Start Codex", true, false},
          {Slot::talkInTerminal, "Talk in Terminal", true, false},
          {Slot::newTerminal, "New Terminal", true, false},
          {Slot::newTerminalIn, "New Terminal in", true, false},
          {Slot::addFolder, "Add Folder to Project…", true, true},
          {Slot::locateFolder, "Locate Folder…", true, true},
          {Slot::remove, "Remove from Quorvel…", true, true}}},
        {"folder there but closed: nothing to locate",
         {linked, false, TerminalApp::terminal(), {}, {}, {}, {}, CodingAgent::claude, false, true, false, true},
         {{Slot::openInFileManager, "Open in File Manager", true, false},
          {Slot::newTerminal, "New Terminal", true, false},
          {Slot::refresh, "Refresh", true, true},
          {Slot::locateFolder, "Locate Folder…", false, true},
          {Slot::remove, "Remove from Quorvel…", true, true}}},
        {"usable, two editors, one suggested",
         {makeProject("Solo"), true, TerminalApp::terminal(), zed, {{}, {code, zed}, false}, {lint}, {deploy}},
         {{Slot::openInEditor, "Open in Zed", true, true},
          {Slot::editorSubmenu, "Open in Other Editor", true, true},
          {Slot::run, "Run", true, true},
          {Slot::talkInTerminal, "Talk in Terminal", true, false},
          {Slot::terminalPanel, "Hide Terminal", true, true},
          {Slot::onlyTerminal, "Show Only Terminal", true, true},
          {Slot::newTerminalIn, "New Terminal in", false, true},
          {Slot::locateFolder, "Locate Folder…", false, true},
          {Slot::openOnGitHub, "Open on GitHub", true, false}}},
        {"one editor, one folder: no submenu; nothing to run",
         {makeProject("Solo"), true, TerminalApp::terminal(), code, {{}, {code}, false}},
         {{Slot::editorSubmenu, "Open in Other Editor", false, true}, {Slot::run, "Run", true, false}}},
    };
    for (const auto &c : cases) {
        const ProjectMenuState state = ProjectMenuState::make(c.input);
        // The state holds an entry for each of the 17 slots even when an item is hidden; hiding is
        // expressed by present being false, not by a shorter list. A new slot means a new count
        // here.
        ASSERT_EQ(state.items.size(), 17);
        for (const Expect &e : c.expected) {
            const ProjectMenuItem &item = state.item(e.slot);
            // Guards the lookup itself: if slots and entries got out of step, item() would return
            // a neighbour and the checks below would blame the wrong item.
            EXPECT_EQ(item.slot, e.slot);
            EXPECT_EQ(item.title, e.title) << c.name << " slot " << int(e.slot);
            EXPECT_EQ(item.present, e.present) << c.name << " slot " << int(e.slot);
            // Present and enabled are independent: with no project, "Locate Folder…" is not
            // present and still counts as enabled.
            EXPECT_EQ(item.enabled, e.enabled) << c.name << " slot " << int(e.slot);
        }
    }
    // Keys as the table gives them.
    const ProjectMenuState keys = ProjectMenuState::make({makeProject("k"), true, TerminalApp::terminal()});
    EXPECT_EQ(keys.item(Slot::openInTerminal).key, QKeySequence("Ctrl+Alt+Shift+T"));
    EXPECT_EQ(keys.item(Slot::run).key, QKeySequence("Ctrl+Shift+R"));
    EXPECT_EQ(keys.item(Slot::terminalPanel).key, QKeySequence("Ctrl+`"));
    EXPECT_EQ(keys.item(Slot::refresh).key, QKeySequence("Ctrl+R"));

    // "Open in Other Editor" leaves out the suggested editor only.
    const ProjectMenuState others =
        ProjectMenuState::make({makeProject("o"), true, TerminalApp::terminal(), zed, {{}, {code, zed}, false}});
    // Of code and zed, zed is the suggested one, so code remains. With a single editor that is
    // also the suggested one nothing remains, and a one-folder project gets no submenu. The
    // missing-folder row keeps its submenu with one editor because it has two folders to choose
    // from, and is titled "Open Folder in Editor".
    EXPECT_EQ(others.otherEditors, QList<EditorApp> {code});
    // Run is a submenu at two commands and scripts.
    EXPECT_TRUE(ProjectMenuState::make({makeProject("r"), true, TerminalApp::terminal(), {}, {}, {lint}, {deploy}}).runIsSubmenu);
}

// Keys follow the position among the visible tabs. With Code hidden, Chats moves up to Ctrl+2 and
// the last tab ends at Ctrl+5, while Today and Board keep their own keys.
TEST(ViewMenuItems, KeysRenumberWhenTabsAreHidden)
{
    // With false as the second argument the tab items stay in the list but are off; Today and
    // Board remain enabled.
    const QList<ViewMenuItem> items = viewMenuItems(WorkspaceTabLayout({WorkspaceTab::code}), false);
    QStringList shown;
    // Packs title, key and enabled state into one string per item, so a single list comparison
    // also checks the order and that nothing extra appears.
    for (const ViewMenuItem &item : items)
        shown.append(item.title + " " + item.key.toString() + (item.enabled ? "" : " (off)"));
    EXPECT_EQ(shown, (QStringList {"Dashboard Ctrl+1 (off)", "Chats Ctrl+2 (off)", "GitHub Ctrl+3 (off)",
                                   "Diagrams Ctrl+4 (off)", "Database Ctrl+5 (off)", "Today Ctrl+0",
                                   "Board Ctrl+Shift+0"}));
}

TEST(SidebarRows, SectionsEmptyLinesAndTheIdeasCount)
{
    const Project idea1 = makeProject("One", ProjectStatus::idea);
    const Project idea2 = makeProject("Two", ProjectStatus::idea);
    const Project active = makeProject("Three");
    // Reduces each row to its text plus the badge in brackets. A badge of 0 adds nothing, so
    // "Ideas" without a number means a count of zero.
    const auto kinds = [](const QList<SidebarRow> &rows) {
        QStringList list;
        for (const SidebarRow &row : rows)
            list.append(row.text + (row.badge ? QStringLiteral(" (%1)").arg(row.badge) : QString()));
        return list;
    };
    // All projects and the visible ones are passed separately, which lets a test act out a search
    // or filter that hides everything without running one.
    const auto input = [](QList<Project> all, QList<Project> visible, qsizetype inbox) {
        SidebarInput in;
        in.projects = all;
        in.visibleProjects = visible;
        in.inboxIdeas = inbox;
        in.availability = [](const QUuid &) { return FolderAvailability::available(); };
        in.insights = [](const Project &) { return std::nullopt; };
        return in;
    };
    // An empty library says "No projects yet" and has no Today or Board rows. The next case has
    // projects but none visible, and says "No matching projects" instead.
    EXPECT_EQ(kinds(sidebarRows(input({}, {}, 3))),
              (QStringList {"Projects", "No projects yet", "New Project", "Planning", "Ideas (3)"}));
    // The 5 is 3 inbox ideas plus the 2 projects with idea status. It is counted over all
    // projects, since the visible list here is empty.
    EXPECT_EQ(kinds(sidebarRows(input({idea1, idea2, active}, {}, 3))),
              (QStringList {"Today", "Board", "Projects", "No matching projects", "New Project", "Planning", "Ideas (5)"}));
    EXPECT_EQ(kinds(sidebarRows(input({active}, {active}, 0))),
              (QStringList {"Today", "Board", "Projects", "New Project", "Three", "Planning", "Ideas"}));
    EXPECT_EQ(statusFilterToolTip(std::nullopt), "Filter by status");
    EXPECT_EQ(statusFilterToolTip(ProjectStatus::archived), "Showing Archived projects");
    EXPECT_EQ(statusFilterSymbol(ProjectStatus::paused), "line.3.horizontal.decrease.circle.fill");
}

TEST(SidebarRows, ContextMenuAndRestoreMessage)
{
    Project project = makeProject("Atlas");
    // Dividers have no title to compare, so a dash stands in for them and their position is
    // checked too.
    const auto titles = [](const QList<SidebarMenuEntry> &entries) {
        QStringList list;
        for (const SidebarMenuEntry &entry : entries)
            list.append(entry.kind == SidebarMenuEntry::Kind::divider ? QStringLiteral("—") : entry.title);
        return list;
    };
    // With no linked repository and no T3 Code, those entries are left out altogether, unlike
    // "Open on GitHub" in the Project menu, which stays and is turned off.
    EXPECT_EQ(titles(sidebarMenuEntries(project, CodingAgent::claude, "Terminal", false)),
              (QStringList {"Start Claude", "Open in File Manager", "Open in Terminal", "—", "Add Folder to Project…",
                            "Remove from Quorvel…"}));
    project.gitHubRepository = GitHubRepository::make("octo", "atlas");
    EXPECT_EQ(titles(sidebarMenuEntries(project, CodingAgent::codex, "Konsole", true)),
              (QStringList {"Start Codex", "Open in File Manager", "Open in Konsole", "Open in T3 Code",
                            "Open on GitHub", "—", "Add Folder to Project…", "Remove from Quorvel…"}));

    // The numbers go in as the file's projects and ideas, then the current projects and ideas: 3,
    // 2, 5 and 0.
    EXPECT_EQ(restoreMessage("old.json", 3, 2, 5, 0),
              "“old.json” has 3 projects and 2 inbox ideas. They will replace your current 5 projects and 0 ideas. A "
              "copy of your current library is kept first, and no project folders are changed.");
    EXPECT_TRUE(restoreMessage("b.json", 1, 1, 0, 0).contains("has 1 projects and 1 inbox ideas."));
    // Chained QString::arg calls would treat the %2 inside an already inserted name as the next
    // place to fill, and a count would land in the file name. The name has to come through
    // unchanged.
    EXPECT_TRUE(restoreMessage("a%2 %5.json", 1, 1, 0, 0).startsWith("“a%2 %5.json” has 1 projects"))
        << "a file name is never filled in";
}

TEST(WorkspacePage, DerivedValuesAndTexts)
{
    const Project project = makeProject("");
    const struct {
        // The panel shows only when the folder is usable and the panel is switched on.
        // Terminal-only mode needs that panel as well: in the last row it is requested with the
        // panel off, so both results are false and the tabs stay.
        bool usable, panel, only;
        bool showsPanel, onlyTerminal;
    } cases[] = {
        {true, true, false, true, false},
        {true, true, true, true, true},
        {false, true, true, false, false},
        {true, false, true, false, false},
    };
    for (const auto &c : cases) {
        const WorkspacePageState page = WorkspacePageState::make(project, c.usable, c.panel, c.only);
        EXPECT_EQ(page.showsPanel, c.showsPanel);
        EXPECT_EQ(page.onlyTerminal, c.onlyTerminal);
        EXPECT_EQ(page.windowTitle, "Untitled Project");
    }
    EXPECT_EQ(folderMissingDescription(WorkspaceTab::code, false), "Locate the folder to see its code.");
    EXPECT_EQ(folderMissingDescription(WorkspaceTab::claude, false), "Locate the folder to see its chats.");
    EXPECT_EQ(folderMissingDescription(WorkspaceTab::diagrams, false), "Locate the folder to see its diagrams.");
    // These three tabs have no text about locating the folder, unlike Code, Chats and Diagrams
    // above.
    for (WorkspaceTab tab : {WorkspaceTab::overview, WorkspaceTab::gitHub, WorkspaceTab::database})
        EXPECT_EQ(folderMissingDescription(tab, false), std::nullopt);
    EXPECT_EQ(folderMissingDescription(WorkspaceTab::code, true), std::nullopt);

    // The title carries the command's name and the message its full command line, so the user sees
    // what will run before agreeing.
    const RunCommand deploy = *RunCommand::make("Deploy", "./deploy.sh --prod", true);
    EXPECT_EQ(runConfirmationTitle(deploy), "Run “Deploy”?");
    EXPECT_EQ(runConfirmationMessage(deploy), "Its name says it may release, deploy, or upload something. It runs "
                                              "“./deploy.sh --prod” in its own terminal.");
}

TEST(FolderProblem, TextsByAvailability)
{
    EXPECT_EQ(folderProblem(FolderAvailability::available()), std::nullopt);
    // A moved folder counts as usable, just as it gives no warning in the project row.
    EXPECT_EQ(folderProblem(FolderAvailability::moved("/x")), std::nullopt);
    EXPECT_EQ(folderProblem(FolderAvailability::missing())->title, "Project folder not found");
    EXPECT_EQ(folderProblem(FolderAvailability::notADirectory())->title, "This path is no longer a folder");
    const std::optional<FolderProblem> closed = folderProblem(FolderAvailability::unreadable("Permission denied"));
    // Stops the test here if there is no problem to describe, because the next lines read through
    // the optional.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->title, "Quorvel can’t read this folder");
    // The system's reason is placed inside the sentence and the text adds the full stop, so the
    // reason is passed without one.
    EXPECT_EQ(closed->explanation, "It’s there, but it can’t be opened: Permission denied. Check its permissions in "
                                   "the file manager (Properties), then choose Check Again.");
}

// No count means the picker is still loading, and the section stays in view. Only a known 0 hides
// it; from 1 upwards the button changes to "Choose Another Folder…" and gives up its prominence.
TEST(WelcomeState, TheClaudeCountDrivesTheSectionAndTheProminentButton)
{
    const struct {
        std::optional<int> count;
        WelcomeState expected;
    } cases[] = {
        {std::nullopt, {true, "Add Project Folder…", true}},
        {0, {false, "Add Project Folder…", true}},
        {1, {true, "Choose Another Folder…", false}},
        {3, {true, "Choose Another Folder…", false}},
    };
    // The -1 only gives the failure message something to print for the row without a count; it is
    // never passed to make().
    for (const auto &c : cases)
        EXPECT_EQ(WelcomeState::make(c.count), c.expected) << c.count.value_or(-1);
    EXPECT_EQ(welcomeSteps().at(0).detail, "Pick a folder on your computer. Quorvel only remembers where it is — it "
                                           "never copies, uploads, or changes your code.");
}

} // namespace
