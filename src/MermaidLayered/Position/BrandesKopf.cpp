/*
 * Assigns horizontal coordinates to the nodes of a layered graph by building four candidate
 * layouts and combining them. The graph is first flattened into packed arrays indexed by node.
 * Node pairs that must not be straightened are collected once; then each of four sweeps, from the
 * first or last layer and from the left or right, chains nodes into vertical blocks and packs
 * those blocks side by side. The candidates are shifted onto the narrowest one, and a node takes
 * either the requested candidate's value or a middle value of them. Per-node arrays share the
 * graph's node index, with NaN or -1 marking an index that takes no part.
 */
#include "MermaidLayered/Position/BrandesKopf.h"

#include "MermaidLayered/Layout/LabelInternals.h"
#include "MermaidLayered/Util/GraphUtil.h"
#include "MermaidLayered/Util/StableSort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mermaid::layered::BrandesKopf {

namespace {

using LabelPosition = LayeredNodeLabel::LabelPosition;
// Marks a node without a coordinate. NaN compares unequal even to itself, so test for it with
// std::isnan and not with ==.
constexpr double absent = std::numeric_limits<double>::quiet_NaN();

// The size check comes first, so an empty coordinate set simply answers false for any node.
bool has(const XCoordinates &xs, int v)
{
    return static_cast<std::size_t>(v) < xs.size() && !std::isnan(xs[static_cast<std::size_t>(v)]);
}

// Scans south[from, to) for dummies whose dummy predecessors lie outside [lo, hi].
void scanType2(const FlatView &g, const std::vector<int> &south, std::size_t from, std::size_t to, int64_t lo,
               int64_t hi, Conflicts &conflicts)
{
    // Both bounds are inclusive: a predecessor at exactly lo or hi is not a conflict. Pairs with a
    // non-dummy end are left to findType1Conflicts.
    for (std::size_t k = from; k < to; ++k) {
        const int v = south[k];
        if (!g.isDummy(v))
            continue;
        for (const int u : g.predecessors(v)) {
            if (!g.isDummy(u))
                continue;
            const int64_t order = g.order(u);
            if (order < lo || order > hi)
                conflicts.add(u, v);
        }
    }
}

} // namespace

// Copies what the sweeps read from the graph into arrays, so that the inner loops need no label or
// edge lookups. The boxes are snapshots: a later change to a label's order or width is not seen
// here. The label pointers are raw and do not keep the labels alive.
FlatView::FlatView(const LayoutGraph &g)
    : m_g(g)
    , m_labels(static_cast<std::size_t>(g.nodeIndexEnd()), nullptr)
    , m_boxes(static_cast<std::size_t>(g.nodeIndexEnd()))
{
    const auto n = static_cast<std::size_t>(g.nodeIndexEnd());
    g.forEachNodeAt([&](int v) {
        // Compound nodes get no box and, through the filter below, no edges either; they receive
        // their extent from elsewhere than this placement.
        if (!g.isLeafAt(v))
            return;
        const LayeredNodeLabel *label = g.labelAt(v).get();
        m_labels[static_cast<std::size_t>(v)] = label;
        // An unlabelled leaf keeps its default box, but its edges are still recorded below.
        if (!label)
            return;
        const auto &fields = internal(*label);
        Box &box = m_boxes[static_cast<std::size_t>(v)];
        box.order = label->order;
        box.width = label->width;
        box.labelled = true;
        box.dummy = fields.dummy;
        box.borderType = fields.borderType;
        box.labelLeft = fields.labelpos == LabelPosition::left;
        box.labelRight = fields.labelpos == LabelPosition::right;
    });
    const auto seen = [&](int v) { return g.hasNodeAt(v) && g.isLeafAt(v); };
    // The neighbours of v are packed in the range from start[v] to start[v + 1], hence n + 1
    // offsets. An index without a leaf node still gets its offsets, which makes its range empty
    // and not undefined.
    m_predStart.assign(n + 1, 0);
    m_succStart.assign(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v) {
        m_predStart[v] = static_cast<int>(m_pred.size());
        m_succStart[v] = static_cast<int>(m_succ.size());
        if (!seen(static_cast<int>(v)))
            continue;
        g.forEachPredecessorAt(static_cast<int>(v), [&](int u) {
            if (seen(u))
                m_pred.push_back(u);
        });
        g.forEachSuccessorAt(static_cast<int>(v), [&](int w) {
            if (seen(w))
                m_succ.push_back(w);
        });
    }
    // Closes the range of the last index.
    m_predStart[n] = static_cast<int>(m_pred.size());
    m_succStart[n] = static_cast<int>(m_succ.size());
}

