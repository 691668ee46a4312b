// The small widgets offscreen: the project row, the welcome page with its picker's count,
// and the toolbar's tab picker in terminal-only mode and across folders.
#include "WorkspaceFixture.h"

#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/WelcomeView.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// Creates real widgets and checks what they show after a state change, a click or a render. The
// row test needs no application state; the others use WorkspaceFixture, and the toolbar tests add
// projects to its library, build the state, show the window and then drive it through the state's
// setters. Updates are gathered and applied later, so those tests let queued events run and flush
// the page before reading its widgets.
TEST(ProjectRowWidget, TwoLinesAtMostAndReadAsOne)
{
    Project project;
    project.id = QUuid::createUuid();
    // Name and description are far too long for a row 240 wide, so text that wrapped would show up
    // as extra height.
    project.name = QString(300, u'n');
    project.status = ProjectStatus::paused;
    ProjectInsights insights;
    insights.description = QString(500, u'd');
    ProjectRow row(project, FolderAvailability::missing(), insights);
    row.resize(240, row.sizeHint().height());
    ProjectRow plain(project, FolderAvailability::available(), std::nullopt);
    EXPECT_GT(row.sizeHint().height(), plain.sizeHint().height()) << "the subtitle takes one more line";
    // The bound leaves room for one subtitle line but not for a wrapped one: if the plain row were
    // 40 high, this one would have to stay under 3 * 40 / 2 + 16 = 76.
    EXPECT_LT(row.sizeHint().height(), 3 * plain.sizeHint().height() / 2 + 16);
    EXPECT_EQ(row.accessibleName(), project.name);
    EXPECT_EQ(row.accessibleDescription(), "Paused, folder not found, " + insights.description.value());
    EXPECT_FALSE(ProjectRow::warningRect(row.rect(), row.model(), row.font()).isEmpty());
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts from fully transparent pixels, whose value is 0, so that painting can be told from an
    // untouched spot.
    image.fill(Qt::transparent);
    row.render(&image);
    EXPECT_NE(image.pixel(ProjectRow::warningRect(row.rect(), row.model(), row.font()).center()), 0u)
        << "the warning is drawn beside the name";
}

TEST(WelcomeViewWidget, ThePickersCountShapesThePage)
{
    WorkspaceFixture fixture;
    // The page needs only the state, so no main window is built. fixture.content stays null, which
    // the fixture's destructor allows for.
    fixture.make();
    WelcomeView welcome(*fixture.state);
    welcome.show();
    EXPECT_TRUE(welcome.claudeSection()->isVisible()) << "shown while the picker loads";
    EXPECT_EQ(welcome.addButton()->text(), "Add Project Folder…");
    EXPECT_TRUE(welcome.addButton()->property("prominent").toBool());
    // Sets the count by hand in place of the picker's own report; the test doesn't wait for events
    // until further down.
    welcome.setClaudeFolders(3);
    EXPECT_EQ(welcome.addButton()->text(), "Choose Another Folder…");
    EXPECT_FALSE(welcome.addButton()->property("prominent").toBool());
    welcome.setClaudeFolders(0);
    EXPECT_FALSE(welcome.claudeSection()->isVisible()) << "the whole section goes";

    // The picker here finds nothing and says so once it has loaded, which it does once shown.
    WelcomeView loaded(*fixture.state);
    loaded.show();
    // The count arrives some time after the page is shown. Waiting for a value, not for 0, keeps
    // "still loading" apart from "found nothing".
    ASSERT_TRUE(test::waitUntil([&] { return loaded.claudeFolders().has_value(); }));
    EXPECT_EQ(loaded.claudeFolders(), 0);

    welcome.ideasLink()->click();
    EXPECT_EQ(fixture.state->selection(), SidebarItem::ideas());
    EXPECT_TRUE(fixture.library->projects().isEmpty()) << "the link adds nothing";
}

