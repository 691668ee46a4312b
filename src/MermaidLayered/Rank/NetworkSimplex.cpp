#include "MermaidLayered/Rank/NetworkSimplex.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Rank/LongestPath.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <limits>

namespace mermaid::layered::NetworkSimplex {

namespace {

using FeasibleTree::Tree;

// The largest number of exchanges for a graph of this size: far above what a real diagram needs,
// and low enough that a degenerate input still ends.
int64_t exchangeCap(int64_t nodes, int64_t edges)
{
    constexpr int64_t ceiling = 100000;
    const int64_t product = std::max<int64_t>(nodes, 1) * std::max<int64_t>(edges, 1);
    return std::min(ceiling, product > ceiling / 4 ? ceiling : 4 * product);
}

int64_t weightOf(const RankGraph &g, int edge)
{
    const auto &e = g.edges[static_cast<std::size_t>(edge)];
    return e.labelled ? e.weight : 1;
}

// Numbers the subtree entered at v (from parent `from` over tree edge `edge`) depth first,
// visiting neighbours in their listing order, starting at `next`. Renumbering a subtree whose
// node set did not change gives exactly the numbers of a walk from the root.
void numberSubtree(Tree &t, int v, int from, int edge, int64_t next)
{
    struct Frame {
        int v;
        int from;
        std::size_t index;
        int pass;
        int64_t low;
    };
    std::vector<Frame> stack;
    const auto enter = [&](int node, int parentNode, int parentId) {
        t.parent[static_cast<std::size_t>(node)] = parentNode;
        t.parentEdge[static_cast<std::size_t>(node)] = parentId;
        stack.push_back(Frame{node, parentNode, 0, 0, next});
    };
    enter(v, from, edge);
    while (!stack.empty()) {
        Frame &top = stack.back();
        const auto &list = t.incident[static_cast<std::size_t>(top.v)];
        if (top.pass < 2) {
            if (top.index >= list.size()) {
                ++top.pass;
                top.index = 0;
                continue;
            }
            const int id = list[top.index++];
            const int other = t.other(id, top.v);
            // Ends that sort before this node first, then those after it: an undirected graph's
            // neighbour order.
            if ((top.pass == 0) != t.listedFirst(other, top.v) || other == top.from)
                continue;
            enter(other, top.v, id);
            continue;
        }
        const auto node = static_cast<std::size_t>(top.v);
        t.low[node] = top.low;
        t.lim[node] = next;
        if (t.nodeAtLim.size() <= static_cast<std::size_t>(next))
            t.nodeAtLim.resize(static_cast<std::size_t>(next) + 1, -1);
        t.nodeAtLim[static_cast<std::size_t>(next)] = top.v;
        ++next;
        stack.pop_back();
    }
}

// The root that re-ranking starts from: the first tree node without a compound parent.
int rankRoot(const Tree &t, const RankGraph &g)
{
    for (const int v : t.nodes) {
        const auto &label = g.labels[static_cast<std::size_t>(v)];
        if (!label || !internal(*label).extra().parent)
            return v;
    }
    return -1;
}

// Ranks every tree node from the root's rank through the tight tree edges, parents first.
void updateRanks(const Tree &t, RankGraph &g)
{
    const int root = rankRoot(t, g);
    if (root < 0)
        return;
    std::vector<bool> visited(static_cast<std::size_t>(g.nodeCount()), false);
    std::vector<int> stack{root};
    visited[static_cast<std::size_t>(root)] = true;
    std::vector<int> order;
    std::vector<int> next;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        order.push_back(v);
        // Neighbours in listing order, pushed last to first so that the first is visited first.
        next.clear();
        for (int pass = 0; pass < 2; ++pass) {
            for (const int id : t.incident[static_cast<std::size_t>(v)]) {
                const int other = t.other(id, v);
                if ((pass == 0) == t.listedFirst(other, v))
                    next.push_back(other);
            }
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            if (!visited[static_cast<std::size_t>(*it)]) {
                visited[static_cast<std::size_t>(*it)] = true;
                stack.push_back(*it);
            }
        }
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int v = order[i];
        const int p = t.parent[static_cast<std::size_t>(v)];
        if (p < 0 || !g.labelled[static_cast<std::size_t>(v)] || !g.labelled[static_cast<std::size_t>(p)])
            continue;
        if (const int up = g.findEdge(v, p); up >= 0)
            g.rank[static_cast<std::size_t>(v)] = g.rank[static_cast<std::size_t>(p)] - g.edges[static_cast<std::size_t>(up)].minlen;
        else if (const int down = g.findEdge(p, v); down >= 0)
            g.rank[static_cast<std::size_t>(v)] = g.rank[static_cast<std::size_t>(p)] + g.edges[static_cast<std::size_t>(down)].minlen;
    }
}

} // namespace

