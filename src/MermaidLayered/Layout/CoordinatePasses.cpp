#include "MermaidLayered/Layout/CoordinatePasses.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid::layered::LayeredLayout {

namespace {

using RankDirection = LayoutOptions::RankDirection;

template<typename Fn>
void forEachNodeLabel(const LayoutGraph &g, Fn fn)
{
    for (const std::string &v : g.nodes()) {
        if (auto label = g.node(v))
            fn(*label);
    }
}

template<typename Fn>
void forEachEdgeLabel(const LayoutGraph &g, Fn fn)
{
    for (const Edge &e : g.edges()) {
        if (auto label = g.edge(e))
            fn(*label);
    }
}

} // namespace

void adjustCoordinateSystem(LayoutGraph &g, RankDirection rankdir)
{
    if (rankdir != RankDirection::leftRight && rankdir != RankDirection::rightLeft)
        return;
    forEachNodeLabel(g, [](LayeredNodeLabel &n) {
        std::swap(n.width, n.height);
        // A self loop is out of the graph until its placeholder is routed; its text must enter the
        // layout's frame now like every other edge's, since the way back swaps it with the rest.
        if (n.dummy == LayeredNodeLabel::DummyType::selfedge && n.edgeLabel)
            std::swap(n.edgeLabel->width, n.edgeLabel->height);
    });
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) { std::swap(e.width, e.height); });
}

void removeBorderNodes(LayoutGraph &g)
{
    for (const std::string &v : g.nodes()) {
        if (g.isLeaf(v))
            continue;
        const auto n = g.node(v);
        if (!n || !n->borderTop || !n->borderBottom)
            continue;
        const auto top = g.node(*n->borderTop);
        const auto bottom = g.node(*n->borderBottom);
        if (!top || !bottom)
            continue;
        int64_t rank = 0;
        if (n->maxRank)
            rank = *n->maxRank;
        else if (!n->borderLeft.empty())
            rank = n->borderLeft.rbegin()->first;
        const auto leftName = n->borderLeft.find(rank);
        const auto rightName = n->borderRight.find(rank);
        if (leftName == n->borderLeft.end() || rightName == n->borderRight.end())
            continue;
        const auto left = g.node(leftName->second);
        const auto right = g.node(rightName->second);
        if (!left || !right)
            continue;
        // The border chains need not be straight: the last rank may keep its initial order, where
        // the borders can stand closer together than on the ranks that hold the members. Take the
        // outermost left and right border of every positioned rank, so that the box holds them all.
        double leftX = left->x;
        double rightX = right->x;
        for (const auto &[borderRank, name] : n->borderLeft) {
            const auto border = g.node(name);
            if (border && border->rank >= 0)
                leftX = std::min(leftX, border->x);
        }
        for (const auto &[borderRank, name] : n->borderRight) {
            const auto border = g.node(name);
            if (border && border->rank >= 0)
                rightX = std::max(rightX, border->x);
        }
        n->width = std::abs(rightX - leftX);
        n->height = std::abs(bottom->y - top->y);
        n->x = leftX + n->width * 0.5;
        n->y = top->y + n->height * 0.5;
    }

    std::vector<std::string> borders;
    for (const std::string &v : g.nodes()) {
        const auto label = g.node(v);
        if (label && label->dummy == LayeredNodeLabel::DummyType::border)
            borders.push_back(v);
    }
    for (const std::string &v : borders)
        g.removeNode(v);
}

