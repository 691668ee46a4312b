#include "MermaidLayered/Rank/NetworkSimplex.h"

#include "MermaidLayered/Rank/RankGraph.h"
#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <limits>
#include <set>

namespace mermaid::layered::NetworkSimplex {

namespace {

// The tight spanning tree and its bookkeeping, by node index of the simplified graph. Tree edges
// keep their insertion order (an exchange appends the entering edge), and each node lists its tree
// edges in insertion order, so that walks visit neighbours as an undirected graph lists them.
class Simplex {
public:
    explicit Simplex(RankGraph &s)
        : s(s)
        , n(static_cast<std::size_t>(s.nodeCount()))
        , inTree(n, false)
        , incident(n)
        , low(n, 0)
        , lim(n, 0)
        , parent(n, -1)
        , parentEdge(n, -1)
    {
    }

    void addTreeNode(int v)
    {
        inTree[static_cast<std::size_t>(v)] = true;
        treeNodes.push_back(v);
    }
    void addTreeEdge(int v, int w)
    {
        // Stored smaller name first, as an undirected graph stores its edges.
        if (s.nameLess(w, v))
            std::swap(v, w);
        const int id = static_cast<int>(treeEdges.size());
        treeEdges.push_back(TreeEdge{v, w, 0, true});
        incident[static_cast<std::size_t>(v)].push_back(id);
        incident[static_cast<std::size_t>(w)].push_back(id);
    }
    void removeTreeEdge(int id)
    {
        TreeEdge &edge = treeEdges[static_cast<std::size_t>(id)];
        edge.alive = false;
        negatives.erase(id);
        for (int end : {edge.a, edge.b}) {
            auto &list = incident[static_cast<std::size_t>(end)];
            list.erase(std::find(list.begin(), list.end(), id));
        }
    }

    // Neighbours in the order an undirected graph lists them: the ends that sort before v, then
    // those that sort after it, each group in edge insertion order. Pairs of (neighbour, tree edge).
    void neighbors(int v, std::vector<std::pair<int, int>> &result) const
    {
        result.clear();
        const auto &list = incident[static_cast<std::size_t>(v)];
        for (int pass = 0; pass < 2; ++pass) {
            for (int id : list) {
                const TreeEdge &edge = treeEdges[static_cast<std::size_t>(id)];
                const int other = edge.a == v ? edge.b : edge.a;
                if ((pass == 0) == s.nameLess(other, v))
                    result.emplace_back(other, id);
            }
        }
    }

    // Postorder numbering from the tree's first node: lim counts from 1, low is the smallest lim
    // in the subtree. Also records each node's parent and the tree edge to it.
    void initLowLimValues()
    {
        if (!treeNodes.empty())
            numberSubtree(treeNodes.front(), -1, -1, 1);
    }

