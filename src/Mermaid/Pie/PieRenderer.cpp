#include "Mermaid/Pie/PieRenderer.h"

#include "Mermaid/Core/TextMeasure.h"

#include "QuorvelShared/Foundation/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mermaid::PieRenderer {

namespace {

constexpr double pieRendererRadius = 160;
constexpr double pieRendererCenterX = 180;
constexpr double pieRendererLabelRadius = 104;
constexpr double pieRendererLegendX = 368;
constexpr double pieRendererLegendRow = 22;
constexpr double pieRendererSquare = 14;
constexpr double pieRendererTurn = 2 * std::numbers::pi;
constexpr double pieRendererTop = -std::numbers::pi / 2;

FontSpec pieRendererFont(double size, FontSpec::Weight weight = FontSpec::Weight::regular)
{
    FontSpec spec;
    spec.size = size;
    spec.weight = weight;
    return spec;
}

TextMeasure::Block pieRendererLayout(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

// The width a text takes as drawn: one element holding the whole text, even where a line break
// such as "<br>" makes the measured block narrower.
double pieRendererDrawnWidth(const TextMeasure::Block &block, const QString &text, const FontSpec &font)
{
    if (block.lines.size() <= 1)
        return block.size.width();
    return std::max(block.size.width(), std::ceil(TextMeasure::measureLine(text, font).width));
}

// One slice of the pie: its angles, and the percentage drawn on it.
struct PieRendererWedge {
    double start = 0;
    double end = 0;
    double percent = 0;
};

// The wedges in slice order, or none when the values make no pie: a total that is not above 0
// or not finite, or a share, a percentage or an angle that overflows (values of mixed signs
// can leave a total tiny beside them).
std::optional<std::vector<PieRendererWedge>> pieRendererWedges(const std::vector<PieSlice> &slices, double total)
{
    if (!(total > 0) || !std::isfinite(total))
        return std::nullopt;
    std::vector<PieRendererWedge> wedges;
    wedges.reserve(slices.size());
    double a = pieRendererTop;
    for (const PieSlice &slice : slices) {
        const double share = slice.value / total;
        const double b = a + share * pieRendererTurn;
        const double percent = std::round(share * 100);
        if (!std::isfinite(b) || !std::isfinite(percent) || !std::isfinite(a + b) || !std::isfinite(b - a))
            return std::nullopt;
        wedges.push_back({a, b, percent});
        a = b;
    }
    return wedges;
}

// The angle moved by whole turns into [-π/2, 3π/2), where every angle of an all-positive pie
// lies already.
double pieRendererReduced(double angle)
{
    if (angle >= pieRendererTop && angle < pieRendererTop + pieRendererTurn)
        return angle;
    // fmod is exact, however large the angle, and leaves it within a turn of 0.
    double reduced = std::fmod(angle, pieRendererTurn);
    if (reduced < pieRendererTop)
        reduced += pieRendererTurn;
    else if (reduced >= pieRendererTop + pieRendererTurn)
        reduced -= pieRendererTurn;
    return reduced;
}

} // namespace

QString formatLegendLine(const PieSlice &slice, double total)
{
    if (total <= 0)
        return slice.label;
    const double value = slice.value;
    QString number;
    if (value == std::round(value)) {
        // Written from the double itself: a whole number past 64 bits stays exact, and an
        // infinity is "inf".
        number = value == 0 ? QStringLiteral("0") : quorvel::fixedNumberText(value, 0);
    } else {
        number = quorvel::fixedNumberText(value, 1);
    }
    return slice.label + QStringLiteral(" \u2014 ") + number;
}

MermaidScene render(const PieAST &diagram, MermaidTheme theme)
{
    const ThemePalette &colors
        = theme == MermaidTheme::dark ? ThemePalette::darkDefault() : ThemePalette::lightDefault();
    const std::vector<PieSlice> &slices = diagram.slices;
    double total = 0;
    for (const PieSlice &slice : slices)
        total += slice.value;
    // A total that is not a number stays one, and the legend shows the values.
    const double legendTotal = std::max(total, 0.0);

    const FontSpec legendFont = pieRendererFont(13);
    std::vector<QString> legendLines;
    std::vector<TextMeasure::Block> legendBlocks;
    legendLines.reserve(slices.size());
    legendBlocks.reserve(slices.size());
    double widest = 0;
    for (const PieSlice &slice : slices) {
        legendLines.push_back(formatLegendLine(slice, legendTotal));
        legendBlocks.push_back(pieRendererLayout(legendLines.back(), legendFont));
        widest = std::max(widest, pieRendererDrawnWidth(legendBlocks.back(), legendLines.back(), legendFont));
    }
    const double legendWidth = 20 + widest;
    const double legendHeight = pieRendererLegendRow * double(slices.size());
    const double contentHeight = std::max(legendHeight, 328.0);

    MermaidScene scene;
    scene.backgroundColor = colors.background;
    double width = legendWidth + 384;
    double height = contentHeight + 32;
    double top = 16;
    if (diagram.title && !diagram.title->isEmpty()) {
        const FontSpec titleFont = pieRendererFont(18, FontSpec::Weight::bold);
        const TextMeasure::Block block = pieRendererLayout(*diagram.title, titleFont);
        top = block.size.height() + 12 + 16;
        height += block.size.height() + 12;
        // Room for the whole title, which a narrow legend would not leave.
        width = std::max(width, pieRendererDrawnWidth(block, *diagram.title, titleFont) + 32);
        scene.elements.push_back(TextElement {*diagram.title, QPointF(width / 2, 16 + block.firstBaseline), titleFont,
            colors.pieTitleColor, TextAnchor::middle});
    }
    scene.size = QSizeF(width, height);

    const QPointF center(pieRendererCenterX, top + contentHeight / 2);
    const auto sliceColor = [&colors](std::size_t i) { return colors.pieSlices[i % colors.pieSlices.size()]; };
    const ShapeStyle outline {std::nullopt, colors.pieStroke, 1, std::nullopt};
    if (const auto wedges = pieRendererWedges(slices, total)) {
        const FontSpec percentFont = pieRendererFont(13, FontSpec::Weight::bold);
        for (std::size_t i = 0; i < wedges->size(); ++i) {
            const PieRendererWedge &wedge = (*wedges)[i];
            ScenePath path;
            path.moveTo(center);
            // Whole turns taken off the start keep the angles small; the sweep, reduced to one
            // turn by the arc itself, still runs the increasing way.
            const double start = pieRendererReduced(wedge.start);
            path.addArc(center, pieRendererRadius, start, start + std::min(wedge.end - wedge.start, pieRendererTurn));
            path.closeSubpath();
            ShapeStyle style = outline;
            style.fill = sliceColor(i);
            scene.elements.push_back(PathElement {std::move(path), style});

            if (wedge.percent >= 4) {
                const QString text = quorvel::fixedNumberText(wedge.percent, 0) + QLatin1Char('%');
                const TextMeasure::Block block = pieRendererLayout(text, percentFont);
                const double middle = (wedge.start + wedge.end) / 2;
                const QPointF origin(center.x() + pieRendererLabelRadius * std::cos(middle),
                    center.y() + pieRendererLabelRadius * std::sin(middle) - block.size.height() / 2
                        + block.firstBaseline);
                scene.elements.push_back(TextElement {text, origin, percentFont, colors.textColor, TextAnchor::middle});
            }
        }
    } else {
        scene.elements.push_back(
            TextElement {QStringLiteral("(no data)"), center, legendFont, colors.textColor, TextAnchor::middle});
    }

    const double legendTop = top + std::max(0.0, (contentHeight - legendHeight) / 2);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const QRectF square(
            pieRendererLegendX, legendTop + 4 + pieRendererLegendRow * double(i), pieRendererSquare, pieRendererSquare);
        ShapeStyle style = outline;
        style.fill = sliceColor(i);
        scene.elements.push_back(RectElement {square, 0, style});
        const TextMeasure::Block &block = legendBlocks[i];
        const QPointF origin(square.right() + 6, square.center().y() - block.size.height() / 2 + block.firstBaseline);
        scene.elements.push_back(TextElement {legendLines[i], origin, legendFont, colors.textColor, TextAnchor::start});
    }
    return scene;
}

} // namespace mermaid::PieRenderer
