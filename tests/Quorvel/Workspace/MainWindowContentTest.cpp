// The main window's content offscreen: the page a selection shows, the banners, the
// presentations and their pending values, activation, and the keys of the menus.
#include "WorkspaceFixture.h"

#include "Quorvel/Main/Banner.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Main/WelcomeView.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Today/TodayView.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"

#include "support/QStringPrinter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// Settles first, because the page follows the selection through the event loop. The cast gives
// null for a page of another type, so a non-null result also proves the type.
template<typename Page> Page *shownPage(WorkspaceFixture &fixture)
{
    fixture.settle();
    return qobject_cast<Page *>(fixture.content->currentPage());
}

TEST(MainWindowContent, TheSelectionChoosesThePage)
{
    WorkspaceFixture fixture;
    fixture.show();
    EXPECT_TRUE(shownPage<WelcomeView>(fixture)) << "an empty library welcomes";

    fixture.state->setSelection(SidebarItem::today());
    EXPECT_TRUE(shownPage<TodayView>(fixture)) << "Today shows even in an empty library";

    const Project atlas = fixture.addProject("Atlas");
    const Project beta = fixture.addProject("Beta");
    // With projects in the library, no selection shows the placeholder and not the welcome page.
    fixture.state->setSelection(std::nullopt);
    auto *placeholder = shownPage<UnavailablePage>(fixture);
    ASSERT_TRUE(placeholder);
    // Keeps at(1) below within the list.
    EXPECT_TRUE(placeholder->findChildren<QLabel *>().size() >= 2);
    EXPECT_EQ(placeholder->findChildren<QLabel *>().at(1)->text(), "Select a project");

    fixture.state->setSelection(SidebarItem::project(atlas.id));
    auto *first = shownPage<ProjectWorkspaceView>(fixture);
    ASSERT_TRUE(first);
    EXPECT_EQ(fixture.window->windowTitle(), "Atlas");
    EXPECT_TRUE(first->toolbar()->isVisible()) << "the toolbar stands in the detail column";
    // A QPointer turns null when its widget is deleted, so it can be asked later whether the old
    // page is gone; a plain pointer would dangle.
    const QPointer<QWidget> firstPage = first;
    fixture.state->setSelection(SidebarItem::project(beta.id));
    auto *second = shownPage<ProjectWorkspaceView>(fixture);
    ASSERT_TRUE(second);
    EXPECT_NE(second, firstPage.data()) << "another project gets a fresh page";
    EXPECT_EQ(fixture.window->windowTitle(), "Beta");
    // The old page may outlive the switch for a moment; its deletion gets another turn of the
    // event loop.
    fixture.settle();
    EXPECT_TRUE(firstPage.isNull()) << "the old page is gone";

    // A selection whose project left the library shows the placeholder, or the welcome page
    // once the library is empty.
    fixture.library->removeProject(beta.id);
    // Beta was selected and Atlas still remains, so this is the placeholder, and the title falls
    // back to the program's name.
    EXPECT_TRUE(shownPage<UnavailablePage>(fixture));
    EXPECT_EQ(fixture.window->windowTitle(), "Quorvel");
    fixture.library->removeProject(atlas.id);
    EXPECT_TRUE(shownPage<WelcomeView>(fixture));
}

TEST(MainWindowContent, BothBannersShowAndDismissAlone)
{
    WorkspaceFixture fixture;
    fixture.show();
    fixture.library->setStorageProblem(QStringLiteral("Quorvel couldn’t save your library."));
    fixture.library->setNotice(QStringLiteral("Backup saved to /tmp/b.json."));
    fixture.settle();
    QList<Banner *> banners = fixture.content->findChildren<Banner *>();
    ASSERT_EQ(banners.size(), 2);
    // findChildren follows the object tree, not the screen. Sorting by y makes index 0 the upper
    // banner.
    std::sort(banners.begin(), banners.end(), [](Banner *a, Banner *b) { return a->y() < b->y(); });
    EXPECT_EQ(banners[0]->text(), "Quorvel couldn’t save your library.") << "the orange one above";
    EXPECT_EQ(banners[1]->text(), "Backup saved to /tmp/b.json.");
    // Dismissing must clear the library's value and not just hide the widget, as the next checks
    // show.
    banners[0]->findChild<QPushButton *>()->click();
    fixture.settle();
    EXPECT_EQ(fixture.library->storageProblem(), std::nullopt);
    // The banner is hidden and not deleted, so the pointer taken before the click is still good
    // here.
    EXPECT_FALSE(banners[0]->isVisible());
    EXPECT_TRUE(banners[1]->isVisible());
}