void placeRemainingEdgeLabels(LayoutGraph &g)
{
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        if (!label || label->hasLabelPosition || !(label->width > 0 || label->height > 0))
            continue;
        const auto nv = g.node(e.v);
        const auto nw = g.node(e.w);
        if (!nv || !nw)
            continue;
        LayeredEdgeLabel::Point at;
        const auto &points = label->points;
        if (!points.empty()) {
            const std::size_t middle = points.size() / 2;
            at = points.size() % 2 != 0
                     ? points[middle]
                     : LayeredEdgeLabel::Point{(points[middle - 1].x + points[middle].x) * 0.5,
                                               (points[middle - 1].y + points[middle].y) * 0.5};
        } else if (nv->x != nw->x || nv->y != nw->y) {
            const auto from = clipAtBox(nv->x, nv->y, nv->width, nv->height, {nw->x, nw->y});
            const auto to = clipAtBox(nw->x, nw->y, nw->width, nw->height, {nv->x, nv->y});
            at = {(from.x + to.x) * 0.5, (from.y + to.y) * 0.5};
        } else {
            // Ends on one centre cannot be clipped; the layout fails when it clips them.
            continue;
        }
        label->x = at.x;
        label->y = at.y;
        label->hasLabelPosition = true;
    }
}

void fixupEdgeLabelCoords(LayoutGraph &g)
{
    using LabelPosition = LayeredNodeLabel::LabelPosition;
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
        if (!e.hasLabelPosition)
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
        if (e.hasLabelPosition)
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
        if (e.hasLabelPosition) {
            e.x -= minX;
            e.y -= minY;
        }
    });
    return DrawingSize{marginx + (maxX - minX), marginy + (maxY - minY)};
}

LayeredEdgeLabel::Point clipAtBox(double cx, double cy, double width, double height, const LayeredEdgeLabel::Point &point)
{
    const double dx = point.x - cx;
    const double dy = point.y - cy;
    if (dx == 0 && dy == 0)
        throw GraphError::intersectionAtRectangleCenter();
    const double hw = width * 0.5;
    const double hh = height * 0.5;
    double sx = 0;
    double sy = 0;
    if (std::abs(dy) * hw > std::abs(dx) * hh) {
        sy = dy < 0 ? -hh : hh;
        sx = sy * dx / dy;
    } else if (dx == 0) {
        // Only a box without width gets here: the line runs straight up or down its centre line.
        sy = dy < 0 ? -hh : hh;
    } else {
        sx = dx < 0 ? -hw : hw;
        sy = sx * dy / dx;
    }
    return LayeredEdgeLabel::Point{cx + sx, cy + sy};
}

void assignNodeIntersects(LayoutGraph &g)
{
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        const auto nv = g.node(e.v);
        const auto nw = g.node(e.w);
        if (!label || !nv || !nw)
            continue;
        LayeredEdgeLabel::Point p1{nw->x, nw->y};
        LayeredEdgeLabel::Point p2{nv->x, nv->y};
        if (!label->points.empty()) {
            p1 = label->points.front();
            p2 = label->points.back();
        }
        const auto start = clipAtBox(nv->x, nv->y, nv->width, nv->height, p1);
        const auto end = clipAtBox(nw->x, nw->y, nw->width, nw->height, p2);
        label->points.insert(label->points.begin(), start);
        label->points.push_back(end);
    }
}

void reversePointsForReversedEdges(LayoutGraph &g)
{
    forEachEdgeLabel(g, [](LayeredEdgeLabel &e) {
        if (e.reversed)
            std::reverse(e.points.begin(), e.points.end());
    });
}

void checkFiniteCoordinates(const LayoutGraph &g)
{
    auto finite = [](double value) { return std::isfinite(value); };
    for (const std::string &v : g.nodes()) {
        const auto n = g.node(v);
        if (n && !(finite(n->x) && finite(n->y) && finite(n->width) && finite(n->height)))
            throw GraphError::nonFiniteCoordinate();
    }
    for (const Edge &e : g.edges()) {
        const auto label = g.edge(e);
        if (!label)
            continue;
        if (!finite(label->x) || !finite(label->y))
            throw GraphError::nonFiniteCoordinate();
        for (const auto &p : label->points) {
            if (!finite(p.x) || !finite(p.y))
                throw GraphError::nonFiniteCoordinate();
        }
    }
}

} // namespace mermaid::layered::LayeredLayout
