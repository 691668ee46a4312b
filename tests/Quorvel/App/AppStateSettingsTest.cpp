/*
 * Checks how the application state loads its settings at start and stores them when they are
 * assigned. A test puts raw texts into the fixture's settings, calls make to build the state over
 * them, and compares what the getters return; later it assigns values and looks at both the stored
 * keys and the signals. Stored text is matched exactly, and text that does not match gives the
 * default. The setters tested for it write even an equal value but signal only a real change, and
 * a second make over the same settings stands for the next start.
 */
#include "AppStateFixture.h"

#include "support/QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

TEST(AppStateSettings, FirstLaunchTakesTheDefaults)
{
    AppStateFixture fixture;
    const AppState &state = fixture.make();
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);
    EXPECT_EQ(state.gitSection(), GitSection::commits);
    EXPECT_TRUE(state.showsTerminalPanel());
    EXPECT_FALSE(state.showsOnlyTerminal());
    EXPECT_TRUE(state.showsMenuBarToday());
    EXPECT_TRUE(state.editorChoices().isEmpty());
    EXPECT_TRUE(state.pageLayout().isDefault());
    EXPECT_TRUE(state.tabLayout().hidden().empty());
    EXPECT_EQ(state.selection(), std::nullopt) << "an empty library selects nothing";
    EXPECT_EQ(state.settingsTab(), SettingsTab::general);
    // Holds for this key. The list of trashed chats is an exception: if absent, it is written
    // empty at start.
    EXPECT_FALSE(fixture.settings->contains("workspaceTab")) << "reading writes nothing";
}

TEST(AppStateSettings, StoredValuesAndTheirFallbacks)
{
    const struct {
        const char *name;
        // A list and not a map, because the check at the end of the loop looks at the first pair
        // to see whether a tab was stored.
        QList<std::pair<QString, QString>> stored;
        WorkspaceTab tab;
        GitSection section;
        bool panel;
        bool only;
        bool menuBar;
    } cases[] = {
        {"stored values", {{"workspaceTab", "claude"}, {"gitSection", "activity"}, {"showsOnlyTerminal", "true"},
                           {"showsMenuBarToday", "false"}},
         WorkspaceTab::claude, GitSection::activity, true, true, false},
        {"texts that are no Booleans", {{"showsTerminalPanel", "yes"}, {"showsMenuBarToday", "1"}},
         WorkspaceTab::overview, GitSection::commits, true, false, true},
        {"no panel means no terminal-only", {{"showsTerminalPanel", "false"}, {"showsOnlyTerminal", "true"}},
         WorkspaceTab::overview, GitSection::commits, false, false, true},
        {"exact names only", {{"workspaceTab", "Code"}, {"gitSection", "Activity"}},
         WorkspaceTab::overview, GitSection::commits, true, false, true},
        {"a hidden tab shows the Dashboard", {{"workspaceTab", "code"}, {"hiddenWorkspaceTabs", R"(["code"])"}},
         WorkspaceTab::overview, GitSection::commits, true, false, true},
    };
    for (const auto &c : cases) {
        AppStateFixture fixture;
        // Stored before make, since the state takes its values while it is built.
        for (const auto &[key, value] : c.stored)
            fixture.settings->setString(key, value);
        const AppState &state = fixture.make();
        EXPECT_EQ(state.workspaceTab(), c.tab) << c.name;
        EXPECT_EQ(state.gitSection(), c.section) << c.name;
        EXPECT_EQ(state.showsTerminalPanel(), c.panel) << c.name;
        EXPECT_EQ(state.showsOnlyTerminal(), c.only) << c.name;
        EXPECT_EQ(state.showsMenuBarToday(), c.menuBar) << c.name;
        // Every case has at least one pair, so first is valid. A fallback changes what is shown,
        // not what is stored: with code stored but hidden, the state says overview and the setting
        // still says code.
        if (c.stored.first().first == "workspaceTab") {
            EXPECT_EQ(fixture.settings->stringValue("workspaceTab"), c.stored.first().second)
                << c.name << ": the stored tab stays until the next assignment";
        }
    }
}

