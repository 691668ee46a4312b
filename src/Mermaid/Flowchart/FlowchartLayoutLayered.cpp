#include "Mermaid/Flowchart/FlowchartLayoutLayered.h"

#include "Mermaid/Core/Geometry.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Flowchart/FlowchartFonts.h"
#include "Mermaid/Flowchart/FlowchartLayout.h"
#include "Mermaid/Flowchart/LayeredRankDirection.h"
#include "Mermaid/Flowchart/SubgraphTree.h"

#include "MermaidLayered/Layout/LayeredLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mermaid::FlowchartLayoutLayered {

namespace {

using namespace mermaid::layered;

constexpr double margin = 16;

// Subgraphs enter the graph under ids no parsed id can take, so that a node and a subgraph of
// the same name stay two graph nodes.
std::string subgraphGraphID(const QString &id)
{
    return "\x1fsubgraph:" + id.toStdString();
}

std::string edgeName(int index)
{
    // Appended rather than "e" + std::to_string(index): GCC 12 sees a memcpy of impossible size
    // in the insertion at the front that the operator inlines (-Wstringop-overflow) and warns.
    std::string name = "e";
    name += std::to_string(index);
    return name;
}

int minimumLength(const FlowEdge &edge)
{
    return edge.length < 2 ? 1 : edge.length;
}

bool hasText(const std::optional<QString> &label)
{
    return label && !label->isEmpty();
}

// The ranks a ranking of least total edge length (as the layered layout's) is likely to give, so
// that the nodes it makes can be counted beforehand: the built-in layout's longest-path ranks,
// then, from the bottom up, each node with no more incoming than outgoing edges pulled down
// towards its successors, which shortens its edges in all. An estimate, never above the
// longest-path ranks' total length.
FlowchartLayout::Ranks estimatedRanks(const FlowchartAST &chart, const std::vector<FlowEdge> &edges)
{
    const QSet<FlowchartLayout::EdgeKey> reversed =
        FlowchartLayout::breakCycles(chart.nodeOrder, FlowchartLayout::buildAdjacency(chart.nodeOrder, edges));
    FlowchartLayout::Ranks ranks = FlowchartLayout::assignRanks(chart.nodeOrder, edges, reversed);
    // Each node's edges as the ranking orients them: the lower end and the length of those below.
    QHash<QString, std::vector<std::pair<QString, int>>> below;
    QHash<QString, int> incoming;
    for (const FlowEdge &edge : edges) {
        const bool turned = reversed.contains(FlowchartLayout::EdgeKey{edge.from, edge.to});
        below[turned ? edge.to : edge.from].emplace_back(turned ? edge.from : edge.to, minimumLength(edge));
        ++incoming[turned ? edge.from : edge.to];
    }
    QStringList bottomUp = chart.nodeOrder;
    std::stable_sort(bottomUp.begin(), bottomUp.end(),
                     [&ranks](const QString &a, const QString &b) { return ranks.value(a) > ranks.value(b); });
    for (const QString &id : bottomUp) {
        const auto found = below.constFind(id);
        if (found == below.constEnd() || incoming.value(id) > int(found->size()))
            continue;
        int lowest = std::numeric_limits<int>::max();
        for (const auto &[lower, length] : *found)
            lowest = std::min(lowest, ranks.value(lower) - length);
        if (lowest > ranks.value(id))
            ranks[id] = lowest;
    }
    return ranks;
}

// Refuses a chart whose layout graph would grow past the bound. The layered layout spreads every
// rank over 2 × (2h + 1) ranks of its own for h levels of subgraph nesting (two for edge labels),
// puts a dummy node on each rank an edge crosses and two border nodes on each rank a subgraph
// spans. Edges are counted at the length their ends' estimated ranks give them (at least their
// own), subgraphs at the ranks their members cover: a chart whose edges must run past many ranks
// costs far more than its node count suggests.
void refuseWhenTooLarge(const FlowchartAST &chart, const SubgraphTree &tree)
{
    const qint64 nesting = 2 * qint64(tree.nestingLevels()) + 1;
    const qint64 base = chart.nodeOrder.size() + 2 * nesting * qint64(tree.ids().size());
    std::vector<FlowEdge> edges;
    qint64 size = base;
    for (const FlowEdge &edge : chart.edges) {
        if (size > maximumGraphSize)
            break;
        if (edge.from != edge.to) {
            edges.push_back(edge);
            size += 2 * qint64(minimumLength(edge)) * nesting;
        }
    }
    if (size > maximumGraphSize)
        throw MermaidError::layout(QStringLiteral("it is too large"));

    const FlowchartLayout::Ranks ranks = estimatedRanks(chart, edges);
    size = base;
    for (const FlowEdge &edge : edges) {
        const qint64 span = std::abs(qint64(ranks.value(edge.to)) - ranks.value(edge.from));
        size += 2 * std::max<qint64>(minimumLength(edge), span) * nesting;
    }
    // The lowest and highest rank of the nodes each subgraph holds directly, then with its
    // descendants'.
    std::vector<std::optional<std::pair<int, int>>> own(size_t(tree.ids().size()));
    for (qsizetype i = 0; i < tree.ids().size(); ++i) {
        for (const QString &id : chart.subgraphs.constFind(tree.ids().at(i))->nodeIDs) {
            const int rank = ranks.value(id);
            auto &extent = own[size_t(i)];
            extent = extent ? std::pair(std::min(extent->first, rank), std::max(extent->second, rank))
                            : std::pair(rank, rank);
        }
    }
    for (int i = 0; i < int(tree.ids().size()) && size <= maximumGraphSize; ++i) {
        std::optional<std::pair<int, int>> extent;
        for (int member : tree.withDescendants(i)) {
            if (const auto &range = own[size_t(member)])
                extent = extent ? std::pair(std::min(extent->first, range->first), std::max(extent->second, range->second))
                                : *range;
        }
        if (extent)
            size += 4 * nesting * (qint64(extent->second) - extent->first);
    }
    if (size > maximumGraphSize)
        throw MermaidError::layout(QStringLiteral("it is too large"));
}

QPointF centreOf(const LayeredNodeLabel &label)
{
    return QPointF(label.x, label.y);
}

} // namespace