TEST(MainWindowContent, ActivationChecksFoldersAndRaisesTheGenerationOnce)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.show();
    // Removed on disk without telling the library, so it can learn of the loss only through the
    // activation below.
    ASSERT_TRUE(QDir(atlas.folderPath).removeRecursively());
    QSignalSpy raised(fixture.state.get(), &AppState::refreshGenerationChanged);
    const qint64 before = fixture.state->refreshGeneration();
    // The signal is emitted by hand so that the test doesn't depend on the platform's focus
    // changes. The handler runs directly, which is why the checks follow without settling.
    emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(fixture.state->refreshGeneration(), before + 1);
    EXPECT_EQ(raised.size(), 1);
    // The folder check belongs to the same activation and must not raise the generation a second
    // time.
    EXPECT_EQ(fixture.library->availability(atlas.id), FolderAvailability::missing());
    emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(fixture.state->refreshGeneration(), before + 1) << "only becoming active counts";
}

TEST(MainWindowContent, PresentationsRunTheirActionBeforeClearing)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.addProject("Beta");
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.settle();

    // Removal: the confirming button removes, then the pending value is gone.
    fixture.state->setPendingRemoval(atlas);
    fixture.settle();
    QMessageBox *box = WorkspaceFixture::openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Remove “Atlas” from Quorvel?");
    // The button's action needs the pending project, so it must run before the value is cleared.
    // Cleared first, Atlas would still be in the library.
    WorkspaceFixture::click(box, "Remove Project");
    EXPECT_EQ(fixture.library->project(atlas.id), std::nullopt);
    EXPECT_EQ(fixture.state->pendingRemoval(), std::nullopt);
    // The removed project was selected. Beta is left, so the selection moves to Today.
    EXPECT_EQ(fixture.state->selection(), SidebarItem::today()) << "another project remains";

    // The alert: a new alert replaces the shown texts; closing clears it.
    fixture.state->setAlert(AlertContent {"First", "One"});
    fixture.settle();
    // Set while the first alert is still open, to see that the shown box takes over the new texts.
    fixture.state->setAlert(AlertContent {"Second", "Two"});
    fixture.settle();
    // Looked up again, since the earlier pointer belongs to the removal question.
    box = WorkspaceFixture::openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Second");
    EXPECT_EQ(box->informativeText(), "Two");
    WorkspaceFixture::click(box, "OK");
    EXPECT_EQ(fixture.state->alert(), std::nullopt);

    // The restore question names the backup's file as it is, percent signs and all.
    fixture.state->setPendingRestore(PendingRestore {LibraryData {}, "/backups/100% %2 done.json"});
    // "%2" in the name would be replaced if the text were filled in by chained arg() calls. The
    // empty library gives the two zeros, and the folder "/backups/" isn't shown.
    fixture.settle();
    box = WorkspaceFixture::openBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().startsWith("“100% %2 done.json” has 0 projects and 0 inbox ideas."))
        << box->informativeText().toStdString();
    WorkspaceFixture::click(box, "Cancel");
}

TEST(MainWindowContent, TheRunQuestionConfirmsOrCancels)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    // Hidden beforehand, so that the panel's appearing is the sign that the command went to the
    // terminal.
    fixture.state->setShowsTerminalPanel(false);
    fixture.settle();
    const RunCommand deploy = *RunCommand::make("deploy", "./deploy.sh", true);

    fixture.state->setPendingRun(PendingRun {deploy, atlas});
    fixture.settle();
    QMessageBox *box = WorkspaceFixture::openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Run “deploy”?");
    WorkspaceFixture::click(box, "Cancel");
    EXPECT_EQ(fixture.state->pendingRun(), std::nullopt);
    EXPECT_FALSE(fixture.state->showsTerminalPanel()) << "cancelling runs nothing";

    // Cancelling cleared the pending run, so it has to be set again for the second answer.
    fixture.state->setPendingRun(PendingRun {deploy, atlas});
    fixture.settle();
    WorkspaceFixture::click(WorkspaceFixture::openBox(), "Run");
    EXPECT_EQ(fixture.state->pendingRun(), std::nullopt);
    EXPECT_TRUE(fixture.state->showsTerminalPanel()) << "confirming runs it in the terminal";
}

