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

// Visits the part of the tree hanging from `top` (entered from `from` over tree edge `edge`)
// depth first, neighbours in listing order: records each node's parent and the edge to it, and
// calls open(node) on the way down and close(node) on the way back.
template<typename Open, typename Close>
void walkPart(Tree &t, int top, int from, int edge, Open open, Close close)
{
    struct Frame {
        int v;
        int from;
        std::size_t index;
        int pass;
    };
    std::vector<Frame> stack;
    const auto enter = [&](int node, int parentNode, int parentId) {
        t.parent[static_cast<std::size_t>(node)] = parentNode;
        t.parentEdge[static_cast<std::size_t>(node)] = parentId;
        open(node);
        stack.push_back(Frame{node, parentNode, 0, 0});
    };
    enter(top, from, edge);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const auto &list = t.incident[static_cast<std::size_t>(frame.v)];
        if (frame.pass < 2) {
            if (frame.index >= list.size()) {
                ++frame.pass;
                frame.index = 0;
                continue;
            }
            const int id = list[frame.index++];
            const int other = t.other(id, frame.v);
            // Ends that sort before this node first, then those after it: an undirected graph's
            // neighbour order.
            if ((frame.pass == 0) != t.listedFirst(other, frame.v) || other == frame.from)
                continue;
            enter(other, frame.v, id);
            continue;
        }
        const int done = frame.v;
        stack.pop_back();
        close(done);
    }
}

void clearPart(const Tree &t)
{
    for (const int v : t.part)
        t.inPart[static_cast<std::size_t>(v)] = 0;
    t.part.clear();
    t.partEdge = -1;
}

// Finds the smaller of the two parts of the tree that tree edge `leaving` joins (by the subtree
// sizes) and walks it. Its nodes go to t.part and are marked in t.inPart; both are scratch, kept
// until the tree changes.
void findSmallerPart(const Tree &t, int leaving)
{
    if (t.partEdge == leaving)
        return;
    clearPart(t);
    const Tree::Edge &edge = t.edges[static_cast<std::size_t>(leaving)];
    const bool aIsChild = t.parentEdge[static_cast<std::size_t>(edge.a)] == leaving;
    const int child = aIsChild ? edge.a : edge.b;
    const int childSize = t.size[static_cast<std::size_t>(child)];
    const int total = t.size[static_cast<std::size_t>(t.root)];
    const int start = 2 * childSize <= total ? child : t.other(leaving, child);
    t.part.push_back(start);
    t.inPart[static_cast<std::size_t>(start)] = 1;
    for (std::size_t done = 0; done < t.part.size(); ++done) {
        const int v = t.part[done];
        for (const int id : t.incident[static_cast<std::size_t>(v)]) {
            const int w = t.other(id, v);
            if (id != leaving && t.inPart[static_cast<std::size_t>(w)] == 0) {
                t.inPart[static_cast<std::size_t>(w)] = 1;
                t.part.push_back(w);
            }
        }
    }
    t.partEdge = leaving;
}

// The lowest common ancestor of a and b: a walk up from each, a step of each in turn, until one
// steps on a node the other has passed. Costs the steps to the ancestor, not the depth.
int commonAncestor(const Tree &t, int a, int b)
{
    std::vector<int> &passed = t.otherPart;
    passed.clear();
    int ends[2] = {a, b};
    int found = -1;
    for (int side = 0; found < 0; side = 1 - side) {
        int &v = ends[side];
        if (v == -1)
            continue;
        const char mark = static_cast<char>(side + 1);
        const char other = t.inPart[static_cast<std::size_t>(v)];
        if (other != 0 && other != mark) {
            found = v;
            break;
        }
        if (other == 0) {
            t.inPart[static_cast<std::size_t>(v)] = mark;
            passed.push_back(v);
        }
        v = t.parent[static_cast<std::size_t>(v)];
    }
    for (const int v : passed)
        t.inPart[static_cast<std::size_t>(v)] = 0;
    passed.clear();
    return found;
}

