#include "MermaidLayered/Rank/FeasibleTree.h"

#include "MermaidLayered/Rank/RankGraph.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace mermaid::layered::FeasibleTree {

IndexedTree buildIndexedByPasses(RankGraph &g)
{
    IndexedTree tree;
    const int n = g.nodeCount();
    if (n == 0)
        return tree;
    std::vector<bool> inTree(static_cast<std::size_t>(n), false);
    std::vector<std::vector<int>> nodeEdges(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v)
        nodeEdges[static_cast<std::size_t>(v)] = g.nodeEdges(v);

    const auto add = [&](int v) {
        inTree[static_cast<std::size_t>(v)] = true;
        tree.nodes.push_back(v);
    };
    add(0);

    // Grows the tree along tight edges from v, depth first, with an explicit stack.
    struct Frame {
        int v;
        std::size_t next;
    };
    std::vector<Frame> stack;
    const auto grow = [&](int start) {
        stack.push_back(Frame{start, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto &edges = nodeEdges[static_cast<std::size_t>(top.v)];
            if (top.next >= edges.size()) {
                stack.pop_back();
                continue;
            }
            const int e = edges[top.next++];
            const auto &edge = g.edges[static_cast<std::size_t>(e)];
            const int w = edge.v == top.v ? edge.w : edge.v;
            if (inTree[static_cast<std::size_t>(w)] || g.slack(e) != 0)
                continue;
            const int v = top.v;
            add(w);
            tree.edges.emplace_back(v, w);
            stack.push_back(Frame{w, 0});
        }
    };

    while (true) {
        const std::vector<int> passNodes = tree.nodes;
        for (int v : passNodes)
            grow(v);
        if (static_cast<int>(tree.nodes.size()) >= n)
            break;

        int best = -1;
        int64_t bestSlack = std::numeric_limits<int64_t>::max();
        for (std::size_t e = 0; e < g.edges.size(); ++e) {
            const auto &edge = g.edges[e];
            if (inTree[static_cast<std::size_t>(edge.v)] == inTree[static_cast<std::size_t>(edge.w)])
                continue;
            const int64_t slack = g.slack(static_cast<int>(e));
            if (slack < bestSlack) {
                bestSlack = slack;
                best = static_cast<int>(e);
            }
        }
        if (best < 0)
            break;
        const auto &edge = g.edges[static_cast<std::size_t>(best)];
        const int64_t delta = inTree[static_cast<std::size_t>(edge.v)] ? bestSlack : -bestSlack;
        for (int v : tree.nodes) {
            if (g.labelled[static_cast<std::size_t>(v)])
                g.rank[static_cast<std::size_t>(v)] += delta;
        }
    }
    return tree;
}

// The same tree as buildIndexedByPasses, without its passes over every tree node and every edge
// per added boundary edge. Boundary edges wait in two heaps, one per side of the tree they leave
// from, keyed so that shifting the whole tree needs no update: for an edge leaving from its source
// the slack is key − shift, for one leaving from its target key + shift. After a shift, only the
// tree nodes of the edges that became tight can grow the tree, and they grow it in tree order,
// exactly as a pass over every tree node would.
IndexedTree buildIndexed(RankGraph &g)
{
    IndexedTree tree;
    const int n = g.nodeCount();
    if (n == 0)
        return tree;
    const auto N = static_cast<std::size_t>(n);
    std::vector<bool> inTree(N, false);
    std::vector<int> treeIndex(N, -1);
    using Entry = std::pair<int64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> fromSource;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> fromTarget;
    int64_t shift = 0;

    const auto alwaysTight = [&g](const RankGraph::EdgeEntry &edge) {
        return !edge.labelled || !g.labelled[static_cast<std::size_t>(edge.v)]
            || !g.labelled[static_cast<std::size_t>(edge.w)];
    };
    const auto add = [&](int v) {
        inTree[static_cast<std::size_t>(v)] = true;
        treeIndex[static_cast<std::size_t>(v)] = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(v);
        for (const auto *list : {&g.in[static_cast<std::size_t>(v)], &g.out[static_cast<std::size_t>(v)]}) {
            for (int e : *list) {
                const auto &edge = g.edges[static_cast<std::size_t>(e)];
                const int other = edge.v == v ? edge.w : edge.v;
                if (inTree[static_cast<std::size_t>(other)] || alwaysTight(edge))
                    continue;
                if (edge.v == v)
                    fromSource.emplace(g.slack(e) + shift, e);
                else
                    fromTarget.emplace(g.slack(e) - shift, e);
            }
        }
    };
    const auto isBoundary = [&](int e) {
        const auto &edge = g.edges[static_cast<std::size_t>(e)];
        return inTree[static_cast<std::size_t>(edge.v)] != inTree[static_cast<std::size_t>(edge.w)];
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
    const auto grow = [&](int start) {
        stack.push_back(Frame{start, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto &in = g.in[static_cast<std::size_t>(top.v)];
            const auto &out = g.out[static_cast<std::size_t>(top.v)];
            // In-edges, then out-edges without self loops, as nodeEdges lists them.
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
            if (inTree[static_cast<std::size_t>(w)] || g.slack(e) != 0)
                continue;
            const int v = top.v;
            add(w);
            tree.edges.emplace_back(v, w);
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
        const int64_t delta = inTree[static_cast<std::size_t>(edge.v)] ? bestSlack : -bestSlack;
        for (int v : tree.nodes) {
            if (g.labelled[static_cast<std::size_t>(v)])
                g.rank[static_cast<std::size_t>(v)] += delta;
        }
        shift += delta;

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
                starts.push_back(inTree[static_cast<std::size_t>(tight.v)] ? tight.v : tight.w);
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
    return tree;
}

TreeGraph build(LayoutGraph &g)
{
    TreeGraph result(GraphOptions{.directed = false, .multigraph = false, .compound = false});
    RankGraph indexed(g);
    const IndexedTree tree = buildIndexed(indexed);
    indexed.writeRanks();
    for (int v : tree.nodes)
        result.setNode(indexed.names[static_cast<std::size_t>(v)], std::make_shared<TreeNodeLabel>());
    for (const auto &[v, w] : tree.edges) {
        result.setEdge(indexed.names[static_cast<std::size_t>(v)], indexed.names[static_cast<std::size_t>(w)],
                       std::make_shared<TreeEdgeLabel>());
    }
    return result;
}

} // namespace mermaid::layered::FeasibleTree