TEST(MainWindowContent, MenuKeysFireWithTheMenusClosed)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    MainWindow &window = fixture.show();
    window.activateWindow();
    // Qt delivers window shortcuts to the active window, so the key clicks below would do nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.settle();

    // Ctrl and a digit pick by position among the visible tabs; the second is code at first.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(fixture.state->workspaceTab(), WorkspaceTab::code);
    fixture.state->setTabLayout(WorkspaceTabLayout({WorkspaceTab::code}));
    // The layout change has to reach the menu actions before the same key can mean another tab.
    // With code hidden, the second visible tab is claude.
    fixture.settle();
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(fixture.state->workspaceTab(), WorkspaceTab::claude) << "keys renumber when a tab is hidden";

    fixture.state->setShowsTerminalPanel(true);
    // The panel was shown just above, so this key goes from the normal panel to the terminal
    // alone.
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(fixture.state->showsOnlyTerminal());
    // Hiding the panel must also end the terminal-only state, or the page would be left with
    // neither part.
    QTest::keyClick(&window, Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_FALSE(fixture.state->showsTerminalPanel());
    EXPECT_FALSE(fixture.state->showsOnlyTerminal());
    // The hidden panel's terminal gives up the focus, and with it the terminal's keys.
    fixture.settle();

    // Taken here because earlier steps may have raised the generation; the test looks at the step
    // of one.
    const qint64 generation = fixture.state->refreshGeneration();
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(fixture.state->refreshGeneration(), generation + 1);

    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(fixture.state->selection(), SidebarItem::today());
    fixture.settle();
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(fixture.state->workspaceTab(), WorkspaceTab::claude) << "tab keys need a project";

    // A focused terminal keeps Ctrl+R and Ctrl+T for its program.
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.settle();
    auto *terminal = new QLineEdit(fixture.content);
    // The property is what marks a widget as a terminal for the key table, so a plain line edit
    // will do and no shell is started. The content widget owns it.
    terminal->setProperty(KeyTable::terminalProperty, true);
    terminal->show();
    terminal->setFocus();
    fixture.settle();
    // Refresh loses F5 along with Ctrl+R while the terminal has the focus; a new terminal keeps
    // its key with Shift.
    EXPECT_TRUE(fixture.commands->action(ProjectSlot::refresh)->shortcuts().isEmpty());
    EXPECT_EQ(fixture.commands->action(ProjectSlot::newTerminal)->shortcuts(),
              QList<QKeySequence> {QKeySequence("Ctrl+Shift+T")});
    terminal->clearFocus();
    // Focus goes to a widget without the property, and the refresh keys must come back in the same
    // order.
    fixture.content->setFocus();
    fixture.settle();
    EXPECT_EQ(fixture.commands->action(ProjectSlot::refresh)->shortcuts(),
              (QList<QKeySequence> {QKeySequence("Ctrl+R"), QKeySequence("F5")}));
}

TEST(MainWindowContent, StartFromTheSidebarAndTheMenuPassTheCodingAgent)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    // Stored before the window is built, so the sidebar and the menu both read this agent for
    // their titles.
    fixture.settings->setString("codingAgent", "codex");
    fixture.show();
    ASSERT_TRUE(QDir(atlas.folderPath).removeRecursively());
    // The library must know that the folder is missing. Starting then ends in an alert, and no
    // agent is run by the test.
    fixture.library->refreshFolderAvailability();

    QMenu *menu = fixture.content->sidebar().makeContextMenu(atlas);
    ASSERT_EQ(menu->actions().first()->text(), "Start Codex");
    // The sidebar's entry stays usable without a folder: it selects the project and then explains
    // the failure in an alert.
    menu->actions().first()->trigger();
    fixture.settle();
    EXPECT_EQ(fixture.state->selection(), SidebarItem::project(atlas.id)) << "Start selects the project first";
    ASSERT_TRUE(fixture.state->alert());
    EXPECT_EQ(fixture.state->alert()->title, "The project folder can’t be found.");
    // The menu was made for this caller, which has to delete it.
    delete menu;

    // Closes the alert's box before the menu bar is examined.
    fixture.state->setAlert(std::nullopt);
    fixture.settle();
    // Brings the actions' texts and states up to date with the selection and the missing folder
    // before they are read.
    fixture.commands->rebuild();
    QAction *start = fixture.commands->action(ProjectSlot::startAgent);
    EXPECT_EQ(start->text(), "Start Codex");
    EXPECT_FALSE(start->isEnabled()) << "the menu's twin is disabled while the folder is missing";
    // With the folder missing, the menu offers to locate it in place of starting.
    EXPECT_TRUE(fixture.commands->action(ProjectSlot::locateFolder)->isVisible());
}

} // namespace
