/*
 * Draws small scenes and judges them by what comes out: the pixels of the image from cgImage, or
 * the page that QPdfDocument reads back from the bytes of pdfData. Tests build their scenes with
 * sceneOf, and without a background the picture starts transparent, so alpha alone tells ink from
 * bare ground. Refusal looks different on the two routes: cgImage gives an empty optional, pdfData
 * an empty byte array. The last test instead compares a whole image with a reference painted
 * directly with QPainter.
 */
#include "Mermaid/Core/Scene.h"
#include "Mermaid/Printers.h"

#include "support/TempDir.h"

#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace mermaid;

namespace {

// Pure channels, so fully covered pixels can be compared exactly with qRgb values.
const Color red = Color::rgb(0xFF0000);
const Color blue = Color::rgb(0x0000FF);

MermaidScene sceneOf(QSizeF size, std::vector<MermaidElement> elements, std::optional<Color> background = std::nullopt)
{
    return MermaidScene{size, background, std::move(elements)};
}

// Gives 0 for bare ground, 255 for full cover and something between at an antialiased edge. The
// point must lie inside the image.
int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The leftmost and rightmost columns with any ink.
std::pair<int, int> inkColumns(const QImage &image)
{
    // These starting values lie outside the image on either side, so the first inked pixel
    // replaces both. An image without ink gives {width, -1}.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alphaAt(image, x, y) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

TEST(SceneDrawingTest, PixelSizeRoundsUpAndPartPixelsLieRightAndTop)
{
    // 100.2 × 2 is 200.4, which takes 201 columns. The last one is only 0.4 covered, so its alpha
    // lies strictly between 0 and 255, while column 199 is full.
    const std::optional<QImage> wide = sceneOf({100.2, 50}, {}, red).cgImage(2);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(201, 100));
    EXPECT_EQ(wide->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(alphaAt(*wide, 199, 50), 255);
    EXPECT_GT(alphaAt(*wide, 200, 50), 0);
    EXPECT_LT(alphaAt(*wide, 200, 50), 255);

    // 40.25 × 2 is 80.5, which takes 81 rows. The half-covered row is row 0, so the drawing is
    // aligned to the bottom edge of the image.
    const std::optional<QImage> tall = sceneOf({50, 40.25}, {}, red).cgImage(2);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), QSize(100, 81));
    EXPECT_GT(alphaAt(*tall, 50, 0), 0);
    EXPECT_LT(alphaAt(*tall, 50, 0), 255);
    EXPECT_EQ(alphaAt(*tall, 50, 80), 255);
}

TEST(SceneDrawingTest, ScaleSizeAndLimitsDecideWhetherThereIsAnImage)
{
    const MermaidScene large = sceneOf({1000, 500}, {});
    // Zero, negative and tiny scales still give an image: each acts like 0.01, which turns 1000 ×
    // 500 into 10 × 5.
    for (double scale : {0.0, -3.0, 0.001})
        EXPECT_EQ(large.cgImage(scale)->size(), QSize(10, 5)) << scale;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each side must be positive and finite. The last two sizes are well formed but too large:
    // 40000 × 10 has one very long side and just 400,000 pixels, while 8000 × 8000 comes to 64
    // million pixels.
    for (const QSizeF size : {QSizeF(0, 10), QSizeF(10, -1), QSizeF(nan, 10), QSizeF(10, infinity),
                              QSizeF(40000, 10), QSizeF(8000, 8000)})
        EXPECT_FALSE(sceneOf(size, {}).cgImage(1)) << size.width() << "x" << size.height();
    // A scale that is not finite is refused, not raised to a minimum as zero and negative scales
    // are.
    EXPECT_FALSE(sceneOf({10, 10}, {}).cgImage(nan));
    EXPECT_FALSE(sceneOf({10, 10}, {}).cgImage(infinity));
    // One arrow of 19,900 dashes once made a picture 1.6 million points tall.
    EXPECT_FALSE(sceneOf({200, 1.6e6}, {}).cgImage(2));
}

