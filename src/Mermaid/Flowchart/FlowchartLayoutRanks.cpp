// The built-in layout's first steps: node sizes, the acyclic orientation, ranks and the chains
// of virtual nodes of long edges.
#include "Mermaid/Flowchart/FlowchartLayout.h"

#include "Mermaid/Flowchart/FlowchartFonts.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace mermaid::FlowchartLayout {

namespace {

// Every edge counts for at least one rank, so a zero or negative length cannot put the lower end
// level with its upper end.
int weightOf(const FlowEdge &edge)
{
    return edge.length >= 2 ? edge.length : 1;
}

// The ends of an edge as the layout orients it: upper end first.
std::pair<QString, QString> orientedEnds(const FlowEdge &edge, const QSet<EdgeKey> &reversed)
{
    // The key holds only the two ends, so parallel edges between the same nodes in the same
    // direction are all turned together.
    if (reversed.contains(EdgeKey{edge.from, edge.to}))
        return {edge.to, edge.from};
    return {edge.from, edge.to};
}

// Pads the label by 36 by 24, adds what the outline needs and applies a minimum at the end. The
// state markers return a fixed size at once and so skip both the padding and the minimum.
QSizeF sizeForShape(FlowNodeShape shape, QSizeF label, FlowDirection direction)
{
    const double w = label.width();
    const double h = label.height();
    double width = w + 36;
    double height = h + 24;
    switch (shape) {
    case FlowNodeShape::stateStart:
    case FlowNodeShape::stateEnd:
        return {14, 14};
    case FlowNodeShape::stateChoice:
        return {32, 32};
    case FlowNodeShape::stateForkJoin:
        // The bar lies across the flow: 8 thick along the direction in which ranks follow each
        // other and 70 long across it.
        return direction == FlowDirection::LR || direction == FlowDirection::RL ? QSizeF(8, 70) : QSizeF(70, 8);
    case FlowNodeShape::rect:
    case FlowNodeShape::roundRect:
    case FlowNodeShape::note:
        break;
    case FlowNodeShape::subroutine:
    case FlowNodeShape::asymmetric:
        width += 12;
        break;
    case FlowNodeShape::cylinder:
        width += 12;
        height += 24;
        break;
    case FlowNodeShape::circle:
    case FlowNodeShape::doubleCircle:
        // The larger padded side serves for both: a 40 by 16 label gives 76 by 40, hence 76 by 76.
        width = height = std::max(width, height);
        break;
    case FlowNodeShape::rhombus:
        // Each side grows with the label's other dimension, since a diamond narrows towards its
        // corners. An 80 by 16 label is padded to 116 by 40 and becomes 124 by 60.
        width += h * 0.5;
        height += w * 0.25;
        break;
    case FlowNodeShape::stadium:
    case FlowNodeShape::hexagon:
    case FlowNodeShape::parallelogramFwd:
    case FlowNodeShape::parallelogramBack:
    case FlowNodeShape::trapezoid:
    case FlowNodeShape::trapezoidInv:
        width += h;
        break;
    }
    // A small label still gets a usable box: an empty rect label gives 36 by 24 and ends as 60 by
    // 36.
    return {std::round(std::max(width, 60.0)), std::round(std::max(height, 36.0))};
}

bool isStateMarker(FlowNodeShape shape)
{
    return shape == FlowNodeShape::stateStart || shape == FlowNodeShape::stateEnd || shape == FlowNodeShape::stateChoice
        || shape == FlowNodeShape::stateForkJoin;
}

} // namespace

// The boxes come out in node order with their top left corner at the origin, so only their sizes
// mean anything yet. An id without a node is skipped, which means that positions in the result
// need not match positions in nodeOrder.
std::vector<PositionedNode> measureNodes(const FlowchartAST &chart)
{
    std::vector<PositionedNode> result;
    result.reserve(chart.nodeOrder.size());
    for (const QString &id : chart.nodeOrder) {
        const auto found = chart.nodes.constFind(id);
        if (found == chart.nodes.constEnd())
            continue;
        const FlowNode &node = *found;
        // The state markers ignore their labels.
        const QSizeF label = isStateMarker(node.shape)
            ? QSizeF()
            : FlowchartFonts::measure(node.label, FlowchartFonts::nodeLabel()).size;
        const QSizeF size = sizeForShape(node.shape, label, chart.direction);
        result.push_back(PositionedNode{node.id, QRectF(QPointF(0, 0), size), node.label, node.shape, node.subgraphID});
    }
    return result;
}

// Neighbours stand in edge order, and parallel edges repeat them. Each listed node gets an entry
// even without outgoing edges.
Adjacency buildAdjacency(const QStringList &nodes, const std::vector<FlowEdge> &edges)
{
    Adjacency adjacency;
    for (const QString &id : nodes)
        adjacency.insert(id, QStringList());
    for (const FlowEdge &edge : edges)
        adjacency[edge.from].append(edge.to);
    return adjacency;
}

