/*
 * Turns the coordinates of a top-to-bottom layout into the final drawing by editing node and edge
 * labels in place. adjustCoordinateSystem swaps sizes for the layout, and undoCoordinateSystem
 * swaps them back while turning positions and routes; passes that work along x, such as
 * fixupEdgeLabelCoords, belong between the two. hasLabelPosition links the text passes: a text
 * without it is neither offset, nor measured, nor moved to the margins. Ends are clipped once the
 * boxes have their sizes, and reversed routes are turned after that.
 */
#include "MermaidLayered/Layout/CoordinatePasses.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid::layered::LayeredLayout {

namespace {

using RankDirection = LayoutOptions::RankDirection;
using Point = LayeredEdgeLabel::Point;

template<typename Fn>
void forEachNodeLabel(const LayoutGraph &g, Fn fn)
{
    g.forEachNodeAt([&](int v) {
        if (const auto &label = g.labelAt(v))
            fn(*label);
    });
}

template<typename Fn>
void forEachEdgeLabel(const LayoutGraph &g, Fn fn)
{
    g.forEachEdgeAt([&](int e) {
        if (const auto &label = g.edgeLabelAt(e))
            fn(*label);
    });
}

} // namespace

// The layout works top to bottom for every direction, so for left-right and right-left a box of
// 100 by 40 is laid out as 40 by 100. undoCoordinateSystem swaps it back.
void adjustCoordinateSystem(LayoutGraph &g, RankDirection rankdir)
{
    if (rankdir != RankDirection::leftRight && rankdir != RankDirection::rightLeft)
        return;
    forEachNodeLabel(g, [](LayeredNodeLabel &n) {
        std::swap(n.width, n.height);
        // A self loop is out of the graph until its placeholder is routed; its text must enter the
        // layout's frame now like every other edge's, since the way back swaps it with the rest.
        const auto &origin = internal(n).origin;
        if (internal(n).dummy == LayeredNodeLabel::DummyType::selfedge && origin && origin->label)
            std::swap(origin->label->width, origin->label->height);
    });
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) { std::swap(e.width, e.height); });
}

// Sizes each subgraph's box from its border nodes, then deletes these. A subgraph that lacks a
// border needed here keeps the size and position it had. With left borders at x 10 and 30, right
// ones at 90 and 70, and top and bottom at y 0 and 40, the box is 80 by 40 around (50, 20).
void removeBorderNodes(LayoutGraph &g)
{
    g.forEachNodeAt([&](int v) {
        const auto &n = g.labelAt(v);
        if (g.isLeafAt(v) || !n || !internal(*n).extras)
            return;
        const auto &extras = internal(*n).extra();
        if (!extras.borderTop || !extras.borderBottom)
            return;
        const auto top = g.node(*extras.borderTop);
        const auto bottom = g.node(*extras.borderBottom);
        if (!top || !bottom)
            return;
        int64_t rank = 0;
        // Without a maxRank from assignRankMinMax, the last key of borderLeft serves. The borders
        // of this rank give the starting extent.
        if (extras.maxRank)
            rank = *extras.maxRank;
        else if (!extras.borderLeft.empty())
            rank = extras.borderLeft.rbegin()->first;
        const auto leftName = extras.borderLeft.find(rank);
        const auto rightName = extras.borderRight.find(rank);
        if (leftName == extras.borderLeft.end() || rightName == extras.borderRight.end())
            return;
        const auto left = g.node(leftName->second);
        const auto right = g.node(rightName->second);
        if (!left || !right)
            return;
        // The border chains need not be straight: the last rank may keep its initial order, where
        // the borders can stand closer together than on the ranks that hold the members. Take the
        // outermost left and right border of every positioned rank, so that the box holds them all.
        double leftX = left->x;
        double rightX = right->x;
        for (const auto &[borderRank, name] : extras.borderLeft) {
            const auto border = g.node(name);
            if (border && border->rank >= 0)
                leftX = std::min(leftX, border->x);
        }
        for (const auto &[borderRank, name] : extras.borderRight) {
            const auto border = g.node(name);
            if (border && border->rank >= 0)
                rightX = std::max(rightX, border->x);
        }
        n->width = std::abs(rightX - leftX);
        n->height = std::abs(bottom->y - top->y);
        n->x = leftX + n->width * 0.5;
        n->y = top->y + n->height * 0.5;
    });

    // Borders go only after every box is measured, since the loop above finds them by name.
    std::vector<int> borders;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (label && internal(*label).dummy == LayeredNodeLabel::DummyType::border)
            borders.push_back(v);
    });
    for (const int v : borders)
        g.removeNodeAt(v);
}

