/*
 * Runs one layered layout from a caller's graph to finished coordinates. layout settles which
 * options object to use, buildLayoutGraph copies the input into a working graph with fresh labels,
 * runLayout takes that copy through the phases, and updateInputGraph carries the results back by
 * name. Under layout both graphs hold the same LayoutOptions object, so settings and drawing size
 * are shared. The phase order is fixed, as later phases read the ranks, dummies and records that
 * earlier ones leave behind.
 */
#include "MermaidLayered/Layout/LayeredLayout.h"

#include "MermaidLayered/Acyclic/Acyclic.h"
#include "MermaidLayered/Layout/CoordinatePasses.h"
#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Layout/LabelPasses.h"
#include "MermaidLayered/Nesting/NestingGraph.h"
#include "MermaidLayered/Normalize/Normalize.h"
#include "MermaidLayered/Normalize/ParentDummyChains.h"
#include "MermaidLayered/Order/Order.h"
#include "MermaidLayered/Position/Position.h"
#include "MermaidLayered/Rank/Rank.h"
#include "MermaidLayered/Util/AddBorderSegments.h"
#include "MermaidLayered/Util/GraphUtil.h"

namespace mermaid::layered {

namespace LayeredLayout {

void layout(LayoutGraph &graph, std::shared_ptr<LayoutOptions> options)
{
    // An explicit argument wins over the options already on the graph. The winner is stored on the
    // graph below, so a later call without an argument picks up that object, ranksep already
    // halved.
    if (!options)
        options = graph.graphLabelAs<LayoutOptions>();
    if (!options)
        options = std::make_shared<LayoutOptions>();
    graph.setGraph(options);

    LayoutGraph layoutGraph = buildLayoutGraph(graph, options);
    runLayout(layoutGraph, *options);
    // A coordinate that is not a finite number would draw nothing sensible: fail instead, so that
    // the caller falls back to a layout of its own.
    checkFiniteCoordinates(layoutGraph);
    updateInputGraph(graph, layoutGraph);
}

LayoutGraph buildLayoutGraph(const LayoutGraph &graph, const std::shared_ptr<LayoutOptions> &options)
{
    LayoutGraph g(GraphOptions{true, true, true});
    g.setGraph(options);

    graph.forEachNodeAt([&](int v) {
        const std::string &name = graph.nameAt(v);
        if (const auto &source = graph.labelAt(v)) {
            auto label = std::make_shared<LayeredNodeLabel>(source->width, source->height);
            label->rank = source->rank;
            label->order = source->order;
            label->x = source->x;
            label->y = source->y;
            const auto &from = internal(*source);
            auto &to = internal(*label);
            to.dummy = from.dummy;
            to.borderType = from.borderType;
            // The edge a dummy stood for, without its label object.
            if (from.origin)
                to.origin = makeOrigin(from.origin->edge, nullptr);
            if (from.extras) {
                auto &extras = to.extra();
                extras.borderTop = from.extras->borderTop;
                extras.borderBottom = from.extras->borderBottom;
                extras.borderLeft = from.extras->borderLeft;
                extras.borderRight = from.extras->borderRight;
                extras.minRank = from.extras->minRank;
                extras.maxRank = from.extras->maxRank;
            }
            g.setNode(name, std::move(label));
        } else {
            g.setNode(name);
        }
        if (graph.isCompound() && graph.parentAt(v) != LayoutGraph::none)
            g.setParent(name, graph.nameAt(graph.parentAt(v)));
    });

    graph.forEachEdgeAt([&](int e) {
        const std::string &v = graph.nameAt(graph.tailAt(e));
        const std::string &w = graph.nameAt(graph.headAt(e));
        const auto &source = graph.edgeLabelAt(e);
        if (!source) {
            g.setEdge(v, w, nullptr, graph.edgeNameAt(e));
            return;
        }
        // The phases change minlen and other label fields in place, so the edge gets a label of
        // its own; sharing the source's would double the caller's minlen on each run.
        auto label = std::make_shared<LayeredEdgeLabel>(source->minlen, source->weight);
        label->width = source->width;
        label->height = source->height;
        label->labelpos = source->labelpos;
        label->labeloffset = source->labeloffset;
        label->x = source->x;
        label->y = source->y;
        label->points = source->points;
        internal(*label).reversed = internal(*source).reversed;
        if (const auto &forwardName = internal(*source).forwardName())
            internal(*label).name().forwardName = forwardName;
        g.setEdge(v, w, std::move(label), graph.edgeNameAt(e));
    });
    return g;
}

void runLayout(LayoutGraph &g, LayoutOptions &o)
{
    // An edge with minlen 1 becomes 2 and a ranksep of 50 becomes 25, so its ends stay 2 * 25 = 50
    // apart while a middle rank opens up for the text.
    LabelPasses::makeSpaceForEdgeLabels(g, o);
    // A self loop has both ends on one rank, so no ranking could give it a positive span. The
    // loops wait in selfEdges until ordering is done.
    const LabelPasses::SelfEdgeMap selfEdges = LabelPasses::removeSelfEdges(g);
    Acyclic::run(g, o.acyclicer);
    const NestingGraph::NestingOptions nesting = NestingGraph::run(g);

    // Ranking sees a graph without compound structure; the nesting reaches it through the border
    // nodes and edges that NestingGraph::run added. The ranks are then copied back by name.
    LayoutGraph rankingCopy = GraphUtil::asNonCompoundGraph(g);
    Rank::run(rankingCopy, o.ranker, o.customRanker);
    rankingCopy.forEachNodeAt([&](int v) {
        const auto &from = rankingCopy.labelAt(v);
        const auto to = g.node(rankingCopy.nameAt(v));
        if (from && to)
            to->rank = from->rank;
    });

    // Proxies go in before the ranks are compacted and shifted, so they move along with the nodes.
    // They come out after normalizeRanks, when their rank matches the numbering that later phases
    // use.
    LabelPasses::injectEdgeLabelProxies(g);
    GraphUtil::removeEmptyRanks(g);
    // Left in, the nesting root and its helper edges would be ordered and positioned like real
    // ones. The border nodes stay, since assignRankMinMax reads their ranks.
    NestingGraph::cleanup(g, nesting);
    GraphUtil::normalizeRanks(g);
    LabelPasses::assignRankMinMax(g);
    LabelPasses::removeEdgeLabelProxies(g);
    const std::vector<std::string> dummyChains = Normalize::run(g);
    ParentDummyChains::run(g, dummyChains);
    AddBorderSegments::run(g);
    Order::run(g, false, o.customOrder);
    LabelPasses::insertSelfEdges(g, selfEdges);
    // Position::run is not given rankdir, so the graph is turned before it and turned back by
    // undoCoordinateSystem once nodes, routes and edge texts have coordinates.
    adjustCoordinateSystem(g, o.rankdir);
    Position::run(g, o.nodesep, o.edgesep, o.ranksep, o.align);
    LabelPasses::positionSelfEdges(g);
    removeBorderNodes(g);
    for (const std::string &firstDummy : dummyChains)
        Normalize::undoChain(g, firstDummy);
    placeRemainingEdgeLabels(g);
    fixupEdgeLabelCoords(g);
    undoCoordinateSystem(g, o.rankdir);
    const DrawingSize size = translateGraph(g, o.marginx, o.marginy);
    assignNodeIntersects(g);
    reversePointsForReversedEdges(g);
    Acyclic::undo(g);

    o.width = size.width;
    o.height = size.height;
    if (const auto label = g.graphLabelAs<LayoutOptions>()) {
        label->width = size.width;
        label->height = size.height;
    }
}

void updateInputGraph(LayoutGraph &graph, const LayoutGraph &layoutGraph)
{
    graph.forEachNodeAt([&](int v) {
        const auto &target = graph.labelAt(v);
        const int at = layoutGraph.indexOf(graph.nameAt(v));
        if (!target || at == LayoutGraph::none || !layoutGraph.labelAt(at))
            return;
        const auto &source = layoutGraph.labelAt(at);
        target->x = source->x;
        target->y = source->y;
        target->rank = source->rank;
        // A compound node takes the box size the layout computed; a leaf keeps the size its caller
        // gave, even if a phase changed the copy's.
        if (!layoutGraph.isLeafAt(at)) {
            target->width = source->width;
            target->height = source->height;
        }
    });
    graph.forEachEdgeAt([&](int e) {
        const auto &target = graph.edgeLabelAt(e);
        if (!target)
            return;
        // The lookup by tail, head and name relies on Acyclic::undo having turned reversed edges
        // back and positionSelfEdges having restored the loops.
        const auto source =
            layoutGraph.edge(graph.nameAt(graph.tailAt(e)), graph.nameAt(graph.headAt(e)), graph.edgeNameAt(e));
        if (!source)
            return;
        target->points = source->points;
        target->x = source->x;
        target->y = source->y;
    });
    const auto from = layoutGraph.graphLabelAs<LayoutOptions>();
    const auto to = graph.graphLabelAs<LayoutOptions>();
    if (from && to) {
        to->width = from->width;
        to->height = from->height;
    }
}

} // namespace LayeredLayout

void layout(LayoutGraph &graph, std::shared_ptr<LayoutOptions> options)
{
    LayeredLayout::layout(graph, std::move(options));
}

} // namespace mermaid::layered
