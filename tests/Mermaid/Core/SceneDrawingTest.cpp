#include "Mermaid/Core/Scene.h"
#include "Mermaid/Printers.h"

#include "support/TempDir.h"

#include <QPdfDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace mermaid;

namespace {

const Color red = Color::rgb(0xFF0000);
const Color blue = Color::rgb(0x0000FF);

MermaidScene sceneOf(QSizeF size, std::vector<MermaidElement> elements, std::optional<Color> background = std::nullopt)
{
    return MermaidScene{size, background, std::move(elements)};
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// The leftmost and rightmost columns with any ink.
std::pair<int, int> inkColumns(const QImage &image)
{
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
    const std::optional<QImage> wide = sceneOf({100.2, 50}, {}, red).cgImage(2);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(201, 100));
    EXPECT_EQ(wide->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(alphaAt(*wide, 199, 50), 255);
    EXPECT_GT(alphaAt(*wide, 200, 50), 0);
    EXPECT_LT(alphaAt(*wide, 200, 50), 255);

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
    for (double scale : {0.0, -3.0, 0.001})
        EXPECT_EQ(large.cgImage(scale)->size(), QSize(10, 5)) << scale;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const QSizeF size : {QSizeF(0, 10), QSizeF(10, -1), QSizeF(nan, 10), QSizeF(10, infinity),
                              QSizeF(40000, 10), QSizeF(8000, 8000)})
        EXPECT_FALSE(sceneOf(size, {}).cgImage(1)) << size.width() << "x" << size.height();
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
    const auto line = [](std::optional<std::vector<double>> dash) {
        ScenePath path;
        path.moveTo({0, 5});
        path.lineTo({100, 5});
        return PathElement{path, ShapeStyle{std::nullopt, red, 2, std::move(dash)}};
    };
    const auto gaps = [](const QImage &image) {
        int count = 0;
        for (int x = 2; x < 98; ++x)
            count += qAlpha(image.pixel(x, 5)) == 0;
        return count;
    };
    EXPECT_EQ(gaps(*sceneOf({100, 10}, {line(std::vector<double>{})}).cgImage(1)), 0);
    EXPECT_EQ(gaps(*sceneOf({100, 10}, {line(std::nullopt)}).cgImage(1)), 0);
    // Round caps narrow each blank of the dashed line to about a pixel.
    EXPECT_GT(gaps(*sceneOf({100, 10}, {line(std::vector<double>{4, 3})}).cgImage(1)), 8);
}

TEST(SceneDrawingTest, TextSitsOnItsAnchor)
{
    const FontSpec font{FontSpec::defaultFamily(), 16, FontSpec::Weight::regular, false};
    const auto columns = [&](TextAnchor anchor) {
        return inkColumns(*sceneOf({200, 40}, {TextElement{QStringLiteral("Wide text"), {100, 25}, font, red, anchor}})
                               .cgImage(1));
    };
    const auto [endLeft, endRight] = columns(TextAnchor::end);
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
    const MermaidScene scene =
        sceneOf({300, 120.5},
                {RectElement{{10, 10, 100, 50}, 6, ShapeStyle{blue, red, 1, std::nullopt}},
                 TextElement{QStringLiteral("Label"), {60, 40}, FontSpec{}, red, TextAnchor::middle}},
                Color::rgb(0xFFFFFF));
    const QByteArray pdf = scene.pdfData();
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    quorvel::test::TempDir folder;
    const QString path = folder.write(QStringLiteral("scene.pdf"), pdf);
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), 1);
    const QSizeF page = document.pagePointSize(0);
    EXPECT_NEAR(page.width(), 300, 0.01);
    // Whole points only: the half point is rounded up.
    EXPECT_NEAR(page.height(), 121, 0.01);

    EXPECT_TRUE(sceneOf({0, 10}, {}).pdfData().isEmpty());
    // A page side a page layout cannot hold would become a 0 × 0 page, not a failure.
    EXPECT_TRUE(sceneOf({3e9, 10}, {}).pdfData().isEmpty());
}