namespace {

// Builds the same key for both argument orders, by putting the smaller index in the high half: (5,
// 3) and (3, 5) both give 3 << 32 | 5. This lets the upward and downward sweeps query one set.
// Going through uint32_t keeps a sign from spreading into the high half.
uint64_t pairKey(int v, int w)
{
    const auto a = static_cast<uint64_t>(static_cast<uint32_t>(std::min(v, w)));
    const auto b = static_cast<uint64_t>(static_cast<uint32_t>(std::max(v, w)));
    return (a << 32) | b;
}

} // namespace

void Conflicts::add(int v, int w)
{
    m_pairs.insert(pairKey(v, w));
}

bool Conflicts::has(int v, int w) const
{
    return !m_pairs.empty() && m_pairs.count(pairKey(v, w)) != 0;
}

// Marks edges that cross an inner segment, meaning an edge between two dummies, so that the long
// edge stays straight and the other one yields. Each inner segment closes a stretch of the layer,
// and the predecessors of that stretch must lie between the previous segment's upper end and this
// one's. With previous layer [a, d1, b] and layer [x, d2], where d1 leads to d2 and b to x, the
// stretch [x, d2] has bounds 0 and 1; b has order 2, so (b, x) is a conflict.
void findType1Conflicts(const FlatView &g, const IndexLayering &layering, Conflicts &conflicts)
{
    for (std::size_t i = 1; i < layering.size(); ++i) {
        const auto &previous = layering[i - 1];
        const auto &layer = layering[i];
        int64_t lo = 0;
        std::size_t start = 0;
        for (std::size_t idx = 0; idx < layer.size(); ++idx) {
            const int v = layer[idx];
            int w = -1;
            if (g.isDummy(v)) {
                // The first dummy predecessor is enough to make v the lower end of an inner
                // segment; w stays -1 if there is none.
                for (const int u : g.predecessors(v)) {
                    if (g.isDummy(u)) {
                        w = u;
                        break;
                    }
                }
            }
            // Nodes without an inner segment wait for the next one. The last node closes the
            // stretch regardless, or the nodes at the right end would never be checked.
            if (w < 0 && idx + 1 != layer.size())
                continue;
            // Without a closing segment the bound is the previous layer's size, one past its last
            // position, so nothing counts as too far right.
            const int64_t hi = w >= 0 ? g.order(w) : static_cast<int64_t>(previous.size());
            for (std::size_t k = start; k <= idx; ++k) {
                const int s = layer[k];
                const bool sIsDummy = g.isDummy(s);
                for (const int u : g.predecessors(s)) {
                    const int64_t uPos = g.order(u);
                    // An edge between two dummies is never marked here, even outside the bounds,
                    // because it is an inner segment itself.
                    if ((uPos < lo || uPos > hi) && !(sIsDummy && g.isDummy(u)))
                        conflicts.add(u, s);
                }
            }
            // The next stretch starts after this node and is bounded on the left by the segment
            // just handled.
            start = idx + 1;
            lo = hi;
        }
    }
}