PositionedFlowchart layout(const FlowchartAST &chart)
{
    const SubgraphTree tree(chart);
    refuseWhenTooLarge(chart, tree);
    const std::vector<PositionedNode> measured = FlowchartLayout::measureNodes(chart);
    const bool hasSubgraphs = !chart.subgraphOrder.isEmpty();

    LayoutGraph graph(GraphOptions{true, true, hasSubgraphs});
    auto options = std::make_shared<LayoutOptions>();
    options->rankdir = layeredRankDirection(chart.direction);
    options->nodesep = 50;
    options->ranksep = 50;
    options->marginx = margin;
    options->marginy = margin;
    graph.setGraph(options);

    for (const PositionedNode &node : measured)
        graph.setNode(node.id.toStdString(), std::make_shared<LayeredNodeLabel>(node.rect.width(), node.rect.height()));
    if (hasSubgraphs) {
        for (const QString &id : chart.subgraphOrder)
            graph.setNode(subgraphGraphID(id), std::make_shared<LayeredNodeLabel>(0, 0));
        for (const QString &id : chart.subgraphOrder) {
            const auto subgraph = chart.subgraphs.constFind(id);
            if (subgraph == chart.subgraphs.constEnd())
                continue;
            const std::string parent = subgraphGraphID(id);
            const auto link = [&](const std::string &child) {
                try {
                    graph.setParent(child, parent);
                } catch (const GraphError &) {
                    // A link that would close a cycle of re-opened subgraphs is left out.
                }
            };
            for (const QString &nodeID : subgraph->nodeIDs)
                link(nodeID.toStdString());
            for (const QString &childID : subgraph->childSubgraphIDs) {
                if (chart.subgraphs.contains(childID))
                    link(subgraphGraphID(childID));
            }
        }
    }

    for (int i = 0; i < int(chart.edges.size()); ++i) {
        const FlowEdge &edge = chart.edges[size_t(i)];
        if (edge.from == edge.to)
            continue;
        auto label = std::make_shared<LayeredEdgeLabel>(minimumLength(edge), 1);
        if (hasText(edge.label)) {
            const QSizeF size = FlowchartFonts::measure(*edge.label, FlowchartFonts::edgeLabel()).size;
            label->width = size.width() + 12;
            label->height = size.height() + 8;
        }
        graph.setEdge(edge.from.toStdString(), edge.to.toStdString(), label, edgeName(i));
    }

    LayeredLayout::layout(graph, options);

    PositionedFlowchart result;
    result.direction = chart.direction;
    QHash<QString, size_t> placed;
    for (const PositionedNode &node : measured) {
        const auto label = graph.node(node.id.toStdString());
        if (!label)
            continue;
        PositionedNode positioned = node;
        positioned.rect.moveCenter(centreOf(*label));
        placed.insert(node.id, result.nodes.size());
        result.nodes.push_back(std::move(positioned));
    }

    for (int i = 0; i < int(chart.edges.size()); ++i) {
        const FlowEdge &edge = chart.edges[size_t(i)];
        const auto from = placed.constFind(edge.from);
        const auto to = placed.constFind(edge.to);
        if (from == placed.constEnd() || to == placed.constEnd())
            continue;
        const PositionedNode &fromNode = result.nodes[*from];
        const PositionedNode &toNode = result.nodes[*to];
        EdgeRoute route;
        if (edge.from == edge.to) {
            route = FlowchartLayout::makeSelfLoop(result.nodes[*from], edge);
        } else {
            const auto label = graph.edge(edge.from.toStdString(), edge.to.toStdString(), edgeName(i));
            if (!label)
                continue;
            route = EdgeRoute{edge.from, edge.to, {}, edge.kind, edge.arrowStart, edge.arrowEnd, edge.label,
                              std::nullopt, QSizeF(0, 0), i};
            for (const LayeredEdgeLabel::Point &point : label->points)
                route.points.emplace_back(point.x, point.y);
            if (route.points.size() < 2) {
                const QPointF start = FlowchartLayout::outlineIntersection(fromNode, toNode.rect.center());
                route.points = {start, FlowchartLayout::outlineIntersection(toNode, start)};
            } else {
                route.points.front() = FlowchartLayout::outlineIntersection(fromNode, route.points[1]);
                route.points.back()
                    = FlowchartLayout::outlineIntersection(toNode, route.points[route.points.size() - 2]);
            }
            if (hasText(edge.label)) {
                route.labelPoint = QPointF(label->x, label->y);
                route.labelSize = FlowchartFonts::measure(*edge.label, FlowchartFonts::edgeLabel()).size;
            }
        }
        route.edgeIndex = i;
        result.edges.push_back(std::move(route));
    }

    for (int i = 0; i < int(tree.ids().size()); ++i) {
        const QString &id = tree.ids().at(i);
        const auto subgraph = chart.subgraphs.constFind(id);
        const auto label = graph.node(subgraphGraphID(id));
        if (!label)
            continue;
        double titleHeight = 0;
        if (subgraph->title) {
            const double height = FlowchartFonts::measure(*subgraph->title, FlowchartFonts::subgraphTitle()).size.height();
            titleHeight = height > 0 ? height + 8 : 0;
        }
        QRectF box(QPointF(), QSizeF(label->width, label->height));
        box.moveCenter(centreOf(*label));
        result.subgraphs.push_back(PositionedSubgraph{id, subgraph->title, box, titleHeight, tree.depth(i)});
    }

    if (options->width > 0 && options->height > 0) {
        result.size = QSizeF(options->width, options->height);
    } else if (!result.nodes.empty()) {
        std::optional<QRectF> bounds;
        for (const PositionedNode &node : result.nodes)
            bounds = unitedRect(bounds, node.rect);
        result.size = bounds->size() + QSizeF(2 * margin, 2 * margin);
    } else {
        result.size = QSizeF(2 * margin, 2 * margin);
    }
    FlowchartLayout::keepInside(result);
    return result;
}

} // namespace mermaid::FlowchartLayoutLayered
