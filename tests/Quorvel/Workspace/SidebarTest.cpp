// The sidebar offscreen: its model, the selection binding, search and filter, the add
// row and the keying of the background pass.
#include "WorkspaceFixture.h"

#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Main/SidebarScanPass.h"

#include "support/QStringPrinter.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::WorkspaceFixture;

namespace {

// Returns the names of the project rows in display order, leaving out rows of other kinds such as
// the add row. Flushing first makes the model reflect the latest search, filter and library
// changes.
QStringList projectRows(Sidebar &sidebar)
{
    sidebar.flush();
    QStringList names;
    for (int row = 0; row < sidebar.model().rowCount(); ++row) {
        if (sidebar.model().rowAt(row).kind == SidebarRow::Kind::project)
            names.append(sidebar.model().rowAt(row).text);
    }
    return names;
}

TEST(Sidebar, SearchAndFilterNeverMoveTheSelection)
{
    WorkspaceFixture fixture;
    const Project cafe = fixture.addProject("Café");
    const Project other = fixture.addProject("Other");
    // This project matches by its summary alone, and in capitals without the accent, so the search
    // below has to ignore both case and accents and look beyond the name.
    fixture.library->updateProject(other.id, [](Project &p) { p.summary = "A CAFE menu"; });
    const Project archived = fixture.addProject("Old");
    fixture.library->updateProject(archived.id, [](Project &p) { p.status = ProjectStatus::archived; });
    fixture.show();
    Sidebar &sidebar = fixture.content->sidebar();
    // Checks the model's consistency on every change it signals and aborts the test run at the
    // first breach.
    QAbstractItemModelTester tester(&sidebar.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    fixture.state->setSelection(SidebarItem::project(archived.id));
    fixture.settle();

    // The spaces around the word must be trimmed, or neither project would match.
    sidebar.searchField().setText("  cafe ");
    EXPECT_EQ(projectRows(sidebar), (QStringList {"Café", "Other"}));
    EXPECT_EQ(fixture.state->selection(), SidebarItem::project(archived.id)) << "a hidden selection stays";
    // The state still holds the archived project, but the list has no row to highlight for it.
    EXPECT_FALSE(sidebar.list().selectionModel()->hasSelection());
    sidebar.searchField().setText("   ");
    EXPECT_EQ(projectRows(sidebar), (QStringList {"Café", "Other", "Old"})) << "spaces filter nothing";
    EXPECT_TRUE(sidebar.list().selectionModel()->isSelected(
        sidebar.model().index(sidebar.model().row(SidebarItem::project(archived.id)))));

    // The filter menu sets the state's filter; search and filter together keep order.
    QMenu *filter = sidebar.makeStatusFilterMenu();
    QStringList items;
    for (QAction *action : filter->actions())
        items.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(items, (QStringList {"All Projects", "—", "Idea", "Planning", "Active", "Paused", "Shipped", "Archived"}));
    filter->actions().last()->trigger();
    EXPECT_EQ(fixture.state->sidebarStatusFilter(), ProjectStatus::archived);
    EXPECT_EQ(projectRows(sidebar), QStringList {"Old"});
    // The Archived filter is still on, so the search narrows a list that holds only "Old" and
    // leaves nothing.
    sidebar.searchField().setText("zzz");
    EXPECT_EQ(projectRows(sidebar), QStringList());
    const int empty = 3;
    EXPECT_EQ(sidebar.model().rowAt(empty).text, "No matching projects");
    // The placeholder takes row 3 when no project is left; without flags it can be neither
    // selected nor clicked as an enabled item.
    EXPECT_EQ(sidebar.model().flags(sidebar.model().index(empty)), Qt::NoItemFlags);
    // The caller owns the menu that makeStatusFilterMenu returns.
    delete filter;

    // Picking a row is what sets the selection.
    sidebar.searchField().clear();
    fixture.state->setSidebarStatusFilter(std::nullopt);
    sidebar.flush();
    // Search and filter are both cleared by now, so the row exists. Making it current in the list
    // must carry over to the state.
    sidebar.list().setCurrentIndex(sidebar.model().index(sidebar.model().row(SidebarItem::project(cafe.id))));
    EXPECT_EQ(fixture.state->selection(), SidebarItem::project(cafe.id));
}

TEST(Sidebar, TheAddRowAndThePassKeying)
{
    WorkspaceFixture fixture;
    fixture.make();
    QList<FolderPurpose> asked;
    // Replaces the folder dialog with a recorder. It ignores the second argument, so no folder is
    // ever chosen and the click adds no project.
    fixture.state->setFolderChooser([&asked](const FolderPurpose &purpose, auto) { asked.append(purpose); });
    const Project atlas = fixture.addProject("Atlas");
    fixture.show();
    Sidebar &sidebar = fixture.content->sidebar();
    // With one project, the add row stands three below Today. The check on its kind stops the test
    // if that layout changes.
    const int add = sidebar.model().row(SidebarItem::today()) + 3;
    ASSERT_EQ(sidebar.model().rowAt(add).kind, SidebarRow::Kind::addProject);
    emit sidebar.list().clicked(sidebar.model().index(add));
    EXPECT_EQ(asked, QList<FolderPurpose> {FolderPurpose::addProject()});
    EXPECT_EQ(fixture.state->selection(), std::nullopt) << "the add row is never selected";

    EXPECT_EQ(sidebar.scanPass().passes(), 1);
    // Changes both name and status, neither of which may count as a reason to scan again.
    fixture.library->updateProject(atlas.id, [](Project &p) {
        p.name = "Renamed";
        p.status = ProjectStatus::paused;
    });
    fixture.settle();
    EXPECT_EQ(sidebar.scanPass().passes(), 1) << "renaming starts no pass";
    fixture.addProject("Beta");
    fixture.settle();
    EXPECT_EQ(sidebar.scanPass().passes(), 2) << "adding a project does";
    // The key grows with the library: two projects, two entries.
    EXPECT_EQ(sidebar.scanPass().key().size(), 2);
}

} // namespace