// Marks dummy-to-dummy edges that cross the border of a subgraph. Border dummies in the south
// layer split it into stretches, and a dummy in a stretch may only have dummy predecessors between
// the positions of the surrounding borders' predecessors. If the border at index 1 has its
// predecessor at order 2, index 0 is checked against [-1, 2] and everything from index 1 on
// against [2, north size]; a later dummy whose dummy predecessor has order 1 is then a conflict.
void findType2Conflicts(const FlatView &g, const IndexLayering &layering, Conflicts &conflicts)
{
    for (std::size_t i = 1; i < layering.size(); ++i) {
        const auto &north = layering[i - 1];
        const auto &south = layering[i];
        if (south.empty())
            continue;
        int64_t lastBorderPos = -1;
        int64_t borderPos = 0;
        std::size_t start = 0;
        // The closing scan repeats after every node; with unchanged bounds it can add nothing new.
        std::optional<std::pair<std::size_t, int64_t>> lastClosingScan;
        for (std::size_t idx = 0; idx < south.size(); ++idx) {
            const int v = south[idx];
            if (g.box(v).dummy == LayeredNodeLabel::DummyType::border) {
                const auto predecessors = g.predecessors(v);
                // A border without a predecessor, as where a subgraph begins, gives no position in
                // the north layer and so does not split the stretch.
                if (!predecessors.empty()) {
                    borderPos = g.order(predecessors.front());
                    scanType2(g, south, start, idx, lastBorderPos, borderPos, conflicts);
                    // The border itself opens the next stretch. Its first predecessor lies exactly
                    // on the new lower bound, so that edge is not marked.
                    start = idx;
                    lastBorderPos = borderPos;
                }
            }
            if (start != south.size() && lastClosingScan != std::pair(start, borderPos)) {
                scanType2(g, south, start, south.size(), borderPos, static_cast<int64_t>(north.size()), conflicts);
                lastClosingScan = std::pair(start, borderPos);
            }
        }
    }
}

// Chains nodes of successive layers into blocks. root names the first node of a block, and align
// links each node to the next one, with the last linking back to the root. If v joins w and x then
// joins v, align runs w to v to x to w and all three have root w. Nodes outside the layering keep
// -1 in both arrays.
Alignment verticalAlignment(const FlatView &g, const IndexLayering &layering, const Conflicts &conflicts,
                            const NeighborFn &neighborFn)
{
    const auto n = static_cast<std::size_t>(g.size());
    Alignment result;
    result.root.assign(n, -1);
    result.align.assign(n, -1);
    // Positions come from the layering passed in, not from the labels' order, because the caller
    // also passes mirrored layers.
    std::vector<int64_t> position(n, -1);
    for (const auto &layer : layering) {
        for (std::size_t i = 0; i < layer.size(); ++i) {
            const auto v = static_cast<std::size_t>(layer[i]);
            result.root[v] = layer[i];
            result.align[v] = layer[i];
            position[v] = static_cast<int64_t>(i);
        }
    }
    const auto positionOf = [&position](int v) {
        const int64_t p = position[static_cast<std::size_t>(v)];
        return p < 0 ? int64_t{0} : p;
    };

    std::vector<int> sorted;
    for (const auto &layer : layering) {
        // Position of the last neighbour taken in this layer. Requiring a strictly greater one
        // keeps the links from crossing and stops two nodes of a layer from joining the same
        // neighbour.
        int64_t lastPos = -1;
        for (const int v : layer) {
            std::span<const int> ns = neighborFn(v);
            if (ns.empty())
                continue;
            if (ns.size() > 1) {
                sorted.assign(ns.begin(), ns.end());
                stableSort(sorted.begin(), sorted.end(), [&](int a, int b) { return positionOf(a) < positionOf(b); });
                ns = sorted;
            }
            // The median, or the lower then the upper one.
            const std::size_t lower = (ns.size() - 1) / 2;
            // Three neighbours give index 1 for both bounds, four give 1 and then 2.
            const std::size_t upper = ns.size() / 2;
            for (std::size_t i = lower; i <= upper; ++i) {
                const int w = ns[i];
                const auto vi = static_cast<std::size_t>(v);
                const auto wi = static_cast<std::size_t>(w);
                // Once v has joined the lower median, its align no longer points to itself and the
                // upper one is skipped.
                if (result.align[vi] != v)
                    continue;
                // A neighbour with root -1 is not part of the layering, so there is no block to
                // join.
                if (lastPos < positionOf(w) && !conflicts.has(v, w) && result.root[wi] >= 0) {
                    const int rootOfW = result.root[wi];
                    // The order matters little here but all three writes are needed: w now points
                    // down to v, and v becomes the block's last node by pointing back to the root.
                    result.align[wi] = v;
                    result.root[vi] = rootOfW;
                    result.align[vi] = rootOfW;
                    lastPos = positionOf(w);
                }
            }
        }
    }
    return result;
}

