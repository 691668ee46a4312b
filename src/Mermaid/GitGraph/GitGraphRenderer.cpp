/*
 * Turns a placed gitGraph into a list of scene elements in the colours of the chosen theme. The
 * elements are added from back to front: lane lines, edges, commit dots, tags and labels, then the
 * branch names, so changing the order of the loops changes what covers what. Positions come from
 * the layout, but texts are measured again with the layout's own fonts, paddings and helpers, so
 * that the boxes drawn match the room it reserved.
 */
#include "Mermaid/GitGraph/GitGraphRenderer.h"

#include "Mermaid/Core/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace mermaid {

namespace {

using GitGraphRendererElements = std::vector<MermaidElement>;

// Lanes beyond the palette reuse its colours from the start: with 8 colours, index 9 gives colour
// 1, and -1 would give 7. The list of colours must not be empty, because its size is the divisor.
// The result refers into the palette and lives only as long as it does.
const Color &gitGraphRendererBranchColor(const ThemePalette &colors, int index)
{
    const auto count = int(colors.gitBranchColors.size());
    return colors.gitBranchColors[size_t(((index % count) + count) % count)];
}

ShapeStyle gitGraphRendererStyle(std::optional<Color> fill, std::optional<Color> stroke, double width)
{
    return ShapeStyle {fill, stroke, width, std::nullopt};
}

PathElement gitGraphRendererCircle(QPointF centre, double diameter, ShapeStyle style)
{
    ScenePath path;
    path.addEllipse(QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter));
    return PathElement {path, std::move(style)};
}

// A measured text centred on a point, the block's middle on it.
TextElement gitGraphRendererText(
    const QString &text, const TextMeasure::Block &block, QPointF centre, const FontSpec &font, const Color &color)
{
    // The y given is that of the first baseline: a block 14 high with its baseline at 11, centred
    // on y 50, starts at 43 and gets 54. The middle anchor does the centring in x.
    return TextElement {text, QPointF(centre.x(), centre.y() - block.size.height() / 2 + block.firstBaseline), font,
        color, TextAnchor::middle};
}

QRectF gitGraphRendererCentred(QPointF centre, QSizeF size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void gitGraphRendererDot(GitGraphRendererElements &elements, const PositionedGitCommit &commit, const Color &color,
    const ThemePalette &colors)
{
    const QPointF c = commit.center;
    switch (commit.commit.type) {
    case GitCommitType::normal:
        elements.push_back(gitGraphRendererCircle(c, 20, gitGraphRendererStyle(color, color, 1)));
        break;
    case GitCommitType::reverse: {
        elements.push_back(gitGraphRendererCircle(c, 20, gitGraphRendererStyle(color, color, 1)));
        // The cross is cut into the dot in the background colour. Its arms end about 7 from the
        // centre, inside the dot's radius of 10.
        ScenePath cross;
        cross.moveTo(c + QPointF(-5, -5));
        cross.lineTo(c + QPointF(5, 5));
        cross.moveTo(c + QPointF(5, -5));
        cross.lineTo(c + QPointF(-5, 5));
        elements.push_back(PathElement {cross, gitGraphRendererStyle(std::nullopt, colors.background, 2)});
        break;
    }
    case GitCommitType::highlight:
        // A square as wide as the other dots, so the spacing around commits needs no special case.
        elements.push_back(
            RectElement {QRectF(c.x() - 10, c.y() - 10, 20, 20), 2, gitGraphRendererStyle(color, colors.textColor, 2)});
        break;
    case GitCommitType::merge:
        elements.push_back(gitGraphRendererCircle(c, 20, gitGraphRendererStyle(color, color, 1)));
        // Added after the larger circle, so it shows as a hole and the commit looks like a ring.
        elements.push_back(
            gitGraphRendererCircle(c, 9, gitGraphRendererStyle(colors.background, colors.background, 1)));
        break;
    case GitCommitType::cherryPick:
        // An outlined circle filled with the background, which also hides the edge ends beneath
        // it; the two small dots sit inside it, below the centre.
        elements.push_back(gitGraphRendererCircle(c, 20, gitGraphRendererStyle(colors.background, color, 2)));
        elements.push_back(gitGraphRendererCircle(c + QPointF(-3.8, 3.8), 5, gitGraphRendererStyle(color, color, 1)));
        elements.push_back(gitGraphRendererCircle(c + QPointF(3.8, 3.8), 5, gitGraphRendererStyle(color, color, 1)));
        break;
    }
}

// The tag's box centred on `at`, its text, and a small triangle on the box's edge pointing at
// the commit.
void gitGraphRendererTag(
    GitGraphRendererElements &elements, const QString &tag, QPointF at, QPointF pointingAt, const ThemePalette &colors)
{
    const FontSpec font = GitGraphLayout::tagFont();
    // A placed commit carries only the centres of its boxes, so their sizes are worked out again
    // here.
    const TextMeasure::Block block = GitGraphLayout::measured(tag, font);
    const QSizeF box = GitGraphLayout::boxAround(block, GitGraphLayout::tagPadding);
    const QPointF towards = pointingAt - at;
    // The direction to the commit as a unit vector. The lower bound avoids a division by zero if
    // both points coincide.
    const QPointF u = towards / std::max(std::hypot(towards.x(), towards.y()), 0.0001);
    // The distance from the box's centre to the edge facing the commit: half the height when the
    // tag lies above its commit, half the width when it lies beside it.
    const double reach = std::abs(u.x()) > 0.5 ? box.width() / 2 : box.height() / 2;
    const QPointF base = at + u * reach;
    // At right angles to the direction, 4 to each side, so the triangle is 8 wide at its base. For
    // a tag 20 high, the base is 10 from the tag's centre and the tip 15; with the commit 31 away,
    // the tip stops 16 short of its centre.
    const QPointF side(-4 * u.y(), 4 * u.x());
    const ShapeStyle note = gitGraphRendererStyle(colors.noteFill, colors.noteBorder, 1);
    elements.push_back(RectElement {gitGraphRendererCentred(at, box), 3, note});
    elements.push_back(gitGraphRendererText(tag, block, at, font, colors.noteTextColor));
    ScenePath pointer;
    pointer.addPolygon({base + side, base + u * 5, base - side});
    elements.push_back(PathElement {pointer, note});
}

void gitGraphRendererLabel(
    GitGraphRendererElements &elements, const QString &label, QPointF at, const ThemePalette &colors)
{
    const FontSpec font = GitGraphLayout::labelFont();
    const TextMeasure::Block block = GitGraphLayout::measured(label, font);
    const QSizeF box = GitGraphLayout::boxAround(block, GitGraphLayout::labelPadding);
    elements.push_back(RectElement {
        gitGraphRendererCentred(at, box), 3, gitGraphRendererStyle(colors.edgeLabelBackground, std::nullopt, 0)});
    elements.push_back(gitGraphRendererText(label, block, at, font, colors.edgeLabelColor));
}

} // namespace

