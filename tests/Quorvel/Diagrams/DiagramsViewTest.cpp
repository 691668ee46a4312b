/*
 * Runs the diagrams page against a real project folder on disk and checks what it shows as
 * ARCHITECTURE.md appears, changes, becomes unreadable or goes away. A test writes the file,
 * raises the refresh generation in AppState and then waits in the event loop until the page has
 * read the file again. Pictures are drawn later still and only near the visible area, so tests
 * wait for them separately and count the draws started to prove that nothing is redrawn
 * needlessly. The last test clicks the buttons and inspects how Claude was started.
 */
#include "Quorvel/Diagrams/DiagramsView.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/SegmentedPicker.h"

#include "QuorvelCore/Diagrams/ArchitectureFile.h"
#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/StubPrograms.h"
#include "support/TempDir.h"
#include "support/WidgetParts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The order of the members matters: each is initialized from those above it, and the page,
// declared last, is destroyed first, while the state and library it uses still exist.
struct DiagramsPageFixture {
    test::AppStateFixture app;
    AppState &state = app.make();
    QString folderPath = app.data.mkdir("project");
    QUuid projectID = app.library->addProject(folderPath).projectID;
    Project project = *app.library->project(projectID);
    std::unique_ptr<DiagramsView> page;

    // Changes the disk only. An open page shows the new text after raiseRefreshGeneration() and a
    // wait.
    void writeFile(const QByteArray &text) const { app.data.write("project/ARCHITECTURE.md", text); }

    // Shows a new page, replacing an earlier one, and returns once the first read has finished,
    // since loaded() is empty until then. The sections exist by then but may not have drawn.
    DiagramsView &open(QSize size = {800, 600})
    {
        page = std::make_unique<DiagramsView>(state, project, state.shownFolder(project));
        page->resize(size);
        page->show();
        // EXPECT is needed here because ASSERT returns without a value, which doesn't compile in a
        // function that returns a reference.
        EXPECT_TRUE(test::waitUntil([&] { return page->loaded().has_value(); }));
        return *page;
    }

    // The first section may draw, and every section that may has drawn.
    bool settled() const
    {
        // The first section must have been released for drawing. Otherwise a page where every
        // section is still deferred would pass the loop below and count as settled.
        if (page->sections().isEmpty() || page->sections().first()->picture()->isDeferred())
            return false;
        for (const DiagramSection *section : page->sections()) {
            // Deferred sections are passed over, since they don't draw until they come near the
            // view. Any other must have stopped drawing and hold a result, which may be an error.
            if (!section->picture()->isDeferred()
                && (section->picture()->isDrawing() || !section->picture()->drawing()))
                return false;
        }
        return true;
    }

    // One count for each section in page order, so {1, 2} means that the second section was drawn
    // twice.
    QList<int> drawsStarted() const
    {
        QList<int> draws;
        for (const DiagramSection *section : page->sections())
            draws.append(section->picture()->drawsStarted());
        return draws;
    }

    // Looks for a label with exactly this text. Visibility is judged relative to the page, so
    // labels in a hidden part don't count.
    bool showsText(const QString &text) const
    {
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(page.get()))
                return true;
        }
        return false;
    }
};

TEST(DiagramsView, WithoutDiagramsTheEmptyStateSaysWhy)
{
    DiagramsPageFixture fixture;
    DiagramsView &page = fixture.open();
    EXPECT_FALSE(page.loaded()->hasFile);
    EXPECT_TRUE(fixture.showsText("No diagrams yet"));
    EXPECT_TRUE(fixture.showsText("Claude can read the code and draw how the project works in ARCHITECTURE.md, then "
                                  "keep it up to date as the code changes."));
    auto *draw = test::widgetPart<QPushButton>(page, "diagramsDraw");
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->text(), "Draw Diagrams with Claude");
    EXPECT_TRUE(draw->isEnabled());

    // The file without Mermaid blocks, in another letter case, after a refresh.
    fixture.app.data.write("project/architecture.md", "# Notes\n```sh\nmake\n```\n");
    fixture.state.raiseRefreshGeneration();
    // Polls hasFile because loaded() still holds the earlier result until the new read arrives.
    ASSERT_TRUE(test::waitUntil([&] { return page.loaded()->hasFile; }));
    EXPECT_TRUE(fixture.showsText("ARCHITECTURE.md has no Mermaid diagrams. Claude can read the code and add "
                                  "diagrams of how the project works."));
}