// Least distance between the centres of u and its right neighbour v: half of each width plus half
// of each node's own gap. Widths 40 and 20 with nodesep 50 give 10 + 25 + 25 + 20 = 80. A dummy
// contributes half of edgesep instead, and a node without a label makes the result 0.
double separation(const FlatView &g, int u, int v, bool reverseSep, double nodesep, double edgesep)
{
    const FlatView::Box &boxU = g.box(u);
    const FlatView::Box &boxV = g.box(v);
    if (!boxU.labelled || !boxV.labelled)
        return 0;
    double sum = boxV.width * 0.5;
    double delta = 0;
    // A side label moves the node's box relative to its coordinate, so v counts with its full
    // width or with none instead of half. With width 20 and a left label, v adds 10 + 10 = 20, or
    // 10 - 10 = 0 when reverseSep is set because the layers are mirrored.
    if (boxV.labelLeft)
        delta = -boxV.width * 0.5;
    else if (boxV.labelRight)
        delta = boxV.width * 0.5;
    if (delta != 0)
        sum += reverseSep ? delta : -delta;

    sum += (boxV.dummy ? edgesep : nodesep) * 0.5;
    sum += (boxU.dummy ? edgesep : nodesep) * 0.5;
    sum += boxU.width * 0.5;

    // The signs are opposite to those for v, since u faces the gap with its other side.
    delta = 0;
    if (boxU.labelLeft)
        delta = boxU.width * 0.5;
    else if (boxU.labelRight)
        delta = -boxU.width * 0.5;
    if (delta != 0)
        sum += reverseSep ? delta : -delta;
    return sum;
}

// Makes one graph node per block and one edge per pair of blocks that are neighbours in some
// layer. The edge keeps the largest separation found in any layer, so one coordinate per block
// satisfies them all. If two blocks need 50 in one layer and 80 in another, the edge holds 80.
BlockGraph buildBlockGraph(const FlatView &g, const IndexLayering &layering, const std::vector<int> &root,
                           bool reverseSep, double nodesep, double edgesep)
{
    BlockGraph blocks;
    std::vector<int> blockOf(static_cast<std::size_t>(g.size()), -1);
    // Each block's edges so far, as a list through the edges (a block has few right neighbours).
    std::vector<int> firstEdge;
    // Runs parallel to blocks.edges, as firstEdge does to blocks.blocks; each must grow together
    // with its partner.
    std::vector<int> nextEdge;
    for (const auto &layer : layering) {
        int u = -1;
        for (const int v : layer) {
            const int rootV = root[static_cast<std::size_t>(v)];
            // Skipped nodes leave u unchanged, so the separation is taken between the nearest
            // nodes that do have a block.
            if (rootV < 0)
                continue;
            int &block = blockOf[static_cast<std::size_t>(rootV)];
            if (block < 0) {
                block = static_cast<int>(blocks.blocks.size());
                blocks.blocks.push_back(rootV);
                firstEdge.push_back(-1);
            }
            if (u >= 0) {
                const int from = blockOf[static_cast<std::size_t>(root[static_cast<std::size_t>(u)])];
                const double sep = separation(g, u, v, reverseSep, nodesep, edgesep);
                int e = firstEdge[static_cast<std::size_t>(from)];
                while (e >= 0 && blocks.edges[static_cast<std::size_t>(e)].to != block)
                    e = nextEdge[static_cast<std::size_t>(e)];
                if (e >= 0) {
                    blocks.edges[static_cast<std::size_t>(e)].separation =
                        std::max(sep, blocks.edges[static_cast<std::size_t>(e)].separation);
                } else {
                    nextEdge.push_back(firstEdge[static_cast<std::size_t>(from)]);
                    firstEdge[static_cast<std::size_t>(from)] = static_cast<int>(blocks.edges.size());
                    blocks.edges.push_back(BlockGraph::Edge{from, block, std::max(sep, 0.0)});
                }
            }
            u = v;
        }
    }
    return blocks;
}