TEST(AppStateSettings, TheOldCommitsTabMigratesToGitHubCommits)
{
    // Run with the target tab visible and hidden, as the result of a migration still has to
    // respect the hidden tabs.
    for (const bool gitHubHidden : {false, true}) {
        AppStateFixture fixture;
        fixture.settings->setString("workspaceTab", "commits");
        // A section that must lose: whoever had the old Commits tab open should land on the
        // commits, not on the activity.
        fixture.settings->setString("gitSection", "activity");
        if (gitHubHidden)
            fixture.settings->setStringList("hiddenWorkspaceTabs", {"gitHub"});
        const AppState &state = fixture.make();
        const WorkspaceTab expected = gitHubHidden ? WorkspaceTab::overview : WorkspaceTab::gitHub;
        EXPECT_EQ(state.workspaceTab(), expected);
        EXPECT_EQ(state.gitSection(), GitSection::commits);
        // Unlike a plain fallback, the migration writes its result back, so the next start no
        // longer finds the old name.
        EXPECT_EQ(fixture.settings->stringValue("workspaceTab"), rawValue(expected));
        EXPECT_EQ(fixture.settings->stringValue("gitSection"), u"commits"_qs);
    }
}

TEST(AppStateSettings, AssignmentsWriteAlwaysAndSignalOnlyRealChanges)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    Settings &settings = *fixture.settings;
    // The spies are connected after the start, so loading the settings does not count.
    QSignalSpy panel(&state, &AppState::showsTerminalPanelChanged);
    QSignalSpy only(&state, &AppState::showsOnlyTerminalChanged);
    QSignalSpy tab(&state, &AppState::workspaceTabChanged);
    QSignalSpy menuBar(&state, &AppState::showsMenuBarTodayChanged);
    QSignalSpy editors(&state, &AppState::editorChoicesChanged);

    // Equal assignments still write.
    state.setShowsMenuBarToday(true);
    // The key was absent until now. Writing the default fixes the choice, even if the default were
    // to change.
    EXPECT_EQ(settings.boolValue("showsMenuBarToday"), true);
    EXPECT_EQ(menuBar.count(), 0);
    state.setWorkspaceTab(WorkspaceTab::overview);
    EXPECT_EQ(settings.stringValue("workspaceTab"), u"overview"_qs);
    EXPECT_EQ(tab.count(), 0);

    // Terminal-only turns the panel on; hiding the panel turns terminal-only off.
    state.setShowsTerminalPanel(false);
    EXPECT_EQ(panel.count(), 1);
    // Written as false along with the panel, although terminal-only was already off and its signal
    // stays silent.
    EXPECT_EQ(settings.boolValue("showsOnlyTerminal"), false);
    // The panel goes from hidden to shown as a side effect, which makes its second signal, while
    // terminal-only gives its first.
    state.setShowsOnlyTerminal(true);
    EXPECT_TRUE(state.showsTerminalPanel());
    EXPECT_EQ(settings.boolValue("showsTerminalPanel"), true);
    EXPECT_EQ(panel.count(), 2);
    EXPECT_EQ(only.count(), 1);
    state.setShowsTerminalPanel(false);
    // The pair stays consistent in both directions: a terminal alone without its panel would leave
    // nothing to show.
    EXPECT_FALSE(state.showsOnlyTerminal());
    EXPECT_EQ(settings.boolValue("showsOnlyTerminal"), false);
    EXPECT_EQ(only.count(), 2);

    // Hiding the shown tab moves the workspace to the Dashboard.
    state.setWorkspaceTab(WorkspaceTab::code);
    // The layout is built from the tabs to hide. Code is the current one, so both the current tab
    // and its stored value move.
    state.setTabLayout(WorkspaceTabLayout({WorkspaceTab::code}));
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);
    EXPECT_EQ(settings.stringListValue("hiddenWorkspaceTabs"), QStringList {"code"});
    EXPECT_EQ(settings.stringValue("workspaceTab"), u"overview"_qs);
    // Asking for a hidden tab has no effect; it does not unhide it.
    state.showTab(WorkspaceTab::code);
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::overview);

    // The editor map is stored whole, keyed by upper-case identifier text.
    const QMap<QString, QString> choices {{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "code.desktop"}};
    state.setEditorChoices(choices);
    // The same map a second time, so the count of 1 below shows that maps are compared by content.
    state.setEditorChoices(choices);
    EXPECT_EQ(editors.count(), 1);
    EXPECT_EQ(settings.stringMapValue("editorByProject"), choices);

    PageLayout layout = state.pageLayout();
    // Stored under the opposite meaning: the layout says that the recap is shown, the key says
    // that it is hidden, so false becomes true.
    layout.todayShowsRecap = false;
    state.setPageLayout(layout);
    EXPECT_EQ(settings.boolValue("pages.todayHidesRecap"), true);

    // What was written is what the next start reads.
    ASSERT_TRUE(settings.sync());
    Settings reopened(fixture.data.filePath("settings.ini"));
    EXPECT_EQ(reopened.stringMapValue("editorByProject"), choices);
}

} // namespace

