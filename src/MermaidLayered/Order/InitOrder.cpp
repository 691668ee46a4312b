#include "MermaidLayered/Order/InitOrder.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace mermaid::layered::InitOrder {

Layering run(const LayoutGraph &g)
{
    std::vector<std::string> simpleNodes;
    for (std::string &v : g.nodes()) {
        if (g.isLeaf(v))
            simpleNodes.push_back(std::move(v));
    }

    bool anyRank = false;
    int64_t maxRank = 0;
    for (const std::string &v : simpleNodes) {
        if (auto label = g.node(v)) {
            maxRank = anyRank ? std::max(maxRank, label->rank) : label->rank;
            anyRank = true;
        }
    }
    if (!anyRank || maxRank < 0)
        return {};
    Layering layers(static_cast<std::size_t>(maxRank) + 1);

    // Stable sort by rank (a node without a label counts as rank 0).
    std::vector<std::pair<int64_t, std::string>> byRank;
    byRank.reserve(simpleNodes.size());
    for (std::string &v : simpleNodes) {
        const auto label = g.node(v);
        byRank.emplace_back(label ? label->rank : 0, std::move(v));
    }
    std::stable_sort(byRank.begin(), byRank.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // Depth-first walk with an explicit stack of (node, its successors, next successor index), so
    // that long chains do not exhaust the thread's stack.
    struct Frame {
        std::vector<std::string> successors;
        std::size_t next = 0;
    };
    std::unordered_set<std::string> visited;
    std::vector<Frame> stack;
    auto enter = [&](const std::string &v) {
        if (!visited.insert(v).second)
            return;
        if (auto label = g.node(v)) {
            if (label->rank >= 0 && label->rank < static_cast<int64_t>(layers.size()))
                layers[static_cast<std::size_t>(label->rank)].push_back(v);
        }
        stack.push_back(Frame{g.successors(v).value_or(std::vector<std::string>{}), 0});
    };
    for (const auto &[rank, start] : byRank) {
        (void)rank;
        enter(start);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next == top.successors.size()) {
                stack.pop_back();
                continue;
            }
            const std::string next = top.successors[top.next++];
            enter(next);
        }
    }
    return layers;
}

} // namespace mermaid::layered::InitOrder
