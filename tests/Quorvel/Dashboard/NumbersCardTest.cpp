/*
 * Checks how a dashboard tile fits a value that is too wide, and how the card arranges six tiles
 * and fills them from project state. The first test works out its widths from measured font
 * metrics, so its expectations follow whatever font is installed. The second hosts the card in a
 * plain widget, hands it Git data through setData, then changes the insights store alone to see a
 * tile follow.
 */
#include "Quorvel/Dashboard/NumbersCard.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Dashboard/StatCard.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"

#include "Quorvel/App/AppStateFixture.h"
#include "support/QStringPrinter.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(NumbersCardTest, ValuesShrinkToSeventyPercentBeforeTheyAreCut)
{
    QFont font;
    font.setPixelSize(20);
    const QString value = QStringLiteral("feature/a-long-branch-name");
    const qreal full = QFontMetricsF(font).horizontalAdvance(value);

    // The cast drops the fraction of the measured width, so 1 is added; otherwise the room could
    // be slightly too small for text that should keep its full size.
    EXPECT_EQ(StatCard::fittedPixelSize(value, font, int(full) + 1), 20);
    // A little too wide: a size between.
    const int between = StatCard::fittedPixelSize(value, font, int(full * 0.85));
    EXPECT_LT(between, 20);
    EXPECT_GE(between, 14);
    QFont shrunk = font;
    shrunk.setPixelSize(between);
    // Measured again at the chosen size, which proves that the text fits and isn't merely smaller.
    EXPECT_LE(QFontMetricsF(shrunk).horizontalAdvance(value), full * 0.85);
    // Far too wide: 70 % and no smaller; the tile then cuts the text.
    EXPECT_EQ(StatCard::fittedPixelSize(value, font, 10), 14);
    // No room at all gives the same floor, not a size of zero.
    EXPECT_EQ(StatCard::fittedPixelSize(value, font, 0), 14);

    StatCard tile;
    tile.setTile(QStringLiteral("Branch"), value.repeated(4), std::nullopt, QStringLiteral("arrow.triangle.branch"));
    tile.resize(160, tile.sizeHint().height());
    tile.show();
    // 17 × 0.7 is 11.9, so the floor is rounded to 12, not truncated to 11.
    EXPECT_EQ(tile.valuePixelSize(), 12); // 70 % of the title-2 size, 17
    EXPECT_TRUE(tile.shownValue().endsWith(QStringLiteral("…")));
    // Only the drawn text is cut; value() still returns the whole string.
    EXPECT_EQ(tile.value(), value.repeated(4));
    tile.setTile(
        QStringLiteral("Branch"), QStringLiteral("main"), std::nullopt, QStringLiteral("arrow.triangle.branch"));
    // A short value gets the full size back, so shrinking must not carry over from the previous
    // value.
    EXPECT_EQ(tile.valuePixelSize(), 17);
    EXPECT_EQ(tile.shownValue(), "main");
}

TEST(NumbersCardTest, SixTilesOfOneHeightInAnAdaptiveGridFollowingTheScan)
{
    test::AppStateFixture app;
    AppState &state = app.make();
    Project project;
    project.id = QUuid::createUuid();
    project.folderPath = app.data.mkdir("Atlas");

    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *card = new NumbersCard(state, project);
    layout->addWidget(card);
    layout->addStretch(1);
    column.resize(1000, 600);
    column.show();

    const QDateTime now = QDateTime::currentDateTimeUtc();
    DashboardState data;
    data.git = GitInspection::notARepository();
    card->setData(data, now);
    // Runs the layout at once, so the heights and positions read below are current.
    layout->activate();

    const QList<StatCard *> tiles = card->tiles();
    ASSERT_EQ(tiles.size(), 6);
    QStringList titles;
    for (const StatCard *tile : tiles) {
        titles << tile->title();
        EXPECT_EQ(tile->height(), tiles[0]->height()) << tile->title().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Progress", "Version", "Git", "Last commit", "Commits, 7 days", "Claude, 7 days"}));
    // Six columns of at least 150 at 1000 wide, on one row, 12 apart.
    EXPECT_EQ(tiles[0]->y(), tiles[5]->y());
    EXPECT_GE(tiles[0]->width(), NumbersCard::minimumTileWidth);
    // QRect::right() is x + width - 1, hence the extra 1: a tile from 0 with width 150 has right
    // 149, and a neighbour at 162 gives 162 - 149 - 1 = 12.
    EXPECT_EQ(tiles[1]->x() - tiles[0]->geometry().right() - 1, NumbersCard::tileSpacing);
    // Without a detail, a tile keeps the detail's line.
    EXPECT_EQ(tiles[3]->detail(), std::nullopt);

    // Narrower: the tiles wrap into rows.
    column.resize(400, 600);
    // Three columns would already need 3 × 150 + 2 × 12 = 474, more than 400, so the sixth tile
    // can't stay on the first row.
    layout->activate();
    EXPECT_GT(tiles[5]->y(), tiles[0]->y());

    EXPECT_EQ(tiles[0]->detail(), u"No QUORVEL.md"_qs);
    ProjectInsights insights;
    insights.file = QuorvelFile::parse(QStringLiteral("## Now\n- [x] a\n- [ ] b\n"));
    // No setData follows: the tile has to pick up the store's change itself.
    state.insights().setByPath({{project.folderPath, insights}});
    EXPECT_EQ(tiles[0]->detail(), u"1 of 2 done"_qs);
}
