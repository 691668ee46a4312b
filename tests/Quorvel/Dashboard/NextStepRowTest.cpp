/*
 * Checks the row that shows one suggested next step of a project: the symbol, tint and button for
 * its kind, and what the button sets off. look and button are static; button also takes the tab
 * layout, since a button that leads to a tab is left out while that tab is hidden. perform carries
 * an action out on the app state, and the tests read the result back from the state and from a
 * desktop object that records its calls. The last two tests build real rows and click their
 * buttons, once as far as the start of a stubbed claude program.
 */
#include "PlanDashboardFixture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/NextStepRow.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using NextStepCase = NextStep::Kind::Case;

// A kind without a button gives "-", so the table can state the absence as text next to the
// titles.
QString nextStepRowButtonText(const std::optional<NextStepRow::Button> &button)
{
    return button ? button->title : QStringLiteral("-");
}

} // namespace

TEST(NextStepRowTest, SymbolTintAndButtonOfEveryKind)
{
    struct Case {
        NextStepCase kind;
        const char *symbol;
        DashboardTint tint;
        const char *button; // with every tab shown
        const char *buttonWithTabsHidden; // with the GitHub and Code tabs hidden
    };
    // Two buttons depend on the layout: View needs the GitHub tab and Code needs the Code tab.
    // Open stays even with the GitHub tab hidden, because it goes to the browser, and Resume and
    // Terminal do not lead to a tab either.
    const std::vector<Case> cases {
        {NextStepCase::continueClaude, "sparkles", DashboardTint::accent, "Resume", "Resume"},
        {NextStepCase::fixCI, "xmark.octagon.fill", DashboardTint::red, "Open", "Open"},
        {NextStepCase::blocked, "hand.raised.fill", DashboardTint::orange, "-", "-"},
        {NextStepCase::ongoing, "circle.lefthalf.filled", DashboardTint::accent, "-", "-"},
        {NextStepCase::planned, "circle", DashboardTint::secondary, "-", "-"},
        {NextStepCase::commit, "square.and.pencil", DashboardTint::secondary, "Terminal", "Terminal"},
        {NextStepCase::push, "arrow.up.circle", DashboardTint::secondary, "Terminal", "Terminal"},
        {NextStepCase::pull, "arrow.down.circle", DashboardTint::secondary, "Terminal", "Terminal"},
        {NextStepCase::reviewPullRequests, "arrow.triangle.pull", DashboardTint::secondary, "View", "-"},
        {NextStepCase::openItem, "circle", DashboardTint::secondary, "-", "-"},
        {NextStepCase::codeNotes, "text.badge.checkmark", DashboardTint::secondary, "Code", "-"},
    };
    const WorkspaceTabLayout all;
    const WorkspaceTabLayout hidden({WorkspaceTab::gitHub, WorkspaceTab::code});
    for (const Case &c : cases) {
        // The kind's own text names the case when a check fails, as the table has no column for a
        // name.
        const QString name = NextStep::Kind::of(c.kind).text();
        EXPECT_EQ(NextStepRow::look(c.kind), (NextStepRow::Look {QString::fromLatin1(c.symbol), c.tint}))
            << qPrintable(name);
        EXPECT_EQ(nextStepRowButtonText(NextStepRow::button(c.kind, all)), c.button) << qPrintable(name);
        EXPECT_EQ(nextStepRowButtonText(NextStepRow::button(c.kind, hidden)), c.buttonWithTabsHidden)
            << qPrintable(name);
        // Every symbol is one the application can draw.
        EXPECT_FALSE(symbolIcon(QString::fromLatin1(c.symbol), Qt::black).isNull()) << c.symbol;
    }
}

