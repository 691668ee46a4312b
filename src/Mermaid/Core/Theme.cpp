/*
 * Supplies the fixed colours of the light and dark themes and converts a theme to its text form
 * and back. Colour lists and palettes are function-local statics, built from hex numbers on the
 * first call and then handed out by reference. Building a palette calls the list functions, and
 * the journey lists call the pie lists, so each list exists before it is copied, whatever is asked
 * for first. Only palette() gives the caller a copy of its own.
 */
#include "Mermaid/Core/Theme.h"

#include <initializer_list>

namespace mermaid {

namespace {

// Keeps the numbers in the order given, which firstEight relies on, since it takes its colours
// from the front.
std::vector<Color> colors(std::initializer_list<std::uint32_t> hexes)
{
    std::vector<Color> list;
    for (std::uint32_t hex : hexes)
        list.push_back(Color::rgb(hex));
    return list;
}

// The journey sections take the first eight pie colours of the same theme.
std::vector<Color> firstEight(const std::vector<Color> &list)
{
    // The list must hold at least eight colours, as begin() + 8 is undefined on a shorter one.
    // Both pie lists passed in hold twelve, so the last four are left out.
    return std::vector<Color>(list.begin(), list.begin() + 8);
}

} // namespace

QString rawValue(MermaidTheme theme)
{
    // These texts must match the ones themeFromRawValue accepts, or a stored theme would not read
    // back.
    return theme == MermaidTheme::dark ? QStringLiteral("dark") : QStringLiteral("default");
}

std::optional<MermaidTheme> themeFromRawValue(const QString &text)
{
    if (text == QLatin1String("default"))
        return MermaidTheme::defaultTheme;
    if (text == QLatin1String("dark"))
        return MermaidTheme::dark;
    // No fallback is chosen here, so a caller can tell an unknown or empty text from an explicit
    // "default".
    return std::nullopt;
}

const std::vector<Color> &ThemePalette::lightPieSlices()
{
    // The language lets one thread run this initialiser while others wait, so no lock is needed.
    static const std::vector<Color> list = colors({0xECECFF, 0xFFFFDE, 0xB3E6FF, 0xFFD9D9, 0xD9F2D9, 0xFFE6CC, 0xE6CCFF,
                                                   0xCCE6FF, 0xFFF0B3, 0xC2F0C2, 0xFFC2B3, 0xD9D9F2});
    return list;
}

const std::vector<Color> &ThemePalette::darkPieSlices()
{
    static const std::vector<Color> list = colors({0x4A4A8A, 0x8A8A4A, 0x4A7A8A, 0x8A4A4A, 0x4A8A5A, 0x8A6A4A, 0x6A4A8A,
                                                   0x4A6A8A, 0x8A7A4A, 0x5A8A5A, 0x8A5A4A, 0x5A5A8A});
    return list;
}

const std::vector<Color> &ThemePalette::lightGitBranchColors()
{
    // Eight colours, as in the dark list.
    static const std::vector<Color> list =
        colors({0x7E57C2, 0x26A69A, 0xEF6C00, 0x42A5F5, 0xEC407A, 0x7CB342, 0x8D6E63, 0xFFA726});
    return list;
}

const std::vector<Color> &ThemePalette::darkGitBranchColors()
{
    static const std::vector<Color> list =
        colors({0xB39DDB, 0x4DB6AC, 0xFFB74D, 0x64B5F6, 0xF06292, 0xAED581, 0xBCAAA4, 0xFFCC80});
    return list;
}

const std::vector<Color> &ThemePalette::lightJourneySectionFills()
{
    // A copy of the front of the pie list, so changing one of the first eight pie colours changes
    // a journey section too, while changing the ninth, 0xFFF0B3, does not.
    static const std::vector<Color> list = firstEight(lightPieSlices());
    return list;
}

const std::vector<Color> &ThemePalette::darkJourneySectionFills()
{
    static const std::vector<Color> list = firstEight(darkPieSlices());
    return list;
}

const ThemePalette &ThemePalette::lightDefault()
{
    // Designated initialisers must follow the order in which ThemePalette declares its fields. A
    // field left out still compiles and gets its default value, so a new colour has to be added
    // here and in darkDefault.
    static const ThemePalette palette{
        .background = Color::rgb(0xFFFFFF),
        .textColor = Color::rgb(0x333333),
        .nodeFill = Color::rgb(0xECECFF),
        .nodeBorder = Color::rgb(0x9370DB),
        .nodeTextColor = Color::rgb(0x333333),
        .clusterFill = Color::rgb(0xFFFFDE),
        .clusterBorder = Color::rgb(0xAAAA33),
        .edgeStroke = Color::rgb(0x333333),
        .edgeLabelBackground = Color::rgb(0xE8E8E8),
        .edgeLabelColor = Color::rgb(0x333333),
        .actorFill = Color::rgb(0xECECFF),
        .actorBorder = Color::rgb(0x9370DB),
        .actorTextColor = Color::rgb(0x000000),
        .signalColor = Color::rgb(0x333333),
        .signalTextColor = Color::rgb(0x333333),
        .lifelineColor = Color::rgb(0x999999),
        .labelBoxFill = Color::rgb(0xECECFF),
        .labelBoxBorder = Color::rgb(0x9370DB),
        .noteFill = Color::rgb(0xFFF5AD),
        .noteBorder = Color::rgb(0xAAAA33),
        .noteTextColor = Color::rgb(0x333333),
        .activationFill = Color::rgb(0xF4F4F4),
        .activationBorder = Color::rgb(0x666666),
        .erEntityFill = Color::rgb(0xECECFF),
        .erEntityBorder = Color::rgb(0x9370DB),
        .erAttributeFillOdd = Color::rgb(0xFFFFFF),
        .erAttributeFillEven = Color::rgb(0xF2F2F2),
        .gitBranchColors = lightGitBranchColors(),
        .journeySectionFills = lightJourneySectionFills(),
        .journeyFaceFill = Color::rgb(0xFFF4DD),
        .journeyFaceStroke = Color::rgb(0x999999),
        .pieStroke = Color::rgb(0x000000),
        .pieTitleColor = Color::rgb(0x000000),
        .pieSlices = lightPieSlices(),
    };
    return palette;
}

const ThemePalette &ThemePalette::darkDefault()
{
    // Notes keep a light fill in this theme, which is why their text is black while the other text
    // colours are light grey; change the two together.
    static const ThemePalette palette{
        .background = Color::rgb(0x1E1E1E),
        .textColor = Color::rgb(0xCCCCCC),
        .nodeFill = Color::rgb(0x1F2020),
        .nodeBorder = Color::rgb(0x81B1DB),
        .nodeTextColor = Color::rgb(0xCCCCCC),
        .clusterFill = Color::rgb(0x2B2B2B),
        .clusterBorder = Color::rgb(0x81B1DB),
        .edgeStroke = Color::rgb(0xCCCCCC),
        .edgeLabelBackground = Color::rgb(0x2B2B2B),
        .edgeLabelColor = Color::rgb(0xCCCCCC),
        .actorFill = Color::rgb(0x1F2020),
        .actorBorder = Color::rgb(0x81B1DB),
        .actorTextColor = Color::rgb(0xCCCCCC),
        .signalColor = Color::rgb(0xCCCCCC),
        .signalTextColor = Color::rgb(0xCCCCCC),
        .lifelineColor = Color::rgb(0x9F9F9F),
        .labelBoxFill = Color::rgb(0x1F2020),
        .labelBoxBorder = Color::rgb(0x81B1DB),
        .noteFill = Color::rgb(0xE6D2A9),
        .noteBorder = Color::rgb(0xAAAA33),
        .noteTextColor = Color::rgb(0x000000),
        .activationFill = Color::rgb(0x2B2B2B),
        .activationBorder = Color::rgb(0x81B1DB),
        .erEntityFill = Color::rgb(0x1F2020),
        .erEntityBorder = Color::rgb(0x81B1DB),
        .erAttributeFillOdd = Color::rgb(0x272727),
        .erAttributeFillEven = Color::rgb(0x2E2E2E),
        .gitBranchColors = darkGitBranchColors(),
        .journeySectionFills = darkJourneySectionFills(),
        .journeyFaceFill = Color::rgb(0xE6D2A9),
        .journeyFaceStroke = Color::rgb(0x8A8A8A),
        .pieStroke = Color::rgb(0x000000),
        .pieTitleColor = Color::rgb(0xCCCCCC),
        .pieSlices = darkPieSlices(),
    };
    return palette;
}

ThemePalette palette(MermaidTheme theme)
{
    // The conditional picks a reference and the return copies it, the three colour vectors
    // included. Code that only reads can call lightDefault or darkDefault and spare the copy.
    return theme == MermaidTheme::dark ? ThemePalette::darkDefault() : ThemePalette::lightDefault();
}

} // namespace mermaid