namespace {

TEST(AppStateSettings, CodingAgentIsReadExactlyAndEveryAssignmentRefreshes)
{
    // Just the exact lower-case name selects Codex. Another spelling or an empty text gives
    // Claude.
    for (const auto &[stored, agent] : {std::pair {"codex", CodingAgent(CodingAgent::codex)}, std::pair {"Codex", CodingAgent(CodingAgent::claude)},
                                        std::pair {"", CodingAgent(CodingAgent::claude)}}) {
        AppStateFixture fixture;
        fixture.settings->setString("codingAgent", stored);
        AppState &state = fixture.make();
        EXPECT_EQ(state.codingAgent(), agent) << stored;
        // A counter, so that a refresh can be seen even when the agent does not change. This
        // setter differs from the others, which do nothing further for an equal value.
        const qint64 generation = state.refreshGeneration();
        state.setCodingAgent(state.codingAgent());
        EXPECT_EQ(state.refreshGeneration(), generation + 1) << "the same agent again still refreshes";
        EXPECT_EQ(fixture.settings->stringValue("codingAgent"), agent.program());
    }
}

TEST(AppStateSettings, TheTerminalApplicationAndTheme)
{
    {
        AppStateFixture fixture;
        AppState &state = fixture.make();
        EXPECT_EQ(state.terminalBundleIdentifier(), "x-terminal-emulator");
        EXPECT_EQ(state.terminalTheme(), TerminalTheme::quorvel);
        QSignalSpy terminal(&state, &AppState::terminalBundleIdentifierChanged);
        QSignalSpy theme(&state, &AppState::terminalThemeChanged);
        state.setTerminalBundleIdentifier("x-terminal-emulator");
        state.setTerminalTheme(TerminalTheme::quorvel);
        // Counts cannot be negative, so a sum of 0 means that neither signal was sent.
        EXPECT_EQ(terminal.count() + theme.count(), 0);
        EXPECT_EQ(fixture.settings->stringValue("terminalBundleIdentifier"), u"x-terminal-emulator"_qs)
            << "an equal assignment still writes";
        state.setTerminalBundleIdentifier("kitty");
        state.setTerminalTheme(TerminalTheme::system);
        EXPECT_EQ(terminal.count(), 1);
        EXPECT_EQ(theme.count(), 1);
        EXPECT_EQ(fixture.settings->stringValue("terminalTheme"), TerminalThemes::rawValue(TerminalTheme::system));
    }
    // The stored name, the same name in upper case and an empty text: the last two give the
    // default theme.
    for (const auto &[stored, theme] : std::vector<std::pair<QString, TerminalTheme>> {
             {TerminalThemes::rawValue(TerminalTheme::system), TerminalTheme::system},
             {TerminalThemes::rawValue(TerminalTheme::system).toUpper(), TerminalTheme::quorvel},
             {"", TerminalTheme::quorvel}}) {
        AppStateFixture fixture;
        fixture.settings->setString("terminalTheme", stored);
        fixture.settings->setString("terminalBundleIdentifier", "org.kde.konsole");
        const AppState &state = fixture.make();
        EXPECT_EQ(state.terminalTheme(), theme) << stored.toStdString();
        // Taken over as stored in all three rounds, so a theme that cannot be read does not reset
        // the setting beside it.
        EXPECT_EQ(state.terminalBundleIdentifier(), "org.kde.konsole");
    }
}

TEST(AppStateSettings, TrashedChatsThatDoNotReadAreKeptUntilTheListChanges)
{
    {
        AppStateFixture fixture;
        fixture.make();
        // Compared with the encoder's own output for no chats, so the test does not depend on how
        // an empty list is written.
        EXPECT_EQ(fixture.settings->bytesValue("trashedClaudeChats"), TrashedChat::encodeList({}))
            << "an absent list is written empty";
    }
    AppStateFixture fixture;
    // Well-formed JSON, but its record does not decode as a trashed chat, so the list as a whole
    // counts as unreadable.
    const QByteArray unreadable = R"([{"id":"x","title":"t"}])";
    fixture.settings->setBytes("trashedClaudeChats", unreadable);
    AppState &state = fixture.make();
    EXPECT_TRUE(state.trashedChats().isEmpty());
    // The state works with an empty list but leaves the stored bytes alone. Writing the empty list
    // back at start would destroy records that might still be recovered.
    EXPECT_EQ(fixture.settings->bytesValue("trashedClaudeChats"), unreadable) << "no put-back record is lost";

    const TrashedChat chat {"7d3e2f1a-0b9c-4d8e-9f7a-6b5c4d3e2f1a", "Hello", "/p",
                            QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC), {}};
    // The first real change replaces the unreadable bytes; from here on the stored list is the
    // state's own.
    state.setTrashedChats({chat});
    // Decoded again and compared as a value, which covers the round trip of the time in UTC as
    // well.
    EXPECT_EQ(TrashedChat::decodeList(*fixture.settings->bytesValue("trashedClaudeChats")).value(),
              QList<TrashedChat> {chat});
}

