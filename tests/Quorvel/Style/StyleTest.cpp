/*
 * Checks the shared colours, fonts and symbols by measuring them instead of comparing fixed colour
 * values. The colour tests run over a light and a dark palette and ask for contrast ratios, so
 * shades may change as long as they stay readable and keep their order of strength.
 * contrastRatio() is the measure for those tests and is therefore checked first against known
 * numbers. The symbol tests render icons to images and count or sample their alpha, under a theme
 * name that does not exist.
 */
#include "Quorvel/Style/Style.h"

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

QPalette lightPalette()
{
    // The style is needed only to produce its palette, which is returned by value, so the style
    // can be deleted on return.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// What a dark desktop theme hands the application: light text on dark grey, the
// placeholder at half the text's strength, disabled text dimmed.
QPalette darkPalette()
{
    // The arguments are window text, button, light, dark, mid, text, bright text, base and window.
    // The window is thus 0x35 grey and the base of views a darker 0x2d.
    QPalette palette(QColor(0xff, 0xff, 0xff), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
                     QColor(0x20, 0x20, 0x20), QColor(0x40, 0x40, 0x40), QColor(0xff, 0xff, 0xff),
                     QColor(0xff, 0xff, 0xff), QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x35, 0x35));
    // The constructor gives all colour groups the same colours, so the dimmed disabled text has to
    // be set separately.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    return palette;
}

} // namespace

// The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances from 0 to 1. Black on
// white gives 1.05 / 0.05 = 21, and equal colours give 1. Grey 0x76 has a luminance of about
// 0.181, so 1.05 / 0.231 is 4.54. Black at alpha 128 over white blends to grey 127, luminance
// about 0.212, which gives 4.0.
TEST(Style, ContrastRatioFollowsTheRelativeLuminance)
{
    const struct {
        QColor text;
        QColor background;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0, 0, 0, 128), Qt::white, 4.0}, // translucent text is seen over its background
    };
    for (const auto &c : cases)
        EXPECT_NEAR(contrastRatio(c.text, c.background), c.ratio, 0.01) << c.text.name(QColor::HexArgb).toStdString();
}

TEST(Style, SecondaryAndPlaceholderTextReadOnTheirBackgroundsInBothPalettes)
{
    for (const auto &[name, platform] : {std::pair("light", lightPalette()), std::pair("dark", darkPalette())}) {
        // Only the placeholder checks use the adjusted palette. Secondary text is derived from the
        // platform's own palette and must be readable without that step.
        const QPalette palette = withReadablePlaceholderText(platform);
        // A view hands rows that cannot be chosen (the sidebar's headings and empty lines)
        // the disabled group of its palette.
        QPalette disabledRow = platform;
        // Makes lookups without an explicit group return disabled colours, as they would while
        // such a row is painted. Secondary text derived from it must still reach the full
        // contrast.
        disabledRow.setCurrentColorGroup(QPalette::Disabled);
        const QColor window = palette.color(QPalette::Active, QPalette::Window);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        const struct {
            const char *what;
            QColor text;
            QColor background;
        } cases[] = {
            {"secondary text on the window", secondaryTextColor(platform), window},
            {"secondary text on a view", secondaryTextColor(platform), base},
            {"secondary text in a row that cannot be chosen", secondaryTextColor(disabledRow), base},
            {"placeholder text on the window", palette.color(QPalette::Active, QPalette::PlaceholderText), window},
            {"placeholder text on a view", palette.color(QPalette::Inactive, QPalette::PlaceholderText), base},
        };
        for (const auto &c : cases) {
            const double ratio = contrastRatio(c.text, c.background);
            // Two bounds hold the colour in place: readable enough on its background, yet weaker
            // than the window text there. Making secondary text equal to the normal text would
            // fail the second.
            EXPECT_GE(ratio, minimumTextContrast) << name << ": " << c.what;
            // Still a second voice beside the window text.
            EXPECT_LT(ratio, contrastRatio(palette.color(QPalette::Active, QPalette::WindowText), c.background))
                << name << ": " << c.what;
        }
        // Applying the adjustment twice must change nothing, or a palette handed through it
        // repeatedly would drift.
        EXPECT_EQ(withReadablePlaceholderText(palette), palette) << name << ": a readable palette stays as it is";
    }
}

