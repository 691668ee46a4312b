/*
 * Walks each dummy chain towards the edge's target and gives the dummies parents from a path
 * through the compound hierarchy. computePostorder() numbers the hierarchy once, findPath() uses
 * the numbers to list the subgraphs between the two ends of an edge, and run() moves along that
 * list as the ranks rise. The chain's first dummy must still have its origin record, and subgraphs
 * need minRank and maxRank for the walk to step past or into them.
 */
#include "MermaidLayered/Normalize/ParentDummyChains.h"

#include "MermaidLayered/Layout/LabelInternals.h"

#include <algorithm>

namespace mermaid::layered::ParentDummyChains {

namespace {

constexpr int none = LayoutGraph::none;

// low is the count of nodes finished when the visit of a node began, lim its own position, so a
// node's range covers those of its descendants: a parent of two leaves numbered {0, 0} and {1, 1}
// gets {0, 2}.
struct PostorderNumber {
    int64_t low = 0;
    int64_t lim = 0;
};

// Post-order positions over the compound hierarchy by node index, with an explicit stack.
std::vector<PostorderNumber> computePostorder(const LayoutGraph &g)
{
    std::vector<PostorderNumber> result(static_cast<std::size_t>(g.nodeIndexEnd()));
    int64_t lim = 0;
    struct Frame {
        int v;
        // The child to visit next.
        int child;
        int64_t low;
    };
    std::vector<Frame> stack;
    for (int root = g.firstChildAt(none); root != none; root = g.nextSiblingAt(root)) {
        stack.push_back(Frame{root, g.firstChildAt(root), lim});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (const int child = top.child; child != none) {
                // Advanced before the push, which may move the stack's storage and leave top
                // dangling.
                top.child = g.nextSiblingAt(child);
                stack.push_back(Frame{child, g.firstChildAt(child), lim});
                continue;
            }
            result[static_cast<std::size_t>(top.v)] = PostorderNumber{top.low, lim};
            ++lim;
            stack.pop_back();
        }
    }
    return result;
}

struct PathResult {
    std::vector<int> path;
    int lca = none;
};

// Lists v's ancestors up to the lowest one that also covers w, then w's ancestors below it from
// the outside in. With v in A, w in B and both in R, the path is A, R, B and lca is R; without R
// it is A, none, B and lca is none.
PathResult findPath(const LayoutGraph &g, const std::vector<PostorderNumber> &numbers, int v, int w)
{
    PathResult result;
    const PostorderNumber &vNumber = numbers[static_cast<std::size_t>(v)];
    const PostorderNumber &wNumber = numbers[static_cast<std::size_t>(w)];
    const int64_t low = std::min(vNumber.low, wNumber.low);
    const int64_t lim = std::max(vNumber.lim, wNumber.lim);

    int parent = v;
    do {
        parent = g.parentAt(parent);
        result.path.push_back(parent);
        if (parent == none)
            break;
        const PostorderNumber &found = numbers[static_cast<std::size_t>(parent)];
        if (found.low <= low && found.lim >= lim)
            break;
    } while (true);
    result.lca = parent;

    const std::size_t upward = result.path.size();
    for (int current = g.parentAt(w); current != none && current != result.lca; current = g.parentAt(current))
        result.path.push_back(current);
    std::reverse(result.path.begin() + static_cast<std::ptrdiff_t>(upward), result.path.end());
    return result;
}

} // namespace

void run(LayoutGraph &g, const std::vector<std::string> &dummyChains)
{
    // Without any parent there is no subgraph for a dummy to join.
    if (!g.isNested())
        return;
    const std::vector<PostorderNumber> numbers = computePostorder(g);
    for (const auto &start : dummyChains) {
        int v = g.indexOf(start);
        if (v == none || !g.labelAt(v) || !internal(*g.labelAt(v)).origin)
            continue;
        const Edge &edge = internal(*g.labelAt(v)).origin->edge;
        const int source = g.indexOf(edge.v);
        const int target = g.indexOf(edge.w);
        if (source == none || target == none)
            continue;
        const PathResult found = findPath(g, numbers, source, target);
        const auto &path = found.path;
        // Position and direction carry over from one dummy to the next, as ranks rise along a
        // chain and a subgraph once left is not entered again.
        std::size_t pathIdx = 0;
        bool ascending = true;
        while (v != target) {
            const auto &label = g.labelAt(v);
            if (!label)
                break;
            const int64_t rank = label->rank;
            int pathV = none;
            if (ascending) {
                // With A's maxRank 3 and B's minRank 5 on the path A, R, B, dummies of ranks 2 and
                // 3 go into A, rank 4 into R and rank 5 into B.
                while (pathIdx < path.size() && path[pathIdx] != none && path[pathIdx] != found.lca) {
                    const auto &pathLabel = g.labelAt(path[pathIdx]);
                    const auto &maxRank = pathLabel ? internal(*pathLabel).extra().maxRank : std::nullopt;
                    if (!maxRank || !(*maxRank < rank))
                        break;
                    ++pathIdx;
                }
                pathV = pathIdx < path.size() ? path[pathIdx] : none;
                // lca may be none; the none entry in the path then matches it here, so the descent
                // also starts for edges without a common ancestor.
                if (pathV == found.lca)
                    ascending = false;
            }
            if (!ascending) {
                while (pathIdx + 1 < path.size() && path[pathIdx + 1] != none) {
                    const auto &pathLabel = g.labelAt(path[pathIdx + 1]);
                    const auto &minRank = pathLabel ? internal(*pathLabel).extra().minRank : std::nullopt;
                    if (!minRank || !(*minRank <= rank))
                        break;
                    ++pathIdx;
                }
                pathV = pathIdx < path.size() ? path[pathIdx] : none;
            }
            if (pathV != none)
                g.setParentAt(v, pathV);
            const int out = g.firstOutAt(v);
            if (out == none)
                break;
            v = g.headAt(out);
        }
    }
}

} // namespace mermaid::layered::ParentDummyChains
