/*
 * Builds the tray popup over a scanned library and checks which rows, texts and actions it offers.
 * Each test makes its state through AppStateFixture, fills it with addNeedy, and then constructs
 * the popup, so the rows are there to read without an event loop turn. The scan matters: a project
 * gets a row through the blocker read from its QUORVEL.md.
 */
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
void addNeedy(AppStateFixture &fixture, int count, const QString &name = QStringLiteral("Project"),
              const QString &blocker = QStringLiteral("waiting"))
{
    for (int i = 0; i < count; ++i) {
        // The library's size is part of the folder name, so a second call on the same fixture
        // doesn't write into a folder already added.
        const QString folder = QStringLiteral("needy%1-%2").arg(fixture.library->projects().size()).arg(i);
        fixture.data.write(folder + "/QUORVEL.md", ("## Blocked\n- [ ] " + blocker + "\n").toUtf8());
        const QUuid id = fixture.library->addProject(fixture.data.filePath(folder)).projectID;
        fixture.library->updateProject(id, [&](Project &p) { p.name = name; });
        ASSERT_TRUE(finish(fixture.state->scanInsights(*fixture.library->project(id), true)));
        // Written again after the scan, so the project ends with the test's name whatever the scan
        // stored.
        fixture.library->updateProject(id, [&](Project &p) { p.name = name; });
    }
}

TEST(MenuBarToday, AtMostSixRowsAndACountOfTheRest)
{
    // With 7 needy projects six get rows and 7 - 6 = 1 is counted in the message; with 20 it is
    // 14. At exactly six the message is empty. Calm projects get no row and are counted in the
    // message.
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
    // The first argument wins over the count: with 3 projects the text still says that it is
    // looking.
    EXPECT_EQ(MenuBarToday::emptyMessage(true, 3), u"Looking at your projects…"_qs);
}

TEST(MenuBarToday, ARowOpensItsProjectAndNamesAnUntitledOne)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    addNeedy(fixture, 1, QString());
    int opened = 0;
    // The first callback runs when a row opens its project; the second isn't needed here and stays
    // empty.
    MenuBarToday today(state, {[&] { ++opened; }, {}});
    ASSERT_EQ(today.rows().size(), 1);
    MenuBarProjectRow *row = today.rows().first();
    EXPECT_EQ(row->accessibleName(), u"Untitled Project"_qs);
    EXPECT_EQ(row->toolTip(), Qt::convertFromPlainText(u"Open "_qs));
    row->click();
    EXPECT_EQ(state.selection(), SidebarItem::project(row->entry().project.id));
    EXPECT_EQ(opened, 1);
}

// A name and a reason from outside show their direction controls as marks, each laid out
// on its own, also when the row cuts them short; the entry keeps them as written.
TEST(MenuBarToday, ARowShowsOutsideTextOnItsOwn)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    const QString name = QString::fromUtf16(u"\u202Etxt.exe\u200F right-to-left task");
    addNeedy(fixture, 1, name, QString::fromUtf16(u"\u2067waiting"));
    MenuBarToday today(state, {});
    today.layout()->activate();
    ASSERT_EQ(today.rows().size(), 1);
    MenuBarProjectRow *row = today.rows().first();
    // The override U+202E becomes a readable mark, while U+200F stays as it is. The pair U+2068
    // and U+2069 isolates the whole name, so its direction can't reorder the text around it.
    const QString shownName = QString::fromUtf16(u"\u2068\u27E8U+202E\u27E9txt.exe\u200F right-to-left task\u2069");
    EXPECT_EQ(row->entry().project.name, name);
    EXPECT_EQ(row->accessibleName(), name);
    EXPECT_EQ(row->accessibleDescription(), QString::fromUtf16(u"Blocked: \u2067waiting"));
    EXPECT_EQ(row->toolTip(), Qt::convertFromPlainText("Open " + shownName));
    EXPECT_EQ(row->shownText().name, shownName);
    // The "Blocked: " prefix lies inside the isolate together with the reason.
    EXPECT_EQ(row->shownText().reason, QString::fromUtf16(u"\u2068Blocked: \u27E8U+2067\u27E9waiting\u2069"));

    // Cut short, the ellipsis stays inside the run and the run is closed after it.
    row->resize(150, row->height());
    // Read after the resize, because the shown text depends on the row's width.
    const QString cut = row->shownText().name;
    EXPECT_TRUE(cut.startsWith(QString::fromUtf16(u"\u2068\u27E8U+202E\u27E9"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QChar(0x2069))) << cut.toStdString();
}

} // namespace