TEST(Style, FaintColoursAndTheCodeColoursInBothPalettes)
{
    for (const auto &[name, palette] : {std::pair("light", lightPalette()), std::pair("dark", darkPalette())}) {
        const QColor window = palette.color(QPalette::Active, QPalette::Window);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        // The smaller contrast of the two surfaces, so a lower bound on it holds for both the
        // window and the views. The comparisons between colours set one weakest value against the
        // other, not surface by surface.
        const auto weakest = [&](const QColor &color) {
            return std::min(contrastRatio(color, window), contrastRatio(color, base));
        };
        // Line numbers read, yet stay a step below secondary text.
        EXPECT_GE(weakest(tertiaryColor(palette)), minimumFaintContrast) << name;
        EXPECT_LT(weakest(tertiaryColor(palette)), weakest(secondaryTextColor(palette))) << name;
        // Fills and hairlines show, below the line numbers.
        for (const auto &[what, color] : {std::pair("quaternary", quaternaryColor(palette)),
                                          std::pair("separator", separatorColor(palette))}) {
            // Equal colours have a ratio of 1, so 1.2 asks for a slight but visible difference,
            // far less than text needs.
            EXPECT_GT(weakest(color), 1.2) << name << ": " << what;
            EXPECT_LT(weakest(color), weakest(tertiaryColor(palette))) << name << ": " << what;
        }
        for (const QColor &color : {tertiaryColor(palette), quaternaryColor(palette), separatorColor(palette)})
            EXPECT_LT(color.alphaF(), 1.0) << name << ": translucent over whatever lies below";

        // The file icons' colours show on the window and in the tree.
        for (const NamedColor color : {NamedColor::brown, NamedColor::pink, NamedColor::indigo, NamedColor::cyan}) {
            EXPECT_GE(weakest(namedColor(color, palette)), minimumFaintContrast)
                << name << ": " << namedColor(color, palette).name().toStdString();
        }
    }
    // One fixed shade for both palettes would fail here, even if it had enough contrast on each.
    for (const NamedColor color : {NamedColor::brown, NamedColor::pink, NamedColor::indigo, NamedColor::cyan})
        EXPECT_NE(namedColor(color, lightPalette()), namedColor(color, darkPalette()));
}

TEST(Style, TheTitleAndSubheadlineRoles)
{
    const struct {
        FontRole role;
        int pixels;
    } cases[] = {{FontRole::title, 22}, {FontRole::title2, 17}, {FontRole::subheadline, 11}, {FontRole::callout, 12}};
    for (const auto &c : cases) {
        const QFont font = roleFont(c.role);
        // pixelSize() is -1 for a font sized in points, so this also checks that the roles are set
        // in pixels and do not depend on the screen's resolution.
        EXPECT_EQ(font.pixelSize(), c.pixels) << int(c.role);
        EXPECT_LE(font.weight(), QFont::DemiBold) << int(c.role);
    }
    EXPECT_EQ(roleFont(FontRole::title).weight(), QFont::Normal);
    EXPECT_EQ(roleFont(FontRole::subheadline).weight(), QFont::Normal);
}

TEST(Style, TheSymbolsOfTheTabsAreDrawn)
{
    // Without a desktop theme every symbol is our own drawing.
    const QString theme = QIcon::themeName();
    // The theme name belongs to the whole application, so the old one is kept and set again at the
    // end for later tests.
    QIcon::setThemeName(QStringLiteral("quorvel-test-no-theme"));
    const char *symbols[] = {
        "folder", "folder.fill", "folder.badge.questionmark", "arrow.turn.up.right", "photo", "archivebox",
        "lock.doc", "checkmark.seal", "swift", "terminal", "curlybraces", "gearshape",
        "chevron.left.forwardslash.chevron.right", "paintbrush", "doc.richtext", "cylinder", "doc.plaintext", "doc",
        "doc.text", "doc.badge.ellipsis", "exclamationmark.triangle", "arrow.up.forward.app", "text.word.spacing",
        "checkmark.square.fill", "square", "chevron.up", "chevron.down", "xmark", "chevron.right", "checkmark",
        "xmark.circle.fill", "photo.badge.exclamationmark", "key.fill", "square.grid.3x3", "cylinder.split.1x2",
    };
    for (const char *symbol : symbols) {
        const QIcon icon = symbolIcon(QString::fromLatin1(symbol), QColor(0x20, 0x40, 0xc0));
        ASSERT_FALSE(icon.isNull()) << symbol;
        // Rendering is what proves a drawing: an icon can be non-null and still paint nothing.
        const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts pixels more than half opaque. Over 20 of the 576 in a 24 × 24 image is a low bar
        // that thin strokes such as a chevron can pass, but an empty image cannot.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
        EXPECT_GT(inked, 20) << symbol << ": the drawing has ink";
    }
    // An unknown name gives a null icon rather than a blank one, so the null check above does
    // catch a symbol without a drawing.
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    QIcon::setThemeName(theme);
}

TEST(Style, ASymbolInATranslucentColourIsDrawnTranslucent)
{
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("quorvel-test-no-theme"));
    const QImage image = symbolIcon(QStringLiteral("xmark.circle.fill"), QColor(0, 0, 0, 100))
                             .pixmap(24, 24)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The highest alpha shows whether parts were painted over each other: two layers at 100 would
    // add up to about 161. A value near 100 means the colour's alpha was applied once, with 2
    // allowed for rounding.
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
    }
    EXPECT_NEAR(strongest, 100, 2);
    // The cross is a hole in the disc, not ink of another colour.
    EXPECT_EQ(qAlpha(image.pixel(12, 12)), 0);
    // Straight above the centre, inside the disc but between the arms of the cross, so it must
    // carry the disc's own alpha.
    EXPECT_NEAR(qAlpha(image.pixel(12, 5)), 100, 2);
    QIcon::setThemeName(theme);
}
