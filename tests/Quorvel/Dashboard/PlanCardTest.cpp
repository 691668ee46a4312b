/*
 * Exercises the plan card from parsed project file to user action. The first test checks which
 * sections and progress the content yields and which form the card takes; the next ones feed cards
 * scans and Git state through setData and read the visible widgets. The remaining checks click,
 * press keys and use accessibility actions, then look for the effect in the app state, in Git's
 * exclude file or in an alert. Several tests delete the project folder on purpose: the resulting
 * alert proves that a request reached the state without starting an agent.
 */
#include "PlanDashboardFixture.h"

#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Dashboard/DashboardState.h"
#include "Quorvel/Dashboard/PlanCard.h"
#include "Quorvel/Dashboard/PlanTaskRow.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The plan written out: "1 of 3 done" (or "-") and each section as "Title: a, b".
QString planCardSummary(const PlanContent &content)
{
    // Content without progress gives "-", which keeps "no checkbox tasks" distinct from a count
    // such as "0 of 3 done".
    QStringList parts {content.progress ? PlanContent::progressText(*content.progress) : QStringLiteral("-")};
    for (const PlanSection &section : content.sections) {
        QStringList items;
        for (const QuorvelFile::Item &item : section.items)
            items.append(item.text);
        parts.append(section.title + QStringLiteral(": ") + items.join(QStringLiteral(", ")));
    }
    // Taken from its own flag and not from an empty section list, so a case fails if the two
    // disagree.
    if (content.nothingOpen)
        parts.append(QStringLiteral("nothing open"));
    return parts.join(QStringLiteral(" | "));
}

QString planCardMenuText(PlanTaskRow &row)
{
    // The menu is made without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<QMenu> menu(row.makeMenu(nullptr));
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts.join(u',');
}

// Ten checkbox tasks: two under Now, seven under Next, one under Blocked. Only Sketch is ticked,
// so progress reads "1 of 10 done", and Next has two tasks more than the card lists.
const char *const planCardSevenNext = "---\nstatus: active\n---\n"
                                      "## Now\n- [x] Sketch\n- [ ] Draw the map\n"
                                      "## Next\n- [ ] N1\n- [ ] N2\n- [ ] N3\n- [ ] N4\n- [ ] N5\n- [ ] N6\n- [ ] N7\n"
                                      "## Blocked\n- [ ] Wait for the tiles\n";

} // namespace