// Gives each block one coordinate in two passes: the first places it as far left as its left
// neighbours allow, the second moves it right into free space. With edges a to c of 80 and b to c
// of 50, the first pass sets a = b = 0 and c = 80; the second moves b to 30 and leaves a at 0.
XCoordinates horizontalCompaction(const FlatView &g, const IndexLayering &layering, const std::vector<int> &root,
                                  const std::vector<int> &align, bool reverseSep, double nodesep, double edgesep)
{
    const BlockGraph blocks = buildBlockGraph(g, layering, root, reverseSep, nodesep, edgesep);
    const std::size_t count = blocks.blocks.size();
    // Each block's in- and out-links in edge order, packed: block b's links are [start[b], start[b + 1]).
    struct Link {
        std::size_t other;
        double separation;
    };
    struct Links {
        std::vector<std::size_t> start;
        std::vector<Link> list;

        std::span<const Link> operator[](std::size_t b) const { return {list.data() + start[b], start[b + 1] - start[b]}; }
    };
    const auto pack = [&](bool incoming) {
        Links links;
        // Counts are stored one slot further on, so that the running sum turns them directly into
        // start offsets.
        links.start.assign(count + 1, 0);
        for (const BlockGraph::Edge &e : blocks.edges)
            ++links.start[static_cast<std::size_t>(incoming ? e.to : e.from) + 1];
        for (std::size_t b = 1; b <= count; ++b)
            links.start[b] += links.start[b - 1];
        links.list.resize(blocks.edges.size());
        // A copy of the starts serves as write positions, since the starts themselves must survive
        // for lookups.
        std::vector<std::size_t> cursor(links.start.begin(), links.start.end() - 1);
        for (const BlockGraph::Edge &e : blocks.edges) {
            const auto at = static_cast<std::size_t>(incoming ? e.to : e.from);
            links.list[cursor[at]++] = Link{static_cast<std::size_t>(incoming ? e.from : e.to), e.separation};
        }
        return links;
    };
    const Links inLinks = pack(true);
    const Links outLinks = pack(false);
    std::vector<double> x(count, absent);
    const auto valueAt = [&x](std::size_t i, double fallback) { return std::isnan(x[i]) ? fallback : x[i]; };

    // Each pass visits a block after all blocks it depends on, with an explicit stack.
    const auto iterate = [count](const Links &next, const auto &setX) {
        std::vector<std::size_t> stack(count);
        for (std::size_t i = 0; i < count; ++i)
            stack[i] = i;
        std::vector<bool> visited(count, false);
        while (!stack.empty()) {
            const std::size_t block = stack.back();
            stack.pop_back();
            // The second time a block surfaces, its dependencies have been handled. A block can
            // surface more often, as it may be pushed by several others, so setX must give the
            // same result when repeated.
            if (visited[block]) {
                setX(block);
                continue;
            }
            visited[block] = true;
            stack.push_back(block);
            for (const Link &link : next[block])
                stack.push_back(link.other);
        }
    };

    // Smallest coordinates.
    iterate(inLinks, [&](std::size_t block) {
        // Starting at 0 places blocks without left neighbours at 0 and keeps every coordinate from
        // being negative. The fallback for an unset neighbour keeps NaN out of the maximum should
        // the links form a cycle.
        double value = 0;
        for (const Link &link : inLinks[block])
            value = std::max(value, valueAt(link.other, 0) + link.separation);
        x[block] = value;
    });

    // Pull blocks right towards their successors, except the border nodes of the side being compacted.
    const auto skippedSide = reverseSep ? LayeredNodeLabel::BorderType::left : LayeredNodeLabel::BorderType::right;
    iterate(outLinks, [&](std::size_t block) {
        double m = std::numeric_limits<double>::infinity();
        for (const Link &link : outLinks[block])
            m = std::min(m, valueAt(link.other, std::numeric_limits<double>::infinity()) - link.separation);
        const FlatView::Box &box = g.box(blocks.blocks[block]);
        // A block without successors has an infinite m and stays where it is. The border type is
        // read from the block's root alone. Taking the maximum means that this pass never moves a
        // block left.
        if (std::isfinite(m) && box.labelled && box.borderType != skippedSide)
            x[block] = std::max(valueAt(block, 0), m);
    });

    std::vector<int> blockOf(static_cast<std::size_t>(g.size()), -1);
    for (std::size_t b = 0; b < count; ++b)
        blockOf[static_cast<std::size_t>(blocks.blocks[b])] = static_cast<int>(b);
    XCoordinates xs(static_cast<std::size_t>(g.size()), absent);
    for (std::size_t v = 0; v < xs.size(); ++v) {
        // Nodes outside the layering have no root to look up and stay absent.
        if (align[v] < 0)
            continue;
        const int block = blockOf[static_cast<std::size_t>(root[v])];
        if (block >= 0)
            xs[v] = x[static_cast<std::size_t>(block)];
    }
    return xs;
}

