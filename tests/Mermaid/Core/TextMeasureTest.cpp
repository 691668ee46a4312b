#include "Mermaid/Core/TextMeasure.h"

#include "Mermaid/FixedMetrics.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// Measures with fixed numbers.
class TextMeasureTest : public mermaid::test::FixedMetricsTest {};

const FontSpec label{FontSpec::defaultFamily(), 16, FontSpec::Weight::regular, false};

QStringList lineTexts(const TextMeasure::Block &block)
{
    QStringList texts;
    for (const TextMeasure::Line &line : block.lines)
        texts.append(line.string);
    return texts;
}

} // namespace

TEST_F(TextMeasureTest, HardLinesBreakAtTheExactBreakForms)
{
    struct Case {
        const char *text;
        QStringList lines;
    };
    const Case cases[] = {
        {"one<br>two", {"one", "two"}},
        {"one<br/>two<BR />three", {"one", "two", "three"}},
        {"a<br />b<BR>c<BR/>d", {"a", "b", "c", "d"}},
        // Other letter cases and spacings stay text.
        {"one<Br>two<br  />x", {"one<Br>two<br  />x"}},
        {"one\\ntwo", {"one", "two"}},
        {"", {""}},
        {"end\n", {"end", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextMeasure::splitHardLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST_F(TextMeasureTest, BlockHeightAndBaselineComeFromTheFontMetrics)
{
    fixed.metrics = {9.2, 2.8, 0};
    const TextMeasure::Block block = TextMeasure::layout(QStringLiteral("ab"), label, std::nullopt, 1.15);
    EXPECT_DOUBLE_EQ(block.lineHeight, 13.8);
    EXPECT_DOUBLE_EQ(block.firstBaseline, 10.1);
    EXPECT_EQ(block.size, QSizeF(20, 14));

    const TextMeasure::Block two = TextMeasure::layout(QStringLiteral("a<br>bcd"), label, std::nullopt, 1.15);
    EXPECT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.size, QSizeF(30, 28));

    // An empty label is one line of width 0 and one rounded-up line height.
    const TextMeasure::Block empty = TextMeasure::layout(QString(), label, std::nullopt, 1.15);
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.size, QSizeF(0, 14));
}

TEST_F(TextMeasureTest, WrappingBreaksAtSpacesWithinTheWidth)
{
    const QString text = QStringLiteral("one two three");
    // One two (70) fits in 75, one two three (130) does not.
    EXPECT_EQ(lineTexts(TextMeasure::layout(text, label, 75.0, 1.15)), (QStringList{"one two", "three"}));
    for (const std::optional<double> off : {std::optional<double>(), std::optional(0.0), std::optional(-5.0),
                                            std::optional(std::nan(""))})
        EXPECT_EQ(lineTexts(TextMeasure::layout(text, label, off, 1.15)), QStringList{text});
    // A word wider than the width stands alone and is not broken.
    const TextMeasure::Block wide = TextMeasure::layout(QStringLiteral("a enormousword b"), label, 30.0, 1.15);
    EXPECT_EQ(lineTexts(wide), (QStringList{"a", "enormousword", "b"}));
    EXPECT_EQ(wide.size.width(), 120);
    // Doubled spaces keep their empty word between them.
    EXPECT_EQ(lineTexts(TextMeasure::layout(QStringLiteral("a  b"), label, 75.0, 1.15)), QStringList{"a  b"});
}

TEST_F(TextMeasureTest, HelveticaComesAsNimbusSansSizedInPixels)
{
    const QFont font = TextMeasure::font(label);
    // fontconfig adds the foundry: "Nimbus Sans [urw]".
    EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("Nimbus Sans"))) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
}

TEST_F(TextMeasureTest, RealFontsMeasureLikeText)
{
    const QFont font = TextMeasure::font(label);
    const TextMeasure::Line plain = TextMeasure::measureLine(QStringLiteral("Start"), font);
    const TextMeasure::Line spaced = TextMeasure::measureLine(QStringLiteral("Start "), font);
    EXPECT_GT(plain.width, 20);
    EXPECT_GT(spaced.width, plain.width);
    EXPECT_GT(plain.ascent, plain.descent);

    FontSpec boldSpec = label;
    boldSpec.weight = FontSpec::Weight::bold;
    EXPECT_GT(TextMeasure::measureLine(QStringLiteral("Start"), TextMeasure::font(boldSpec)).width, plain.width);
    EXPECT_EQ(TextMeasure::measureLine(QString(), font).width, 0);

    // The same description gives the cached font; italic is another font.
    EXPECT_EQ(TextMeasure::font(label), font);
    FontSpec italic = label;
    italic.italic = true;
    EXPECT_TRUE(TextMeasure::font(italic).italic());
    EXPECT_FALSE(TextMeasure::font(label).italic());
}

TEST_F(TextMeasureTest, OneLineTextsMeasureWholeThroughTheInstalledMetrics)
{
    // A member or title drawn as one text element: its breaks do not split it.
    const FontSpec spec = label;
    const TextMeasure::Line line = TextMeasure::measureLine(QStringLiteral("+a<br>b"), spec);
    EXPECT_EQ(line.string, "+a<br>b");
    EXPECT_EQ(line.width, 70);
    EXPECT_EQ(TextMeasure::measureLine(QStringLiteral("x\\ny"), spec).width, 40);
    EXPECT_LT(TextMeasure::layout(QStringLiteral("+a<br>b"), spec, std::nullopt, 1.15).size.width(), 70);
}
