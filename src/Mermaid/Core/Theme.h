#pragma once

#include "Mermaid/Core/Color.h"

#include <QString>

#include <optional>
#include <vector>

// The two themes of the diagram package and their palettes. The palettes are built once, on
// first use, and only read afterwards; any thread may take one.
namespace mermaid {

// The light default theme ("default") and the dark theme ("dark").
enum class MermaidTheme { defaultTheme, dark };

QString rawValue(MermaidTheme theme);
// Exactly "default" or "dark", letter case included; anything else gives none.
std::optional<MermaidTheme> themeFromRawValue(const QString &text);

// Every colour a renderer draws with, one set per diagram kind.
struct ThemePalette {
    Color background;
    Color textColor;
    Color nodeFill;
    Color nodeBorder;
    Color nodeTextColor;
    Color clusterFill;
    Color clusterBorder;
    Color edgeStroke;
    Color edgeLabelBackground;
    Color edgeLabelColor;
    Color actorFill;
    Color actorBorder;
    Color actorTextColor;
    Color signalColor;
    Color signalTextColor;
    Color lifelineColor;
    Color labelBoxFill;
    Color labelBoxBorder;
    Color noteFill;
    Color noteBorder;
    Color noteTextColor;
    Color activationFill;
    Color activationBorder;
    Color erEntityFill;
    Color erEntityBorder;
    Color erAttributeFillOdd;
    Color erAttributeFillEven;
    std::vector<Color> gitBranchColors;
    std::vector<Color> journeySectionFills;
    Color journeyFaceFill;
    Color journeyFaceStroke;
    Color pieStroke;
    Color pieTitleColor;
    std::vector<Color> pieSlices;

    // The family every diagram text is set in.
    static QString fontFamily() { return QStringLiteral("Helvetica"); }

    static const ThemePalette &lightDefault();
    static const ThemePalette &darkDefault();

    static const std::vector<Color> &lightPieSlices();
    static const std::vector<Color> &darkPieSlices();
    static const std::vector<Color> &lightGitBranchColors();
    static const std::vector<Color> &darkGitBranchColors();
    static const std::vector<Color> &lightJourneySectionFills();
    static const std::vector<Color> &darkJourneySectionFills();
};

// The theme's palette, as a copy.
ThemePalette palette(MermaidTheme theme);

} // namespace mermaid
