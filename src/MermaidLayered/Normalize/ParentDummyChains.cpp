#include "MermaidLayered/Normalize/ParentDummyChains.h"

#include <algorithm>
#include <unordered_map>

namespace mermaid::layered::ParentDummyChains {

namespace {

struct PostorderNumber {
    int64_t low = 0;
    int64_t lim = 0;
};
using PostorderNumbers = std::unordered_map<std::string, PostorderNumber>;

// Post-order positions over the compound hierarchy, with an explicit stack.
PostorderNumbers computePostorder(const LayoutGraph &g)
{
    PostorderNumbers result;
    int64_t lim = 0;
    struct Frame {
        std::string v;
        std::vector<std::string> children;
        std::size_t next;
        int64_t low;
    };
    std::vector<Frame> stack;
    const auto topLevel = g.children();
    for (const auto &root : *topLevel) {
        stack.push_back(Frame{root, g.children(root).value_or(std::vector<std::string>{}), 0, lim});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next < top.children.size()) {
                std::string child = top.children[top.next++];
                auto grandchildren = g.children(child).value_or(std::vector<std::string>{});
                stack.push_back(Frame{std::move(child), std::move(grandchildren), 0, lim});
                continue;
            }
            result[top.v] = PostorderNumber{top.low, lim};
            ++lim;
            stack.pop_back();
        }
    }
    return result;
}

struct PathResult {
    std::vector<std::optional<std::string>> path;
    std::optional<std::string> lca;
};

PathResult findPath(const LayoutGraph &g, const PostorderNumbers &numbers, const std::string &v,
                    const std::string &w)
{
    PathResult result;
    const auto vNumber = numbers.find(v);
    const auto wNumber = numbers.find(w);
    if (vNumber == numbers.end() || wNumber == numbers.end())
        return result;
    const int64_t low = std::min(vNumber->second.low, wNumber->second.low);
    const int64_t lim = std::max(vNumber->second.lim, wNumber->second.lim);

    std::optional<std::string> parent = v;
    do {
        parent = g.parent(*parent);
        result.path.push_back(parent);
        if (!parent)
            break;
        const auto found = numbers.find(*parent);
        if (found != numbers.end() && found->second.low <= low && found->second.lim >= lim)
            break;
    } while (true);
    result.lca = parent;

    std::vector<std::string> down;
    std::optional<std::string> current = g.parent(w);
    while (current && current != result.lca) {
        down.push_back(*current);
        current = g.parent(*current);
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it)
        result.path.emplace_back(*it);
    return result;
}

} // namespace

void run(LayoutGraph &g, const std::vector<std::string> &dummyChains)
{
    // Without any parent there is no subgraph for a dummy to join.
    if (!g.isNested())
        return;
    const PostorderNumbers numbers = computePostorder(g);
    for (const auto &start : dummyChains) {
        const auto first = g.node(start);
        if (!first || !first->edgeSource || !first->edgeTarget)
            continue;
        const std::string target = *first->edgeTarget;
        const PathResult found = findPath(g, numbers, *first->edgeSource, target);
        const auto &path = found.path;
        std::size_t pathIdx = 0;
        bool ascending = true;
        std::string v = start;
        while (v != target) {
            const auto label = g.node(v);
            if (!label)
                break;
            const int64_t rank = label->rank;
            std::optional<std::string> pathV;
            if (ascending) {
                while (pathIdx < path.size() && path[pathIdx] && path[pathIdx] != found.lca) {
                    const auto pathLabel = g.node(*path[pathIdx]);
                    if (!pathLabel || !pathLabel->maxRank || !(*pathLabel->maxRank < rank))
                        break;
                    ++pathIdx;
                }
                pathV = pathIdx < path.size() ? path[pathIdx] : std::nullopt;
                if (pathV == found.lca)
                    ascending = false;
            }
            if (!ascending) {
                while (pathIdx + 1 < path.size() && path[pathIdx + 1]) {
                    const auto pathLabel = g.node(*path[pathIdx + 1]);
                    if (!pathLabel || !pathLabel->minRank || !(*pathLabel->minRank <= rank))
                        break;
                    ++pathIdx;
                }
                pathV = pathIdx < path.size() ? path[pathIdx] : std::nullopt;
            }
            if (pathV)
                g.setParent(v, *pathV);
            const auto successors = g.successors(v);
            if (!successors || successors->empty())
                break;
            v = successors->front();
        }
    }
}

} // namespace mermaid::layered::ParentDummyChains
