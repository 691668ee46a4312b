/*
 * Pins the theme names, a sample of palette entries and the two conversions of a colour: to a
 * readable text colour and to SVG text. Palette values are compared exactly, which works because
 * both sides are built by Color::rgb from the same hex number. The colour cases concentrate on the
 * edges, such as NaN, components outside 0 to 1 and opacities close to 0 or 1.
 */
#include "Mermaid/Core/Theme.h"
#include "Mermaid/Printers.h"

#include <gtest/gtest.h>

using namespace mermaid;

TEST(ThemeTest, ThemesComeFromTheirExactNames)
{
    // Matching is case-sensitive, and an unknown or empty name gives no theme instead of falling
    // back to the default.
    EXPECT_EQ(themeFromRawValue(QStringLiteral("dark")), MermaidTheme::dark);
    EXPECT_EQ(themeFromRawValue(QStringLiteral("default")), MermaidTheme::defaultTheme);
    for (const char *other : {"Dark", "light", ""})
        EXPECT_EQ(themeFromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(rawValue(MermaidTheme::defaultTheme), QStringLiteral("default"));
}

TEST(ThemeTest, PalettesHoldTheirColours)
{
    const ThemePalette light = palette(MermaidTheme::defaultTheme);
    const ThemePalette dark = palette(MermaidTheme::dark);
    EXPECT_EQ(dark.background, Color::rgb(0x1E1E1E));
    EXPECT_EQ(dark.pieStroke, Color::rgb(0x000000));
    EXPECT_EQ(light.noteTextColor, Color::rgb(0x333333));
    EXPECT_EQ(dark.noteTextColor, Color::rgb(0x000000));
    EXPECT_EQ(light.clusterBorder, Color::rgb(0xAAAA33));
    EXPECT_EQ(dark.erAttributeFillEven, Color::rgb(0x2E2E2E));
    EXPECT_EQ(light.pieSlices.size(), 12u);
    EXPECT_EQ(dark.gitBranchColors.size(), 8u);
    EXPECT_EQ(dark.gitBranchColors.back(), Color::rgb(0xFFCC80));
    EXPECT_EQ(light.journeySectionFills,
              std::vector<Color>(light.pieSlices.begin(), light.pieSlices.begin() + 8));
    // Components are stored as fractions of 255: 0x33 is 51, and 51 / 255 is 0.2.
    EXPECT_EQ(Color::rgb(0x333333).red, 0.2);
}

TEST(ThemeTest, TextOnAColourIsBlackOrWhiteByLuminance)
{
    const Color black{0, 0, 0, 1};
    const Color white{1, 1, 1, 1};
    struct Case {
        std::uint32_t fill;
        Color text;
    };
    // 0x64B5F6 and 0x81B1DB are similar blues that get different text colours, so they hold the
    // switching point between them.
    const Case cases[] = {
        {0xFFFFFF, black}, {0xFFA726, black}, {0x000000, white}, {0x7E57C2, white},
        {0x1F2020, white}, {0x64B5F6, black}, {0x81B1DB, white}, {0xBCAAA4, black},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Color::rgb(c.fill).contrastingTextColor(), c.text) << std::hex << c.fill;
    EXPECT_EQ((Color{std::nan(""), 0, 0, 1}).contrastingTextColor(), black);
}

TEST(ThemeTest, SvgColoursAreHexWhenOpaque)
{
    struct Case {
        Color color;
        const char *text;
    };
    // An opacity of 0.9995 counts as opaque and gives hex, but 0.996 does not: it stays rgba even
    // though it is then written as 1. Components are clamped before scaling, so 1.5 gives ff and
    // -0.2 gives 00, while 0.5 × 255 = 127.5 rounds up to 80.
    const Case cases[] = {
        {Color::rgb(0xECECFF), "#ececff"},
        {{236 / 255.0, 236 / 255.0, 1, 0.9995}, "#ececff"},
        {{1, 0, 0, 0.5}, "rgba(255,0,0,0.5)"},
        {{1, 0, 0, 0.25}, "rgba(255,0,0,0.25)"},
        {{1, 0, 0, 0.333}, "rgba(255,0,0,0.33)"},
        {{1, 0, 0, 0.996}, "rgba(255,0,0,1)"},
        {{1, 0, 0, 0.004}, "rgba(255,0,0,0)"},
        {{1.5, -0.2, 0.5, 1}, "#ff0080"},
        {{std::nan(""), 0, 0, 1}, "#000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.color.svgString(), QString::fromLatin1(c.text)) << c.text;
}
