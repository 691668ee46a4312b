/*
 * Reserves room for edge texts and self loops during the layout, then writes the results back to
 * the edge labels. makeSpaceForEdgeLabels runs while the loops are still in the graph, since
 * fixupEdgeLabelCoords later takes the offset off their texts too. Proxies are injected once nodes
 * have ranks and removed when the ranks are settled. Loops leave through removeSelfEdges, return
 * as placeholder nodes in insertSelfEdges and become edges again in positionSelfEdges, with origin
 * linking each dummy to its edge.
 */
#include "MermaidLayered/Layout/LabelPasses.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered::LabelPasses {

using Dummy = LayeredNodeLabel::DummyType;
using Direction = LayoutOptions::RankDirection;
using Point = LayeredEdgeLabel::Point;

// Halving ranksep while doubling minlen keeps the distance and frees a middle rank for the text:
// ranksep 50 with minlen 1 becomes 25 with 2. Run it once per layout, since each run halves again.
void makeSpaceForEdgeLabels(LayoutGraph &g, LayoutOptions &options)
{
    options.ranksep = options.ranksep * 0.5;
    const bool vertical = options.rankdir == Direction::topBottom || options.rankdir == Direction::bottomTop;
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        if (!label)
            return;
        label->minlen = label->minlen * 2;
        // The offset pads the size across the edge. In left-right layouts that is the height,
        // which adjustCoordinateSystem later turns into width.
        if (label->labelpos != LayeredNodeLabel::LabelPosition::center) {
            if (vertical)
                label->width = label->width + label->labeloffset;
            else
                label->height = label->height + label->labeloffset;
        }
    });
}

SelfEdgeMap removeSelfEdges(LayoutGraph &g)
{
    SelfEdgeMap result;
    std::vector<int> loops;
    g.forEachEdgeAt([&](int e) {
        if (g.tailAt(e) == g.headAt(e) && g.edgeLabelAt(e))
            loops.push_back(e);
    });
    for (const int e : loops) {
        result[g.nameAt(g.tailAt(e))].push_back(SelfEdge{g.edgeAt(e), g.edgeLabelAt(e)});
        g.removeEdgeAt(e);
    }
    return result;
}

void injectEdgeLabelProxies(LayoutGraph &g)
{
    std::vector<int> withText;
    g.forEachEdgeAt([&](int e) {
        const auto &label = g.edgeLabelAt(e);
        if (label && label->width > 0 && label->height > 0 && g.labelAt(g.tailAt(e)) && g.labelAt(g.headAt(e)))
            withText.push_back(e);
    });
    for (const int e : withText) {
        const int64_t vRank = g.labelAt(g.tailAt(e))->rank;
        const int64_t wRank = g.labelAt(g.headAt(e))->rank;
        auto proxy = std::make_shared<LayeredNodeLabel>(0, 0);
        internal(*proxy).dummy = Dummy::edgeProxy;
        internal(*proxy).origin = makeOrigin(g.edgeAt(e), nullptr);
        // The division rounds toward the tail: ranks 2 and 6 give 4, 2 and 5 give 3. If node ranks
        // change later, the proxy's changes with them, and removeEdgeLabelProxies reads the
        // result.
        proxy->rank = vRank + (wRank - vRank) / 2;
        g.ensureNode(GraphUtil::uniqueId(g, "_ep"), std::move(proxy));
    }
}

// Needs settled ranks. removeBorderNodes later uses maxRank to choose the border pair it starts
// from.
void assignRankMinMax(LayoutGraph &g)
{
    if (!g.isCompound())
        return;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (!label || !internal(*label).extras)
            return;
        auto &extras = internal(*label).extra();
        if (!extras.borderTop || !extras.borderBottom)
            return;
        const auto top = g.node(*extras.borderTop);
        const auto bottom = g.node(*extras.borderBottom);
        if (!top || !bottom)
            return;
        extras.minRank = top->rank;
        extras.maxRank = bottom->rank;
    });
}