// Measures each set between the outer edges of its node boxes, not between centres. On equal
// widths the earlier set wins, and -1 is returned if all sets are empty.
int findSmallestWidthAlignment(const FlatView &g, const AlignmentCoordinates &xss)
{
    int best = -1;
    double bestWidth = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < xss.size(); ++k) {
        if (xss[k].empty())
            continue;
        double max = -std::numeric_limits<double>::infinity();
        double min = std::numeric_limits<double>::infinity();
        for (std::size_t v = 0; v < xss[k].size(); ++v) {
            if (std::isnan(xss[k][v]))
                continue;
            const double halfWidth = g.box(static_cast<int>(v)).width * 0.5;
            max = std::max(max, xss[k][v] + halfWidth);
            min = std::min(min, xss[k][v] - halfWidth);
        }
        const double width = max - min;
        if (width < bestWidth) {
            bestWidth = width;
            best = static_cast<int>(k);
        }
    }
    return best;
}

// Shifts each other set as a whole, which preserves its separations. The extents here are between
// centres, without widths. With a reference spanning 0 to 100, a right-aligned set spanning -130
// to -20 moves by 120 and then ends at 100 too.
void alignCoordinates(AlignmentCoordinates &xss, int alignTo)
{
    if (alignTo < 0 || xss[static_cast<std::size_t>(alignTo)].empty())
        return;
    const auto minMax = [](const XCoordinates &xs) {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        for (const double x : xs) {
            if (std::isnan(x))
                continue;
            min = std::min(min, x);
            max = std::max(max, x);
        }
        // A set with no coordinates yields zeros, so that no infinity enters the shift.
        return min > max ? std::pair(0.0, 0.0) : std::pair(min, max);
    };
    const auto [minTo, maxTo] = minMax(xss[static_cast<std::size_t>(alignTo)]);
    for (std::size_t k = 0; k < xss.size(); ++k) {
        if (static_cast<int>(k) == alignTo || xss[k].empty())
            continue;
        const auto [min, max] = minMax(xss[k]);
        // "ul" and "dl" sweep left to right and keep the reference's left edge.
        const double delta = k % 2 == 0 ? minTo - min : maxTo - max;
        if (delta == 0)
            continue;
        for (double &x : xss[k]) {
            if (!std::isnan(x))
                x += delta;
        }
    }
}

