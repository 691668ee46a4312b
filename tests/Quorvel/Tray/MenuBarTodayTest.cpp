#include "Quorvel/Tray/MenuBarToday.h"

#include "../App/AppStateFixture.h"

#include "support/QStringPrinter.h"

#include <QLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::finish;

namespace {

// Projects on Today that need the user (an open blocker each), scanned.
void addNeedy(AppStateFixture &fixture, int count, const QString &name = QStringLiteral("Project"))
{
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("needy%1-%2").arg(fixture.library->projects().size()).arg(i);
        fixture.data.write(folder + "/QUORVEL.md", "## Blocked\n- [ ] waiting\n");
        const QUuid id = fixture.library->addProject(fixture.data.filePath(folder)).projectID;
        fixture.library->updateProject(id, [&](Project &p) { p.name = name; });
        ASSERT_TRUE(finish(fixture.state->scanInsights(*fixture.library->project(id), true)));
        fixture.library->updateProject(id, [&](Project &p) { p.name = name; });
    }
}

TEST(MenuBarToday, AtMostSixRowsAndACountOfTheRest)
{
    const struct {
        int needy;
        int calm;
        qsizetype rows;
        QString message;
    } cases[] = {
        {0, 0, 0, "Nothing needs you right now."},
        {0, 1, 0, "Nothing needs you right now. 1 project in progress."},
        {0, 3, 0, "Nothing needs you right now. 3 projects in progress."},
        {1, 0, 1, ""},
        {6, 0, 6, ""},
        {7, 0, 6, "and 1 more on Today"},
        {20, 0, 6, "and 14 more on Today"},
    };
    for (const auto &c : cases) {
        AppStateFixture fixture;
        AppState &state = fixture.make();
        for (int i = 0; i < c.calm; ++i)
            fixture.library->addProject(fixture.data.mkdir(QStringLiteral("calm%1").arg(i)));
        addNeedy(fixture, c.needy);
        MenuBarToday today(state, {});
        EXPECT_EQ(today.rows().size(), c.rows) << c.needy;
        EXPECT_EQ(today.messageText(), c.message) << c.needy << " " << c.calm;
        // Laid out, the popup keeps its width, also when only a short message shows.
        today.layout()->activate();
        EXPECT_EQ(today.width(), 340) << c.needy << " " << c.calm;
        EXPECT_FALSE(today.dateText().isEmpty());
    }
    EXPECT_EQ(MenuBarToday::emptyMessage(true, 3), u"Looking at your projects…"_qs);
}

TEST(MenuBarToday, ARowOpensItsProjectAndNamesAnUntitledOne)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    addNeedy(fixture, 1, QString());
    int opened = 0;
    MenuBarToday today(state, {[&] { ++opened; }, {}});
    ASSERT_EQ(today.rows().size(), 1);
    MenuBarProjectRow *row = today.rows().first();
    EXPECT_EQ(row->accessibleName(), u"Untitled Project"_qs);
    EXPECT_EQ(row->toolTip(), Qt::convertFromPlainText(u"Open "_qs));
    row->click();
    EXPECT_EQ(state.selection(), SidebarItem::project(row->entry().project.id));
    EXPECT_EQ(opened, 1);
}

} // namespace