// Walks depth first from each unvisited node and marks the edges that lead back to a node on the
// current path. With A to B, B to C and C to A, the search starts at A and marks only C to A. The
// result depends on the order of nodes and neighbours, so the same chart keeps the same
// orientation.
QSet<EdgeKey> breakCycles(const QStringList &nodes, const Adjacency &adjacency)
{
    QSet<EdgeKey> reversed;
    QSet<QString> visited;
    QSet<QString> onPath;
    // The search keeps its own stack: a node and the index of its next neighbour.
    struct Frame {
        QString id;
        // Borrowed from the adjacency map or from the shared empty list below, so the map must not
        // change during the search.
        const QStringList *neighbours;
        qsizetype next;
    };
    static const QStringList none;
    std::vector<Frame> stack;
    const auto enter = [&](const QString &id) {
        visited.insert(id);
        onPath.insert(id);
        const auto found = adjacency.constFind(id);
        stack.push_back(Frame{id, found == adjacency.constEnd() ? &none : &*found, 0});
    };
    for (const QString &root : nodes) {
        if (visited.contains(root))
            continue;
        enter(root);
        while (!stack.empty()) {
            Frame &frame = stack.back();
            // A finished node leaves the path but stays visited. Later edges into it close no
            // cycle and keep their direction.
            if (frame.next >= frame.neighbours->size()) {
                onPath.remove(frame.id);
                stack.pop_back();
                continue;
            }
            // The neighbour is copied and the index advanced before enter is called, because its
            // push_back may move the stack and leave frame dangling. Nothing may use frame after
            // that call.
            const QString next = frame.neighbours->at(frame.next++);
            if (!visited.contains(next))
                enter(next);
            else if (onPath.contains(next))
                reversed.insert(EdgeKey{frame.id, next});
        }
    }
    return reversed;
}

// Gives each node the length of the longest weighted path that leads to it. The nodes are first
// put in topological order, then ranks are pushed along the outgoing edges. With A to B, B to C
// and A to C, all of length 1, the ranks are 0, 1 and 2; if A to C asks for 3, C moves to rank 3.
Ranks assignRanks(const QStringList &nodes, const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed)
{
    QHash<QString, int> inDegree;
    for (const QString &id : nodes)
        inDegree.insert(id, 0);
    QHash<QString, std::vector<std::pair<QString, int>>> outgoing;
    for (const FlowEdge &edge : edges) {
        const auto [source, target] = orientedEnds(edge, reversed);
        outgoing[source].emplace_back(target, weightOf(edge));
        // Parallel edges count separately here and are taken off separately below, so the count
        // still reaches zero.
        ++inDegree[target];
    }
    std::deque<QString> queue;
    // Seeding in node order rather than in hash order keeps the result repeatable.
    for (const QString &id : nodes) {
        if (inDegree.value(id) == 0)
            queue.push_back(id);
    }
    QStringList order;
    QSet<QString> ordered;
    while (!queue.empty()) {
        const QString id = queue.front();
        queue.pop_front();
        order.append(id);
        ordered.insert(id);
        for (const auto &[target, weight] : outgoing.value(id)) {
            if (--inDegree[target] == 0)
                queue.push_back(target);
        }
    }
    // Nodes whose in-degree never fell to zero still need a rank. They follow in node order, and
    // the single pass below ends whatever edges remain among them.
    for (const QString &id : nodes) {
        if (!ordered.contains(id))
            order.append(id);
    }
    Ranks ranks;
    for (const QString &id : order)
        ranks.insert(id, 0);
    // In topological order, a node's rank is final before it is passed on, so one visit per node
    // is enough.
    for (const QString &id : order) {
        const int rank = ranks.value(id);
        const auto found = outgoing.constFind(id);
        if (found == outgoing.constEnd())
            continue;
        for (const auto &[target, weight] : *found) {
            int &targetRank = ranks[target];
            targetRank = std::max(targetRank, rank + weight);
        }
    }
    return ranks;
}

// Counts the virtual nodes that expandEdges would create, without creating them, so both must
// treat spans alike. An edge from rank 1 to rank 4 needs two, at ranks 2 and 3. The sum is kept in
// 64 bits because many long edges can add up to more than an int holds.
qint64 virtualNodeCount(const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed, const Ranks &ranks)
{
    qint64 count = 0;
    for (const FlowEdge &edge : edges) {
        const auto [upper, lower] = orientedEnds(edge, reversed);
        const qint64 span = qint64(ranks.value(lower)) - ranks.value(upper);
        if (span >= 2)
            count += span - 1;
    }
    return count;
}

// Yields one routed edge per input edge, in the same order. The chain runs from the upper to the
// lower end, while the source and target ids stay as written; the reversed flag records when the
// two disagree. Each virtual node is also entered in its rank's member list and in the look-up
// map.
std::vector<RoutedEdge> expandEdges(const std::vector<FlowEdge> &edges, const QSet<EdgeKey> &reversed,
                                    const Ranks &ranks, RankMembers &rankMembers, VirtualNodes &virtualNodes)
{
    std::vector<RoutedEdge> routed;
    routed.reserve(edges.size());
    int count = 0;
    for (int i = 0; i < int(edges.size()); ++i) {
        const FlowEdge &edge = edges[size_t(i)];
        const bool isReversed = reversed.contains(EdgeKey{edge.from, edge.to});
        const QString &upper = isReversed ? edge.to : edge.from;
        const QString &lower = isReversed ? edge.from : edge.to;
        const int r0 = ranks.value(upper);
        const int r1 = ranks.value(lower);
        QStringList chain{upper};
        if (r1 - r0 >= 2) {
            for (int r = r0 + 1; r < r1; ++r) {
                // The counter runs over the whole call, so ids stay unique. If edge 5 is the first
                // long edge and goes from rank 0 to rank 3, it gets "__v1_5" at rank 1 and
                // "__v2_5" at rank 2.
                const QString id = QStringLiteral("__v%1_%2").arg(++count).arg(i);
                virtualNodes.insert(id, VirtualNode{id, r, i});
                rankMembers[r].append(id);
                chain.append(id);
            }
        }
        chain.append(lower);
        routed.push_back(RoutedEdge{edge.from, edge.to, chain, i, isReversed, edge.label, edge.kind, edge.arrowStart,
                                    edge.arrowEnd, edge.length});
    }
    return routed;
}

} // namespace mermaid::FlowchartLayout