// The root that ranks are kept for: the first tree node without a compound parent; -1 when every
// tree node has one, in which case exchanges leave the ranks alone.
int rankRoot(const Tree &t, const RankGraph &g)
{
    for (const int v : t.nodes) {
        const auto &label = g.labels[static_cast<std::size_t>(v)];
        if (!label || !internal(*label).extra().parent)
            return v;
    }
    return -1;
}

} // namespace

void initLowLimValues(Tree &t, std::optional<int> root)
{
    if (!root && !t.nodes.empty())
        root = t.nodes.front();
    if (!root || !t.hasNode(*root))
        return;
    clearPart(t);
    t.root = *root;
    int64_t next = 1;
    walkPart(
        t, *root, -1, -1, [&](int v) { t.low[static_cast<std::size_t>(v)] = next; },
        [&](int v) {
            const auto at = static_cast<std::size_t>(v);
            t.lim[at] = next++;
            t.size[at] = static_cast<int>(t.lim[at] - t.low[at] + 1);
        });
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
    for (int e : g.inEdges(child))
        visit(e);
    for (int e : g.outEdges(child)) {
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
    // The candidates are the graph edges from the part of the tree that holds the leaving edge's
    // head (in the graph's direction) to the part that holds its tail, once the leaving edge is
    // cut: one end of each lies in either part, so the edges of the smaller part are enough.
    // Which end is the child in the numbering makes no difference to that set.
    findSmallerPart(t, leaving);
    const Tree::Edge &edge = t.edges[static_cast<std::size_t>(leaving)];
    const int head = g.findEdge(edge.a, edge.b) >= 0 ? edge.b : edge.a;
    const bool partHoldsHead = t.inPart[static_cast<std::size_t>(head)] != 0;
    int best = -1;
    int64_t bestSlack = std::numeric_limits<int64_t>::max();
    for (const int u : t.part) {
        const auto candidates = partHoldsHead ? g.outEdges(u) : g.inEdges(u);
        const auto others = partHoldsHead ? g.outHeads(u) : g.inTails(u);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const auto other = static_cast<std::size_t>(others[k]);
            if (t.inPart[other] != 0 || !t.inTree[other])
                continue;
            const int e = candidates[k];
            const int64_t slack = g.slack(e);
            if (slack < bestSlack || (slack == bestSlack && e < best)) {
                bestSlack = slack;
                best = e;
            }
        }
    }
    if (best < 0)
        return std::nullopt;
    return best;
}

