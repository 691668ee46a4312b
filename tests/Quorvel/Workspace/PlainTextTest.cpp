// Names, folder names and command lines reach the row, the toolbar, the window title, the
// menus, the tooltips and the dialogs exactly as written: no markup, no mnemonic.
#include "WorkspaceFixture.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"

#include "support/QStringPrinter.h"

#include <QLabel>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// Each sample changes if a widget reads it as anything but plain text: markup would swallow the
// tags, and a mnemonic would swallow an ampersand. The command line also holds a doubled
// ampersand, which a menu would draw as one unless it is escaped.
const QString name = QStringLiteral("<b>A</b> & B");
const QString folderName = QStringLiteral("x&y");
const QString line = QStringLiteral(R"(echo "<i>1</i>" && ls)");

// The text a tooltip shows.
QString shownToolTip(const QString &toolTip)
{
    // Tells markup from plain text by Qt's own guess, then reads back what is left after
    // rendering. Escaped tags in a rich tooltip come back as typed, while unescaped ones vanish,
    // so comparing with the raw sample catches them.
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    return document.toPlainText();
}

// The text a button, action or menu shows.
QString shownText(QString text)
{
    // Qt draws a doubled ampersand in such a text as a single one, so "x&&y" reads as "x&y".
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Checks both texts of an open box, because the informative text sits in a label of its own that
// has to be found by Qt's object name. Qt makes that label only for a box with informative text,
// so the helper suits only such boxes.
void expectPlain(QMessageBox *box)
{
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto *informative = box->findChild<QLabel *>("qt_msgbox_informativelabel");
    ASSERT_TRUE(informative);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    // QMessageBox turns link opening on for this label by itself, so this holds only when the code
    // that builds the box turns it off.
    EXPECT_FALSE(informative->openExternalLinks());
}

TEST(PlainText, OutsideTextIsShownLiterally)
{
    WorkspaceFixture fixture;
    const QString main = fixture.folders.mkdir("main");
    fixture.folders.write("main/QUORVEL.md", QStringLiteral("## Run\n- Deploy: `%1`\n").arg(line).toUtf8());
    const Project project = fixture.addProject(name, main);
    const QString extra = fixture.folders.mkdir(folderName);
    fixture.make();
    fixture.state->addFolder(extra, project.id);
    // Read again from the library, since the earlier copy was taken before the second folder was
    // added.
    const Project withFolder = *fixture.library->project(project.id);
    ASSERT_TRUE(withFolder.isMultiFolder());
    // Index 0 is the main folder; added folders follow it.
    const ProjectFolder folder = withFolder.folders().at(1);
    ASSERT_EQ(folder.name, folderName);
    // The scan's result arrives while events are processed, so the loop keeps them running and
    // stops at the first result or after 20 seconds.
    QDeadlineTimer scanned(20000);
    while (!fixture.state->insights().insights(withFolder) && !scanned.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(fixture.state->insights().insights(withFolder)->runCommands.size(), 1);
    ASSERT_EQ(fixture.state->insights().insights(withFolder)->runCommands.first().command(), line);
    // Made by hand because the name found in the file has no tags. The last argument makes the
    // command ask before it runs, which the question below depends on.
    const RunCommand deploy = *RunCommand::make(QStringLiteral("<b>Deploy</b>"), line, true);
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(project.id));
    fixture.state->showTab(WorkspaceTab::code);
    fixture.state->showFolder(folder.id, withFolder);
    fixture.settle();

    // Row and window title.
    Sidebar &sidebar = fixture.content->sidebar();
    sidebar.flush();
    const QModelIndex row = sidebar.model().index(sidebar.model().row(SidebarItem::project(project.id)));
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), name);
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), name);
    EXPECT_EQ(fixture.window->windowTitle(), name);

    // Toolbar: title, folder menu, Run tooltip.
    auto *page = qobject_cast<ProjectWorkspaceView *>(fixture.content->currentPage());
    ASSERT_TRUE(page);
    page->flush();
    WorkspaceToolbar *toolbar = page->toolbar();
    EXPECT_EQ(toolbar->titleLabel()->text(), name);
    EXPECT_EQ(toolbar->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownText(toolbar->folderButton()->text()), folderName);
    EXPECT_EQ(shownToolTip(toolbar->runButton()->toolTip()),
              QStringLiteral("Run “%1” in its own terminal (Ctrl+Shift+R)").arg(line));
    // Emitted by hand in place of opening the menu, so entries filled in on this signal are there
    // to read.
    toolbar->folderButton()->menu()->aboutToShow();
    QStringList folders;
    for (QAction *action : toolbar->folderButton()->menu()->actions())
        folders.append(shownText(action->text()));
    EXPECT_EQ(folders.last(), folderName);

    // Project menu: the New Terminal in submenu names the folders as written.
    fixture.commands->rebuild();
    QMenu *newTerminalIn = fixture.commands->action(ProjectSlot::newTerminalIn)->menu();
    ASSERT_TRUE(newTerminalIn);
    newTerminalIn->aboutToShow();
    EXPECT_EQ(shownText(newTerminalIn->actions().at(1)->text()), folderName);
    EXPECT_EQ(shownToolTip(fixture.commands->action(ProjectSlot::run)->toolTip()),
              QStringLiteral("Run “%1” in its own terminal (Ctrl+Shift+R)").arg(line));

    // The run question, and an alert holding a link.
    fixture.state->setPendingRun(PendingRun {deploy, withFolder});
    fixture.settle();
    QMessageBox *box = WorkspaceFixture::openBox();
    expectPlain(box);
    EXPECT_EQ(box->text(), "Run “<b>Deploy</b>”?");
    EXPECT_TRUE(box->informativeText().contains(line));
    WorkspaceFixture::click(box, "Cancel");
    const QString link = QStringLiteral(R"(<a href="file:///etc/passwd">x</a>)");
    // The same link serves as title and message. Read as markup, either label would show just "x".
    fixture.state->setAlert(AlertContent {link, link});
    fixture.settle();
    box = WorkspaceFixture::openBox();
    expectPlain(box);
    EXPECT_EQ(box->text(), link);
    WorkspaceFixture::click(box, "OK");

    // The removal question names the project as written.
    fixture.state->setPendingRemoval(withFolder);
    fixture.settle();
    box = WorkspaceFixture::openBox();
    expectPlain(box);
    EXPECT_EQ(box->text(), QStringLiteral("Remove “%1” from Quorvel?").arg(name));
    WorkspaceFixture::click(box, "Cancel");
}

} // namespace