TEST(SceneDrawingTest, ElementsPaintInOrderOverATransparentStart)
{
    const ShapeStyle fillOnly{blue, std::nullopt, 1, std::nullopt};
    const ShapeStyle strokeOnly{std::nullopt, red, 4, std::nullopt};
    const ShapeStyle both{blue, red, 4, std::nullopt};
    const ShapeStyle nothing{std::nullopt, std::nullopt, 1, std::nullopt};
    // The rectangle with neither fill nor stroke shares its place with the stroked one, so
    // anything it painted would show at (50, 20). A stroke of width 4 reaches 2 to each side of
    // the edge: around x = 40 it covers 38 to 42, which makes pixel 40 solid red.
    const std::optional<QImage> image = sceneOf({100, 40},
                                                {
                                                    RectElement{{10, 10, 20, 20}, 0, fillOnly},
                                                    RectElement{{40, 10, 20, 20}, 0, nothing},
                                                    RectElement{{40, 10, 20, 20}, 0, strokeOnly},
                                                    RectElement{{70, 10, 20, 20}, 0, both},
                                                })
                                            .cgImage(1);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 2, 2), 0);
    EXPECT_EQ(image->pixel(20, 20), qRgb(0, 0, 255));
    // Only the outline of the stroked rectangle: its inside stays clear.
    EXPECT_EQ(image->pixel(40, 20), qRgb(255, 0, 0));
    EXPECT_EQ(alphaAt(*image, 50, 20), 0);
    // Fill first, then the stroke over it.
    EXPECT_EQ(image->pixel(70, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(80, 20), qRgb(0, 0, 255));
}

TEST(SceneDrawingTest, AnEmptyDashListStrokesSolid)
{
    // The line runs along y = 5 with width 2, so it fills rows 4 and 5 completely and row 5 has no
    // half-covered pixels to confuse the count.
    const auto line = [](std::optional<std::vector<double>> dash) {
        ScenePath path;
        path.moveTo({0, 5});
        path.lineTo({100, 5});
        return PathElement{path, ShapeStyle{std::nullopt, red, 2, std::move(dash)}};
    };
    // Counts fully clear pixels in row 5, leaving out two columns at each end so that the line's
    // ends play no part.
    const auto gaps = [](const QImage &image) {
        int count = 0;
        for (int x = 2; x < 98; ++x)
            count += qAlpha(image.pixel(x, 5)) == 0;
        return count;
    };
    // An empty list must behave just like no list. The pattern {4, 3} below repeats every 7 units,
    // about 14 blanks along the line, so more than 8 clear pixels prove that dashes are drawn.
    EXPECT_EQ(gaps(*sceneOf({100, 10}, {line(std::vector<double>{})}).cgImage(1)), 0);
    EXPECT_EQ(gaps(*sceneOf({100, 10}, {line(std::nullopt)}).cgImage(1)), 0);
    // Round caps narrow each blank of the dashed line to about a pixel.
    EXPECT_GT(gaps(*sceneOf({100, 10}, {line(std::vector<double>{4, 3})}).cgImage(1)), 8);
}

TEST(SceneDrawingTest, TextSitsOnItsAnchor)
{
    const FontSpec font{FontSpec::defaultFamily(), 16, FontSpec::Weight::regular, false};
    // Only the anchor changes between calls. The anchor point is at x = 100 in a scene 200 wide,
    // so the text has 100 units on either side and must fit in them to avoid being cut off.
    const auto columns = [&](TextAnchor anchor) {
        return inkColumns(*sceneOf({200, 40}, {TextElement{QStringLiteral("Wide text"), {100, 25}, font, red, anchor}})
                               .cgImage(1));
    };
    const auto [endLeft, endRight] = columns(TextAnchor::end);
    // The bounds leave a few pixels of slack, because a glyph's ink need not begin or end exactly
    // where its advance does.
    EXPECT_LE(endRight, 100);
    EXPECT_GE(endRight, 95);
    const auto [middleLeft, middleRight] = columns(TextAnchor::middle);
    EXPECT_NEAR((middleLeft + middleRight) / 2.0, 100, 2);
    const auto [startLeft, startRight] = columns(TextAnchor::start);
    EXPECT_GE(startLeft, 100);
    EXPECT_LE(startLeft, 102);
}

