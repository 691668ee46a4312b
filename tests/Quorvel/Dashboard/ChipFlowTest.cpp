/*
 * Checks how ChipFlow breaks children into rows and where it puts them. The first test feeds plain
 * sizes to the row arithmetic, with no widgets involved; the second runs the same rules through a
 * real layout with fixed-size children, one of them hidden. Sizes, heights and positions all
 * follow from the child sizes, the spacing of 6 and the width offered.
 */
#include "Quorvel/Dashboard/ChipFlow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace quorvel;

namespace {

using Row = ChipFlow::Row;

TEST(ChipFlow, ArrangesRowsLikeWordsInAParagraph)
{
    const ChipFlow flow(6);
    // A row's width counts the spacing between its children but none after the last. With 50, 60
    // and 70 in a width of 130, the first two take 50 + 6 + 60 = 116; the third would need 192, so
    // it wraps, and the height is 20 + 6 + 20 = 46.
    const struct Case {
        const char *name;
        QList<QSize> sizes;
        std::optional<int> width;
        QList<Row> rows;
        QSize size;
    } cases[] = {
        {"no children", {}, 130, {}, {0, 0}},
        {"two fit, the third wraps", {{50, 20}, {60, 20}, {70, 20}}, 130, {{{0, 1}, 116, 20}, {{2}, 70, 20}},
            {116, 46}},
        {"an exact fit stays on one row", {{50, 20}, {60, 20}}, 116, {{{0, 1}, 116, 20}}, {116, 20}},
        {"one point less wraps", {{50, 20}, {60, 20}}, 115, {{{0}, 50, 20}, {{1}, 60, 20}}, {60, 46}},
        {"no width: one row, by the tallest", {{50, 20}, {60, 30}, {70, 10}}, std::nullopt, {{{0, 1, 2}, 192, 30}},
            {192, 30}},
        {"a child wider than the width stands alone", {{40, 10}, {200, 12}, {40, 10}}, 100,
            {{{0}, 40, 10}, {{1}, 200, 12}, {{2}, 40, 10}}, {200, 44}},
        {"rows as tall as their tallest child", {{30, 10}, {30, 24}, {30, 16}, {30, 8}}, 70,
            {{{0, 1}, 66, 24}, {{2, 3}, 66, 16}}, {66, 46}},
        {"no width at all: each child on its own row", {{30, 10}, {30, 10}}, 0, {{{0}, 30, 10}, {{1}, 30, 10}},
            {30, 26}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(flow.arrange(c.sizes, c.width), c.rows) << c.name;
        EXPECT_EQ(flow.sizeThatFits(c.sizes, c.width), c.size) << c.name;
    }
}

TEST(ChipFlow, PlacesFixedSizeChildrenRowByRowAtTheirTops)
{
    QWidget container;
    auto *flow = new ChipFlow(6, &container);
    // Margins would add to the heights and hints below, which count just chips and spacing.
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QSize> sizes = {{50, 20}, {60, 30}, {70, 20}, {40, 10}};
    QList<QWidget *> chips;
    for (const QSize &size : sizes) {
        auto *chip = new QWidget(&container);
        chip->setFixedSize(size);
        flow->addWidget(chip);
        chips.append(chip);
    }
    auto *hidden = new QWidget(&container);
    hidden->setFixedSize(500, 500);
    flow->addWidget(hidden);
    // The container is never shown, so isVisible() is false for the chips as well; the flow has to
    // go by the explicit hide() instead.
    hidden->hide();

    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(130), 30 + 6 + 20) << "hidden children take no place";
    // With no width to keep to, the hint puts the four visible chips in one row: 238 wide and as
    // tall as the tallest.
    EXPECT_EQ(flow->sizeHint(), QSize(50 + 6 + 60 + 6 + 70 + 6 + 40, 30));
    EXPECT_EQ(flow->minimumSize().width(), 70) << "as narrow as the widest child";

    // The rectangle's corner offsets the whole flow: the second chip starts at 10 + 50 + 6 = 66,
    // and the second row at 5 + 30 + 6 = 41.
    flow->setGeometry(QRect(10, 5, 130, 100));
    EXPECT_EQ(chips[0]->geometry(), QRect(10, 5, 50, 20));
    EXPECT_EQ(chips[1]->geometry(), QRect(66, 5, 60, 30));
    EXPECT_EQ(chips[2]->geometry(), QRect(10, 41, 70, 20)) << "the next row starts the spacing below the tallest";
    EXPECT_EQ(chips[3]->geometry(), QRect(86, 41, 40, 10));

    // Nothing is kept between passes: a child that grows moves the others at once.
    chips[0]->setFixedSize(80, 20);
    // Now 80 + 6 + 60 = 146 exceeds 130, so the second chip drops to y = 5 + 20 + 6 = 31. The
    // third no longer fits beside it (136) and starts a third row.
    flow->setGeometry(QRect(10, 5, 130, 100));
    EXPECT_EQ(chips[1]->geometry(), QRect(10, 31, 60, 20 + 10));
    EXPECT_EQ(flow->heightForWidth(130), 20 + 6 + 30 + 6 + 20);
}

} // namespace
