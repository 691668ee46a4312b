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

// The marks of the numbering: mark 2v opens node v and carries low(v), mark 2v + 1 closes it and
// carries lim(v).
int openMark(int v)
{
    return 2 * v;
}
int closeMark(int v)
{
    return 2 * v + 1;
}
int64_t &markNumber(Tree &t, int mark)
{
    const auto v = static_cast<std::size_t>(mark / 2);
    return mark % 2 == 0 ? t.low[v] : t.lim[v];
}

// The distance between neighbouring marks after a renumbering: room for many parts to land
// between two marks before the whole tree has to be numbered again.
constexpr int64_t markSpacing = int64_t{1} << 20;

// Numbers the whole tree again, in the order of its marks, markSpacing apart.
void spreadNumbers(Tree &t)
{
    int64_t number = 0;
    for (int mark = openMark(t.root); mark != -1; mark = t.markAfter[static_cast<std::size_t>(mark)]) {
        number += markSpacing;
        markNumber(t, mark) = number;
    }
}

// Numbers the marks from `first` to `last` (in sequence order, `count` of them), which came in
// between two numbered marks: evenly in the gap when it is wide enough; otherwise the marks around
// them are taken in as well, a window twice as wide each time, until the window's numbers leave
// room enough, and the window is numbered evenly. Only when the whole sequence is too crowded is it
// numbered again from the start.
void numberNewMarks(Tree &t, int first, int last, int64_t count)
{
    constexpr int64_t leastSpacing = 256;
    int left = t.markBefore[static_cast<std::size_t>(first)];
    int right = t.markAfter[static_cast<std::size_t>(last)];
    int64_t inside = count;
    for (int64_t reach = std::max<int64_t>(count, 16);; reach *= 2) {
        const int64_t low = markNumber(t, left);
        const int64_t high = markNumber(t, right);
        if ((high - low) / (inside + 1) >= (inside == count ? 1 : leastSpacing)) {
            const int64_t step = (high - low) / (inside + 1);
            int64_t number = low;
            for (int mark = t.markAfter[static_cast<std::size_t>(left)]; mark != right;
                 mark = t.markAfter[static_cast<std::size_t>(mark)]) {
                number += step;
                markNumber(t, mark) = number;
            }
            return;
        }
        bool grew = false;
        for (int64_t steps = 0; steps < reach && t.markBefore[static_cast<std::size_t>(left)] != -1; ++steps) {
            left = t.markBefore[static_cast<std::size_t>(left)];
            ++inside;
            grew = true;
        }
        for (int64_t steps = 0; steps < reach && t.markAfter[static_cast<std::size_t>(right)] != -1; ++steps) {
            right = t.markAfter[static_cast<std::size_t>(right)];
            ++inside;
            grew = true;
        }
        if (!grew) {
            spreadNumbers(t);
            return;
        }
    }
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

// Finds the smaller of the two parts of the tree that tree edge `leaving` joins: the subtree below
// it, whose marks run from the child's opening mark to its closing one, and the rest. A walk along
// each part's marks, a step of each in turn, stops when one of them has seen all of its part.
// That part's nodes go to t.part and are marked in t.inPart; both are scratch, kept until the tree
// changes.
void findSmallerPart(const Tree &t, int leaving)
{
    if (t.partEdge == leaving)
        return;
    clearPart(t);
    const Tree::Edge &edge = t.edges[static_cast<std::size_t>(leaving)];
    const int child = t.parent[static_cast<std::size_t>(edge.a)] == edge.b ? edge.a : edge.b;
    const int skipFrom = openMark(child);
    const int skipTo = closeMark(child);
    std::vector<int> &below = t.part;
    std::vector<int> &rest = t.otherPart;
    rest.clear();
    int belowMark = skipFrom;
    int restMark = openMark(t.root);
    bool belowDone = false;
    bool restDone = false;
    while (!belowDone && !restDone) {
        if (belowMark % 2 == 0)
            below.push_back(belowMark / 2);
        belowDone = belowMark == skipTo;
        belowMark = t.markAfter[static_cast<std::size_t>(belowMark)];

        if (restMark == skipFrom)
            restMark = t.markAfter[static_cast<std::size_t>(skipTo)];
        if (restMark == -1) {
            restDone = true;
        } else {
            if (restMark % 2 == 0)
                rest.push_back(restMark / 2);
            restMark = t.markAfter[static_cast<std::size_t>(restMark)];
            restDone = restMark == -1 || (restMark == skipFrom && t.markAfter[static_cast<std::size_t>(skipTo)] == -1);
        }
    }
    if (!belowDone)
        below.swap(rest);
    rest.clear();
    for (const int v : t.part)
        t.inPart[static_cast<std::size_t>(v)] = 1;
    t.partEdge = leaving;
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
    int lastMark = -1;
    const auto append = [&](int mark) {
        t.markBefore[static_cast<std::size_t>(mark)] = lastMark;
        t.markAfter[static_cast<std::size_t>(mark)] = -1;
        if (lastMark != -1)
            t.markAfter[static_cast<std::size_t>(lastMark)] = mark;
        lastMark = mark;
    };
    walkPart(
        t, *root, -1, -1,
        [&](int v) {
            t.low[static_cast<std::size_t>(v)] = next;
            append(openMark(v));
        },
        [&](int v) {
            t.lim[static_cast<std::size_t>(v)] = next++;
            append(closeMark(v));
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
//   other part, and with it the numbering's root, may be the one that moves: the ranks of the tree
//   come out right up to one shift of all of them, which run() takes back at the end);
// - the smaller part hangs from the entering edge's other end and gets numbers in the gap before
//   that end's closing mark (the whole tree is numbered again only when a gap is too narrow);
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

    const int64_t slack = g.slack(entering);
    if (slack != 0 && rankRoot(t, g) >= 0) {
        const int64_t delta = tailInPart ? slack : -slack;
        for (const int v : t.part) {
            if (g.labelled[static_cast<std::size_t>(v)])
                g.rank[static_cast<std::size_t>(v)] += delta;
        }
    }

    // The numbering's root in the part that moves: the other part's top becomes the root.
    if (t.inPart[static_cast<std::size_t>(t.root)] != 0) {
        const int top = t.inPart[static_cast<std::size_t>(left.a)] != 0 ? left.b : left.a;
        t.root = top;
        t.parent[static_cast<std::size_t>(top)] = -1;
        t.parentEdge[static_cast<std::size_t>(top)] = -1;
    }
    t.removeEdge(leaving);
    const int added = t.addEdge(edge.v, edge.w);

    // Take the part's marks out, and put them back in the part's new order before the closing mark
    // of the node it now hangs from.
    for (const int v : t.part) {
        for (const int mark : {openMark(v), closeMark(v)}) {
            const int before = t.markBefore[static_cast<std::size_t>(mark)];
            const int after = t.markAfter[static_cast<std::size_t>(mark)];
            if (before != -1)
                t.markAfter[static_cast<std::size_t>(before)] = after;
            if (after != -1)
                t.markBefore[static_cast<std::size_t>(after)] = before;
        }
    }
    const int close = closeMark(outside);
    int last = t.markBefore[static_cast<std::size_t>(close)];
    const auto append = [&](int mark) {
        t.markBefore[static_cast<std::size_t>(mark)] = last;
        t.markAfter[static_cast<std::size_t>(last)] = mark;
        last = mark;
    };
    int first = -1;
    int64_t count = 0;
    // The part hangs from `inside` now: its parents point that way, in any order of neighbours.
    auto &stack = t.walkStacks[0];
    stack.assign(1, {inside, 0});
    t.parent[static_cast<std::size_t>(inside)] = outside;
    t.parentEdge[static_cast<std::size_t>(inside)] = added;
    append(openMark(inside));
    first = openMark(inside);
    ++count;
    while (!stack.empty()) {
        auto &[v, next] = stack.back();
        const auto &list = t.incident[static_cast<std::size_t>(v)];
        if (next < list.size()) {
            const int id = list[next++];
            const int w = t.other(id, v);
            if (w == t.parent[static_cast<std::size_t>(v)])
                continue;
            t.parent[static_cast<std::size_t>(w)] = v;
            t.parentEdge[static_cast<std::size_t>(w)] = id;
            append(openMark(w));
            ++count;
            stack.emplace_back(w, 0);
            continue;
        }
        append(closeMark(v));
        ++count;
        stack.pop_back();
    }
    t.markAfter[static_cast<std::size_t>(last)] = close;
    t.markBefore[static_cast<std::size_t>(close)] = last;
    numberNewMarks(t, first, last, count);
    clearPart(t);

    // The cycle's tree edges: the new tree's path between the leaving edge's ends, up to their
    // lowest common ancestor, each edge updated after the one below it.
    int ancestor = left.a;
    while (!t.inSubtree(left.b, ancestor))
        ancestor = t.parent[static_cast<std::size_t>(ancestor)];
    for (const int end : {left.a, left.b}) {
        for (int v = end; v != ancestor; v = t.parent[static_cast<std::size_t>(v)])
            t.setCutValue(t.parentEdge[static_cast<std::size_t>(v)], calcCutValue(t, g, v));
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
    if (tree.root >= 0)
        spreadNumbers(tree);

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