void initLowLimValues(Tree &t, std::optional<int> root)
{
    if (!root && !t.nodes.empty())
        root = t.nodes.front();
    if (root && t.hasNode(*root))
        numberSubtree(t, *root, -1, -1, 1);
}

int64_t calcCutValue(const Tree &t, const RankGraph &g, int child)
{
    const int p = t.parent[static_cast<std::size_t>(child)];
    if (p < 0 || !t.hasNode(child))
        return 0;
    bool childIsTail = true;
    int graphEdge = g.findEdge(child, p);
    if (graphEdge < 0) {
        childIsTail = false;
        graphEdge = g.findEdge(p, child);
    }
    if (graphEdge < 0)
        return 0;
    int64_t cut = weightOf(g, graphEdge);
    const auto visit = [&](int e) {
        const auto &edge = g.edges[static_cast<std::size_t>(e)];
        const bool isOut = edge.v == child;
        const int other = isOut ? edge.w : edge.v;
        if (other == p)
            return;
        const bool pointsToHead = isOut == childIsTail;
        const int64_t weight = weightOf(g, e);
        cut += pointsToHead ? weight : -weight;
        const int otherEdge = t.parentEdge[static_cast<std::size_t>(other)];
        if (t.parent[static_cast<std::size_t>(other)] == child && otherEdge >= 0) {
            const int64_t k = t.edges[static_cast<std::size_t>(otherEdge)].cutvalue;
            cut += pointsToHead ? -k : k;
        }
    };
    // In-edges, then out-edges, a self loop once.
    for (int e : g.in[static_cast<std::size_t>(child)])
        visit(e);
    for (int e : g.out[static_cast<std::size_t>(child)]) {
        if (g.edges[static_cast<std::size_t>(e)].w != child)
            visit(e);
    }
    return cut;
}

void initCutValues(Tree &t, const RankGraph &g)
{
    // Children before parents: by rising lim. The root has no edge above it.
    std::vector<int> order;
    for (int v : t.nodes) {
        if (t.parentEdge[static_cast<std::size_t>(v)] >= 0)
            order.push_back(v);
    }
    std::sort(order.begin(), order.end(), [&t](int a, int b) {
        return t.lim[static_cast<std::size_t>(a)] < t.lim[static_cast<std::size_t>(b)];
    });
    for (int v : order)
        t.setCutValue(t.parentEdge[static_cast<std::size_t>(v)], calcCutValue(t, g, v));
}

std::optional<int> leaveEdge(const Tree &t)
{
    if (t.negatives.empty())
        return std::nullopt;
    return *t.negatives.begin();
}