TEST(WorkspaceToolbarWidget, TerminalOnlySelectsNoTabAndAFolderChoiceMakesANewCodePage)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.make();
    fixture.state->addFolder(fixture.folders.mkdir("backend"), atlas.id);
    // Reads the project again because atlas was copied before the folder was added, and
    // folders().at(1) below needs that folder.
    const Project project = *fixture.library->project(atlas.id);
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(atlas.id));
    fixture.state->showTab(WorkspaceTab::code);
    fixture.state->setShowsOnlyTerminal(true);
    fixture.settle();
    auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
    ASSERT_TRUE(page);
    page->flush();
    const QList<QToolButton *> tabs = page->toolbar()->tabButtons();
    ASSERT_EQ(tabs.size(), 6);
    for (QToolButton *tab : tabs)
        EXPECT_FALSE(tab->isChecked()) << qPrintable(tab->text());
    // isVisibleTo asks whether the tab page would show inside its parent, whatever the state of
    // the window around it.
    EXPECT_FALSE(page->tabPage()->isVisibleTo(page)) << "the terminal fills the page";
    // One click on a tab does two things: it selects the Dashboard and leaves terminal-only mode.
    tabs.first()->click();
    page->flush();
    EXPECT_EQ(fixture.state->workspaceTab(), WorkspaceTab::overview);
    EXPECT_FALSE(fixture.state->showsOnlyTerminal());
    EXPECT_TRUE(tabs.first()->isChecked());

    fixture.state->showTab(WorkspaceTab::code);
    page->flush();
    // A QPointer turns null when its widget is destroyed, which tells a newly made page from an
    // old one that was only refilled.
    const QPointer<QWidget> mainCode = page->tabPage();
    fixture.state->showFolder(project.folders().at(1).id, project);
    page->flush();
    fixture.settle();
    EXPECT_TRUE(mainCode.isNull()) << "another folder makes a new code page";
    EXPECT_EQ(page->toolbar()->folderButton()->text(), "backend");
    // The project's own id stands for its main folder. Only a choice of another folder is
    // remembered, so going back removes the entry.
    fixture.state->showFolder(project.id, project);
    EXPECT_FALSE(fixture.state->shownFolders().contains(project.id)) << "the main folder leaves no entry";
}

// A name or folder that carries direction controls shows them as marks, on its own run,
// and stays as written in the library.
TEST(WorkspaceToolbarWidget, ShowsSpoofedNamesOnTheirOwn)
{
    // U+202E forces the following text to run right to left and U+200F is an invisible
    // right-to-left mark, so the name could be displayed in an order other than the one it is
    // stored in.
    const QString name = QString::fromUtf8("\u202Etxt.exe\u200F right-to-left");
    const QString folderName = QString::fromUtf8("\u202Ednekcab");
    WorkspaceFixture fixture;
    const Project spoofed = fixture.addProject(name);
    fixture.make();
    fixture.state->addFolder(fixture.folders.mkdir(folderName), spoofed.id);
    const Project project = *fixture.library->project(spoofed.id);
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(project.id));
    fixture.state->showTab(WorkspaceTab::code);
    fixture.state->showFolder(project.folders().at(1).id, project);
    fixture.settle();
    auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
    ASSERT_TRUE(page);
    page->flush();
    const QString title = page->toolbar()->titleLabel()->text();
    EXPECT_EQ(title, isolatedText(name));
    // The comparison above uses the same function as its expected value, so these two checks pin
    // down the result itself: the mark is visible and the raw character is gone.
    EXPECT_TRUE(title.contains(QStringLiteral("⟨U+202E⟩"))) << qPrintable(title);
    EXPECT_FALSE(title.contains(QChar(0x202E)));
    EXPECT_TRUE(page->toolbar()->folderButton()->text().contains(QStringLiteral("⟨U+202E⟩")));
    EXPECT_EQ(fixture.library->project(spoofed.id)->name, name);
}

} // namespace