// Runs before fixupEdgeLabelCoords, which shifts only texts flagged here or earlier, and before
// assignNodeIntersects, which adds the clipped ends to the route.
void placeRemainingEdgeLabels(LayoutGraph &g)
{
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        if (!label || internal(*label).hasLabelPosition || !(label->width > 0 || label->height > 0))
            return;
        const auto &nv = g.labelAt(g.tailAt(e));
        const auto &nw = g.labelAt(g.headAt(e));
        if (!nv || !nw)
            return;
        Point at;
        const auto &points = label->points;
        // A route of 5 points has its middle at index 2; one of 4 takes the midpoint of indices 1
        // and 2.
        if (!points.empty()) {
            const std::size_t middle = points.size() / 2;
            at = points.size() % 2 != 0 ? points[middle]
                                        : Point{(points[middle - 1].x + points[middle].x) * 0.5,
                                                (points[middle - 1].y + points[middle].y) * 0.5};
        } else if (nv->x != nw->x || nv->y != nw->y) {
            // The text goes to the middle of the gap, not of the centres: boxes 20 and 60 high,
            // centred at y 0 and 100, leave a gap from 10 to 70, so it sits at 40.
            const Point from = GraphUtil::intersectRect(nv->x, nv->y, nv->width, nv->height, {nw->x, nw->y});
            const Point to = GraphUtil::intersectRect(nw->x, nw->y, nw->width, nw->height, {nv->x, nv->y});
            at = {(from.x + to.x) * 0.5, (from.y + to.y) * 0.5};
        } else {
            // Ends on one centre cannot be clipped; the layout fails when it clips them.
            return;
        }
        label->x = at.x;
        label->y = at.y;
        internal(*label).hasLabelPosition = true;
    });
}

// Undoes the widening from makeSpaceForEdgeLabels and moves the text to its side of the edge. A
// text 40 wide with an offset of 10 arrives as 50; on the left of x 100 it becomes 40 wide,
// centred at 70, and ends 10 short of the edge. It must run before undoCoordinateSystem, while the
// padded side is still the width in every direction.
void fixupEdgeLabelCoords(LayoutGraph &g)
{
    using LabelPosition = LayeredNodeLabel::LabelPosition;
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
        if (!internal(e).hasLabelPosition)
            return;
        if (e.labelpos == LabelPosition::left) {
            e.width -= e.labeloffset;
            e.x -= e.width * 0.5 + e.labeloffset;
        } else if (e.labelpos == LabelPosition::right) {
            e.width -= e.labeloffset;
            e.x += e.width * 0.5 + e.labeloffset;
        }
    });
}

// For left-right, the layout's point (30, 100) becomes (100, 30); for right-left it becomes (-100,
// 30). translateGraph moves negative coordinates afterwards. Loops must be back in the graph by
// now, or their texts would keep swapped sizes.
void undoCoordinateSystem(LayoutGraph &g, RankDirection rankdir)
{
    switch (rankdir) {
    case RankDirection::topBottom:
        return;
    case RankDirection::bottomTop:
        forEachNodeLabel(g, [](LayeredNodeLabel &n) { n.y = -n.y; });
        forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
            for (auto &p : e.points)
                p.y = -p.y;
            e.y = -e.y;
        });
        return;
    case RankDirection::leftRight:
        forEachNodeLabel(g, [](LayeredNodeLabel &n) {
            std::swap(n.x, n.y);
            std::swap(n.width, n.height);
        });
        forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
            for (auto &p : e.points)
                std::swap(p.x, p.y);
            std::swap(e.x, e.y);
            std::swap(e.width, e.height);
        });
        return;
    case RankDirection::rightLeft:
        forEachNodeLabel(g, [](LayeredNodeLabel &n) {
            const double x = n.x;
            n.x = -n.y;
            n.y = x;
            std::swap(n.width, n.height);
        });
        forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
            for (auto &p : e.points) {
                const double x = p.x;
                p.x = -p.y;
                p.y = x;
            }
            const double x = e.x;
            e.x = -e.y;
            e.y = x;
            std::swap(e.width, e.height);
        });
        return;
    }
}