// A file that is there but can't be read says why and is never offered to Claude to write.
// Tests run as root, who reads a file of any mode: a folder and a looping link of the file's
// name stand in for it.
TEST(DiagramsView, AFileThatCannotBeReadSaysWhyAndOffersNoDrawing)
{
    DiagramsPageFixture fixture;
    const QString file = fixture.app.data.mkdir("project/ARCHITECTURE.md");
    DiagramsView &page = fixture.open();
    EXPECT_FALSE(page.loaded()->hasFile);
    // hasFile is false here as well as for a missing file. Only the text in unreadable tells the
    // two apart.
    EXPECT_EQ(page.loaded()->unreadable, "Is a directory");
    EXPECT_TRUE(fixture.showsText("ARCHITECTURE.md can’t be read"));
    EXPECT_TRUE(fixture.showsText("Is a directory"));
    EXPECT_FALSE(fixture.showsText("No diagrams yet"));
    EXPECT_FALSE(page.findChild<QPushButton *>("diagramsDraw"));

    ASSERT_TRUE(QDir().rmdir(file));
    // The link points to itself, so following it never reaches a file. The folder had to go first
    // to free the name.
    test::TempDir::makeLink(file, file);
    fixture.state.raiseRefreshGeneration();
    // Waits for the new text itself, as unreadable already holds the reason from the folder.
    ASSERT_TRUE(test::waitUntil([&] { return page.loaded()->unreadable == "The file is a symbolic link."; }));
    EXPECT_TRUE(fixture.showsText("The file is a symbolic link."));
    EXPECT_FALSE(page.findChild<QPushButton *>("diagramsDraw"));

    // Gone: the offer to draw comes back.
    ASSERT_TRUE(QFile::remove(file));
    fixture.state.raiseRefreshGeneration();
    ASSERT_TRUE(test::waitUntil([&] { return page.loaded()->unreadable.isEmpty(); }));
    EXPECT_TRUE(fixture.showsText("No diagrams yet"));
    EXPECT_TRUE(test::widgetPartShows(page, "diagramsDraw"));
}

