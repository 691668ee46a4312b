/*
 * Checks a project's GitHub row in two ways: a table that feeds linked and detected repositories
 * to the row's static presentation function, and one long scenario that clicks through a live row
 * backed by a project library. The helpers reach the row only through its visible child widgets,
 * so the expectations describe what a user would see and press. The scenario compares both the
 * displayed texts and the link stored in the library. Its steps build on each other: the link and
 * the detected repository left by one step are the starting point of the next, so they cannot be
 * reordered freely.
 */
#include "Quorvel/Git/GitHubLinkRow.h"

#include "../App/AppStateFixture.h"
#include "Quorvel/Git/ChooseRepositoryForm.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "support/QStringPrinter.h"
#include "support/RecordingWorkspace.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Keeps the optional, so the result can be passed as the detected repository and compared directly
// with a project's stored link.
std::optional<GitHubRepository> linkRowRepository(const char *owner, const char *name)
{
    return GitHubRepository::make(QString::fromUtf8(owner), QString::fromUtf8(name));
}

// What the row shows, in order: texts, "[button]" and "(tooltip)" for a symbol button.
QStringList linkRowTexts(const GitHubLinkRow &row)
{
    QStringList texts;
    // The search is recursive and follows the object tree, not positions on screen, so the
    // expected lists depend on the order in which the row's widgets were added.
    for (QWidget *widget : row.findChildren<QWidget *>()) {
        // Asks whether the widget would show if the row did, so the answer doesn't depend on the
        // row itself being on screen.
        if (!widget->isVisibleTo(&row))
            continue;
        // Comes before the QLabel branch so that a label shortened to fit still reports its whole
        // text. Widgets matching no branch, such as plain containers, add nothing.
        if (auto *elided = dynamic_cast<ElidedLabel *>(widget))
            texts.append(elided->fullText());
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            texts.append(u'[' + button->text() + u']');
        else if (auto *tool = qobject_cast<QToolButton *>(widget))
            texts.append(u'(' + tool->toolTip() + u')');
    }
    return texts;
}

// Finds a button by its exact text and skips hidden ones, so a click can only land on something
// the current state offers. Returns null if there is no match.
QAbstractButton *linkRowButton(const GitHubLinkRow &row, const QString &text)
{
    for (QAbstractButton *button : row.findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(&row) && button->text() == text)
            return button;
    }
    return nullptr;
}

