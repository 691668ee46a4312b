/*
 * Counts weighted edge crossings by turning each pair of neighbouring layers into a sequence of
 * south positions and summing its weighted inversions with an accumulator tree. The free functions
 * translate names to node indices and hand the work to a Counter, which copies the graph's
 * out-edges once and then reuses its buffers from call to call. A Counter therefore fits only
 * while the graph's edges and weights stay as they were at construction.
 */
#include "MermaidLayered/Order/CrossCount.h"

#include "MermaidLayered/Util/GraphUtil.h"
#include "MermaidLayered/Util/StableSort.h"

#include <algorithm>
#include <utility>

namespace mermaid::layered::CrossCount {

namespace {

std::vector<int> indicesOf(const LayoutGraph &g, const std::vector<std::string> &layer)
{
    std::vector<int> result;
    for (const std::string &v : layer) {
        // Names the graph does not know are dropped, so the nodes after them move up one position.
        if (const int i = g.indexOf(v); i != LayoutGraph::none)
            result.push_back(i);
    }
    return result;
}

} // namespace

int64_t count(const LayoutGraph &g, const Layering &layering)
{
    IndexLayering indices;
    indices.reserve(layering.size());
    for (const auto &layer : layering)
        indices.push_back(indicesOf(g, layer));
    return countAt(g, indices);
}

int64_t countAt(const LayoutGraph &g, const IndexLayering &layering)
{
    return Counter(g).count(layering);
}

int64_t twoLayerCrossCount(const LayoutGraph &g, const std::vector<std::string> &northLayer,
                           const std::vector<std::string> &southLayer)
{
    Counter counter(g);
    return counter.twoLayers(indicesOf(g, northLayer), indicesOf(g, southLayer));
}

Counter::Counter(const LayoutGraph &g)
    : m_southPos(static_cast<std::size_t>(g.nodeIndexEnd()), -1)
{
    const auto n = static_cast<std::size_t>(g.nodeIndexEnd());
    m_start.assign(n + 1, 0);
    m_out.reserve(static_cast<std::size_t>(g.edgeCount()));
    for (std::size_t v = 0; v < n; ++v) {
        m_start[v] = static_cast<int>(m_out.size());
        // An index without a node still gets a start, which leaves it an empty range.
        if (!g.hasNodeAt(static_cast<int>(v)))
            continue;
        g.forEachOutEdgeAt(static_cast<int>(v), [&](int e) {
            const auto &label = g.edgeLabelAt(e);
            // An edge without a label counts with weight 1.
            m_out.emplace_back(g.headAt(e), label ? label->weight : 1);
        });
    }
    m_start[n] = static_cast<int>(m_out.size());
}

int64_t Counter::count(const IndexLayering &layering)
{
    int64_t total = 0;
    for (std::size_t i = 1; i < layering.size(); ++i)
        total += twoLayers(layering[i - 1], layering[i]);
    return total;
}

int64_t Counter::twoLayers(const std::vector<int> &north, const std::vector<int> &south)
{
    if (south.empty())
        return 0;
    for (std::size_t k = 0; k < south.size(); ++k)
        m_southPos[static_cast<std::size_t>(south[k])] = static_cast<int64_t>(k);
    // (position of the head in the south layer, weight), per north node sorted by position.
    m_entries.clear();
    for (const int v : north) {
        const std::size_t first = m_entries.size();
        for (int k = m_start[static_cast<std::size_t>(v)]; k < m_start[static_cast<std::size_t>(v) + 1]; ++k) {
            const auto &[head, weight] = m_out[static_cast<std::size_t>(k)];
            const int64_t pos = m_southPos[static_cast<std::size_t>(head)];
            // Heads outside this south layer still have position -1, so edges to other layers are
            // left out.
            if (pos >= 0)
                m_entries.emplace_back(pos, weight);
        }
        // Rising positions within one north node mean that edges sharing a tail never count as
        // crossing each other.
        stableSort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
    }
    // Clearing just the entries set above restores the all -1 state that the next call relies on.
    for (const int w : south)
        m_southPos[static_cast<std::size_t>(w)] = -1;

    // The accumulator tree over the south positions: leaf k at firstIndex + k; each entry adds its
    // weight times the weight of the entries already placed to its right.
    int64_t firstIndex = 1;
    while (firstIndex < static_cast<int64_t>(south.size()))
        firstIndex <<= 1;
    // With 3 south nodes firstIndex reaches 4, so the tree has 7 slots and the leaves start at
    // index 3.
    m_tree.assign(static_cast<std::size_t>(2 * firstIndex - 1), 0);
    firstIndex -= 1;
    int64_t crossings = 0;
    for (const auto &[pos, weight] : m_entries) {
        int64_t index = pos + firstIndex;
        m_tree[static_cast<std::size_t>(index)] += weight;
        int64_t weightSum = 0;
        while (index > 0) {
            // An odd index is a left child, so its sibling at index + 1 holds the weight already
            // placed further right. With two south nodes, an edge of weight 2 to position 1
            // followed by one of weight 3 to position 0 finds 2 there and adds 3 * 2 = 6.
            if (index % 2 != 0)
                weightSum += m_tree[static_cast<std::size_t>(index + 1)];
            index = (index - 1) / 2;
            m_tree[static_cast<std::size_t>(index)] += weight;
        }
        crossings += weight * weightSum;
    }
    return crossings;
}

} // namespace mermaid::layered::CrossCount