TEST(AppStateSettings, TheSidebarFiltersByStatusAndSearchesNamesAndSummaries)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    const auto add = [&](const char *folder, const QString &name, const QString &summary, ProjectStatus status) {
        // A project needs a folder of its own; name, summary and status are then set in one
        // update.
        const QUuid id = library.addProject(fixture.data.mkdir(folder)).projectID;
        library.updateProject(id, [&](Project &p) {
            p.name = name;
            p.summary = summary;
            p.status = status;
        });
    };
    add("a", "Café Atlas", "", ProjectStatus::active);
    add("b", "Board", "A cafe finder", ProjectStatus::paused);
    add("c", "Other", "", ProjectStatus::active);
    const auto names = [&] {
        QStringList list;
        for (const Project &p : state.visibleProjects())
            list.append(p.name);
        return list;
    };
    // Without a filter the projects come in the order they were added, not by name: Café Atlas
    // stands before Board.
    EXPECT_EQ(names(), (QStringList {"Café Atlas", "Board", "Other"}));
    // The space and tab around the word are trimmed. Café Atlas matches by name, Board by its
    // summary "A cafe finder", and Other by neither.
    state.setSidebarSearch(" \tCAFE ");
    EXPECT_EQ(names(), (QStringList {"Café Atlas", "Board"})) << "case and accents ignored, summary searched";
    // Filter and search apply together: Café Atlas still matches the search but is active, so just
    // Board is left.
    state.setSidebarStatusFilter(ProjectStatus::paused);
    EXPECT_EQ(names(), QStringList {"Board"});
    // Trimmed to nothing, this no longer narrows the list, but the status filter stays in force.
    // Board being the only paused project, the result is the same as before.
    state.setSidebarSearch("  ");
    EXPECT_EQ(names(), QStringList {"Board"}) << "a search of spaces lists every project the filter passes";
}

} // namespace