std::optional<int> enterEdge(const Tree &t, const RankGraph &g, int leaving)
{
    const Tree::Edge &edge = t.edges[static_cast<std::size_t>(leaving)];
    int v = edge.a;
    int w = edge.b;
    if (g.findEdge(v, w) < 0)
        std::swap(v, w);
    const bool flip = t.lim[static_cast<std::size_t>(w)] < t.lim[static_cast<std::size_t>(v)];
    const int tail = flip ? w : v;
    int best = -1;
    int64_t bestSlack = std::numeric_limits<int64_t>::max();
    const auto consider = [&](int e) {
        const auto &candidate = g.edges[static_cast<std::size_t>(e)];
        if (!t.hasNode(candidate.v) || !t.hasNode(candidate.w))
            return;
        if (t.inSubtree(candidate.v, tail) != flip || t.inSubtree(candidate.w, tail) == flip)
            return;
        const int64_t slack = g.slack(e);
        if (slack < bestSlack || (slack == bestSlack && e < best)) {
            bestSlack = slack;
            best = e;
        }
    };
    // Every candidate has one end in the subtree below the leaving edge, so only that subtree's
    // edges are looked at.
    const auto subtreeRoot = static_cast<std::size_t>(tail);
    for (int64_t l = t.low[subtreeRoot]; l <= t.lim[subtreeRoot]; ++l) {
        const auto u = static_cast<std::size_t>(t.nodeAtLim[static_cast<std::size_t>(l)]);
        for (int e : g.in[u])
            consider(e);
        for (int e : g.out[u])
            consider(e);
    }
    if (best < 0)
        return std::nullopt;
    return best;
}

// Exchanges the tree edges as a full renumbering, recomputation of every cut value and re-ranking
// from the root would, but touches only what changes: the subtree of the lowest common ancestor of
// the entering edge's ends is renumbered, only the tree edges on the cycle that the entering edge
// closes get new cut values (every other tree edge splits the nodes as before), and only the part
// of the tree that the leaving edge cut off moves, by the entering edge's slack.
void exchange(Tree &t, RankGraph &g, int leaving, int entering)
{
    const Tree::Edge left = t.edges[static_cast<std::size_t>(leaving)];
    const auto &edge = g.edges[static_cast<std::size_t>(entering)];
    const int x = edge.v;
    const int y = edge.w;
    const int cut = t.parent[static_cast<std::size_t>(left.a)] == left.b ? left.a : left.b;
    const bool xMoves = t.inSubtree(x, cut);
    const int64_t slack = g.slack(entering);

    int ancestor = t.parent[static_cast<std::size_t>(cut)];
    while (!(t.inSubtree(x, ancestor) && t.inSubtree(y, ancestor)))
        ancestor = t.parent[static_cast<std::size_t>(ancestor)];

    const bool fastRanks = !t.nodes.empty() && rankRoot(t, g) == t.nodes.front();
    if (fastRanks && slack != 0) {
        const int64_t delta = xMoves ? slack : -slack;
        const auto c = static_cast<std::size_t>(cut);
        for (int64_t l = t.low[c]; l <= t.lim[c]; ++l) {
            const auto v = static_cast<std::size_t>(t.nodeAtLim[static_cast<std::size_t>(l)]);
            if (g.labelled[v])
                g.rank[v] += delta;
        }
    }

    t.removeEdge(leaving);
    t.addEdge(x, y);
    const auto a = static_cast<std::size_t>(ancestor);
    numberSubtree(t, ancestor, t.parent[a], t.parentEdge[a], t.low[a]);

    // The cycle's tree edges: the new tree's path between the leaving edge's ends, which runs
    // through the ancestor. Each edge is updated from below, children first.
    for (const int end : {left.a, left.b}) {
        for (int v = end; v != ancestor; v = t.parent[static_cast<std::size_t>(v)])
            t.setCutValue(t.parentEdge[static_cast<std::size_t>(v)], calcCutValue(t, g, v));
    }
    if (!fastRanks)
        updateRanks(t, g);
}

void run(LayoutGraph &g)
{
    LayoutGraph simplified = GraphUtil::simplify(g);
    RankGraph s(simplified);
    LongestPath::runIndexed(s);
    Tree tree = FeasibleTree::buildTree(s);
    initLowLimValues(tree);
    initCutValues(tree, s);

    const int64_t cap = exchangeCap(s.nodeCount(), static_cast<int64_t>(s.edges.size()));
    for (int64_t exchanges = 0; exchanges < cap; ++exchanges) {
        const std::optional<int> leaving = leaveEdge(tree);
        if (!leaving)
            break;
        const std::optional<int> entering = enterEdge(tree, s, *leaving);
        if (!entering)
            break;
        exchange(tree, s, *leaving, *entering);
    }
    // The simplified graph shares g's node labels, so this is where g receives its ranks.
    s.writeRanks();
}

} // namespace mermaid::layered::NetworkSimplex