// Moves the drawing so that its smallest x and y land on the margins. A single node at x 50, 100
// wide, with marginx 8 gives minX 0, then -8; the node moves to 58, and the width is 8 + (100 + 8)
// = 116, a margin on both sides.
DrawingSize translateGraph(LayoutGraph &g, double marginx, double marginy)
{
    double minX = std::numeric_limits<double>::infinity();
    double maxX = 0;
    double minY = std::numeric_limits<double>::infinity();
    double maxY = 0;
    auto extend = [&](double x, double y, double width, double height) {
        const double right = x + width * 0.5;
        const double bottom = y + height * 0.5;
        if (maxX <= right)
            maxX = right;
        minX = std::min(minX, x - width * 0.5);
        if (maxY <= bottom)
            maxY = bottom;
        minY = std::min(minY, y - height * 0.5);
    };
    forEachNodeLabel(g, [&](const LayeredNodeLabel &n) { extend(n.x, n.y, n.width, n.height); });
    forEachEdgeLabel(g, [&](const LayeredEdgeLabel &e) {
        // A text without a position would distort the extent with an x and y that no pass has set.
        if (internal(e).hasLabelPosition)
            extend(e.x, e.y, e.width, e.height);
    });
    // Nothing measured (a graph without nodes): the drawing is its margins around the origin.
    if (std::isinf(minX)) {
        minX = 0;
        minY = 0;
    }
    minX -= marginx;
    minY -= marginy;

    forEachNodeLabel(g, [&](LayeredNodeLabel &n) {
        n.x -= minX;
        n.y -= minY;
    });
    forEachEdgeLabel(g, [&](LayeredEdgeLabel &e) {
        for (auto &p : e.points) {
            p.x -= minX;
            p.y -= minY;
        }
        if (internal(e).hasLabelPosition) {
            e.x -= minX;
            e.y -= minY;
        }
    });
    return DrawingSize{marginx + (maxX - minX), marginy + (maxY - minY)};
}

// Box sizes must be final here, and the route must still run from tail to head. Without route
// points, each end aims at the other box's centre, and the route becomes just the two clip points.
void assignNodeIntersects(LayoutGraph &g)
{
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        const auto &nv = g.labelAt(g.tailAt(e));
        const auto &nw = g.labelAt(g.headAt(e));
        if (!label || !nv || !nw)
            return;
        Point p1{nw->x, nw->y};
        Point p2{nv->x, nv->y};
        if (!label->points.empty()) {
            p1 = label->points.front();
            p2 = label->points.back();
        }
        const Point start = GraphUtil::intersectRect(nv->x, nv->y, nv->width, nv->height, p1);
        const Point end = GraphUtil::intersectRect(nw->x, nw->y, nw->width, nw->height, p2);
        label->points.insert(label->points.begin(), start);
        label->points.push_back(end);
    });
}

// Runs after assignNodeIntersects, which pairs the first point with the tail's box and the last
// with the head's.
void reversePointsForReversedEdges(LayoutGraph &g)
{
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
        if (internal(e).reversed)
            std::reverse(e.points.begin(), e.points.end());
    });
}

// Belongs after the other passes. NaN fails the comparisons in translateGraph, so it leaves the
// extent unchanged and stays unnoticed in its label until this check.
void checkFiniteCoordinates(const LayoutGraph &g)
{
    auto finite = [](double value) { return std::isfinite(value); };
    forEachNodeLabel(g, [&](const LayeredNodeLabel &n) {
        if (!(finite(n.x) && finite(n.y) && finite(n.width) && finite(n.height)))
            throw GraphError::nonFiniteCoordinate();
    });
    forEachEdgeLabel(g, [&](const LayeredEdgeLabel &label) {
        if (!finite(label.x) || !finite(label.y))
            throw GraphError::nonFiniteCoordinate();
        for (const auto &p : label.points) {
            if (!finite(p.x) || !finite(p.y))
                throw GraphError::nonFiniteCoordinate();
        }
    });
}

} // namespace mermaid::layered::LayeredLayout
