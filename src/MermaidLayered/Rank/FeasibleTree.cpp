#include "MermaidLayered/Rank/FeasibleTree.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace mermaid::layered::FeasibleTree {

Tree::Tree(const RankGraph &g)
    : graph(g)
    , inTree(static_cast<std::size_t>(g.nodeCount()), 0)
    , incident(static_cast<std::size_t>(g.nodeCount()))
    , low(static_cast<std::size_t>(g.nodeCount()), 0)
    , lim(static_cast<std::size_t>(g.nodeCount()), 0)
    , parent(static_cast<std::size_t>(g.nodeCount()), -1)
    , parentEdge(static_cast<std::size_t>(g.nodeCount()), -1)
    , size(static_cast<std::size_t>(g.nodeCount()), 1)
    , inPart(static_cast<std::size_t>(g.nodeCount()), 0)
{
}

void Tree::addNode(int v)
{
    if (inTree[static_cast<std::size_t>(v)])
        return;
    inTree[static_cast<std::size_t>(v)] = 1;
    nodes.push_back(v);
}

int Tree::addEdge(int v, int w)
{
    if (graph.nameLess(w, v))
        std::swap(v, w);
    const int id = static_cast<int>(edges.size());
    edges.push_back(Edge{v, w, 0, true});
    incident[static_cast<std::size_t>(v)].push_back(id);
    incident[static_cast<std::size_t>(w)].push_back(id);
    return id;
}

void Tree::removeEdge(int id)
{
    Edge &edge = edges[static_cast<std::size_t>(id)];
    edge.alive = false;
    negatives.erase(id);
    for (const int end : {edge.a, edge.b}) {
        auto &list = incident[static_cast<std::size_t>(end)];
        list.erase(std::find(list.begin(), list.end(), id));
    }
}

void Tree::setCutValue(int id, int64_t value)
{
    edges[static_cast<std::size_t>(id)].cutvalue = value;
    if (value < 0)
        negatives.insert(id);
    else
        negatives.erase(id);
}