TEST(DiagramsView, SectionsShowTitleSummaryAndPictureAndSurviveARefresh)
{
    DiagramsPageFixture fixture;
    fixture.writeFile("# Start <b>up</b>\nHow it starts.\n```mermaid\ngraph TD\nA --> B\n```\n"
                      "#\n```mermaid\ngraph LR\nC --> D\n```\n");
    DiagramsView &page = fixture.open();
    ASSERT_EQ(page.sections().size(), 2);
    EXPECT_TRUE(fixture.showsText("Start <b>up</b>"));
    EXPECT_TRUE(fixture.showsText("How it starts."));
    const DiagramSection *bare = page.sections()[1];
    // The second heading is a lone # without text, so this section has neither title nor summary
    // to show.
    EXPECT_FALSE(test::widgetPartShows(*bare, "diagramTitle")) << "no heading: the picture alone";
    EXPECT_FALSE(test::widgetPartShows(*bare, "diagramSummary"));
    ASSERT_TRUE(test::waitUntil([&] { return fixture.settled(); }));
    EXPECT_EQ(fixture.drawsStarted(), (QList<int> {1, 1}));
    for (const DiagramSection *section : page.sections())
        EXPECT_TRUE(section->picture()->drawing()->hasValue());

    // A refresh with the file unchanged keeps every section and draws nothing; the list
    // stays on screen meanwhile.
    const QList<DiagramSection *> before = page.sections();
    // Connected after the first load, so the counter numbers the refreshes from 1. The signal
    // comes after each read, even when the file is unchanged, which makes it the thing to wait
    // for.
    int reads = 0;
    QObject::connect(&page, &DiagramsView::loadedChanged, [&] { ++reads; });
    fixture.state.raiseRefreshGeneration();
    EXPECT_TRUE(test::widgetPartShows(page, "diagramsScroll"));
    ASSERT_TRUE(test::waitUntil([&] { return reads == 1; }));
    EXPECT_EQ(page.sections(), before);
    // Gives an unwanted draw the time to start; without this pause the count below could be read
    // too early.
    test::runEventLoop(50);
    EXPECT_EQ(fixture.drawsStarted(), (QList<int> {1, 1}));

    // A changed source draws only its own section again; a diagram gone takes its section.
    fixture.writeFile("# Start <b>up</b>\nHow it starts.\n```mermaid\ngraph TD\nA --> B\n```\n"
                      "#\n```mermaid\ngraph LR\nC --> E\n```\n");
    fixture.state.raiseRefreshGeneration();
    // settled() alone could already be true because of the drawings from before the refresh, so
    // the read has to be counted too.
    ASSERT_TRUE(test::waitUntil([&] { return reads == 2 && fixture.settled(); }));
    EXPECT_EQ(page.sections(), before);
    EXPECT_EQ(fixture.drawsStarted(), (QList<int> {1, 2}));
    fixture.writeFile("# Start <b>up</b>\nHow it starts.\n```mermaid\ngraph TD\nA --> B\n```\n");
    fixture.state.raiseRefreshGeneration();
    ASSERT_TRUE(test::waitUntil([&] { return reads == 3; }));
    ASSERT_EQ(page.sections().size(), 1);
    EXPECT_EQ(page.sections()[0], before[0]);
    EXPECT_EQ(fixture.drawsStarted(), QList<int> {1});
}

TEST(DiagramsView, FitWidthIsTheSharedSettingAndRelaysOutWithoutDrawing)
{
    DiagramsPageFixture fixture;
    fixture.writeFile("## A\n```mermaid\ngraph TD\nA --> B\n```\n");
    DiagramsView &page = fixture.open();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.settled(); }));
    auto *picker = test::widgetPart<SegmentedPicker>(page, "diagramsSize");
    ASSERT_TRUE(picker);
    // Segment 0 is fit width, the setting at the start, and segment 1 is the diagram's own size.
    EXPECT_EQ(picker->currentIndex(), 0);
    picker->segmentButton(1)->click();
    EXPECT_FALSE(fixture.state.diagramsFitWidth());
    // The choice is also stored in the settings under this key, not only held in the state.
    EXPECT_EQ(fixture.app.settings->boolValue("diagramsFitWidth"), false);
    EXPECT_FALSE(page.sections()[0]->picture()->fitsWidth());
    test::runEventLoop(50);
    // The count stays at 1 because a change of width setting reuses the finished drawing.
    EXPECT_EQ(fixture.drawsStarted(), QList<int> {1});

    // Set elsewhere (the Database page, say): this page follows at once.
    fixture.state.setDiagramsFitWidth(true);
    // No wait comes before this check: the picker and the picture must follow within the setter's
    // call.
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_TRUE(page.sections()[0]->picture()->fitsWidth());
}