TEST(SceneDrawingTest, PdfIsOnePageOfTheScenesSize)
{
    // The height of 120.5 is there to show how a fractional page side is rounded.
    const MermaidScene scene =
        sceneOf({300, 120.5},
                {RectElement{{10, 10, 100, 50}, 6, ShapeStyle{blue, red, 1, std::nullopt}},
                 TextElement{QStringLiteral("Label"), {60, 40}, FontSpec{}, red, TextAnchor::middle}},
                Color::rgb(0xFFFFFF));
    const QByteArray pdf = scene.pdfData();
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    quorvel::test::TempDir folder;
    // The bytes go through a file because this load call takes a path. The document is declared
    // after the folder, so it is destroyed first.
    const QString path = folder.write(QStringLiteral("scene.pdf"), pdf);
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), 1);
    const QSizeF page = document.pagePointSize(0);
    EXPECT_NEAR(page.width(), 300, 0.01);
    // Whole points only: the half point is rounded up.
    EXPECT_NEAR(page.height(), 121, 0.01);

    // An empty byte array is how pdfData reports that there is no page to write.
    EXPECT_TRUE(sceneOf({0, 10}, {}).pdfData().isEmpty());
    // A page side a page layout cannot hold would become a 0 × 0 page, not a failure.
    EXPECT_TRUE(sceneOf({3e9, 10}, {}).pdfData().isEmpty());
}

TEST(SceneDrawingTest, LongDashedOutlinesDrawTheDashesOfOneStroke)
{
    // The bitmap strokes long dashed outlines in pieces; the dashes must fall where one stroke
    // of the whole outline puts them: a polyline with corners, a rounded rectangle, and a
    // pattern of three lengths, which repeats to make its pairs.
    ScenePath zigzag;
    // The three sides are 1480, 290 and about 842 units long. At 9 units a repeat that makes some
    // 290 dashes, so a small slip in phase where pieces meet would carry on into many pixels.
    zigzag.moveTo({10, 10});
    zigzag.lineTo({1490, 10});
    zigzag.lineTo({1490, 300});
    zigzag.lineTo({700, 590});
    const std::vector<MermaidElement> elements{
        PathElement{zigzag, ShapeStyle{std::nullopt, red, 1, std::vector<double>{5, 4}}},
        RectElement{QRectF(40, 40, 1400, 500), 6, ShapeStyle{std::nullopt, blue, 2, std::vector<double>{4, 3, 2}}},
    };
    const double scale = 1.5;
    // The scale of 1.5 written in whole numbers: 2250 × 900 pixels.
    const QSize pixels(1500 * 3 / 2, 600 * 3 / 2);
    const std::optional<QImage> drawn = sceneOf({1500, 600}, elements).cgImage(scale);
    ASSERT_TRUE(drawn);
    // Both images are read below with the same coordinates, so a difference in size has to end the
    // test here.
    ASSERT_EQ(drawn->size(), pixels);

    // A new QImage holds undefined pixels, so it must be cleared before painting.
    QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(scale, scale);
        QPainterPath line;
        line.moveTo(10, 10);
        line.lineTo(1490, 10);
        line.lineTo(1490, 300);
        line.lineTo(700, 590);
        // Round caps and joins are part of the expected result, and they lengthen each dash by
        // half the pen width at both ends.
        QPen thin(QColor(Qt::red), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        thin.setDashPattern({5, 4});
        painter.strokePath(line, thin);
        QPainterPath box;
        box.addRoundedRect(QRectF(40, 40, 1400, 500), 6, 6);
        QPen thick(QColor(Qt::blue), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // QPen measures dashes in pen widths, so at width 2 the lengths 4, 3, 2 become 2, 1.5, 1.
        // They are written twice because a pattern needs an even count: the second round swaps
        // dashes and gaps. The thin pen has width 1 and needs no conversion.
        thick.setDashPattern({2, 1.5, 1, 2, 1.5, 1});
        painter.strokePath(box, thick);
    }

    int ink = 0;
    int differing = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb a = drawn->pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            ink += qAlpha(b) > 0;
            // A pixel differs when alpha, red or blue is off by more than 96 of 255, which lets
            // small antialiasing differences pass. Green is not compared, as neither colour has
            // any.
            differing += std::abs(qAlpha(a) - qAlpha(b)) > 96 || std::abs(qRed(a) - qRed(b)) > 96
                || std::abs(qBlue(a) - qBlue(b)) > 96;
        }
    }
    // Guards against a nearly blank reference, and makes the allowance below at least 100 pixels.
    EXPECT_GT(ink, 10000);
    // Where two pieces meet inside a dash, their round caps overlap at the edges: a few pixels.
    EXPECT_LT(differing, ink / 100) << differing << " of " << ink;
}
