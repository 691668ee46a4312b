#include "Quorvel/Style/Style.h"

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// What a dark desktop theme hands the application: light text on dark grey, the
// placeholder at half the text's strength, disabled text dimmed.
QPalette darkPalette()
{
    QPalette palette(QColor(0xff, 0xff, 0xff), QColor(0x35, 0x35, 0x35), QColor(0x50, 0x50, 0x50),
                     QColor(0x20, 0x20, 0x20), QColor(0x40, 0x40, 0x40), QColor(0xff, 0xff, 0xff),
                     QColor(0xff, 0xff, 0xff), QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    return palette;
}

} // namespace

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
        const QPalette palette = withReadablePlaceholderText(platform);
        // A view hands rows that cannot be chosen (the sidebar's headings and empty lines)
        // the disabled group of its palette.
        QPalette disabledRow = platform;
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
            EXPECT_GE(ratio, minimumTextContrast) << name << ": " << c.what;
            // Still a second voice beside the window text.
            EXPECT_LT(ratio, contrastRatio(palette.color(QPalette::Active, QPalette::WindowText), c.background))
                << name << ": " << c.what;
        }
        EXPECT_EQ(withReadablePlaceholderText(palette), palette) << name << ": a readable palette stays as it is";
    }
}
