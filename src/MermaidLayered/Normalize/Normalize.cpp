/*
 * Long edges are taken out of the graph and replaced by a path through new nodes, whose shared
 * origin record lets the undo put the edge back. run() returns the names of the first nodes;
 * undo() or undoChain() starts from such a name and follows out-edges to the far end. The original
 * edge label survives the round trip: run() empties its points, and the undo fills them from the x
 * and y the dummies hold by then.
 */
#include "MermaidLayered/Normalize/Normalize.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered::Normalize {

namespace {

using Dummy = LayeredNodeLabel::DummyType;
constexpr int none = LayoutGraph::none;

void normalizeEdge(LayoutGraph &g, int e, std::vector<std::string> &dummyChains)
{
    const int v = g.tailAt(e);
    const int w = g.headAt(e);
    const auto &vLabel = g.labelAt(v);
    const auto &wLabel = g.labelAt(w);
    const auto label = g.edgeLabelAt(e);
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

    // The name and the origin record are read before the removal, since index e no longer stands
    // for this edge afterwards.
    const std::optional<std::string> name = g.edgeNameAt(e);
    // Every dummy of the edge shares one record of the edge and its label.
    const auto origin = makeOrigin(g.edgeAt(e), label);
    g.removeEdgeAt(e);
    const auto &fields = internal(*label);
    // Without a label rank of its own the text goes to the middle: ranks 2 and 7 give 4, one of
    // the dummies 3 to 6. A label rank outside the dummies' ranks matches none of them, and no
    // dummy then carries the text.
    const int64_t labelRank = fields.labelRank ? *fields.labelRank : (vRank + wRank) / 2;
    const bool hasText = label->width > 0 || label->height > 0;

    int previous = v;
    for (int64_t r = vRank + 1; r < wRank; ++r) {
        auto dummy = std::make_shared<LayeredNodeLabel>(0, 0);
        dummy->rank = r;
        auto &dummyFields = internal(*dummy);
        dummyFields.dummy = Dummy::edge;
        dummyFields.origin = origin;
        if (r == labelRank && hasText) {
            dummyFields.dummy = Dummy::edgeLabel;
            dummy->width = label->width;
            dummy->height = label->height;
            dummyFields.labelpos = label->labelpos;
        }
        const int d = g.ensureNode(GraphUtil::uniqueId(g, "_d"), std::move(dummy));
        g.setEdgeAt(previous, d, std::make_shared<LayeredEdgeLabel>(1, label->weight), name);
        if (previous == v)
            dummyChains.push_back(g.nameAt(d));
        previous = d;
    }
    g.setEdgeAt(previous, w, std::make_shared<LayeredEdgeLabel>(1, label->weight), name);
}

} // namespace

std::vector<std::string> run(LayoutGraph &g)
{
    std::vector<std::string> dummyChains;
    // Fixed before the first split, so that edges appended past it are not visited; a chain edge
    // spans one rank and needs no split.
    const int edgeEnd = g.edgeIndexEnd();
    // Room for every dummy and chain edge at once.
    std::size_t dummies = 0;
    std::size_t chainEdges = 0;
    g.forEachEdgeAt([&](int e) {
        const auto &v = g.labelAt(g.tailAt(e));
        const auto &w = g.labelAt(g.headAt(e));
        // The same test as in normalizeEdge: an edge from rank 1 to rank 4 takes 2 dummies and 3
        // chain edges.
        if (v && w && g.edgeLabelAt(e) && w->rank > v->rank + 1) {
            dummies += static_cast<std::size_t>(w->rank - v->rank - 1);
            chainEdges += static_cast<std::size_t>(w->rank - v->rank);
        }
    });
    g.reserve(static_cast<std::size_t>(g.nodeIndexEnd()) + dummies, static_cast<std::size_t>(edgeEnd) + chainEdges);
    for (int e = 0; e < edgeEnd; ++e) {
        if (g.hasEdgeAt(e))
            normalizeEdge(g, e, dummyChains);
    }
    return dummyChains;
}

void undoChain(LayoutGraph &g, const std::string &firstDummy)
{
    int u = g.indexOf(firstDummy);
    if (u == none || !g.labelAt(u))
        return;
    const auto origin = internal(*g.labelAt(u)).origin;
    if (!origin || !origin->label)
        return;
    const auto &label = origin->label;
    const Edge &edge = origin->edge;
    g.setEdge(edge.v, edge.w, label, edge.name);
    // Ends at the edge's head, which is not a dummy, and so collects the points from tail to head.
    while (u != none && g.labelAt(u) && internal(*g.labelAt(u)).dummy) {
        const int out = g.firstOutAt(u);
        if (out == none)
            break;
        // The next node and the label are fetched first, because removing u takes its out-edge
        // with it.
        const int next = g.headAt(out);
        const auto d = g.labelAt(u);
        g.removeNodeAt(u);
        label->points.push_back(LayeredEdgeLabel::Point{d->x, d->y});
        if (internal(*d).dummy == Dummy::edgeLabel) {
            label->x = d->x;
            label->y = d->y;
            label->width = d->width;
            label->height = d->height;
            internal(*label).hasLabelPosition = true;
        }
        u = next;
    }
}

void undo(LayoutGraph &g, const std::vector<std::string> &dummyChains)
{
    for (const auto &first : dummyChains)
        undoChain(g, first);
}

} // namespace mermaid::layered::Normalize