// Grows the tree by tight edges and, while it does not span g, shifts it to make the boundary
// edge of least slack tight. Boundary edges wait in two heaps, one per side of the tree they leave
// from, keyed so that shifting the whole tree needs no update: for an edge leaving from its source
// the slack is key − shift, for one leaving from its target key + shift. After a shift, only the
// tree nodes of the edges that became tight can grow the tree, and they grow it in tree order,
// exactly as a pass over every tree node would. So the tree is the one of repeated whole passes
// over the tree and every edge, without those passes.
Tree buildTree(RankGraph &g)
{
    Tree tree(g);
    const int n = g.nodeCount();
    if (n == 0)
        return tree;
    const auto N = static_cast<std::size_t>(n);
    std::vector<int> treeIndex(N, -1);
    using Entry = std::pair<int64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> fromSource;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> fromTarget;
    // How far the tree has moved: a labelled tree node's rank is g.rank + shift until the end, so
    // that a shift costs nothing.
    int64_t shift = 0;
    const auto rankOf = [&](int v) {
        const auto i = static_cast<std::size_t>(v);
        return g.rank[i] + (tree.inTree[i] != 0 && g.labelled[i] ? shift : 0);
    };
    const auto slackOf = [&](int e) {
        const auto &edge = g.edges[static_cast<std::size_t>(e)];
        if (!edge.labelled || !g.labelled[static_cast<std::size_t>(edge.v)] || !g.labelled[static_cast<std::size_t>(edge.w)])
            return int64_t{0};
        return rankOf(edge.w) - rankOf(edge.v) - edge.minlen;
    };

    const auto alwaysTight = [&g](const RankGraph::EdgeEntry &edge) {
        return !edge.labelled || !g.labelled[static_cast<std::size_t>(edge.v)]
            || !g.labelled[static_cast<std::size_t>(edge.w)];
    };
    const auto add = [&](int v) {
        treeIndex[static_cast<std::size_t>(v)] = static_cast<int>(tree.nodes.size());
        if (g.labelled[static_cast<std::size_t>(v)])
            g.rank[static_cast<std::size_t>(v)] -= shift;
        tree.addNode(v);
        const auto enqueue = [&](int e) {
            const auto &edge = g.edges[static_cast<std::size_t>(e)];
            const int other = edge.v == v ? edge.w : edge.v;
            if (tree.hasNode(other) || alwaysTight(edge))
                return;
            if (edge.v == v)
                fromSource.emplace(slackOf(e) + shift, e);
            else
                fromTarget.emplace(slackOf(e) - shift, e);
        };
        for (const int e : g.inEdges(v))
            enqueue(e);
        for (const int e : g.outEdges(v))
            enqueue(e);
    };
    const auto isBoundary = [&](int e) {
        const auto &edge = g.edges[static_cast<std::size_t>(e)];
        return tree.hasNode(edge.v) != tree.hasNode(edge.w);
    };
    const auto clean = [&](auto &heap) {
        while (!heap.empty() && !isBoundary(heap.top().second))
            heap.pop();
    };

    struct Frame {
        int v;
        std::size_t next;
    };
    std::vector<Frame> stack;
    // Grows the tree along tight edges from start, depth first, visiting each node's in-edges and
    // then its out-edges (a self loop once), as nodeEdges lists them.
    const auto grow = [&](int start) {
        stack.push_back(Frame{start, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto in = g.inEdges(top.v);
            const auto out = g.outEdges(top.v);
            int e = -1;
            while (top.next < in.size() + out.size()) {
                const std::size_t i = top.next++;
                const int candidate = i < in.size() ? in[i] : out[i - in.size()];
                if (i >= in.size() && g.edges[static_cast<std::size_t>(candidate)].w == top.v)
                    continue;
                e = candidate;
                break;
            }
            if (e < 0) {
                stack.pop_back();
                continue;
            }
            const auto &edge = g.edges[static_cast<std::size_t>(e)];
            const int w = edge.v == top.v ? edge.w : edge.v;
            if (tree.hasNode(w) || slackOf(e) != 0)
                continue;
            const int v = top.v;
            add(w);
            tree.addEdge(v, w);
            stack.push_back(Frame{w, 0});
        }
    };

    add(0);
    grow(0);
    while (static_cast<int>(tree.nodes.size()) < n) {
        clean(fromSource);
        clean(fromTarget);
        if (fromSource.empty() && fromTarget.empty())
            break;
        // The boundary edge of least slack, the first in edge order among equals.
        int best = -1;
        int64_t bestSlack = std::numeric_limits<int64_t>::max();
        if (!fromSource.empty()) {
            bestSlack = fromSource.top().first - shift;
            best = fromSource.top().second;
        }
        if (!fromTarget.empty()) {
            const int64_t slack = fromTarget.top().first + shift;
            if (slack < bestSlack || (slack == bestSlack && fromTarget.top().second < best)) {
                bestSlack = slack;
                best = fromTarget.top().second;
            }
        }
        const auto &edge = g.edges[static_cast<std::size_t>(best)];
        shift += tree.hasNode(edge.v) ? bestSlack : -bestSlack;

        // The tree ends of every boundary edge that is now tight, in tree order.
        std::vector<int> starts;
        // Ranks that break a minlen (possible only when labels are missing) leave negative slacks
        // in front of the tight edges; they stay in the heap.
        const auto takeTight = [&](auto &heap, int sign) {
            std::vector<Entry> negative;
            while (true) {
                clean(heap);
                if (heap.empty() || heap.top().first + sign * shift > 0)
                    break;
                const Entry entry = heap.top();
                heap.pop();
                if (entry.first + sign * shift < 0) {
                    negative.push_back(entry);
                    continue;
                }
                const auto &tight = g.edges[static_cast<std::size_t>(entry.second)];
                starts.push_back(tree.hasNode(tight.v) ? tight.v : tight.w);
            }
            for (const Entry &entry : negative)
                heap.push(entry);
        };
        takeTight(fromSource, -1);
        takeTight(fromTarget, 1);
        std::sort(starts.begin(), starts.end(), [&treeIndex](int a, int b) {
            return treeIndex[static_cast<std::size_t>(a)] < treeIndex[static_cast<std::size_t>(b)];
        });
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (int v : starts)
            grow(v);
    }
    for (const int v : tree.nodes) {
        if (g.labelled[static_cast<std::size_t>(v)])
            g.rank[static_cast<std::size_t>(v)] += shift;
    }
    return tree;
}

TreeGraph build(LayoutGraph &g)
{
    TreeGraph result(GraphOptions{.directed = false, .multigraph = false, .compound = false});
    RankGraph indexed(g);
    const Tree tree = buildTree(indexed);
    indexed.writeRanks();
    for (int v : tree.nodes)
        result.setNode(indexed.names[static_cast<std::size_t>(v)], std::make_shared<TreeNodeLabel>());
    for (const Tree::Edge &edge : tree.edges) {
        result.setEdge(indexed.names[static_cast<std::size_t>(edge.a)], indexed.names[static_cast<std::size_t>(edge.b)],
                       std::make_shared<TreeEdgeLabel>());
    }
    return result;
}

} // namespace mermaid::layered::FeasibleTree
