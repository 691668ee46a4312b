#include "MermaidLayered/Order/CrossCount.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace mermaid::layered::CrossCount {

int64_t count(const LayoutGraph &g, const Layering &layering)
{
    int64_t total = 0;
    for (std::size_t i = 1; i < layering.size(); ++i)
        total += twoLayerCrossCount(g, layering[i - 1], layering[i]);
    return total;
}

int64_t twoLayerCrossCount(const LayoutGraph &g, const std::vector<std::string> &northLayer,
                           const std::vector<std::string> &southLayer)
{
    if (southLayer.empty())
        return 0;
    std::unordered_map<std::string, int64_t> southPos;
    southPos.reserve(southLayer.size());
    for (std::size_t i = 0; i < southLayer.size(); ++i)
        southPos.emplace(southLayer[i], static_cast<int64_t>(i));

    // (position of the head in the south layer, weight), per north node sorted by position.
    std::vector<std::pair<int64_t, int64_t>> entries;
    std::vector<std::pair<int64_t, int64_t>> nodeEntries;
    for (const std::string &v : northLayer) {
        const auto out = g.outEdges(v);
        if (!out)
            continue;
        nodeEntries.clear();
        for (const Edge &e : *out) {
            auto it = southPos.find(e.w);
            if (it == southPos.end())
                continue;
            const auto label = g.edge(e);
            nodeEntries.emplace_back(it->second, label ? label->weight : 1);
        }
        std::stable_sort(nodeEntries.begin(), nodeEntries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        entries.insert(entries.end(), nodeEntries.begin(), nodeEntries.end());
    }

    std::vector<int64_t> tree;
    return accumulatedCrossings(entries, southLayer.size(), tree);
}

int64_t accumulatedCrossings(const std::vector<std::pair<int64_t, int64_t>> &entries, std::size_t southCount,
                             std::vector<int64_t> &tree)
{
    // Accumulator tree over the south positions: leaf k at firstIndex + k.
    int64_t firstIndex = 1;
    while (firstIndex < static_cast<int64_t>(southCount))
        firstIndex <<= 1;
    tree.assign(static_cast<std::size_t>(2 * firstIndex - 1), 0);
    firstIndex -= 1;

    int64_t crossings = 0;
    for (const auto &[pos, weight] : entries) {
        int64_t index = pos + firstIndex;
        tree[static_cast<std::size_t>(index)] += weight;
        int64_t weightSum = 0;
        while (index > 0) {
            if (index % 2 != 0)
                weightSum += tree[static_cast<std::size_t>(index + 1)];
            index = (index - 1) / 2;
            tree[static_cast<std::size_t>(index)] += weight;
        }
        crossings += weight * weightSum;
    }
    return crossings;
}

} // namespace mermaid::layered::CrossCount
