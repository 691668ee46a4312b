#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/SvgWriter.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace mermaid;

TEST(SceneModelTest, BorderIntersectionLeavesThroughTheSideTheLineCrosses)
{
    struct Case {
        QRectF rect;
        QPointF towards;
        QPointF expected;
    };
    const Case cases[] = {
        {{0, 0, 100, 50}, {200, 25}, {100, 25}},
        {{0, 0, 100, 50}, {50, 200}, {50, 50}},
        // The centre itself, and a point inside (the line is extended outwards).
        {{0, 0, 100, 50}, {50, 25}, {50, 25}},
        {{0, 0, 100, 50}, {60, 25}, {100, 25}},
        // Through a corner: the side wins.
        {{0, 0, 100, 50}, {150, 75}, {100, 50}},
        {{0, 0, 100, 50}, {-50, -25}, {0, 0}},
        // A rectangle of zero height keeps the point on its centre line.
        {{0, 0, 100, 0}, {200, 0}, {100, 0}},
    };
    for (const Case &c : cases) {
        const QPointF point = borderIntersection(c.rect, c.towards);
        EXPECT_DOUBLE_EQ(point.x(), c.expected.x()) << c.towards.x() << "," << c.towards.y();
        EXPECT_DOUBLE_EQ(point.y(), c.expected.y()) << c.towards.x() << "," << c.towards.y();
    }
}

TEST(SceneModelTest, UnionAndContainmentFollowTheLayoutsRules)
{
    // A rectangle of zero size still counts in a union.
    EXPECT_EQ(unitedRect(QRectF(10, 10, 0, 0), QRectF(20, 30, 10, 10)), QRectF(10, 10, 20, 30));
    EXPECT_EQ(unitedRect(std::nullopt, QRectF(5, 5, 0, 0)), QRectF(5, 5, 0, 0));
    const QRectF box(0, 0, 10, 10);
    EXPECT_TRUE(containsHalfOpen(box, {0, 0}));
    EXPECT_TRUE(containsHalfOpen(box, {9.99, 5}));
    EXPECT_FALSE(containsHalfOpen(box, {10, 5}));
    EXPECT_FALSE(containsHalfOpen(box, {5, 10}));
}

TEST(SceneModelTest, PathBoundsFollowTheCurvesNotTheirControlPoints)
{
    EXPECT_FALSE(ScenePath().bounds());

    ScenePath triangle;
    triangle.addPolygon({{0, 0}, {10, 0}, {5, 8}});
    ScenePath arch;
    arch.moveTo({0, 0});
    arch.cubicTo({0, 10}, {10, 10}, {10, 0});
    ScenePath quadArch;
    quadArch.moveTo({0, 0});
    quadArch.quadTo({5, 10}, {10, 0});
    // The same parabola as a cubic: its derivative has no square term.
    ScenePath raisedQuad;
    raisedQuad.moveTo({0, 0});
    raisedQuad.cubicTo({10.0 / 3, 20.0 / 3}, {20.0 / 3, 20.0 / 3}, {10, 0});
    // An S whose controls pull it past both ends on x.
    ScenePath swing;
    swing.moveTo({0, 0});
    swing.cubicTo({40, 0}, {-30, 10}, {10, 10});
    // After a close the next curve starts where the subpath began.
    ScenePath closed;
    closed.moveTo({0, 0});
    closed.lineTo({10, 0});
    closed.closeSubpath();
    closed.quadTo({5, -10}, {10, 0});

    struct Case {
        const char *name;
        const ScenePath &path;
        QRectF expected;
    };
    // The S turns where t = 1/2 ± √(3/44), as far past each end.
    const double past = 2.8334945180064;
    const Case cases[] = {
        {"triangle", triangle, {0, 0, 10, 8}},
        {"arch", arch, {0, 0, 10, 7.5}},
        {"quad arch", quadArch, {0, 0, 10, 5}},
        {"raised quad", raisedQuad, {0, 0, 10, 5}},
        {"swing", swing, {-past, 0, 10 + 2 * past, 10}},
        {"closed", closed, {0, -5, 10, 5}},
    };
    for (const Case &c : cases) {
        const std::optional<QRectF> bounds = c.path.bounds();
        ASSERT_TRUE(bounds) << c.name;
        EXPECT_NEAR(bounds->left(), c.expected.left(), 1e-9) << c.name;
        EXPECT_NEAR(bounds->top(), c.expected.top(), 1e-9) << c.name;
        EXPECT_NEAR(bounds->right(), c.expected.right(), 1e-9) << c.name;
        EXPECT_NEAR(bounds->bottom(), c.expected.bottom(), 1e-9) << c.name;
    }
}