// Looks inside the menu without popping it up; callers trigger the returned action directly, so no
// menu has to be opened on screen. Returns null when no visible options button has an action with
// that text.
QAction *linkRowMenuAction(const GitHubLinkRow &row, const QString &text)
{
    for (auto *more : row.findChildren<QToolButton *>(u"moreGitHubOptions"_qs)) {
        if (!more->isVisibleTo(&row) || !more->menu())
            continue;
        for (QAction *action : more->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace

TEST(GitHubLinkRow, CaseNoteAndSwitchForTheLinkAndTheDetectedRepository)
{
    using Row = GitHubLinkRow;
    const auto app = linkRowRepository("acme", "app");
    // Differs from the first repository only in letter case, and the table expects that to count
    // as another repository, with a note and a switch.
    const auto upper = linkRowRepository("Acme", "App");
    const auto fork = linkRowRepository("me", "app");
    const Row::Note found {u"Found in this folder’s Git remote. Link it so Quorvel remembers it."_qs, false};
    // A link decides the case whenever there is one; the detected repository then only adds a note
    // and a switch if it differs. Without a link, detection alone separates detected from
    // notLinked.
    const struct {
        std::optional<GitHubRepository> linked, detected;
        Row::Presentation shown;
    } cases[] = {
        {app, app, {Row::Case::linked, std::nullopt, std::nullopt}},
        {app, std::nullopt, {Row::Case::linked, std::nullopt, std::nullopt}},
        {app, upper,
            {Row::Case::linked,
                Row::Note {u"This folder’s Git remote points to Acme/App, not the linked repository."_qs, true},
                u"Link Acme/App Instead"_qs}},
        {app, fork,
            {Row::Case::linked,
                Row::Note {u"This folder’s Git remote points to me/app, not the linked repository."_qs, true},
                u"Link me/app Instead"_qs}},
        {std::nullopt, app, {Row::Case::detected, found, std::nullopt}},
        {std::nullopt, std::nullopt, {Row::Case::notLinked, std::nullopt, std::nullopt}},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(Row::presentation(entry.linked, entry.detected), entry.shown)
            << (entry.linked ? entry.linked->fullName() : u"-"_qs).toStdString() << " "
            << (entry.detected ? entry.detected->fullName() : u"-"_qs).toStdString();
    }
}

// The row over a real library: linking the detected repository, a differing remote and its
// switch, unlinking, the chooser for a new link and for a change, and the pages it opens.
TEST(GitHubLinkRow, LinksSwitchesUnlinksAndChooses)
{
    // Shared with the launcher, so the test can read the recorded calls and later make opening
    // fail.
    auto workspace = std::make_shared<test::RecordingWorkspace>();
    ProjectLauncher launcher(workspace);
    test::AppStateFixture fixture;
    fixture.launcher = &launcher;
    AppState &state = fixture.make();
    ProjectLibrary &library = *fixture.library;
    test::TempDir root;
    const QUuid id = library.addProject(root.mkdir(u"app"_qs)).projectID;

    // Starts with no link and acme/app detected. Being declared after the library, state and
    // launcher, the row is destroyed before them.
    GitHubLinkRow row(state, *library.project(id), linkRowRepository("acme", "app"));
    row.resize(520, 200);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(linkRowTexts(row),
        (QStringList {u"GitHub"_qs, u"acme/app"_qs, u"[Link]"_qs, u"[Open on GitHub]"_qs,
            u"Found in this folder’s Git remote. Link it so Quorvel remembers it."_qs}));
    EXPECT_EQ(linkRowButton(row, u"Link"_qs)->toolTip(), u"Remember this repository for the project"_qs);
    // Opening works before anything is linked, using the detected repository.
    linkRowButton(row, u"Open on GitHub"_qs)->click();
    EXPECT_EQ(workspace->calls, QStringList {u"open https://github.com/acme/app"_qs});

    linkRowButton(row, u"Link"_qs)->click();
    EXPECT_EQ(library.project(id)->gitHubRepository, linkRowRepository("acme", "app"));
    // No events are processed after the click, so the row has to update within it.
    EXPECT_EQ(linkRowTexts(row),
        (QStringList {u"GitHub"_qs, u"acme/app"_qs, u"[Open on GitHub]"_qs, u"(More GitHub options)"_qs}));

    // The remote now names another repository, differing only in letter case.
    row.setDetected(linkRowRepository("Acme", "App"));
    EXPECT_EQ(linkRowTexts(row),
        (QStringList {u"GitHub"_qs, u"acme/app"_qs, u"[Open on GitHub]"_qs, u"(More GitHub options)"_qs,
            u"This folder’s Git remote points to Acme/App, not the linked repository."_qs,
            u"[Link Acme/App Instead]"_qs}));
    linkRowButton(row, u"Link Acme/App Instead"_qs)->click();
    EXPECT_EQ(library.project(id)->gitHubRepository, linkRowRepository("Acme", "App"));
    // Link and detected repository now agree, so the note and the switch are gone.
    EXPECT_EQ(linkRowTexts(row),
        (QStringList {u"GitHub"_qs, u"Acme/App"_qs, u"[Open on GitHub]"_qs, u"(More GitHub options)"_qs}));

    // A link made elsewhere shows at once.
    library.linkGitHubRepository(linkRowRepository("acme", "elsewhere"), id);
    EXPECT_EQ(linkRowTexts(row).value(1), u"acme/elsewhere"_qs);
    // The row still holds Acme/App as detected, so the new link brings the note back. It is entry
    // 4, after the title, name and two buttons.
    EXPECT_EQ(
        linkRowTexts(row).value(4), u"This folder’s Git remote points to Acme/App, not the linked repository."_qs);

    linkRowMenuAction(row, u"Unlink"_qs)->trigger();
    EXPECT_FALSE(library.project(id)->gitHubRepository);
    // With the link gone, the row falls back to the detected Acme/App.
    EXPECT_EQ(linkRowTexts(row),
        (QStringList {u"GitHub"_qs, u"Acme/App"_qs, u"[Link]"_qs, u"[Open on GitHub]"_qs,
            u"Found in this folder’s Git remote. Link it so Quorvel remembers it."_qs}));

    // Nothing detected: the chooser opens empty, and Return in it links what was typed.
    row.setDetected(std::nullopt);
    EXPECT_EQ(linkRowTexts(row), (QStringList {u"GitHub"_qs, u"Not linked"_qs, u"[Link Repository…]"_qs}));
    linkRowButton(row, u"Link Repository…"_qs)->click();
    ASSERT_TRUE(row.isChoosing());
    ChooseRepositoryForm *form = row.chooser();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->field()->text().isEmpty());
    // An SSH remote is accepted as typed and reduced to owner and name, here acme/new without the
    // .git ending.
    form->field()->setText(u"git@github.com:acme/new.git"_qs);
    QTest::keyClick(form->field(), Qt::Key_Return);
    EXPECT_FALSE(row.isChoosing());
    EXPECT_EQ(library.project(id)->gitHubRepository, linkRowRepository("acme", "new"));

    // Change Repository… opens on the link; Escape leaves it as it was.
    linkRowMenuAction(row, u"Change Repository…"_qs)->trigger();
    ASSERT_TRUE(row.isChoosing());
    // Fetched again, since the earlier pointer came from a chooser that has since closed.
    form = row.chooser();
    EXPECT_EQ(form->field()->text(), u"acme/new"_qs);
    QTest::keyClick(form->field(), Qt::Key_Escape);
    EXPECT_FALSE(row.isChoosing());
    EXPECT_EQ(library.project(id)->gitHubRepository, linkRowRepository("acme", "new"));

    // A page the browser cannot open becomes the application's alert.
    workspace->fails = true;
    linkRowButton(row, u"Open on GitHub"_qs)->click();
    EXPECT_TRUE(state.alert().has_value());
    EXPECT_EQ(library.project(id)->gitHubRepository, linkRowRepository("acme", "new"));
}