    // Numbers the subtree entered at v (from parent `from` over tree edge `edge`) depth first,
    // visiting neighbours in their listing order, starting at `next`. Renumbering a subtree whose
    // node set did not change gives exactly the numbers of a walk from the root.
    void numberSubtree(int v, int from, int edge, int64_t next)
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
            parent[static_cast<std::size_t>(node)] = parentNode;
            parentEdge[static_cast<std::size_t>(node)] = parentId;
            stack.push_back(Frame{node, parentNode, 0, 0, next});
        };
        enter(v, from, edge);
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto &list = incident[static_cast<std::size_t>(top.v)];
            if (top.pass < 2) {
                if (top.index >= list.size()) {
                    ++top.pass;
                    top.index = 0;
                    continue;
                }
                const int id = list[top.index++];
                const TreeEdge &treeEdge = treeEdges[static_cast<std::size_t>(id)];
                const int other = treeEdge.a == top.v ? treeEdge.b : treeEdge.a;
                // Ends that sort before this node first, then those after it: an undirected graph's
                // neighbour order.
                if ((top.pass == 0) != s.nameLess(other, top.v) || other == top.from)
                    continue;
                enter(other, top.v, id);
                continue;
            }
            const auto node = static_cast<std::size_t>(top.v);
            low[node] = top.low;
            lim[node] = next;
            if (nodeAtLim.size() <= static_cast<std::size_t>(next))
                nodeAtLim.resize(static_cast<std::size_t>(next) + 1, -1);
            nodeAtLim[static_cast<std::size_t>(next)] = top.v;
            ++next;
            stack.pop_back();
        }
    }

    bool inSubtree(int x, int root) const
    {
        const int64_t l = lim[static_cast<std::size_t>(x)];
        return low[static_cast<std::size_t>(root)] <= l && l <= lim[static_cast<std::size_t>(root)];
    }

    int64_t weightOf(int edge) const
    {
        const auto &e = s.edges[static_cast<std::size_t>(edge)];
        return e.labelled ? e.weight : 1;
    }

    int64_t calcCutValue(int child) const
    {
        const int p = parent[static_cast<std::size_t>(child)];
        if (p < 0)
            return 0;
        bool childIsTail = true;
        int graphEdge = s.findEdge(child, p);
        if (graphEdge < 0) {
            childIsTail = false;
            graphEdge = s.findEdge(p, child);
        }
        if (graphEdge < 0)
            return 0;
        int64_t cut = weightOf(graphEdge);
        const auto visit = [&](int e) {
            const auto &edge = s.edges[static_cast<std::size_t>(e)];
            const bool isOut = edge.v == child;
            const int other = isOut ? edge.w : edge.v;
            if (other == p)
                return;
            const bool pointsToHead = isOut == childIsTail;
            const int64_t weight = weightOf(e);
            cut += pointsToHead ? weight : -weight;
            if (parent[static_cast<std::size_t>(other)] == child && parentEdge[static_cast<std::size_t>(other)] >= 0) {
                const int64_t k = treeEdges[static_cast<std::size_t>(parentEdge[static_cast<std::size_t>(other)])].cut;
                cut += pointsToHead ? -k : k;
            }
        };
        // In-edges, then out-edges, a self loop once.
        for (int e : s.in[static_cast<std::size_t>(child)])
            visit(e);
        for (int e : s.out[static_cast<std::size_t>(child)]) {
            if (s.edges[static_cast<std::size_t>(e)].w != child)
                visit(e);
        }
        return cut;
    }

    void initCutValues()
    {
        // Children before parents: by rising lim. The root has no edge above it.
        std::vector<int> order;
        for (int v : treeNodes) {
            if (parentEdge[static_cast<std::size_t>(v)] >= 0)
                order.push_back(v);
        }
        std::sort(order.begin(), order.end(), [this](int a, int b) {
            return lim[static_cast<std::size_t>(a)] < lim[static_cast<std::size_t>(b)];
        });
        for (int v : order)
            setCut(parentEdge[static_cast<std::size_t>(v)], calcCutValue(v));
    }

    // The first tree edge, in insertion order, with a negative cut value.
    int leaveEdge() const { return negatives.empty() ? -1 : *negatives.begin(); }

    void setCut(int id, int64_t value)
    {
        treeEdges[static_cast<std::size_t>(id)].cut = value;
        if (value < 0)
            negatives.insert(id);
        else
            negatives.erase(id);
    }

    // The entering edge for a leaving edge: of the graph edges that run from the part of the tree
    // without the leaving edge's tail end to the part with it, the one of least slack, the first in
    // edge order among equals. Every such edge touches the subtree below the leaving edge, so only
    // that subtree's edges are looked at.
    int enterEdge(int leaving) const
    {
        // Plain variables rather than a structured binding: the lambda below captures them.
        const std::pair<int, bool> side = enterSide(leaving);
        const int tail = side.first;
        const bool flip = side.second;
        int best = -1;
        int64_t bestSlack = std::numeric_limits<int64_t>::max();
        const auto consider = [&](int e) {
            const auto &candidate = s.edges[static_cast<std::size_t>(e)];
            if (!inTree[static_cast<std::size_t>(candidate.v)] || !inTree[static_cast<std::size_t>(candidate.w)])
                return;
            if (inSubtree(candidate.v, tail) != flip || inSubtree(candidate.w, tail) == flip)
                return;
            const int64_t slack = s.slack(e);
            if (slack < bestSlack || (slack == bestSlack && e < best)) {
                bestSlack = slack;
                best = e;
            }
        };
        const auto t = static_cast<std::size_t>(tail);
        for (int64_t l = low[t]; l <= lim[t]; ++l) {
            const auto u = static_cast<std::size_t>(nodeAtLim[static_cast<std::size_t>(l)]);
            for (int e : s.in[u])
                consider(e);
            for (int e : s.out[u])
                consider(e);
        }
        return best;
    }

    std::pair<int, bool> enterSide(int leaving) const
    {
        const TreeEdge &edge = treeEdges[static_cast<std::size_t>(leaving)];
        int v = edge.a;
        int w = edge.b;
        if (s.findEdge(v, w) < 0)
            std::swap(v, w);
        const bool flip = lim[static_cast<std::size_t>(w)] < lim[static_cast<std::size_t>(v)];
        return {flip ? w : v, flip};
    }

    // The same choice by a scan of every graph edge, for checking the one above.
    int enterEdgeByScan(int leaving) const
    {
        const auto [tail, flip] = enterSide(leaving);
        int best = -1;
        int64_t bestSlack = std::numeric_limits<int64_t>::max();
        for (std::size_t e = 0; e < s.edges.size(); ++e) {
            const auto &candidate = s.edges[e];
            if (!inTree[static_cast<std::size_t>(candidate.v)] || !inTree[static_cast<std::size_t>(candidate.w)])
                continue;
            if (inSubtree(candidate.v, tail) != flip || inSubtree(candidate.w, tail) == flip)
                continue;
            const int64_t slack = s.slack(static_cast<int>(e));
            if (slack < bestSlack) {
                bestSlack = slack;
                best = static_cast<int>(e);
            }
        }
        return best;
    }

    void updateRanks()
    {
        int root = -1;
        for (int v : treeNodes) {
            const auto &label = s.labels[static_cast<std::size_t>(v)];
            if (!label || !label->parent) {
                root = v;
                break;
            }
        }
        if (root < 0)
            return;
        // Preorder from the root; parents come before their children.
        std::vector<bool> visited(n, false);
        std::vector<int> stack{root};
        std::vector<std::pair<int, int>> next;
        visited[static_cast<std::size_t>(root)] = true;
        std::vector<int> order;
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            order.push_back(v);
            neighbors(v, next);
            for (auto it = next.rbegin(); it != next.rend(); ++it) {
                if (!visited[static_cast<std::size_t>(it->first)]) {
                    visited[static_cast<std::size_t>(it->first)] = true;
                    stack.push_back(it->first);
                }
            }
        }
        for (std::size_t i = 1; i < order.size(); ++i) {
            const int v = order[i];
            const int p = parent[static_cast<std::size_t>(v)];
            if (p < 0 || !s.labelled[static_cast<std::size_t>(v)] || !s.labelled[static_cast<std::size_t>(p)])
                continue;
            if (const int up = s.findEdge(v, p); up >= 0) {
                s.rank[static_cast<std::size_t>(v)] =
                    s.rank[static_cast<std::size_t>(p)] - s.edges[static_cast<std::size_t>(up)].minlen;
            } else if (const int down = s.findEdge(p, v); down >= 0) {
                s.rank[static_cast<std::size_t>(v)] =
                    s.rank[static_cast<std::size_t>(p)] + s.edges[static_cast<std::size_t>(down)].minlen;
            }
        }
    }

    // The root that re-ranking starts from: the first tree node without a compound parent.
    int rankRoot() const
    {
        for (int v : treeNodes) {
            const auto &label = s.labels[static_cast<std::size_t>(v)];
            if (!label || !label->parent)
                return v;
        }
        return -1;
    }

    // Exchanges the tree edges as a full renumbering, recomputation of every cut value and
    // re-ranking from the root would, but touches only what changes: the subtree of the lowest
    // common ancestor of the entering edge's ends is renumbered, only the tree edges on the cycle
    // that the entering edge closes get new cut values (every other tree edge splits the nodes as
    // before), and only the part of the tree that the leaving edge cut off moves, by the entering
    // edge's slack.
    void exchange(int leaving, int entering)
    {
        const TreeEdge left = treeEdges[static_cast<std::size_t>(leaving)];
        const auto &edge = s.edges[static_cast<std::size_t>(entering)];
        const int x = edge.v;
        const int y = edge.w;
        const int cut = parent[static_cast<std::size_t>(left.a)] == left.b ? left.a : left.b;
        const bool xMoves = inSubtree(x, cut);
        const int64_t slack = s.slack(entering);

        int ancestor = parent[static_cast<std::size_t>(cut)];
        while (!(inSubtree(x, ancestor) && inSubtree(y, ancestor)))
            ancestor = parent[static_cast<std::size_t>(ancestor)];

        const bool fastRanks = !treeNodes.empty() && rankRoot() == treeNodes.front();
        if (fastRanks && slack != 0) {
            const int64_t delta = xMoves ? slack : -slack;
            const auto c = static_cast<std::size_t>(cut);
            for (int64_t l = low[c]; l <= lim[c]; ++l) {
                const auto v = static_cast<std::size_t>(nodeAtLim[static_cast<std::size_t>(l)]);
                if (s.labelled[v])
                    s.rank[v] += delta;
            }
        }

        removeTreeEdge(leaving);
        addTreeEdge(x, y);
        const auto a = static_cast<std::size_t>(ancestor);
        numberSubtree(ancestor, parent[a], parentEdge[a], low[a]);

        // The cycle's tree edges: the new tree's path between the leaving edge's ends, which runs
        // through the ancestor. Each edge is updated from below, children first.
        for (int end : {left.a, left.b}) {
            for (int v = end; v != ancestor; v = parent[static_cast<std::size_t>(v)])
                setCut(parentEdge[static_cast<std::size_t>(v)], calcCutValue(v));
        }
        if (!fastRanks)
            updateRanks();
    }

    // The same exchange done the plain way, for checking the one above.
    void exchangeFully(int leaving, int entering)
    {
        removeTreeEdge(leaving);
        const auto &edge = s.edges[static_cast<std::size_t>(entering)];
        addTreeEdge(edge.v, edge.w);
        initLowLimValues();
        initCutValues();
        updateRanks();
    }

    std::map<std::pair<std::string, std::string>, int64_t> cutValues() const
    {
        std::map<std::pair<std::string, std::string>, int64_t> result;
        for (const auto &edge : treeEdges) {
            if (edge.alive)
                result[{s.names[static_cast<std::size_t>(edge.a)], s.names[static_cast<std::size_t>(edge.b)]}] =
                    edge.cut;
        }
        return result;
    }

    struct TreeEdge {
        int a;
        int b;
        int64_t cut;
        bool alive;
    };

    RankGraph &s;
    std::size_t n;
    std::vector<bool> inTree;
    std::vector<int> treeNodes;
    std::vector<TreeEdge> treeEdges;
    std::vector<std::vector<int>> incident;
    std::vector<int64_t> low;
    std::vector<int64_t> lim;
    std::vector<int> parent;
    std::vector<int> parentEdge;
    // The node numbered l, by lim.
    std::vector<int> nodeAtLim;
    // Live tree edges with a negative cut value, by insertion order.
    std::set<int> negatives;
};

} // namespace

