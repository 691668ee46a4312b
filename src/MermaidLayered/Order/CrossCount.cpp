#include "MermaidLayered/Order/CrossCount.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <utility>

namespace mermaid::layered::CrossCount {

namespace {

// Counts pairs of layers with scratch space kept across pairs: each node's position in the south
// layer (-1 elsewhere), the entries and the accumulator tree.
class Counter {
public:
    explicit Counter(const LayoutGraph &g)
        : m_g(g)
        , m_southPos(static_cast<std::size_t>(g.nodeIndexEnd()), -1)
    {
    }

    int64_t twoLayers(const std::vector<int> &north, const std::vector<int> &south)
    {
        if (south.empty())
            return 0;
        for (std::size_t k = 0; k < south.size(); ++k)
            m_southPos[static_cast<std::size_t>(south[k])] = static_cast<int64_t>(k);
        // (position of the head in the south layer, weight), per north node sorted by position.
        m_entries.clear();
        for (const int v : north) {
            const std::size_t first = m_entries.size();
            m_g.forEachOutEdgeAt(v, [&](int e) {
                const int64_t pos = m_southPos[static_cast<std::size_t>(m_g.headAt(e))];
                if (pos < 0)
                    return;
                const auto &label = m_g.edgeLabelAt(e);
                m_entries.emplace_back(pos, label ? label->weight : 1);
            });
            std::stable_sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        for (const int w : south)
            m_southPos[static_cast<std::size_t>(w)] = -1;
        return accumulate(south.size());
    }

private:
    // The accumulator tree over the south positions: leaf k at firstIndex + k; each entry adds its
    // weight times the weight of the entries already placed to its right.
    int64_t accumulate(std::size_t southCount)
    {
        int64_t firstIndex = 1;
        while (firstIndex < static_cast<int64_t>(southCount))
            firstIndex <<= 1;
        m_tree.assign(static_cast<std::size_t>(2 * firstIndex - 1), 0);
        firstIndex -= 1;
        int64_t crossings = 0;
        for (const auto &[pos, weight] : m_entries) {
            int64_t index = pos + firstIndex;
            m_tree[static_cast<std::size_t>(index)] += weight;
            int64_t weightSum = 0;
            while (index > 0) {
                if (index % 2 != 0)
                    weightSum += m_tree[static_cast<std::size_t>(index + 1)];
                index = (index - 1) / 2;
                m_tree[static_cast<std::size_t>(index)] += weight;
            }
            crossings += weight * weightSum;
        }
        return crossings;
    }

    const LayoutGraph &m_g;
    std::vector<int64_t> m_southPos;
    std::vector<std::pair<int64_t, int64_t>> m_entries;
    std::vector<int64_t> m_tree;
};

std::vector<int> indicesOf(const LayoutGraph &g, const std::vector<std::string> &layer)
{
    std::vector<int> result;
    for (const std::string &v : layer) {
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
    Counter counter(g);
    int64_t total = 0;
    for (std::size_t i = 1; i < layering.size(); ++i)
        total += counter.twoLayers(layering[i - 1], layering[i]);
    return total;
}

int64_t twoLayerCrossCount(const LayoutGraph &g, const std::vector<std::string> &northLayer,
                           const std::vector<std::string> &southLayer)
{
    Counter counter(g);
    return counter.twoLayers(indicesOf(g, northLayer), indicesOf(g, southLayer));
}

} // namespace mermaid::layered::CrossCount
