/*
 * Checks the logo's shape and its rendering. The shape test takes the polygon table as the
 * reference and compares the path built from it, then follows the path into other rectangles. The
 * fill test samples points and pixels, because a path with the right outline could still be
 * painted with a hole where its two halves overlap.
 */
#include "Quorvel/Shell/LogoMark.h"

#include <QPainterPath>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Closing a subpath adds an element at its starting point, so a polygon of seven points comes back
// as eight.
QList<QPointF> pointsOf(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return points;
}

TEST(LogoMark, FitsTheLargestCentredSquare)
{
    const auto &polygons = LogoMark::polygons();
    // Half a turn about the centre (80, 80) takes (x, y) to (160 - x, 160 - y).
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(polygons[1][i], QPointF(160 - polygons[0][i].x(), 160 - polygons[0][i].y())) << "half a turn";

    // The design square gives the table: two closed runs of seven points.
    const QList<QPointF> square = pointsOf(LogoMark::path(QRectF(0, 0, 160, 160)));
    ASSERT_EQ(square.size(), 16);
    EXPECT_EQ(square.mid(0, 7), QList<QPointF>(polygons[0].begin(), polygons[0].end()));
    EXPECT_EQ(square[7], polygons[0][0]) << "closed";
    EXPECT_EQ(square.mid(8, 7), QList<QPointF>(polygons[1].begin(), polygons[1].end()));

    // A 300 by 100 rectangle has room for a square of side 100, which starts at x = (300 - 100) /
    // 2 = 100.
    const struct {
        QRectF rect;
        QRectF bounds;
    } cases[] = {
        {{0, 0, 300, 100}, {100, 0, 100, 100}},
        {{0, 0, 100, 300}, {0, 100, 100, 100}},
        {{10, 20, 32, 32}, {10, 20, 32, 32}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogoMark::path(c.rect).boundingRect(), c.bounds);
    // The square's side is 0 here, and the centre lies at y = 20 + 50 / 2 = 45.
    for (const QPointF &point : pointsOf(LogoMark::path(QRectF(10, 20, 0, 50))))
        EXPECT_EQ(point, QPointF(10, 45)) << "a zero width collapses to the centre";
}

TEST(LogoMark, TheOverlapIsFilled)
{
    // Each polygon reaches a little way into the other at its first point; there the two
    // overlap, and an even-odd fill would cut the overlap out.
    const QPainterPath path = LogoMark::path(QRectF(0, 0, 160, 160));
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    for (const QPointF overlap : {QPointF(87.3, 30.03), QPointF(72.7, 129.97)})
        EXPECT_TRUE(path.contains(overlap)) << overlap.x();
    const QImage image = LogoMark::image(160, Qt::black);
    EXPECT_EQ(qAlpha(image.pixel(60, 60)), 255) << "inside the first polygon";
    EXPECT_EQ(qAlpha(image.pixel(100, 100)), 255) << "inside the second polygon";
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << "outside both";

    const QIcon icon = LogoMark::menuBarImage(Qt::white, 2);
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(64, 64)})
        EXPECT_TRUE(sizes.contains(size)) << size.width();
}

} // namespace
