// The details form offscreen over a library without a file: live edits, the folder
// problem and its buttons, and a project that leaves the library while the form is open.
#include "WorkspaceFixture.h"

#include "Quorvel/Workspace/ProjectDetailView.h"

#include "support/QStringPrinter.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// Finds the first button below the given widget whose text matches exactly, or null. The tests
// click the result straight away, so the text must match to the last character, including the "…"
// of "Remove Project…".
QPushButton *button(QWidget *in, const QString &text)
{
    for (QPushButton *found : in->findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

TEST(ProjectDetailView, EditsGoStraightIntoTheLibrary)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.make();
    ProjectDetailView form(*fixture.state, atlas);
    form.show();
    EXPECT_EQ(form.nameField()->text(), "Atlas");
    // Asked relative to the form, so the answer depends on whether the view itself is hidden and
    // not on the state of the window.
    EXPECT_FALSE(form.problemView()->isVisibleTo(&form));
    EXPECT_TRUE(form.terminalButton()->text().startsWith("Open in "));

    QTest::keyClicks(form.nameField(), " 2");
    EXPECT_EQ(fixture.library->project(atlas.id)->name, "Atlas 2") << "each keystroke is stored";
    form.nameField()->selectAll();
    // Selecting all first lets one key press empty the field, so the library goes from "Atlas 2"
    // to "" in a single edit.
    QTest::keyClick(form.nameField(), Qt::Key_Delete);
    EXPECT_EQ(fixture.library->project(atlas.id)->name, "") << "an empty name is stored too";
    form.descriptionField()->setPlainText("A map of everything");
    EXPECT_EQ(fixture.library->project(atlas.id)->summary, "A map of everything");

    // A rename from elsewhere shows at once.
    fixture.library->updateProject(atlas.id, [](Project &p) { p.name = "Renamed"; });
    // Brings the form up to date with the library before the field is read.
    form.flush();
    EXPECT_EQ(form.nameField()->text(), "Renamed");

    form.statusPicker()->setCurrentIndex(form.statusPicker()->findText("Paused"));
    // Qt emits activated only when a user picks an entry, not when the index is set from code, so
    // the test sends it itself.
    emit form.statusPicker()->activated(form.statusPicker()->currentIndex());
    EXPECT_EQ(fixture.library->project(atlas.id)->status, ProjectStatus::paused);

    // Gone from the library: the fields keep the form's values and edits change nothing.
    fixture.library->removeProject(atlas.id);
    form.flush();
    // Not "Renamed": with no project left to read, the form falls back to the copy it was built
    // with.
    EXPECT_EQ(form.nameField()->text(), "Atlas");
    QTest::keyClicks(form.nameField(), "x");
    // Typing after the removal must not bring the project back.
    EXPECT_EQ(fixture.library->project(atlas.id), std::nullopt);
}

TEST(ProjectDetailView, AMissingFolderShowsItsProblemAndActions)
{
    WorkspaceFixture fixture;
    const Project atlas = fixture.addProject("Atlas");
    fixture.make();
    ASSERT_TRUE(QDir(atlas.folderPath).removeRecursively());
    // Deleting the folder on disk does not tell the library, so it is asked to look again before
    // the form opens.
    fixture.library->refreshFolderAvailability(atlas.id);
    ProjectDetailView form(*fixture.state, atlas);
    form.show();
    ASSERT_TRUE(form.problemView()->isVisibleTo(&form));
    EXPECT_EQ(form.problemView()->titleLabel()->text(), "Project folder not found");
    EXPECT_TRUE(form.gitSection()->findChild<QLabel *>());

    // Check Again finds the folder once it is back.
    QDir().mkpath(atlas.folderPath);
    // No refresh is called after the folder is made again, so the problem can only go away through
    // the button.
    button(form.problemView(), "Check Again")->click();
    form.flush();
    EXPECT_FALSE(form.problemView()->isVisibleTo(&form));

    ASSERT_TRUE(QDir(atlas.folderPath).removeRecursively());
    fixture.library->refreshFolderAvailability(atlas.id);
    form.flush();
    button(form.problemView(), "Remove Project…")->click();
    EXPECT_EQ(fixture.state->pendingRemoval(), atlas) << "removal waits for the main window's question";
    EXPECT_TRUE(fixture.library->project(atlas.id).has_value());
}

} // namespace