TEST(PlanCardTest, PlanContentOfTheProjectFile)
{
    struct Case {
        const char *name;
        const char *file;
        const char *expected;
    };
    // Progress counts checkbox tasks in every section, Done included, while the lists hold open
    // tasks only. With seven Next tasks, N6 and N7 are missing from the list yet still count
    // towards the 10.
    const std::vector<Case> cases {
        {"one of three done", "## Now\n- [ ] A\n- [x] B\n## Next\n- [ ] C\n", "1 of 3 done | Now: A | Next: C"},
        {"no checkbox tasks: no progress", "## Now\n- A\n", "- | Now: A"},
        {"all done", "## Now\n- [x] A\n## Done\n- [x] B\n", "2 of 2 done | nothing open"},
        {"blocked, now, next whatever the file's order", "## Next\n- [ ] C\n## Now\n- [ ] B\n## Blocked\n- [ ] A\n",
            "0 of 3 done | Blocked: A | Now: B | Next: C"},
        {"the first five of seven next tasks", planCardSevenNext,
            "1 of 10 done | Blocked: Wait for the tiles | Now: Draw the map | Next: N1, N2, N3, N4, N5"},
        {"done tasks of open sections are not listed", "## Blocked\n- [x] A\n## Next\n- [x] B\n- [ ] C\n",
            "2 of 3 done | Next: C"},
        {"an empty file", "", "- | nothing open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(planCardSummary(PlanContent::of(QuorvelFile::parse(QString::fromUtf8(c.file)))), c.expected)
            << c.name;

    ProjectInsights insights;
    // A null pointer means that no scan has finished, which differs from a finished scan that
    // found no file.
    EXPECT_EQ(planCardForm(nullptr), PlanCardForm::loading);
    EXPECT_EQ(planCardForm(&insights), PlanCardForm::setUp);
    // A parsed file is enough for the plan, even when its section holds no tasks.
    insights.file = QuorvelFile::parse(QStringLiteral("## Now\n"));
    EXPECT_EQ(planCardForm(&insights), PlanCardForm::plan);
}

TEST(PlanCardTest, SpinnerThenSetUpOfferThenPlan)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    PlanCard card(state, fixture.project());
    card.resize(420, 400);
    card.show();

    // Before the first scan: only the spinner.
    EXPECT_EQ(card.form(), PlanCardForm::loading);
    EXPECT_TRUE(card.spinner()->isVisible());
    EXPECT_FALSE(card.setUpText()->isVisible());
    EXPECT_FALSE(card.footer()->isVisible());

    // Scanned, no project file: the offer; "Only on This Computer" only in a repository.
    const std::optional<ProjectInsights> scanned = fixture.scan();
    // The last two arguments are separate switches: the first decides whether the set-up button
    // for this computer only is offered, the second whether the plan shows the link that keeps the
    // file out of Git.
    card.setData(fixture.project(), scanned, false, false);
    EXPECT_EQ(card.form(), PlanCardForm::setUp);
    EXPECT_FALSE(card.spinner()->isVisible());
    EXPECT_TRUE(card.setUpText()->isVisible());
    EXPECT_EQ(card.setUpText()->text(),
        "This project has no QUORVEL.md yet. It’s one file with the project’s status, version, and what’s in "
        "progress, next, and blocked. Claude can write it and keep it up to date.");
    EXPECT_TRUE(card.setUpButton()->isVisible());
    EXPECT_FALSE(card.setUpOnlyHereButton()->isVisible());
    card.setData(fixture.project(), scanned, true, false);
    EXPECT_TRUE(card.setUpOnlyHereButton()->isVisible());
    EXPECT_EQ(card.setUpOnlyHereButton()->text(), "Set Up Only on This Computer");
    EXPECT_EQ(card.setUpOnlyHereButton()->toolTip(),
        plainToolTip("For a repository that isn’t yours, such as a client’s. Git on this computer ignores "
                     "QUORVEL.md and CLAUDE.local.md, where Claude puts its rules, so nothing goes into the "
                     "repository."));
    EXPECT_TRUE(card.setUpButton()->isEnabled());

    // A folder that is gone holds both buttons back; the card follows the library by itself.
    const QString folder = fixture.folder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The library is told to look again, and its answer is asserted before the buttons are read,
    // so a library that missed the removal isn't mistaken for a card that failed to react.
    fixture.app.library->refreshFolderAvailability(fixture.id);
    ASSERT_EQ(fixture.app.library->availability(fixture.id).kind(), FolderAvailability::Kind::missing);
    EXPECT_FALSE(card.setUpButton()->isEnabled());
    EXPECT_FALSE(card.setUpOnlyHereButton()->isEnabled());

    // A scan that parsed the file: the plan.
    ProjectInsights withFile = *scanned;
    // The folder is gone by now, so the parsed file goes into a copy of the earlier scan instead
    // of being written to disk and scanned.
    withFile.file = QuorvelFile::parse(QString::fromUtf8(planCardSevenNext));
    card.setData(fixture.project(), withFile, true, false);
    EXPECT_EQ(card.form(), PlanCardForm::plan);
    EXPECT_FALSE(card.setUpText()->isVisible());
    EXPECT_TRUE(card.footer()->isVisible());
}

TEST(PlanCardTest, PlanShowsProgressSectionsAndTheKeepOutOfGitLink)
{
    PlanDashboardFixture fixture;
    // Written before the scan below, which has to find it.
    fixture.writeProjectFile(planCardSevenNext);
    PlanCard card(fixture.state(), fixture.project());
    card.resize(420, 800);
    card.show();
    card.setData(fixture.project(), fixture.scan(), true, false);

    ASSERT_EQ(card.form(), PlanCardForm::plan);
    EXPECT_TRUE(card.progressBar()->isVisible());
    EXPECT_EQ(card.progressBar()->value(), 1);
    EXPECT_EQ(card.progressBar()->maximum(), 10);
    EXPECT_EQ(card.progressLabel()->text(), "1 of 10 done");
    QStringList rows;
    for (PlanTaskRow *row : card.rows())
        rows.append(row->textLabel()->fullText());
    // Blocked comes first although it is last in the file. Sketch is done and N6 and N7 are past
    // the limit of five, so none of them gets a row.
    EXPECT_EQ(rows, (QStringList {"Wait for the tiles", "Draw the map", "N1", "N2", "N3", "N4", "N5"}));
    EXPECT_FALSE(card.nothingOpenLabel()->isVisible());
    EXPECT_EQ(card.footer()->text(), "From QUORVEL.md in the project folder, kept up to date by Claude.");
    EXPECT_FALSE(card.keepOutOfGitLink()->isVisible());

    // The insights come from the store without a new scan and only the last flag differs, so the
    // link can appear for no other reason.
    card.setData(fixture.project(), fixture.app.state->insights().insights(fixture.project()), true, true);
    EXPECT_TRUE(card.keepOutOfGitLink()->isVisible());
    EXPECT_EQ(card.keepOutOfGitLink()->text(), "Keep It Out of Git (Only on This Computer)");
    EXPECT_EQ(card.keepOutOfGitLink()->toolTip(),
        plainToolTip("For a repository that isn’t yours, such as a client’s: Git on this computer ignores "
                     "QUORVEL.md and CLAUDE.local.md, so they never go into a commit. Nothing in the "
                     "repository changes."));

    // Everything done: the bar, "Nothing open" and the footer, no rows.
    fixture.writeProjectFile("## Now\n- [x] Sketch\n## Done\n- [x] Ship\n");
    // The file was rewritten, so it takes a fresh scan for the card to see the new text.
    card.setData(fixture.project(), fixture.scan(), true, false);
    EXPECT_TRUE(card.progressBar()->isVisible());
    EXPECT_EQ(card.progressLabel()->text(), "2 of 2 done");
    EXPECT_TRUE(card.rows().isEmpty());
    EXPECT_TRUE(card.nothingOpenLabel()->isVisible());
    EXPECT_EQ(card.nothingOpenLabel()->text(), "Nothing open in QUORVEL.md.");
    EXPECT_TRUE(card.footer()->isVisible());
}

TEST(PlanCardTest, KeepOutOfGitAndSetUpReachTheState)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    // A real repository is needed, because the inspector and the exclude file below work on what
    // Git itself sees. The project file is written afterwards and never added, so it starts out
    // untracked.
    ASSERT_EQ(QProcess::execute("/usr/bin/git", {"init", "-q", fixture.folder()}), 0);
    fixture.writeProjectFile("## Now\n- [ ] Draw the map\n");
    PlanCard card(state, fixture.project());
    card.show();

    // The link follows the main folder's own Git status, read by the real inspector.
    DashboardState dashboard;
    dashboard.git = state.git()->inspect(fixture.folder());
    // The flag after the folder marks the main one; an extra folder carries false.
    dashboard.folderInspections = {{fixture.project().mainFolder(), true, *dashboard.git, {}}};
    // This overload gets the dashboard state instead of two flags, so the card works out both
    // offers from the folder inspections.
    card.setData(fixture.project(), fixture.scan(), dashboard);
    EXPECT_EQ(card.form(), PlanCardForm::plan);
    ASSERT_TRUE(card.keepOutOfGitLink()->isVisible());

    // Read before the click, so a higher number afterwards can only come from a later refresh.
    // Waiting for it keeps the test from opening the exclude file before the work is done.
    const qint64 generation = state.refreshGeneration();
    card.keepOutOfGitLink()->click();
    ASSERT_TRUE(waitUntil([&] { return state.refreshGeneration() > generation; }));
    // Git reads this ignore list for this clone only and never commits it, which is what "only on
    // this computer" relies on.
    QFile exclude(fixture.folder() + "/.git/info/exclude");
    ASSERT_TRUE(exclude.open(QIODevice::ReadOnly));
    const QByteArray excluded = exclude.readAll();
    EXPECT_TRUE(excluded.contains("QUORVEL.md")) << excluded.constData();
    EXPECT_TRUE(excluded.contains("CLAUDE.local.md")) << excluded.constData();
    // Read again, Git no longer lists the file, and the link goes.
    dashboard.git = state.git()->inspect(fixture.folder());
    // The main folder's entry is updated along with the combined state, since the link is decided
    // by that entry.
    dashboard.folderInspections.first().inspection = *dashboard.git;
    card.setData(fixture.project(), state.insights().insights(fixture.project()), dashboard);
    EXPECT_FALSE(card.keepOutOfGitLink()->isVisible());

    // Both set-up buttons ask the state, whose folder check answers while the folder is gone.
    card.setData(fixture.project(), ProjectInsights {}, true, false);
    // The empty insights given above hold no file, so the card is in its set-up form, and the true
    // flag brings out the second button as well.
    ASSERT_TRUE(QDir(fixture.folder()).removeRecursively());
    fixture.app.library->refreshFolderAvailability(fixture.id);
    for (QPushButton *button : {card.setUpButton(), card.setUpOnlyHereButton()}) {
        // Cleared for each button, so the second can't pass on the alert that the first one
        // raised.
        state.setAlert(std::nullopt);
        // The card disables these buttons while the folder is missing, and click() does nothing on
        // a disabled button. A disabled parent disables its children too, so both are switched on
        // to let the request through to the state.
        button->setEnabled(true);
        button->parentWidget()->setEnabled(true);
        button->click();
        ASSERT_TRUE(state.alert()) << button->text().toStdString();
        EXPECT_EQ(state.alert()->title, "The project folder can’t be found.");
    }
}