namespace {

TEST(AppStateSettings, TheCodeViewsSettingsReadTheirDefaultsAndPersist)
{
    const struct {
        QList<std::pair<QString, QString>> stored;
        bool wraps;
        PreviewMode mode;
        bool fits;
        // Defaults for the two last columns, so that a case names them just when it stores
        // something for them.
        bool allBranches = true;
        bool diagramsFit = true;
    } cases[] = {
        {{}, true, PreviewMode::preview, true},
        {{{"wrapsLongLines", "false"}, {"codePreviewMode", "split"}, {"imagePreviewFits", "false"},
          {"commitsShowAllBranches", "false"}, {"diagramsFitWidth", "false"}},
         false, PreviewMode::split, false, false, false},
        {{{"codePreviewMode", "source"}}, true, PreviewMode::source, true},
        {{{"codePreviewMode", "Split"}}, true, PreviewMode::preview, true},
        {{{"codePreviewMode", "diagram"}}, true, PreviewMode::preview, true},
        {{{"wrapsLongLines", "no"}, {"imagePreviewFits", "0"}, {"diagramsFitWidth", "0"}}, true, PreviewMode::preview,
         true},
    };
    for (const auto &c : cases) {
        AppStateFixture fixture;
        for (const auto &[key, value] : c.stored)
            fixture.settings->setString(key, value);
        const AppState &state = fixture.make();
        // A label for the failure messages: the first stored value, or a word for the case without
        // any.
        const std::string stored = c.stored.isEmpty() ? "nothing" : c.stored.first().second.toStdString();
        EXPECT_EQ(state.wrapsLongLines(), c.wraps) << stored;
        EXPECT_EQ(state.codePreviewMode(), c.mode) << stored;
        EXPECT_EQ(state.imagePreviewFits(), c.fits) << stored;
        EXPECT_EQ(state.commitsShowAllBranches(), c.allBranches) << stored;
        EXPECT_EQ(state.diagramsFitWidth(), c.diagramsFit) << stored;
    }

    // A new fixture with empty settings, so that the assignments below start from the defaults.
    AppStateFixture fixture;
    AppState &state = fixture.make();
    QSignalSpy wraps(&state, &AppState::wrapsLongLinesChanged);
    QSignalSpy mode(&state, &AppState::codePreviewModeChanged);
    QSignalSpy fits(&state, &AppState::imagePreviewFitsChanged);
    state.setWrapsLongLines(true);
    state.setCodePreviewMode(PreviewMode::preview);
    state.setImagePreviewFits(true);
    EXPECT_EQ(wraps.count() + mode.count() + fits.count(), 0) << "equal values tell nobody";
    state.setWrapsLongLines(false);
    state.setCodePreviewMode(PreviewMode::split);
    // The second of two equal assignments; the count of 1 further down shows that it was silent.
    state.setCodePreviewMode(PreviewMode::split);
    state.setImagePreviewFits(false);
    QSignalSpy allBranches(&state, &AppState::commitsShowAllBranchesChanged);
    state.setCommitsShowAllBranches(false);
    EXPECT_EQ(allBranches.count(), 1);
    QSignalSpy diagramsFit(&state, &AppState::diagramsFitWidthChanged);
    // Fitting is the default, so this is an equal assignment: no signal, but the key now exists.
    state.setDiagramsFitWidth(true);
    EXPECT_EQ(diagramsFit.count(), 0);
    EXPECT_EQ(fixture.settings->boolValue("diagramsFitWidth"), true) << "an equal assignment still writes";
    state.setDiagramsFitWidth(false);
    EXPECT_EQ(diagramsFit.count(), 1);
    EXPECT_EQ(wraps.count(), 1);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(fits.count(), 1);

    // The next start over the same settings reads what was set.
    const AppState &next = fixture.make();
    EXPECT_FALSE(next.wrapsLongLines());
    EXPECT_EQ(next.codePreviewMode(), PreviewMode::split);
    EXPECT_FALSE(next.imagePreviewFits());
    EXPECT_FALSE(next.commitsShowAllBranches());
    EXPECT_FALSE(next.diagramsFitWidth());
    EXPECT_EQ(fixture.settings->stringValue("codePreviewMode"), u"split"_qs);
}

} // namespace

