/*
 * Checks that the Git tab takes its section, commits or pull requests, from the application state
 * and not from itself. A click in the picker goes to the state, and the tabs then replace their
 * content to match. Content is identified by casting it to the expected page class. The second
 * test covers a project folder that is reported missing, where the commits give way to a page that
 * offers to locate it.
 */
#include "Quorvel/Git/GitTabView.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/GitHub/GitHubActivityView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// Collects the labels first and the buttons after them, hidden ones included, so it tells what the
// page contains and not what is visible.
QStringList gitTabTexts(const QWidget *page)
{
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>())
        texts.append(label->text());
    for (const QPushButton *button : page->findChildren<QPushButton *>())
        texts.append(button->text());
    return texts;
}

// Adds to the fixture's library, which both tests do before make(), and returns a copy of the
// stored project.
Project gitTabProject(AppStateFixture &fixture, const QString &folder)
{
    return *fixture.library->project(fixture.library->addProject(folder).projectID);
}

TEST(GitTabView, TheSectionChoiceIsTheApplicationsAndOutlivesTabAndRestart)
{
    AppStateFixture fixture;
    const Project one = gitTabProject(fixture, fixture.data.mkdir("one"));
    const Project two = gitTabProject(fixture, fixture.data.mkdir("two"));
    AppState &state = fixture.make();

    GitTabView first(state, one, one.folders().first(), true);
    EXPECT_EQ(first.sectionPicker()->currentIndex(), 0) << "a first start shows the commits";
    EXPECT_EQ(first.sectionPicker()->accessibleName(), u"Show"_qs);
    EXPECT_EQ(first.sectionPicker()->segmentButton(1)->text(), u"Pull Requests"_qs);
    EXPECT_TRUE(qobject_cast<CommitsView *>(first.content()));

    first.sectionPicker()->segmentButton(1)->click();
    EXPECT_EQ(state.gitSection(), GitSection::activity);
    // After a click the content is checked once pending events have run. After setGitSection()
    // below it is checked directly, so that path has to replace the content before it returns.
    QApplication::processEvents();
    EXPECT_TRUE(qobject_cast<GitHubActivityView *>(first.content()));

    // A tab made for another project opens on pull requests, which shows that the choice is not
    // kept per project.
    GitTabView second(state, two, two.folders().first(), true);
    EXPECT_EQ(second.sectionPicker()->currentIndex(), 1);
    EXPECT_TRUE(qobject_cast<GitHubActivityView *>(second.content()));

    // A choice made elsewhere reaches every tab shown.
    state.setGitSection(GitSection::commits);
    EXPECT_TRUE(qobject_cast<CommitsView *>(second.content()));
    EXPECT_EQ(second.sectionPicker()->currentIndex(), 0);

    // Chosen because it is not the default: a new state that had lost the choice would come up
    // with the commits.
    state.setGitSection(GitSection::activity);
    const AppState &next = fixture.make();
    EXPECT_EQ(next.gitSection(), GitSection::activity);
}

TEST(GitTabView, AMissingFolderOffersToLocateItWhilePullRequestsStillShow)
{
    AppStateFixture fixture;
    const Project project = gitTabProject(fixture, fixture.data.mkdir("gone"));
    AppState &state = fixture.make();
    QList<FolderPurpose> asked;
    state.setFolderChooser([&](const FolderPurpose &purpose, std::function<void(const QString &)>) {
        // Dropping the callback without calling it is how the chooser reports that nothing was
        // picked.
        asked.append(purpose); // cancelled
    });

    // The directory does exist on disk; the last argument is what tells the tab that the folder is
    // missing.
    GitTabView tab(state, project, project.folders().first(), false);
    auto *missing = qobject_cast<UnavailablePage *>(tab.content());
    // Stops here if the content is another kind of page, since the pointer is used below.
    ASSERT_TRUE(missing);
    const QStringList texts = gitTabTexts(missing);
    for (const QString &text :
        {u"Project folder not found"_qs, u"Locate the folder to see its commits."_qs, u"Locate Folder…"_qs})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();

    missing->findChild<QPushButton *>()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), FolderPurpose::relocate(project.id));
    // Compares the pointers, so a page rebuilt with the same texts would fail too.
    EXPECT_EQ(tab.content(), missing) << "a cancelled panel changes nothing";

    // Pull requests do not need the local folder, so this section shows its usual page.
    state.setGitSection(GitSection::activity);
    EXPECT_TRUE(qobject_cast<GitHubActivityView *>(tab.content()));
}

} // namespace