// Exchanges the tree edges, touching only the smaller of the two parts the leaving edge joined and
// the tree edges on the cycle that the entering edge closes:
// - the smaller part moves by the entering edge's slack, so that the entering edge is tight (the
//   other part, and with it the rank root, may be the one that moves: the ranks of the tree come
//   out right up to one shift of all of them, which run() takes back at the end);
// - the smaller part hangs from the entering edge now: only the parents on its path from the
//   entering edge's end to its old top turn round (when it held the tree's root, the other part's
//   top becomes the root);
// - every other tree edge splits the nodes as before and keeps its cut value; the edges on the
//   cycle get theirs again, from below.
void exchange(Tree &t, RankGraph &g, int leaving, int entering)
{
    findSmallerPart(t, leaving);
    const Tree::Edge left = t.edges[static_cast<std::size_t>(leaving)];
    const auto &edge = g.edges[static_cast<std::size_t>(entering)];
    const bool tailInPart = t.inPart[static_cast<std::size_t>(edge.v)] != 0;
    const int inside = tailInPart ? edge.v : edge.w;
    const int outside = tailInPart ? edge.w : edge.v;
    const bool aInPart = t.inPart[static_cast<std::size_t>(left.a)] != 0;
    const int partEnd = aInPart ? left.a : left.b;
    const int otherEnd = aInPart ? left.b : left.a;
    const int partSize = static_cast<int>(t.part.size());
    const int otherSize = t.size[static_cast<std::size_t>(t.root)] - partSize;
    const bool partHeldRoot = t.inPart[static_cast<std::size_t>(t.root)] != 0;

    const int64_t slack = g.slack(entering);
    if (slack != 0 && rankRoot(t, g) >= 0) {
        const int64_t delta = tailInPart ? slack : -slack;
        for (const int v : t.part) {
            if (g.labelled[static_cast<std::size_t>(v)])
                g.rank[static_cast<std::size_t>(v)] += delta;
        }
    }

    // A part that held the root held the other part below its end of the leaving edge: mark that
    // end's path up to the root (2), whose subtrees lose the other part.
    std::vector<int> &abovePartEnd = t.otherPart;
    abovePartEnd.clear();
    if (partHeldRoot) {
        for (int v = partEnd; v != -1; v = t.parent[static_cast<std::size_t>(v)]) {
            t.inPart[static_cast<std::size_t>(v)] = 2;
            abovePartEnd.push_back(v);
        }
        t.root = otherEnd;
        t.parent[static_cast<std::size_t>(otherEnd)] = -1;
        t.parentEdge[static_cast<std::size_t>(otherEnd)] = -1;
    }
    t.removeEdge(leaving);
    const int added = t.addEdge(edge.v, edge.w);
    // Turn the parents round along the part's path from `inside` up to its old top, the node whose
    // parent lay outside the part (or that had none). Each node on it now holds the part but for
    // the subtree (within the part) of the node below it on the old path.
    int from = outside;
    int fromEdge = added;
    int belowSize = 0;
    for (int v = inside; v != -1 && t.inPart[static_cast<std::size_t>(v)] != 0;) {
        const auto at = static_cast<std::size_t>(v);
        const int up = t.parent[at];
        const int upEdge = t.parentEdge[at];
        const int oldSize = t.size[at] - (t.inPart[at] == 2 ? otherSize : 0);
        t.parent[at] = from;
        t.parentEdge[at] = fromEdge;
        t.size[at] = partSize - belowSize;
        t.inPart[at] = 3;
        belowSize = oldSize;
        from = v;
        fromEdge = upEdge;
        v = up;
    }
    // The rest of the marked path keeps its parents and loses the other part.
    for (const int v : abovePartEnd) {
        if (t.inPart[static_cast<std::size_t>(v)] == 2)
            t.size[static_cast<std::size_t>(v)] -= otherSize;
    }
    abovePartEnd.clear();
    clearPart(t);

    // The cycle's tree edges: the new tree's path between the leaving edge's ends, up to their
    // lowest common ancestor, each edge updated after the one below it. Below that ancestor the
    // other part's nodes above the entering edge gain the part, and those above the leaving edge
    // lose it.
    const int ancestor = commonAncestor(t, left.a, left.b);
    for (const int end : {left.a, left.b}) {
        for (int v = end; v != ancestor; v = t.parent[static_cast<std::size_t>(v)])
            t.setCutValue(t.parentEdge[static_cast<std::size_t>(v)], calcCutValue(t, g, v));
    }
    for (int v = outside; v != ancestor; v = t.parent[static_cast<std::size_t>(v)])
        t.size[static_cast<std::size_t>(v)] += partSize;
    if (partHeldRoot)
        t.size[static_cast<std::size_t>(ancestor)] += partSize;
    else {
        for (int v = otherEnd; v != ancestor; v = t.parent[static_cast<std::size_t>(v)])
            t.size[static_cast<std::size_t>(v)] -= partSize;
    }
}

void run(LayoutGraph &g)
{
    LayoutGraph simplified = GraphUtil::simplify(g);
    RankGraph s(simplified);
    LongestPath::runIndexed(s);
    Tree tree = FeasibleTree::buildTree(s);
    initLowLimValues(tree);
    initCutValues(tree, s);

    // Exchanges keep the ranks right relative to each other; the rank root keeps its rank.
    const int root = rankRoot(tree, s);
    const int64_t rootRank = root >= 0 ? s.rank[static_cast<std::size_t>(root)] : 0;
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
    if (root >= 0) {
        if (const int64_t drift = s.rank[static_cast<std::size_t>(root)] - rootRank; drift != 0) {
            for (const int v : tree.nodes) {
                if (s.labelled[static_cast<std::size_t>(v)])
                    s.rank[static_cast<std::size_t>(v)] -= drift;
            }
        }
    }
    // The simplified graph shares g's node labels, so this is where g receives its ranks.
    s.writeRanks();
}

} // namespace mermaid::layered::NetworkSimplex
