// Project names and descriptions in the sidebar's rows, their tooltips, the window's title
// and the removal question: direction controls show as marks and each text lays out on its
// own, while the text kept, matched and read aloud stays as written.
#include "../Workspace/WorkspaceFixture.h"

#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include "support/QStringPrinter.h"

#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

#include <tuple>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

const QChar fsi(0x2068);
const QChar pdi(0x2069);
const QString spoofed = QString::fromUtf16(u"\u202Etxt.exe\u200F right-to-left task");
const QString spoofedShown = fsi + QString::fromUtf16(u"\u27E8U+202E\u27E9txt.exe\u200F right-to-left task") + pdi;

TEST(ProjectRow, PaintsOutsideTextMarkedOnItsOwnAndElidesInsideTheRun)
{
    const QString hebrew = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD 1");
    const QString longPlain = QStringLiteral("A plain name far too long for a narrow row of the sidebar");
    struct Case {
        QString name, description;
        int width;
        // Empty: elided, so only its shape is checked.
        QString shownName, shownDescription;
    };
    const Case cases[] = {
        {spoofed, hebrew, 800, spoofedShown, fsi + hebrew + pdi},
        {QStringLiteral("Plain"), QStringLiteral("A plain description"), 800, QStringLiteral("Plain"),
         QStringLiteral("A plain description")},
        {spoofed + spoofed, spoofed + spoofed, 150, {}, {}},
        {QStringLiteral("Plain"), longPlain, 150, QStringLiteral("Plain"), {}},
    };
    for (const Case &c : cases) {
        Project project;
        project.name = c.name;
        ProjectInsights insights;
        insights.description = c.description;
        ProjectRow row(project, FolderAvailability::available(), insights);
        row.resize(c.width, row.sizeHint().height());
        EXPECT_EQ(row.model().name, c.name);
        EXPECT_EQ(row.model().subtitle, c.description);
        EXPECT_EQ(row.accessibleName(), row.model().name);

        const ProjectRow::ShownText shown = ProjectRow::shownText(row.rect(), row.model(), row.font());
        const QString ellipsis(QChar(0x2026));
        for (const auto &[text, painted, expected] :
             {std::tuple(c.name, shown.name, c.shownName), std::tuple(c.description, shown.subtitle, c.shownDescription)}) {
            if (!expected.isEmpty()) {
                EXPECT_EQ(painted, expected) << c.width;
                continue;
            }
            EXPECT_TRUE(painted.contains(ellipsis)) << painted.toStdString();
            if (isolatedText(text) == text) {
                EXPECT_FALSE(painted.contains(fsi)) << painted.toStdString();
                continue;
            }
            // The ellipsis stays inside the run, and the run is closed after it (after
            // the marks of the part cut off, which eliding keeps).
            EXPECT_TRUE(painted.startsWith(fsi + QString::fromUtf16(u"\u27E8U+202E\u27E9"))) << painted.toStdString();
            EXPECT_TRUE(painted.endsWith(pdi)) << painted.toStdString();
            EXPECT_EQ(painted.count(pdi), 1) << painted.toStdString();
            EXPECT_FALSE(painted.contains(QChar(0x202E))) << painted.toStdString();
        }
    }
}

TEST(Sidebar, ShowsASpoofedNameOnItsOwnAndKeepsItAsWritten)
{
    WorkspaceFixture fixture;
    const Project project = fixture.addProject(spoofed);
    fixture.show();
    fixture.state->setSelection(SidebarItem::project(project.id));
    fixture.settle();
    Sidebar &sidebar = fixture.content->sidebar();
    sidebar.flush();
    const QModelIndex row = sidebar.model().index(sidebar.model().row(SidebarItem::project(project.id)));

    // Kept as written where rows are matched by typing and read aloud.
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), spoofed);
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), spoofed);
    EXPECT_EQ(fixture.library->project(project.id)->name, spoofed);

    // Shown on its own in the row's tooltip, the window's title and the removal question.
    QListView &list = sidebar.list();
    const QPoint onName = list.visualRect(row).topLeft() + QPoint(16, 10);
    QHelpEvent help(QEvent::ToolTip, onName, list.viewport()->mapToGlobal(onName));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), plainToolTip(spoofedShown));
    EXPECT_EQ(fixture.window->windowTitle(), spoofedShown);
    fixture.state->setPendingRemoval(project);
    fixture.settle();
    QMessageBox *box = WorkspaceFixture::openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Remove “%1” from Quorvel?").arg(spoofedShown));
    WorkspaceFixture::click(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(fixture.library->project(project.id));
}

} // namespace