MermaidScene GitGraphRenderer::render(const PositionedGitGraph &diagram, MermaidTheme theme)
{
    // Any theme other than dark gets the light palette.
    const ThemePalette &colors
        = theme == MermaidTheme::dark ? ThemePalette::darkDefault() : ThemePalette::lightDefault();
    MermaidScene scene;
    scene.size = diagram.size;
    scene.backgroundColor = colors.background;
    GitGraphRendererElements &elements = scene.elements;

    for (const PositionedGitLane &lane : diagram.lanes) {
        // The layout gives a branch without commits equal ends; only its name box is drawn.
        if (lane.lineStart == lane.lineEnd)
            continue;
        ScenePath line;
        line.moveTo(lane.lineStart);
        line.lineTo(lane.lineEnd);
        elements.push_back(PathElement {
            line, gitGraphRendererStyle(std::nullopt, gitGraphRendererBranchColor(colors, lane.colorIndex), 2)});
    }

    for (const PositionedGitEdge &edge : diagram.edges) {
        if (edge.points.empty())
            continue;
        ScenePath path;
        path.moveTo(edge.points.front());
        // Four points are a curve between lanes, with the middle two as controls. Two points, on
        // one lane, become a straight line.
        if (edge.points.size() == 4) {
            path.cubicTo(edge.points[1], edge.points[2], edge.points[3]);
        } else {
            for (size_t i = 1; i < edge.points.size(); ++i)
                path.lineTo(edge.points[i]);
        }
        ShapeStyle style = gitGraphRendererStyle(std::nullopt, gitGraphRendererBranchColor(colors, edge.colorIndex), 2);
        if (edge.dashed)
            style.dash = std::vector<double> {5, 4};
        elements.push_back(PathElement {path, std::move(style)});
    }

    // Edges run to the centres of the commits, so the dots have to come after them to cover their
    // ends.
    for (const PositionedGitCommit &commit : diagram.commits)
        gitGraphRendererDot(elements, commit, gitGraphRendererBranchColor(colors, commit.colorIndex), colors);

    // A loop of its own, so the texts of every commit lie above all the dots, not just above those
    // before them.
    for (const PositionedGitCommit &commit : diagram.commits) {
        // The layout reserves room even for an empty text, but no box is drawn for it.
        if (commit.commit.tag && !commit.commit.tag->isEmpty())
            gitGraphRendererTag(elements, *commit.commit.tag, commit.tagPoint, commit.center, colors);
        if (commit.commit.label && !commit.commit.label->isEmpty())
            gitGraphRendererLabel(elements, *commit.commit.label, commit.labelPoint, colors);
    }

    const FontSpec branchFont = GitGraphLayout::branchFont();
    for (const PositionedGitLane &lane : diagram.lanes) {
        const Color &color = gitGraphRendererBranchColor(colors, lane.colorIndex);
        // A corner radius of half the height rounds the ends fully, which gives the pill shape.
        elements.push_back(
            RectElement {lane.labelRect, lane.labelRect.height() / 2, gitGraphRendererStyle(color, std::nullopt, 0)});
        // labelRect was sized with this same font, so the name fits it with the branch padding
        // around. The text colour follows from the fill, which differs from lane to lane.
        elements.push_back(gitGraphRendererText(lane.name, GitGraphLayout::measured(lane.name, branchFont),
            lane.labelRect.center(), branchFont, color.contrastingTextColor()));
    }
    return scene;
}

} // namespace mermaid