TEST(PlanCardTest, TaskRowChatsThroughButtonMenuKeysAndAccessibility)
{
    PlanDashboardFixture fixture;
    AppState &state = fixture.state();
    // Markup and an ampersand in the task text show whether the row displays it literally.
    const QuorvelFile::Item item {QStringLiteral("<b>Draw</b> the map & key"), true, false, 4};
    PlanTaskRow row(state, fixture.project(), QuorvelFile::Section::now, item, QStringLiteral("circle.lefthalf.filled"),
        DashboardTint::accent);
    row.resize(400, 40);
    row.show();

    EXPECT_EQ(row.textLabel()->fullText(), "<b>Draw</b> the map & key");
    // Plain text keeps "<b>" visible as typed; with automatic detection, Qt could take the task
    // for rich text and drop the tags.
    EXPECT_EQ(row.textLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.chatButton()->toolTip(),
        plainToolTip("Chat with Claude about this task (starts Claude in a new terminal tab)"));
    EXPECT_EQ(planCardMenuText(row), "Chat with Claude About This Task");

    // The agent's name follows the setting at once.
    state.setCodingAgent(CodingAgent::codex);
    EXPECT_EQ(row.chatButton()->toolTip(),
        plainToolTip("Chat with Codex about this task (starts Codex in a new terminal tab)"));
    EXPECT_EQ(planCardMenuText(row), "Chat with Codex About This Task");

    // The button shows only under the pointer.
    EXPECT_FALSE(row.chatButton()->isVisible());
    // The event is built and sent by hand, so hovering doesn't depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    EXPECT_TRUE(row.chatButton()->isVisible());

    // Every way in reaches the state's chat, whose folder check answers while the folder is gone.
    ASSERT_TRUE(QDir(fixture.folder()).removeRecursively());
    fixture.app.library->refreshFolderAvailability(fixture.id);
    // Checks one way in and then clears the alert, so each later way has to raise its own. The
    // title is read only inside the if, because a missing alert is reported without ending the
    // test and must not be dereferenced.
    const auto chatted = [&](const char *how) {
        EXPECT_TRUE(state.alert()) << how;
        if (state.alert()) {
            EXPECT_EQ(state.alert()->title, "The project folder can’t be found.") << how;
        }
        state.setAlert(std::nullopt);
    };
    row.chatButton()->click();
    chatted("button");

    // Key events go to the focused widget in normal use, so the row takes focus before the
    // shortcut is pressed.
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_F10, Qt::ShiftModifier);
    // The menu has to open without blocking: with a nested loop, keyClick would not return and
    // this line would not be reached while the menu is open.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Chat with Codex About This Task");
    menu->actions().first()->trigger();
    // Closed before the next way in, so that the later activePopupWidget() call can't find this
    // menu again.
    menu->close();
    chatted("Shift+F10");

    // Stands for the Menu key: the Keyboard reason marks a request that didn't come from the
    // mouse. sendEvent delivers it at once, so the popup can be looked up straight after.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), row.mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(&row, &request);
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    menu->actions().first()->trigger();
    menu->close();
    chatted("Menu key");

    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(element && element->actionInterface());
    EXPECT_EQ(element->actionInterface()->actionNames().value(0), "Chat with Codex About This Task");
    // The row is a single element to assistive tools: its label and its hover-only button aren't
    // exposed as children, so the chat has to be offered as an action of the row.
    EXPECT_EQ(element->childCount(), 0);
    // Actions are called by name, and that name follows the agent setting, which has been Codex
    // since the change above.
    element->actionInterface()->doAction("Chat with Codex About This Task");
    chatted("accessible action");
}