TEST(DiagramsView, ButtonsFollowTheMainFolderAvailability)
{
    DiagramsPageFixture fixture;
    fixture.writeFile("```mermaid\ngraph TD\nA --> B\n```\n");
    DiagramsView &page = fixture.open();
    auto *update = test::widgetPart<QPushButton>(page, "diagramsUpdate");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->text(), "Update with Claude");
    EXPECT_TRUE(update->isEnabled());
    const QString moved = fixture.app.data.filePath("elsewhere");
    ASSERT_TRUE(QDir().rename(fixture.folderPath, moved));
    // The library doesn't have to notice the rename by itself: the test asks it to look again, and
    // the button must follow without a wait.
    fixture.app.library->refreshFolderAvailability(fixture.projectID);
    // Both outcomes are allowed here, as a moved folder may or may not be found again. If it was,
    // deleting it leaves the folder unusable, so the last check holds on either path.
    if (fixture.app.library->availability(fixture.projectID).isUsable()) {
        // The bookmark found the moved folder: usable, the buttons stay.
        EXPECT_TRUE(update->isEnabled());
        ASSERT_TRUE(QDir(moved).removeRecursively());
        fixture.app.library->refreshFolderAvailability(fixture.projectID);
    }
    EXPECT_FALSE(update->isEnabled());
}

TEST(DiagramsView, OnlySectionsNearTheVisibleAreaDraw)
{
    DiagramsPageFixture fixture;
    QByteArray text;
    // Thirty sections are far more than a view 300 pixels high can show. The node names differ, so
    // no two sources are the same.
    for (int i = 0; i < 30; ++i)
        text += "## D" + QByteArray::number(i) + "\n```mermaid\ngraph TD\nA" + QByteArray::number(i) + " --> B\n```\n";
    fixture.writeFile(text);
    DiagramsView &page = fixture.open({600, 300});
    ASSERT_EQ(page.sections().size(), 30);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.settled() && !page.sections()[0]->picture()->isDeferred(); }));
    EXPECT_TRUE(page.sections().last()->picture()->isDeferred()) << "far below the view";
    auto *scroll = test::widgetPart<QScrollArea>(page, "diagramsScroll");
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(page.sections().last());
    // Scrolling alone must release the last section; no refresh is raised.
    ASSERT_TRUE(test::waitUntil([&] { return !page.sections().last()->picture()->isDeferred(); }));
}

// Both buttons start Claude in the shown folder with their request as its first prompt.
TEST(DiagramsView, TheButtonsAskClaudeToDrawOrUpdateTheDiagrams)
{
    test::AppStateFixture app;
    test::EnvironmentGuard environment;
    test::StubPrograms programs(app.data, environment, {"claude"});
    environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
    // The variables and the stub claude are set up before app.make(), which is why this test
    // doesn't use DiagramsPageFixture: that one makes the state as it is constructed.
    environment.set("SHELL", "/bin/bash");
    AppState &state = app.make();
    const QString folder = app.data.mkdir("project");
    const QUuid id = app.library->addProject(folder).projectID;
    const Project project = *app.library->project(id);
    DiagramsView page(state, project, state.shownFolder(project));
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return page.loaded().has_value(); }));

    auto *draw = test::widgetPart<QPushButton>(page, "diagramsDraw");
    ASSERT_TRUE(draw);
    draw->click();
    // Takes the run that the click caused. It is empty if none came, so it is checked before its
    // folder and arguments are read.
    std::optional<test::ProgramRun> run = programs.next();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->folder, folder);
    ASSERT_FALSE(run->arguments.isEmpty());
    EXPECT_EQ(run->arguments.first(), ArchitectureFile::setupPrompt());

    app.data.write("project/ARCHITECTURE.md", "```mermaid\ngraph TD\nA --> B\n```\n");
    state.raiseRefreshGeneration();
    // The update button is looked up after the section has appeared, as the page offered drawing
    // until then.
    ASSERT_TRUE(test::waitUntil([&] { return page.sections().size() == 1; }));
    auto *update = test::widgetPart<QPushButton>(page, "diagramsUpdate");
    ASSERT_TRUE(update);
    update->click();
    run = programs.next();
    ASSERT_TRUE(run);
    ASSERT_FALSE(run->arguments.isEmpty());
    // The second run must carry the update request, so the two buttons can't share one prompt.
    EXPECT_EQ(run->arguments.first(), ArchitectureFile::updatePrompt());
}

} // namespace