// The first set decides which nodes get a coordinate: a node absent there is absent in the result.
XCoordinates balance(const AlignmentCoordinates &xss, std::optional<LayoutOptions::Alignment> align)
{
    const XCoordinates &ul = xss[0];
    XCoordinates result(ul.size(), absent);
    if (ul.empty())
        return {};
    // The alignments are held in the order of the option's cases.
    const std::optional<std::size_t> chosen =
        align ? std::optional(static_cast<std::size_t>(*align)) : std::nullopt;
    std::vector<double> values;
    for (std::size_t v = 0; v < ul.size(); ++v) {
        if (std::isnan(ul[v]))
            continue;
        if (chosen) {
            const XCoordinates &xs = xss[*chosen];
            // A node that the chosen set lacks is placed at 0 and not left absent.
            result[v] = has(xs, static_cast<int>(v)) ? xs[v] : 0;
            continue;
        }
        values.clear();
        for (const XCoordinates &xs : xss) {
            if (has(xs, static_cast<int>(v)))
                values.push_back(xs[v]);
        }
        std::sort(values.begin(), values.end());
        // With four values the smallest and largest are ignored: 10, 12, 20 and 90 give 16. With
        // fewer, the middle or upper middle value is used; there is at least one, because the
        // first set has this node.
        result[v] = values.size() == 4 ? (values[1] + values[2]) * 0.5 : values[values.size() / 2];
    }
    return result;
}

XCoordinates positionXAt(const FlatView &g, double nodesep, double edgesep,
                         std::optional<LayoutOptions::Alignment> align)
{
    return positionXAt(g, GraphUtil::layerMatrixAt(g.graph(), true), nodesep, edgesep, align);
}

XCoordinates positionXAt(const FlatView &g, const IndexLayering &layering, double nodesep, double edgesep,
                         std::optional<LayoutOptions::Alignment> align)
{
    Conflicts conflicts;
    // Both searches compare against the labels' order, so they run on the layering as given,
    // before any mirroring. Their result serves all four sweeps because the pairs are unordered.
    findType1Conflicts(g, layering, conflicts);
    findType2Conflicts(g, layering, conflicts);

    AlignmentCoordinates xss;
    std::size_t k = 0;
    for (const char vertical : {'u', 'd'}) {
        // Each vertical direction needs a fresh copy, as the right-hand sweep mirrors the layers
        // in place.
        IndexLayering adjusted = layering;
        if (vertical == 'd')
            std::reverse(adjusted.begin(), adjusted.end());
        const NeighborFn neighbors = [&g, vertical](int v) {
            // With the layers in reverse order, the layer handled before v's holds its successors,
            // so those are the nodes it can join.
            return vertical == 'u' ? g.predecessors(v) : g.successors(v);
        };
        for (const char horizontal : {'l', 'r'}) {
            // The left sweep must run first, while the layers are still unmirrored.
            const bool reverseSep = horizontal == 'r';
            if (reverseSep) {
                for (auto &layer : adjusted)
                    std::reverse(layer.begin(), layer.end());
            }
            const Alignment alignment = verticalAlignment(g, adjusted, conflicts, neighbors);
            XCoordinates xs =
                horizontalCompaction(g, adjusted, alignment.root, alignment.align, reverseSep, nodesep, edgesep);
            if (reverseSep) {
                // Compaction placed the mirrored layers from 0 upwards; negating restores left to
                // right. Mirrored nodes at 0 and 80 become 0 and -80, so the originally left one
                // is left again. NaN stays NaN.
                for (double &x : xs)
                    x = -x;
            }
            // Fills the sets in the order up-left, up-right, down-left, down-right, which
            // alignCoordinates relies on for its even and odd cases and balance for the option's
            // index.
            xss[k++] = std::move(xs);
        }
    }
    alignCoordinates(xss, findSmallestWidthAlignment(g, xss));
    return balance(xss, align);
}

// Translates node indices back to names. Nodes without a coordinate are missing from the map, so
// callers must not expect an entry for compound nodes.
std::unordered_map<std::string, double> positionX(const LayoutGraph &g, double nodesep, double edgesep,
                                                  std::optional<LayoutOptions::Alignment> align)
{
    const FlatView view(g);
    const XCoordinates xs = positionXAt(view, nodesep, edgesep, align);
    std::unordered_map<std::string, double> result;
    for (std::size_t v = 0; v < xs.size(); ++v) {
        if (!std::isnan(xs[v]))
            result.emplace(g.nameAt(static_cast<int>(v)), xs[v]);
    }
    return result;
}

} // namespace mermaid::layered::BrandesKopf
