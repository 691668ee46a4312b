/*
 * Checks the arithmetic that fits a picture into a preview area, by putting a table of areas,
 * picture sizes and scale limits through fittedPictureSize.
 */
#include "Quorvel/Previews/PictureCanvas.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(PictureCanvas, FittedSizesLeaveAMarginAndRespectTheScaleLimit)
{
    // A nullopt limit lets a picture grow: (532 − 32) / 100 = 5 turns 100 × 50 into 500 × 250.
    const struct {
        QSizeF area;
        QSizeF picture;
        std::optional<qreal> maxScale;
        QSizeF expected;
    } cases[] = {
        {{1000, 1000}, {10, 10}, 1.0, {10, 10}}, // never enlarged
        {{1032, 800}, {4000, 1000}, 1.0, {1000, 250}}, // shrunk to the width less 32
        {{20, 500}, {100, 100}, 1.0, {1, 1}}, // no room: 1 × 1
        {{532, 532}, {100, 50}, std::nullopt, {500, 250}}, // may grow
        {{532, 532}, {2000, 1000}, std::nullopt, {500, 250}},
        {{532, 532}, {2000, 1000}, 1.0, {500, 250}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedPictureSize(c.area, c.picture, c.maxScale), c.expected)
            << c.area.width() << "x" << c.area.height() << " " << c.picture.width() << "x" << c.picture.height();
}