TEST(PlanCardTest, OnlyOnThisComputerNeedsTheMainFolderInARepository)
{
    PlanDashboardFixture fixture;
    PlanCard card(fixture.state(), fixture.project());
    card.show();
    const Project project = fixture.project();
    ProjectFolder extra;
    extra.id = QUuid::createUuid();
    extra.path = fixture.app.data.mkdir("web");
    GitSnapshot snapshot;
    snapshot.branch = QStringLiteral("main");

    // Only an extra folder is a repository: the combined state is one, the main folder isn't.
    DashboardState dashboard;
    // Set to a repository on purpose and left so for the whole test, so a card that looked only at
    // the combined state would fail the first visibility check.
    dashboard.git = GitInspection::repository(snapshot);
    dashboard.folderInspections = {{project.mainFolder(), true, GitInspection::notARepository(), {}},
        {extra, false, GitInspection::repository(snapshot), {}}};
    card.setData(project, ProjectInsights {}, dashboard);
    ASSERT_EQ(card.form(), PlanCardForm::setUp);
    EXPECT_FALSE(card.setUpOnlyHereButton()->isVisible());

    // Nothing but the main folder's own entry changes here, which ties the button's appearance to
    // that entry.
    dashboard.folderInspections.first().inspection = GitInspection::repository(snapshot);
    card.setData(project, ProjectInsights {}, dashboard);
    EXPECT_TRUE(card.setUpOnlyHereButton()->isVisible());
}
