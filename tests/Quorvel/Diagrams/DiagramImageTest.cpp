/*
 * Checks how Mermaid source becomes a bitmap or a sentence that tells the user why it didn't.
 * Errors are tested on their own through DiagramError and then by drawing bad source with
 * DiagramImage::draw, which gives either a drawing or an error. The bitmap limits are tested first
 * as plain arithmetic through bitmapScale and then with large diagrams. Sizes are in points, and
 * the image's device pixel ratio links them to pixels.
 */
#include "Quorvel/Diagrams/DiagramImage.h"

#include "Mermaid/Core/MermaidError.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using mermaid::MermaidError;
using mermaid::MermaidTheme;

namespace {

// The count is in pieces, not in QChars: an emoji takes two UTF-16 units, so 201 of them make a
// string of size 402. A count of zero gives an empty string.
QString diagramImageRepeated(const QString &piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// An empty result means that the source was drawn, so callers compare with the full sentence to
// prove a refusal.
QString diagramImageFailure(const QString &source)
{
    const auto result = DiagramImage::draw(source, MermaidTheme::defaultTheme);
    return result ? QString() : result.error().message;
}

TEST(DiagramImage, PackageErrorsBecomeSentences)
{
    const QString long201 = diagramImageRepeated(u"\U0001F600"_qs, 201);
    // Type names are cut to 40 characters and parser messages to 200. The emoji case shows that
    // whole characters are counted and no surrogate pair is split. A line number of zero or less
    // is left out of the sentence, and markup in a message stays as it is.
    const struct {
        MermaidError error;
        QString message;
    } cases[] = {
        {MermaidError::unsupportedDiagramType(diagramImageRepeated("k", 41)),
            u"Quorvel can\u2019t draw \u201C"_qs + diagramImageRepeated("k", 40) + u"\u201D diagrams yet."_qs},
        {MermaidError::parse("Unexpected <b>x</b>", 3), "This diagram has a mistake on line 3: Unexpected <b>x</b>"},
        {MermaidError::parse("No diagram", 0), "This diagram has a mistake: No diagram"},
        {MermaidError::parse("Bad", -2), "This diagram has a mistake: Bad"},
        {MermaidError::parse(long201, 1),
            "This diagram has a mistake on line 1: " + diagramImageRepeated(u"\U0001F600"_qs, 200)},
        {MermaidError::layout("it is too large"), u"This diagram couldn\u2019t be laid out: it is too large"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiagramError(c.error).message, c.message) << qPrintable(c.error.description());
}

TEST(DiagramImage, DrawGivesTheBitmapAtTwoPixelsAPointOrTheReason)
{
    const auto drawn = DiagramImage::draw("graph TD\nA --> B", MermaidTheme::dark);
    ASSERT_TRUE(drawn) << qPrintable(drawn.error().message);
    EXPECT_GT(drawn->size.width(), 0);
    EXPECT_EQ(drawn->image.devicePixelRatio(), 2);
    // The pixel size is rounded up, so a fraction of a point at the right or bottom edge still
    // gets its pixel.
    EXPECT_EQ(drawn->image.width(), qCeil(drawn->size.width() * 2));
    EXPECT_EQ(drawn->image.height(), qCeil(drawn->size.height() * 2));

    // The length limit counts characters, not bytes: a comment line fills the source up.
    const QString head = "graph TD\nA --> B\n%% ";
    // The head has 20 characters, so 19,980 more reach exactly 20,000. Each added one takes two
    // bytes in UTF-8, about 40,000 in all, so a limit in bytes would refuse this source.
    const QString exactly = head + diagramImageRepeated(u"\u00E9"_qs, 20000 - int(head.size()));
    EXPECT_TRUE(DiagramImage::draw(exactly, MermaidTheme::defaultTheme)) << "20,000 characters are drawn";
    EXPECT_EQ(diagramImageFailure(exactly + u"\u00E9"_qs), "This diagram is too long to draw.");

    EXPECT_EQ(diagramImageFailure("notAKindOfDiagram\nA"),
        u"Quorvel can\u2019t draw \u201CnotAKindOfDiagram\u201D diagrams yet."_qs);
    // Only the start is compared, as the rest is the parser's own wording. The unfinished link is
    // on the third line.
    EXPECT_TRUE(diagramImageFailure("graph TD\nA --> B\nC -->").startsWith("This diagram has a mistake on line 3: "))
        << qPrintable(diagramImageFailure("graph TD\nA --> B\nC -->"));
}

TEST(DiagramImage, TheBitmapStaysWithinItsCap)
{
    // The scale is 2 unless a side or the pixel count would pass its cap. A side of 30,000 gives
    // 16384 / 30000, about 0.55, and is accepted; 40,000 gives about 0.41, below half a pixel a
    // point, and is refused. Empty, negative and infinite sizes give no scale either.
    const struct {
        QSizeF size;
        std::optional<double> scale;
    } cases[] = {
        {{100, 50}, 2},
        {{8192, 8192}, std::sqrt(32'000'000.0) / 8192}, // the pixel count decides, not the sides
        {{8192, 100}, 2},
        {{8193, 100}, 16384.0 / 8193},
        {{4000, 4000}, std::sqrt(32'000'000.0 / 16'000'000)},
        {{30000, 100}, 16384.0 / 30000},
        {{40000, 100}, std::nullopt},
        {{0, 100}, std::nullopt},
        {{100, -1}, std::nullopt},
        {{qInf(), 100}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<double> scale = DiagramImage::bitmapScale(c.size);
        if (!c.scale) {
            EXPECT_EQ(scale, std::nullopt) << c.size.width() << "x" << c.size.height();
            continue;
        }
        ASSERT_TRUE(scale) << c.size.width() << "x" << c.size.height();
        // The tolerance leaves room for a slightly lower scale, which rounding up can require:
        // 4000 points at the exact root are 5656.85 pixels, and 5657 squared is already
        // 32,001,649.
        EXPECT_NEAR(*scale, *c.scale, 0.001) << c.size.width() << "x" << c.size.height();
        const double width = std::ceil(c.size.width() * *scale);
        const double height = std::ceil(c.size.height() * *scale);
        EXPECT_LE(width, DiagramImage::maxBitmapSide);
        EXPECT_LE(height, DiagramImage::maxBitmapSide);
        EXPECT_LE(width * height, double(DiagramImage::maxBitmapPixels));
    }
}

// Long diagrams the text limit lets through: a tall one is drawn at a smaller scale, at its
// own size in points; one that would need less than half a pixel a point is refused.
TEST(DiagramImage, LargeDiagramsAreDrawnSmallerOrRefused)
{
    QString sequence = "sequenceDiagram\n";
    for (int i = 0; i < 500; ++i)
        sequence += u"Alice->>Bob: message %1\n"_qs.arg(i);
    const auto drawn = DiagramImage::draw(sequence, MermaidTheme::defaultTheme);
    ASSERT_TRUE(drawn) << qPrintable(drawn.error().message);
    const double scale = drawn->image.devicePixelRatio();
    EXPECT_LT(scale, 2);
    EXPECT_GE(scale, DiagramImage::minScale);
    // At scale 2 this height would pass the side cap, which is why a smaller scale is needed. The
    // size in points itself must not shrink.
    EXPECT_GT(drawn->size.height(), DiagramImage::maxBitmapSide / 2.0) << "the scene's own size";
    EXPECT_EQ(drawn->image.height(), qCeil(drawn->size.height() * scale));
    EXPECT_LE(qint64(drawn->image.width()) * drawn->image.height(), DiagramImage::maxBitmapPixels);

    // 2,500 slices in under 20,000 characters: a legend about 55,000 points high.
    QString pie = "pie\n";
    for (int i = 0; i < 2500; ++i)
        pie += "\"a\":1\n";
    // Each slice is 6 characters, 15,004 with the head. Staying under the text limit proves that
    // the refusal below comes from the drawing's size.
    ASSERT_LT(pie.size(), 20000);
    EXPECT_EQ(diagramImageFailure(pie), "This diagram is too big to draw.");
}

} // namespace
