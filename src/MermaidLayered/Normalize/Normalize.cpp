#include "MermaidLayered/Normalize/Normalize.h"

#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered::Normalize {

namespace {

using Dummy = LayeredNodeLabel::DummyType;

void normalizeEdge(LayoutGraph &g, const Edge &e, std::vector<std::string> &dummyChains)
{
    const auto vLabel = g.node(e.v);
    const auto wLabel = g.node(e.w);
    const auto label = g.edge(e);
    if (!vLabel || !wLabel || !label)
        return;
    const int64_t vRank = vLabel->rank;
    const int64_t wRank = wLabel->rank;
    if (wRank == vRank + 1)
        return;
    label->points.clear();
    // Ranks that do not increase (an edge that touches a subgraph, which ranking leaves out, or a
    // ranking the layout did not make) give no dummies: the edge stays with its own label, so that
    // cycle removal can undo it and the caller gets its route back.
    if (wRank <= vRank)
        return;

    g.removeEdge(e);
    const int64_t labelRank = label->labelRank ? *label->labelRank : (vRank + wRank) / 2;
    const auto chainEdge = [&label]() { return std::make_shared<LayeredEdgeLabel>(1, label->weight); };

    std::string previous = e.v;
    bool first = true;
    for (int64_t r = vRank + 1; r < wRank; ++r) {
        auto dummy = std::make_shared<LayeredNodeLabel>(0, 0);
        dummy->dummy = Dummy::edge;
        dummy->rank = r;
        dummy->edgeSource = e.v;
        dummy->edgeTarget = e.w;
        dummy->edgeName = e.name;
        dummy->edgeLabel = label;
        dummy->edgeObj = e;
        if (r == labelRank && (label->width > 0 || label->height > 0)) {
            dummy->dummy = Dummy::edgeLabel;
            dummy->width = label->width;
            dummy->height = label->height;
            dummy->labelpos = label->labelpos;
        }
        const std::string name = GraphUtil::uniqueId(g, "_d");
        g.setNode(name, dummy);
        g.setEdge(previous, name, chainEdge(), e.name);
        if (first) {
            dummyChains.push_back(name);
            first = false;
        }
        previous = name;
    }
    g.setEdge(previous, e.w, chainEdge(), e.name);
}

} // namespace

std::vector<std::string> run(LayoutGraph &g)
{
    std::vector<std::string> dummyChains;
    for (const auto &e : g.edges())
        normalizeEdge(g, e, dummyChains);
    return dummyChains;
}

void undoChain(LayoutGraph &g, const std::string &firstDummy)
{
    std::string u = firstDummy;
    auto d = g.node(u);
    if (!d || !d->edgeLabel || !d->edgeObj)
        return;
    const auto label = d->edgeLabel;
    const Edge edge = *d->edgeObj;
    g.setEdge(edge.v, edge.w, label, edge.name);
    while (d && d->dummy) {
        const auto successors = g.successors(u);
        if (!successors || successors->empty())
            break;
        const std::string next = successors->front();
        g.removeNode(u);
        label->points.push_back(LayeredEdgeLabel::Point{d->x, d->y});
        if (d->dummy == Dummy::edgeLabel) {
            label->x = d->x;
            label->y = d->y;
            label->width = d->width;
            label->height = d->height;
            label->hasLabelPosition = true;
        }
        u = next;
        d = g.node(u);
    }
}

void undo(LayoutGraph &g, const std::vector<std::string> &dummyChains)
{
    for (const auto &first : dummyChains)
        undoChain(g, first);
}

} // namespace mermaid::layered::Normalize
