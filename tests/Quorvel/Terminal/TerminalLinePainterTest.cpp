/*
 * Draws each line style with paintTerminalLines into a fresh white image of 32×16 pixels, boils
 * the pixels down to a count per row and a number of runs, and checks the shape of the style from
 * those numbers. Exact rows and counts are asked of straight lines, looser bounds of dashes and
 * waves.
 */
#include "Quorvel/Terminal/TerminalLinePainter.h"

#include "QuorvelCore/Terminal/TerminalCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <set>

using namespace quorvel;

namespace {

// The inked pixels of each row of a run of four 8×16 cells drawn with `flags`.
struct LinePainterInk {
    std::vector<int> perRow;
    // Inked runs of pixels along the most inked row.
    int segments = 0;
    std::set<int> rows() const
    {
        std::set<int> result;
        for (int y = 0; y < int(perRow.size()); ++y) {
            if (perRow[size_t(y)] > 0)
                result.insert(y);
        }
        return result;
    }
};

LinePainterInk linePainterInk(std::uint16_t flags)
{
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read back.
        QPainter painter(&image);
        paintTerminalLines(painter, QRectF(0, 0, 32, 16), flags, Qt::black, {8, 12, 1, 2, 4});
    }
    LinePainterInk ink;
    int busiest = 0;
    for (int y = 0; y < 16; ++y) {
        int count = 0;
        // Ink is anything darker than lightness 200, so a faint grey edge on the white ground
        // doesn't count.
        for (int x = 0; x < 32; ++x)
            count += QColor(image.pixel(x, y)).lightness() < 200;
        ink.perRow.push_back(count);
        // Strictly greater keeps the upper of two equal rows: with 32 pixels in rows 13 and 15,
        // busiest stays 13. Without ink it stays 0.
        if (count > ink.perRow[size_t(busiest)])
            busiest = y;
    }
    bool inked = false;
    for (int x = 0; x < 32; ++x) {
        const bool here = QColor(image.pixel(x, busiest)).lightness() < 200;
        // A run counts at its first pixel: inked, inked, blank, inked adds 1, 0, 0, 1.
        ink.segments += here && !inked;
        inked = here;
    }
    return ink;
}

} // namespace

TEST(TerminalLinePainter, EachUnderlineStyleHasItsShapeInsideTheCells)
{
    using S = TerminalStyle;
    const LinePainterInk none = linePainterInk(0);
    EXPECT_TRUE(none.rows().empty());

    const LinePainterInk single = linePainterInk(S::underline);
    EXPECT_EQ(single.rows(), std::set<int> {14}) << "two pixels below the baseline";
    EXPECT_EQ(single.perRow[14], 32);

    const LinePainterInk twice = linePainterInk(S::underline | S::doubleUnderline);
    EXPECT_EQ(twice.rows(), (std::set<int> {13, 15})) << "the lower line stays inside the cell";
    EXPECT_EQ(twice.perRow[13], 32);

    // The styles beside single and double come with the underline flag set.
    const LinePainterInk dotted = linePainterInk(S::underline | S::dottedUnderline);
    EXPECT_EQ(dotted.rows(), std::set<int> {14});
    // 16 runs in 32 pixels leave room for little but single dots and single gaps.
    EXPECT_EQ(dotted.segments, 16);
    const LinePainterInk dashed = linePainterInk(S::underline | S::dashedUnderline);
    EXPECT_EQ(dashed.rows(), std::set<int> {14});
    EXPECT_GE(dashed.segments, 4);
    EXPECT_LT(dashed.segments, 16);
    EXPECT_GT(dashed.perRow[14], 10);
    const LinePainterInk curly = linePainterInk(S::underline | S::curlyUnderline);
    EXPECT_GE(curly.rows().size(), 3u) << "a wave, not a line";
    EXPECT_GE(*curly.rows().begin(), 12) << "below the baseline";

    const LinePainterInk struck = linePainterInk(S::strike);
    EXPECT_EQ(struck.rows(), std::set<int> {8});
    EXPECT_EQ(struck.perRow[8], 32);
}