void removeEdgeLabelProxies(LayoutGraph &g)
{
    std::vector<int> proxies;
    g.forEachNodeAt([&](int v) {
        const auto &label = g.labelAt(v);
        if (!label || internal(*label).dummy != Dummy::edgeProxy)
            return;
        if (const auto &origin = internal(*label).origin) {
            if (const auto edgeLabel = g.edge(origin->edge))
                internal(*edgeLabel).labelRank = label->rank;
        }
        proxies.push_back(v);
    });
    for (const int v : proxies)
        g.removeNodeAt(v);
}

// Each loop takes the order right after its node and pushes the rest of the layer along: in a, b,
// c with two loops on b, the placeholders get 2 and 3, and c moves from 2 to 4.
void insertSelfEdges(LayoutGraph &g, const SelfEdgeMap &selfEdges)
{
    std::vector<const std::vector<SelfEdge> *> loopsOf(static_cast<std::size_t>(g.nodeIndexEnd()), nullptr);
    for (const auto &[v, loops] : selfEdges) {
        if (const int i = g.indexOf(v); i != LayoutGraph::none)
            loopsOf[static_cast<std::size_t>(i)] = &loops;
    }
    // The layers are taken before any placeholder is added, so their indices fit loopsOf.
    const IndexLayering layers = GraphUtil::layerMatrixAt(g);
    for (const auto &layer : layers) {
        int64_t shift = 0;
        for (std::size_t index = 0; index < layer.size(); ++index) {
            const int v = layer[index];
            const auto node = g.labelAt(v);
            if (!node)
                continue;
            const auto i = static_cast<int64_t>(index);
            node->order = i + shift;
            const auto *loops = loopsOf[static_cast<std::size_t>(v)];
            if (!loops)
                continue;
            for (const SelfEdge &selfEdge : *loops) {
                ++shift;
                auto placeholder = std::make_shared<LayeredNodeLabel>(selfEdge.label->width, selfEdge.label->height);
                placeholder->rank = node->rank;
                placeholder->order = i + shift;
                internal(*placeholder).dummy = Dummy::selfedge;
                internal(*placeholder).origin = makeOrigin(selfEdge.edge, selfEdge.label);
                g.ensureNode(GraphUtil::uniqueId(g, "_se"), std::move(placeholder));
            }
        }
    }
}

void positionSelfEdges(LayoutGraph &g)
{
    std::vector<int> placeholders;
    g.forEachNodeAt([&](int u) {
        const auto &d = g.labelAt(u);
        if (d && internal(*d).dummy == Dummy::selfedge && internal(*d).origin && internal(*d).origin->label)
            placeholders.push_back(u);
    });
    for (const int u : placeholders) {
        const auto d = g.labelAt(u);
        // This copy keeps the edge and its label alive after the placeholder is removed below.
        const auto origin = internal(*d).origin;
        const Edge &edge = origin->edge;
        const int v = g.indexOf(edge.v);
        if (v == LayoutGraph::none || !g.labelAt(v))
            continue;
        const auto n = g.labelAt(v);
        const auto &label = origin->label;
        g.setEdge(edge.v, edge.w, label, edge.name);
        // The route bulges from the node's right side to the placeholder's centre. For a node at x
        // 50, 100 wide, and a placeholder at 160, xr is 100 and dx 60, so the points have x 140,
        // 150, 160, 150, 140. assignNodeIntersects adds the ends on the box.
        const double dy = n->height * 0.5;
        const double xr = n->x + n->width * 0.5;
        const double dx = d->x - xr;
        g.removeNodeAt(u);
        label->points = {
            Point{xr + (dx + dx) / 3, n->y - dy},
            Point{xr + dx * 5 / 6, n->y - dy},
            Point{xr + dx, n->y},
            Point{xr + dx * 5 / 6, n->y + dy},
            Point{xr + (dx + dx) / 3, n->y + dy},
        };
        label->x = d->x;
        label->y = d->y;
        internal(*label).hasLabelPosition = true;
    }
}

} // namespace mermaid::layered::LabelPasses