TEST(NextStepRowTest, ButtonsCarryTheirActionsOut)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    const Project project = fixture.project();
    // The kind is passed whole and not as a bare case, because some kinds carry data: fixCI holds
    // the address of the run that openRun hands on.
    const auto step = [](NextStep::Kind kind) { return NextStep {std::move(kind), QStringLiteral("Step"), {}}; };

    // The panel is closed first; if it were open already, the check below would pass without the
    // action.
    state.setShowsTerminalPanel(false);
    NextStepRow::perform(state, project, step(NextStep::Kind::of(NextStepCase::push)), NextStepRow::Action::terminal);
    EXPECT_TRUE(state.showsTerminalPanel());

    // View: the GitHub tab on its pull requests, even when it was left on its commits.
    state.setGitSection(GitSection::commits);
    // Both starting values differ from the expected ones, so each check proves a change: the
    // section goes from commits to activity, the tab from overview to gitHub.
    state.setWorkspaceTab(WorkspaceTab::overview);
    NextStepRow::perform(state, project, step(NextStep::Kind::of(NextStepCase::reviewPullRequests)),
        NextStepRow::Action::viewPullRequests);
    EXPECT_EQ(state.gitSection(), GitSection::activity);
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::gitHub);

    NextStepRow::perform(
        state, project, step(NextStep::Kind::of(NextStepCase::codeNotes)), NextStepRow::Action::browseCode);
    EXPECT_EQ(state.workspaceTab(), WorkspaceTab::code);

    // Open: the run's page in the browser; a refusal becomes the window's alert.
    const QUrl run(QStringLiteral("https://github.com/owner/atlas/actions/runs/42"));
    NextStepRow::perform(state, project, step(NextStep::Kind::fixCI(run)), NextStepRow::Action::openRun);
    EXPECT_EQ(fixture.desktop->calls, QStringList {"open " + run.toString()});
    EXPECT_FALSE(state.alert());
    fixture.desktop->fails = true;
    NextStepRow::perform(state, project, step(NextStep::Kind::fixCI(run)), NextStepRow::Action::openRun);
    ASSERT_TRUE(state.alert());
    EXPECT_EQ(state.alert()->title, "Your browser couldn’t open " + run.toString() + ".");
    // The alert is cleared and the desktop set to succeed again, so an alert after the next call
    // can come only from the refusal of the http address.
    state.setAlert(std::nullopt);
    fixture.desktop->fails = false;
    const QUrl plain(QStringLiteral("http://example.com/run"));
    NextStepRow::perform(state, project, step(NextStep::Kind::fixCI(plain)), NextStepRow::Action::openRun);
    // Only secure addresses are handed on.
    EXPECT_TRUE(state.alert());
    // The two calls are the successful one and the refused one, since a failing desktop records
    // the call as well. The http address adds none, so it was turned down before it reached the
    // desktop.
    EXPECT_EQ(fixture.desktop->calls.size(), 2);
}

TEST(NextStepRowTest, ResumeTypesClaudeWithTheSessionInLowerCase)
{
    AppStateFixture app;
    EnvironmentGuard environment;
    StubPrograms programs(app.data, environment, {"claude"});
    // These variables are set before the state is made, so that it finds the test's own data
    // folder and a known shell from the start.
    environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
    environment.set("SHELL", "/bin/bash");
    AppState &state = app.make();
    const QUuid id = app.library->addProject(app.data.mkdir("atlas")).projectID;
    const Project project = *app.library->project(id);

    // The id is in capitals, as 0F8FAD5B at its start, and has to reach the program as 0f8fad5b.
    // The conversion lies between the step and the command, so the step itself keeps the id as
    // given.
    const QString session = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    NextStepRow row(state, project, NextStep {NextStep::Kind::continueClaude(session), "Continue", "2 hours ago"});
    ASSERT_TRUE(row.actionButton());
    EXPECT_EQ(row.actionButton()->text(), "Resume");
    row.actionButton()->click();
    // The stub reports the program, folder and arguments it was started with. An empty optional
    // means that no start was reported, so it is checked before its fields are read.
    const std::optional<ProgramRun> run = programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->program, "claude");
    EXPECT_EQ(run->folder, project.folderPath);
    EXPECT_EQ(run->arguments, (QStringList {"--resume", session.toLower()}));
}

TEST(NextStepRowTest, RowShowsTitleDetailAndFollowsTheTabSettings)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    NextStepRow review(state, fixture.project(),
        NextStep {NextStep::Kind::of(NextStepCase::reviewPullRequests), "<b>2</b> pull requests & more", ""});
    review.resize(400, 60);
    // A child widget counts as visible only while its parents are shown. Without this call the
    // detail label would pass as invisible whatever its text.
    review.show();
    EXPECT_EQ(review.titleLabel()->fullText(), "<b>2</b> pull requests & more");
    EXPECT_EQ(review.titleLabel()->textFormat(), Qt::PlainText);
    // An empty detail: the title alone.
    EXPECT_FALSE(review.detailLabel()->isVisible());
    ASSERT_TRUE(review.actionButton());
    EXPECT_EQ(review.actionButton()->text(), "View");

    WorkspaceTabLayout tabs;
    tabs.setHidden({WorkspaceTab::gitHub});
    // Nothing is called on the row: it follows the layout in the state. The button is null while
    // its tab is hidden, so it has to be fetched again after a change and not kept in a pointer.
    state.setTabLayout(tabs);
    EXPECT_FALSE(review.actionButton());
    state.setTabLayout(WorkspaceTabLayout());
    ASSERT_TRUE(review.actionButton());
    // A widget created after its parent was shown does not appear until it or its layout shows it,
    // so being visible is checked apart from existing.
    EXPECT_TRUE(review.actionButton()->isVisible());

    NextStepRow commit(state, fixture.project(),
        NextStep {NextStep::Kind::of(NextStepCase::commit), "Commit your changes", "3 files changed"});
    commit.resize(400, 60);
    commit.show();
    EXPECT_TRUE(commit.detailLabel()->isVisible());
    EXPECT_EQ(commit.detailLabel()->fullText(), "3 files changed");
    ASSERT_TRUE(commit.actionButton());
    state.setShowsTerminalPanel(false);
    commit.actionButton()->click();
    EXPECT_TRUE(state.showsTerminalPanel());

    NextStepRow blocked(state, fixture.project(), NextStep {NextStep::Kind::of(NextStepCase::blocked), "Blocked", {}});
    EXPECT_FALSE(blocked.actionButton());
}
