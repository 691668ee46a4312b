#include "MermaidLayered/Order/InitOrder.h"

#include "MermaidLayered/Util/GraphUtil.h"

#include <algorithm>
#include <utility>

namespace mermaid::layered::InitOrder {

Layering run(const LayoutGraph &g)
{
    return GraphUtil::namesOf(g, layersAt(g));
}

IndexLayering layersAt(const LayoutGraph &g)
{
    // The nodes without children, stably by rank (a node without a label counts as rank 0).
    std::vector<std::pair<int64_t, int>> simpleNodes;
    bool anyRank = false;
    int64_t minRank = 0;
    int64_t maxRank = 0;
    g.forEachNodeAt([&](int v) {
        if (!g.isLeafAt(v))
            return;
        const auto &label = g.labelAt(v);
        const int64_t rank = label ? label->rank : 0;
        simpleNodes.emplace_back(rank, v);
        minRank = simpleNodes.size() == 1 ? rank : std::min(minRank, rank);
        if (label) {
            maxRank = anyRank ? std::max(maxRank, label->rank) : label->rank;
            anyRank = true;
        }
    });
    if (!anyRank || maxRank < 0)
        return {};
    IndexLayering layers(static_cast<std::size_t>(maxRank) + 1);
    // A counting sort when the ranks lie close together (they do after normalising), else a
    // stable sort; either keeps equal ranks in node order.
    const int64_t range = std::max(maxRank, int64_t{0}) - minRank + 1;
    if (range > 0 && range <= 4 * static_cast<int64_t>(simpleNodes.size()) + 16) {
        std::vector<std::size_t> start(static_cast<std::size_t>(range) + 1, 0);
        for (const auto &[rank, v] : simpleNodes)
            ++start[static_cast<std::size_t>(rank - minRank) + 1];
        for (std::size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        std::vector<std::pair<int64_t, int>> sorted(simpleNodes.size());
        for (const auto &entry : simpleNodes)
            sorted[start[static_cast<std::size_t>(entry.first - minRank)]++] = entry;
        simpleNodes.swap(sorted);
    } else {
        std::stable_sort(simpleNodes.begin(), simpleNodes.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    }

    // Depth-first walk with an explicit stack of (node, its next out-edge), so that long chains do
    // not exhaust the thread's stack. A successor reached again through a parallel edge is already
    // visited, so walking out-edges visits the distinct successors in their order.
    std::vector<bool> visited(static_cast<std::size_t>(g.nodeIndexEnd()), false);
    std::vector<std::pair<int, int>> stack;
    const auto enter = [&](int v) {
        if (visited[static_cast<std::size_t>(v)])
            return;
        visited[static_cast<std::size_t>(v)] = true;
        if (const auto &label = g.labelAt(v)) {
            if (label->rank >= 0 && label->rank < static_cast<int64_t>(layers.size()))
                layers[static_cast<std::size_t>(label->rank)].push_back(v);
        }
        stack.emplace_back(v, g.firstOutAt(v));
    };
    for (const auto &[rank, start] : simpleNodes) {
        enter(start);
        while (!stack.empty()) {
            auto &[v, e] = stack.back();
            if (e == LayoutGraph::none) {
                stack.pop_back();
                continue;
            }
            const int next = g.headAt(e);
            e = g.nextOutAt(e);
            enter(next);
        }
    }
    return layers;
}

} // namespace mermaid::layered::InitOrder
