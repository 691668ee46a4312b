// The flow grid of the card pages offscreen: the column count on both sides of each edge
// for the grids the pages use, equal columns that end at the right edge, rows as tall as
// their tallest item, centring, hidden items, and the height a scroll area gives it.
#include "Quorvel/Main/AdaptiveGrid.h"

#include "support/EventLoopWait.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

// A card of a fixed height, or, given an area, one whose height shrinks as it widens.
class GridTestCard : public QWidget {
public:
    explicit GridTestCard(int height, int area = 0) : m_height(height), m_area(area) {}
    QSize sizeHint() const override { return {40, m_height}; }
    bool hasHeightForWidth() const override { return m_area > 0; }
    int heightForWidth(int width) const override { return m_area / std::max(1, width); }

private:
    int m_height;
    int m_area;
};

struct GridTestPage {
    QWidget page;
    AdaptiveGrid *grid;
    QList<GridTestCard *> cards;

    GridTestPage(int minimum, int spacing, const QList<int> &heights) : grid(new AdaptiveGrid(minimum, spacing, &page))
    {
        grid->setContentsMargins(0, 0, 0, 0);
        for (int height : heights) {
            cards.append(new GridTestCard(height));
            grid->addWidget(cards.last());
        }
    }

    void layOut(int width) { grid->setGeometry(QRect(0, 0, width, grid->heightForWidth(width))); }

    // The cards of the first row: those at the first card's top.
    int firstRowLength() const
    {
        int length = 0;
        for (const GridTestCard *card : cards)
            length += card->y() == cards.first()->y() ? 1 : 0;
        return length;
    }
};

TEST(AdaptiveGrid, ColumnsChangeExactlyAtEachEdge)
{
    struct Case {
        int minimum;
        int spacing;
        int width;
        int columns;
    };
    // An edge lies where n items and n − 1 gaps fill the width exactly.
    const Case cases[] = {
        {300, 12, 0, 1},    {300, 12, 299, 1},  {300, 12, 611, 1},   {300, 12, 612, 2},
        {300, 12, 923, 2},  {300, 12, 924, 3},  {150, 12, 311, 1},   {150, 12, 312, 2},
        {150, 12, 473, 2},  {150, 12, 474, 3},  {150, 12, 797, 4},   {150, 12, 798, 5},
        {340, 16, 695, 1},  {340, 16, 696, 2},  {340, 16, 1051, 2},  {340, 16, 1052, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << "/" << c.spacing << " at " << c.width);
        EXPECT_EQ(AdaptiveGrid::columns(c.width, c.minimum, c.spacing), c.columns);

        GridTestPage page(c.minimum, c.spacing, {10, 10, 10, 10, 10, 10});
        page.layOut(c.width);
        EXPECT_EQ(page.firstRowLength(), c.columns);
        if (c.width < c.minimum)
            continue;
        // Equal shares, the gaps kept, the last column ending at the right edge.
        const GridTestCard *first = page.cards.first();
        const GridTestCard *last = page.cards.at(c.columns - 1);
        EXPECT_EQ(first->x(), 0);
        EXPECT_EQ(last->geometry().right(), c.width - 1);
        EXPECT_GE(first->width(), c.minimum);
        EXPECT_LE(std::abs(first->width() - last->width()), 1);
        if (c.columns > 1) {
            EXPECT_EQ(page.cards.at(1)->x() - first->geometry().right() - 1, c.spacing);
        }
    }
}

TEST(AdaptiveGrid, RowsAreAsTallAsTheirTallestItem)
{
    GridTestPage page(100, 10, {50, 80, 30, 40});
    page.grid->setContentsMargins(5, 7, 5, 9);
    // 330 inside the margins: three columns.
    page.layOut(340);
    EXPECT_EQ(page.grid->heightForWidth(340), 7 + 80 + 10 + 40 + 9);
    EXPECT_EQ(page.cards[0]->geometry(), QRect(5, 7, 103, 50));
    EXPECT_EQ(page.cards[1]->geometry(), QRect(118, 7, 104, 80));
    EXPECT_EQ(page.cards[2]->geometry(), QRect(232, 7, 103, 30)) << "items keep their own height, at the top";
    EXPECT_EQ(page.cards[3]->geometry(), QRect(5, 7 + 80 + 10, 103, 40));

    // An item whose height follows its width is measured at its column's width.
    auto *text = new GridTestCard(0, 20000);
    page.grid->insertWidget(0, text);
    page.layOut(340);
    EXPECT_EQ(text->geometry(), QRect(5, 7, 103, 20000 / 103));
    EXPECT_EQ(page.grid->heightForWidth(340), 7 + 20000 / 103 + 10 + 40 + 9) << "the first row's tallest";
    EXPECT_EQ(page.grid->heightForWidth(150), 7 + 20000 / 140 + 4 * 10 + 50 + 80 + 30 + 40 + 9)
        << "one column: each item is a row";

    // Rows may lie closer than columns.
    page.grid->setRowSpacing(4);
    page.layOut(340);
    EXPECT_EQ(page.cards[3]->geometry(), QRect(118, 7 + 20000 / 103 + 4, 104, 40));
    EXPECT_EQ(page.cards[1]->geometry(), QRect(232, 7, 103, 80)) << "columns keep their spacing";
}

TEST(AdaptiveGrid, CentresItemsInTheirRowWhenAsked)
{
    GridTestPage page(100, 10, {50, 80});
    page.grid->setItemAlignment(AdaptiveGrid::Alignment::centred);
    page.layOut(210);
    EXPECT_EQ(page.cards[0]->y(), 15);
    EXPECT_EQ(page.cards[1]->y(), 0);

    // An item narrower than its column stands in its middle.
    page.cards[0]->setMaximumWidth(60);
    page.layOut(210);
    EXPECT_EQ(page.cards[0]->geometry(), QRect(20, 15, 60, 50));
}

TEST(AdaptiveGrid, HiddenItemsTakeNoCell)
{
    GridTestPage page(100, 10, {50, 80, 30, 40});
    page.page.resize(320, 400);
    page.page.show();
    page.layOut(320);
    ASSERT_EQ(page.grid->heightForWidth(320), 80 + 10 + 40);

    page.cards[1]->hide();
    page.layOut(320);
    EXPECT_EQ(page.grid->heightForWidth(320), 50) << "one row of three, the hidden one left out";
    EXPECT_EQ(page.cards[2]->pos(), QPoint(110, 0));
    EXPECT_EQ(page.cards[3]->pos(), QPoint(220, 0));

    page.cards[1]->show();
    EXPECT_EQ(page.grid->heightForWidth(320), 80 + 10 + 40) << "shown again, it takes its place back";
}

TEST(AdaptiveGrid, AResizableScrollAreaGivesItTheHeightForItsWidth)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *grid = new AdaptiveGrid(300, 12, content);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < 7; ++index)
        grid->addWidget(new GridTestCard(100));
    area.setWidget(content);
    area.resize(924, 300);
    area.show();
    ASSERT_TRUE(test::waitUntil([&] { return content->width() == 924; }));
    QApplication::processEvents();
    EXPECT_EQ(content->height(), 3 * 100 + 2 * 12) << "three columns: seven cards in three rows";

    area.resize(612, 300);
    ASSERT_TRUE(test::waitUntil([&] { return content->width() == 612 && content->height() == 4 * 100 + 3 * 12; }))
        << "two columns: four rows, height " << content->height();
}

} // namespace
