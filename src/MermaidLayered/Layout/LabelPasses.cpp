#include "MermaidLayered/Layout/LabelPasses.h"

#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered::LabelPasses {

using Dummy = LayeredNodeLabel::DummyType;
using Direction = LayoutOptions::RankDirection;
using Point = LayeredEdgeLabel::Point;

void makeSpaceForEdgeLabels(LayoutGraph &g, LayoutOptions &options)
{
    options.ranksep = options.ranksep * 0.5;
    for (const auto &e : g.edges()) {
        const auto label = g.edge(e);
        if (!label)
            continue;
        label->minlen = label->minlen * 2;
        if (label->labelpos != LayeredNodeLabel::LabelPosition::center) {
            if (options.rankdir == Direction::topBottom || options.rankdir == Direction::bottomTop)
                label->width = label->width + label->labeloffset;
            else
                label->height = label->height + label->labeloffset;
        }
    }
}

SelfEdgeMap removeSelfEdges(LayoutGraph &g)
{
    SelfEdgeMap result;
    for (const auto &e : g.edges()) {
        if (e.v != e.w)
            continue;
        auto label = g.edge(e);
        if (!label)
            continue;
        result[e.v].push_back(SelfEdge{e, std::move(label)});
        g.removeEdge(e);
    }
    return result;
}

void injectEdgeLabelProxies(LayoutGraph &g)
{
    for (const auto &e : g.edges()) {
        const auto label = g.edge(e);
        if (!label || !(label->width > 0) || !(label->height > 0))
            continue;
        const auto v = g.node(e.v);
        const auto w = g.node(e.w);
        if (!v || !w)
            continue;
        auto proxy = std::make_shared<LayeredNodeLabel>(0, 0);
        proxy->dummy = Dummy::edgeProxy;
        proxy->rank = v->rank + (w->rank - v->rank) / 2;
        proxy->edgeRef = e;
        g.setNode(GraphUtil::uniqueId(g, "_ep"), proxy);
    }
}

void assignRankMinMax(LayoutGraph &g)
{
    if (!g.isCompound())
        return;
    for (const auto &v : g.nodes()) {
        const auto label = g.node(v);
        if (!label || !label->borderTop || !label->borderBottom)
            continue;
        const auto top = g.node(*label->borderTop);
        const auto bottom = g.node(*label->borderBottom);
        if (!top || !bottom)
            continue;
        label->minRank = top->rank;
        label->maxRank = bottom->rank;
    }
}

void removeEdgeLabelProxies(LayoutGraph &g)
{
    std::vector<std::string> proxies;
    for (const auto &v : g.nodes()) {
        const auto label = g.node(v);
        if (!label || label->dummy != Dummy::edgeProxy)
            continue;
        if (label->edgeRef) {
            if (const auto edgeLabel = g.edge(*label->edgeRef))
                edgeLabel->labelRank = label->rank;
        }
        proxies.push_back(v);
    }
    for (const auto &v : proxies)
        g.removeNode(v);
}

void insertSelfEdges(LayoutGraph &g, const SelfEdgeMap &selfEdges)
{
    const Layering layers = GraphUtil::buildLayerMatrix(g);
    for (const auto &layer : layers) {
        int64_t shift = 0;
        for (std::size_t index = 0; index < layer.size(); ++index) {
            const auto &v = layer[index];
            const auto node = g.node(v);
            if (!node)
                continue;
            const auto i = static_cast<int64_t>(index);
            node->order = i + shift;
            const auto found = selfEdges.find(v);
            if (found == selfEdges.end())
                continue;
            for (const SelfEdge &selfEdge : found->second) {
                ++shift;
                auto placeholder = std::make_shared<LayeredNodeLabel>(selfEdge.label->width, selfEdge.label->height);
                placeholder->rank = node->rank;
                placeholder->order = i + shift;
                placeholder->dummy = Dummy::selfedge;
                placeholder->edgeObj = selfEdge.edge;
                placeholder->edgeLabel = selfEdge.label;
                g.setNode(GraphUtil::uniqueId(g, "_se"), placeholder);
            }
        }
    }
}

void positionSelfEdges(LayoutGraph &g)
{
    for (const auto &u : g.nodes()) {
        const auto d = g.node(u);
        if (!d || d->dummy != Dummy::selfedge || !d->edgeObj || !d->edgeLabel)
            continue;
        const Edge edge = *d->edgeObj;
        const auto n = g.node(edge.v);
        if (!n)
            continue;
        const auto label = d->edgeLabel;
        g.setEdge(edge.v, edge.w, label, edge.name);
        const double dy = n->height * 0.5;
        const double xr = n->x + n->width * 0.5;
        const double dx = d->x - xr;
        g.removeNode(u);
        label->points = {
            Point{xr + (dx + dx) / 3, n->y - dy},
            Point{xr + dx * 5 / 6, n->y - dy},
            Point{xr + dx, n->y},
            Point{xr + dx * 5 / 6, n->y + dy},
            Point{xr + (dx + dx) / 3, n->y + dy},
        };
        label->x = d->x;
        label->y = d->y;
        label->hasLabelPosition = true;
    }
}

} // namespace mermaid::layered::LabelPasses