TEST(SceneModelTest, ArcsRunTheIncreasingWayInQuarterTurnsAtMost)
{
    const double pi = std::numbers::pi;
    const QString quarter = QStringLiteral("C100 55.23 55.23 100 0 100");
    const QString half = quarter + QStringLiteral("C-55.23 100 -100 55.23 -100 0");
    const QString threeQuarters = half + QStringLiteral("C-100 -55.23 -55.23 -100 0 -100");
    const QString whole = threeQuarters + QStringLiteral("C55.23 -100 100 -55.23 100 0");
    struct Case {
        const char *name;
        double from;
        double to;
        QString expected;
    };
    const Case cases[] = {
        {"a quarter", 0, pi / 2, QStringLiteral("M100 0") + quarter},
        // Pieces of equal sweep, not quarters and a rest.
        {"three eighths twice", 0, 3 * pi / 4,
            QStringLiteral("M100 0C100 40.45 75.64 76.91 38.27 92.39C0.9 107.87 -42.11 99.31 -70.71 70.71")},
        // An end before the start goes the long way round.
        {"backwards", 0, -pi / 2, QStringLiteral("M100 0") + threeQuarters},
        {"backwards past a turn", 0, -pi / 2 - 2 * pi, QStringLiteral("M100 0") + threeQuarters},
        {"a whole turn", 0, 2 * pi, QStringLiteral("M100 0") + whole},
        {"more than a turn", 0, 7 * pi, QStringLiteral("M100 0") + whole},
        {"shifted by turns", 4 * pi, 4 * pi + pi, QStringLiteral("M100 0") + half},
        {"no sweep", 1, 1, QStringLiteral("M54.03 84.15")},
        {"backwards by a whole turn", 0, -2 * pi, QStringLiteral("M100 0")},
        {"not finite", 0, std::numeric_limits<double>::infinity(), QString()},
        {"not a number", std::nan(""), 1, QString()},
    };
    for (const Case &c : cases) {
        ScenePath path;
        path.addArc({0, 0}, 100, c.from, c.to);
        EXPECT_EQ(SvgPath::string(path), c.expected) << c.name;
    }

    // After other commands the arc is joined by a line, as a pie slice needs.
    ScenePath slice;
    slice.moveTo({0, 0});
    slice.addArc({0, 0}, 100, 0, pi / 2);
    slice.closeSubpath();
    EXPECT_EQ(SvgPath::string(slice), QStringLiteral("M0 0L100 0") + quarter + QStringLiteral("Z"));
    // The quarter's handles are the circle constant's, as the ellipse's are.
    const ScenePath::Element &piece = slice.elements()[2];
    EXPECT_NEAR(piece.points[0].y(), 55.22847498, 1e-6);
    EXPECT_NEAR(piece.points[1].x(), 55.22847498, 1e-6);
}

TEST(SceneModelTest, FontsAndAnchorsCompareAndConvertExactly)
{
    const FontSpec regular{FontSpec::defaultFamily(), 12, FontSpec::Weight::regular, false};
    FontSpec bold = regular;
    bold.weight = FontSpec::Weight::bold;
    EXPECT_NE(regular, bold);
    FontSpec zero = regular;
    zero.size = 0.0;
    FontSpec negativeZero = regular;
    negativeZero.size = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(regular.cssFamily(), QStringLiteral("Helvetica, 'Helvetica Neue', Helvetica, Arial, sans-serif"));

    EXPECT_EQ(fontWeightFromRawValue(QStringLiteral("bold")), FontSpec::Weight::bold);
    EXPECT_EQ(fontWeightFromRawValue(QStringLiteral("Bold")), std::nullopt);
    EXPECT_EQ(textAnchorFromRawValue(QStringLiteral("middle")), TextAnchor::middle);
    EXPECT_EQ(textAnchorFromRawValue(QStringLiteral("End")), std::nullopt);
}