int64_t exchangeCap(int64_t nodes, int64_t edges)
{
    // Far above what a real diagram needs, and low enough that a degenerate input still ends.
    constexpr int64_t ceiling = 100000;
    const int64_t product = std::max<int64_t>(nodes, 1) * std::max<int64_t>(edges, 1);
    return std::min(ceiling, product > ceiling / 4 ? ceiling : 4 * product);
}

void run(LayoutGraph &g, Trace *trace)
{
    LayoutGraph simplified = GraphUtil::simplify(g);
    RankGraph s(simplified);
    LongestPath::runIndexed(s);
    const FeasibleTree::IndexedTree tree = FeasibleTree::buildIndexed(s);

    Simplex simplex(s);
    for (int v : tree.nodes)
        simplex.addTreeNode(v);
    for (const auto &[v, w] : tree.edges)
        simplex.addTreeEdge(v, w);
    simplex.initLowLimValues();
    simplex.initCutValues();
    if (trace) {
        for (int v : simplex.treeNodes)
            trace->initialLim[s.names[static_cast<std::size_t>(v)]] = simplex.lim[static_cast<std::size_t>(v)];
        trace->initialCutValues = simplex.cutValues();
    }

    const int64_t cap = exchangeCap(s.nodeCount(), static_cast<int64_t>(s.edges.size()));
    int64_t exchanges = 0;
    bool capped = false;
    while (true) {
        const int leaving = simplex.leaveEdge();
        if (leaving < 0)
            break;
        const int entering = simplex.enterEdge(leaving);
        if (entering < 0)
            break;
        if (exchanges >= cap) {
            capped = true;
            break;
        }
        if (trace && trace->verifyExchanges) {
            int firstNegative = -1;
            for (std::size_t id = 0; id < simplex.treeEdges.size() && firstNegative < 0; ++id) {
                if (simplex.treeEdges[id].alive && simplex.treeEdges[id].cut < 0)
                    firstNegative = static_cast<int>(id);
            }
            if (firstNegative != leaving || simplex.enterEdgeByScan(leaving) != entering)
                ++trace->verifyMismatches;
            Simplex plain = simplex;
            const std::vector<int64_t> before = s.rank;
            simplex.exchange(leaving, entering);
            const std::vector<int64_t> fast = s.rank;
            s.rank = before;
            plain.exchangeFully(leaving, entering);
            if (fast != s.rank || simplex.low != plain.low || simplex.lim != plain.lim
                || simplex.parent != plain.parent || simplex.cutValues() != plain.cutValues())
                ++trace->verifyMismatches;
            s.rank = fast;
        } else {
            simplex.exchange(leaving, entering);
        }
        ++exchanges;
    }
    if (trace) {
        trace->finalCutValues = simplex.cutValues();
        trace->exchanges = exchanges;
        trace->stoppedByCap = capped;
    }
    // The simplified graph shares g's node labels, so this is where g receives its ranks.
    s.writeRanks();
}

} // namespace mermaid::layered::NetworkSimplex