namespace {

TEST(AppStateSettings, TheBoardPageAndTheAddBarsProjectReadOnlyTheirExactForms)
{
    // Parsed from the form with braces in lower case. An identifier is compared by value, so it
    // equals one read from either case of letters.
    const QUuid atlas("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}");
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> stored;
        BoardPage page;
        std::optional<QUuid> addProject;
    } cases[] = {
        {"nothing stored", {}, BoardPage::tasks, std::nullopt},
        {"stored values", {{"board.page", "scheduled"}, {"scheduled.addProject", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}},
         BoardPage::scheduled, atlas},
        {"tasks, and an identifier in lower case", {{"board.page", "tasks"},
                                                    {"scheduled.addProject", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}},
         BoardPage::tasks, atlas},
        {"other texts", {{"board.page", "Scheduled"}, {"scheduled.addProject", "Atlas"}}, BoardPage::tasks, std::nullopt},
        {"empty texts", {{"board.page", ""}, {"scheduled.addProject", ""}}, BoardPage::tasks, std::nullopt},
        {"an identifier in braces", {{"scheduled.addProject", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"}},
         BoardPage::tasks, std::nullopt},
        {"an identifier with a space", {{"scheduled.addProject", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F "}},
         BoardPage::tasks, std::nullopt},
    };
    for (const auto &c : cases) {
        AppStateFixture fixture;
        for (const auto &[key, value] : c.stored)
            fixture.settings->setString(key, value);
        const AppState &state = fixture.make();
        EXPECT_EQ(state.boardPage(), c.page) << c.name;
        EXPECT_EQ(state.scheduledAddProject(), c.addProject) << c.name;
    }

    AppStateFixture fixture;
    AppState &state = fixture.make();
    QSignalSpy page(&state, &AppState::boardPageChanged);
    QSignalSpy addProject(&state, &AppState::scheduledAddProjectChanged);
    state.setBoardPage(BoardPage::tasks);
    // No project is the starting value, so both assignments are equal ones.
    state.setScheduledAddProject(std::nullopt);
    EXPECT_EQ(page.count() + addProject.count(), 0) << "equal values tell nobody";
    EXPECT_EQ(fixture.settings->stringValue("board.page"), u"tasks"_qs) << "but are written";
    EXPECT_EQ(fixture.settings->stringValue("scheduled.addProject"), QString());

    state.setBoardPage(BoardPage::scheduled);
    state.setScheduledAddProject(atlas);
    // Repeated on purpose: the signal count below must remain 1.
    state.setScheduledAddProject(atlas);
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(addProject.count(), 1);
    EXPECT_EQ(fixture.settings->stringValue("board.page"), u"scheduled"_qs);
    // QUuid writes lower case with braces by default, so both are changed on the way to the
    // settings; the braces have to go, or the next start would not read the value.
    EXPECT_EQ(fixture.settings->stringValue("scheduled.addProject"), u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_qs)
        << "upper case, no braces";

    // The next start reads what was set.
    const AppState &next = fixture.make();
    EXPECT_EQ(next.boardPage(), BoardPage::scheduled);
    // The upper-case text leads back to the same identifier, which closes the round trip.
    EXPECT_EQ(next.scheduledAddProject(), atlas);
}

} // namespace
