#include "MermaidLayered/Layout/LayeredLayout.h"

#include "MermaidLayered/Acyclic/Acyclic.h"
#include "MermaidLayered/Layout/CoordinatePasses.h"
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

    for (const std::string &v : graph.nodes()) {
        if (const auto source = graph.node(v)) {
            auto label = std::make_shared<LayeredNodeLabel>(source->width, source->height);
            label->rank = source->rank;
            label->order = source->order;
            label->x = source->x;
            label->y = source->y;
            label->dummy = source->dummy;
            label->edgeSource = source->edgeSource;
            label->edgeTarget = source->edgeTarget;
            label->edgeName = source->edgeName;
            label->borderType = source->borderType;
            label->borderTop = source->borderTop;
            label->borderBottom = source->borderBottom;
            label->borderLeft = source->borderLeft;
            label->borderRight = source->borderRight;
            label->minRank = source->minRank;
            label->maxRank = source->maxRank;
            g.setNode(v, std::move(label));
        } else {
            g.setNode(v);
        }
        if (graph.isCompound()) {
            if (const auto parent = graph.parent(v))
                g.setParent(v, parent);
        }
    }

    for (const Edge &e : graph.edges()) {
        const auto source = graph.edge(e);
        if (!source) {
            g.setEdge(e.v, e.w, nullptr, e.name);
            continue;
        }
        auto label = std::make_shared<LayeredEdgeLabel>(source->minlen, source->weight);
        label->width = source->width;
        label->height = source->height;
        label->labelpos = source->labelpos;
        label->labeloffset = source->labeloffset;
        label->x = source->x;
        label->y = source->y;
        label->points = source->points;
        label->reversed = source->reversed;
        label->forwardName = source->forwardName;
        g.setEdge(e.v, e.w, std::move(label), e.name);
    }
    return g;
}

void runLayout(LayoutGraph &g, LayoutOptions &o)
{
    LabelPasses::makeSpaceForEdgeLabels(g, o);
    const LabelPasses::SelfEdgeMap selfEdges = LabelPasses::removeSelfEdges(g);
    Acyclic::run(g, o.acyclicer);
    const NestingGraph::NestingOptions nesting = NestingGraph::run(g);

    LayoutGraph rankingCopy = GraphUtil::asNonCompoundGraph(g);
    Rank::run(rankingCopy, o.ranker, o.customRanker);
    for (const std::string &v : rankingCopy.nodes()) {
        const auto from = rankingCopy.node(v);
        const auto to = g.node(v);
        if (from && to)
            to->rank = from->rank;
    }

    LabelPasses::injectEdgeLabelProxies(g);
    GraphUtil::removeEmptyRanks(g);
    NestingGraph::cleanup(g, nesting);
    GraphUtil::normalizeRanks(g);
    LabelPasses::assignRankMinMax(g);
    LabelPasses::removeEdgeLabelProxies(g);
    const std::vector<std::string> dummyChains = Normalize::run(g);
    ParentDummyChains::run(g, dummyChains);
    AddBorderSegments::run(g);
    Order::run(g, false, o.customOrder);
    LabelPasses::insertSelfEdges(g, selfEdges);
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
    for (const std::string &v : graph.nodes()) {
        const auto target = graph.node(v);
        const auto source = layoutGraph.node(v);
        if (!target || !source)
            continue;
        target->x = source->x;
        target->y = source->y;
        target->rank = source->rank;
        if (!layoutGraph.isLeaf(v)) {
            target->width = source->width;
            target->height = source->height;
        }
    }
    for (const Edge &e : graph.edges()) {
        const auto target = graph.edge(e);
        const auto source = layoutGraph.edge(e.v, e.w, e.name);
        if (!target || !source)
            continue;
        target->points = source->points;
        target->x = source->x;
        target->y = source->y;
    }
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
