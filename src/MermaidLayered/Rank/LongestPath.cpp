/*
 * Computes ranks in postorder over out-edges: a node's rank is the minimum, over its out-edges, of
 * the head's rank less the edge's minlen. The search works on the indexed graph's rank array, and
 * writeRanks then hands the result to the layout graph.
 */
#include "MermaidLayered/Rank/LongestPath.h"

#include "MermaidLayered/Rank/RankGraph.h"

#include <algorithm>
#include <limits>

namespace mermaid::layered::LongestPath {

void runIndexed(RankGraph &g)
{
    constexpr int64_t unset = std::numeric_limits<int64_t>::max();
    const auto n = static_cast<std::size_t>(g.nodeCount());
    std::vector<bool> visited(n, false);
    // Depth-first with an explicit stack: each frame is a node, its next out-edge and its minimum.
    struct Frame {
        int v;
        std::size_t next;
        int64_t best;
    };
    std::vector<Frame> stack;
    const auto finish = [&g](const Frame &frame) {
        const auto v = static_cast<std::size_t>(frame.v);
        const int64_t result = g.outEdges(static_cast<int>(v)).empty() || frame.best == unset ? 0 : frame.best;
        g.rank[v] = result;
        return result;
    };
    for (std::size_t s = 0; s < n; ++s) {
        // Starts only at labelled nodes without in-edges; a node no such start reaches keeps the
        // rank it had.
        if (!g.inEdges(static_cast<int>(s)).empty() || !g.labelled[s] || visited[s])
            continue;
        visited[s] = true;
        stack.push_back(Frame{static_cast<int>(s), 0, unset});
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto &outs = g.outEdges(top.v);
            if (top.next < outs.size()) {
                const auto &edge = g.edges[static_cast<std::size_t>(outs[top.next])];
                const auto w = static_cast<std::size_t>(edge.w);
                if (g.labelled[w] && !visited[w]) {
                    visited[w] = true;
                    stack.push_back(Frame{edge.w, 0, unset});
                    // next stays on this edge, since the parent needs it for the minlen once the
                    // child is finished.
                    continue;
                }
                // A visited head already has its final rank as long as the graph is acyclic. An
                // unlabelled head counts as rank 0.
                const int64_t value = g.labelled[w] ? g.rank[w] : 0;
                // Heads at 0 and -1 with minlens 1 and 2 give min(-1, -3) = -3.
                top.best = std::min(top.best, value - (edge.labelled ? edge.minlen : 1));
                ++top.next;
                continue;
            }
            const int64_t value = finish(top);
            stack.pop_back();
            if (!stack.empty()) {
                Frame &parent = stack.back();
                const auto &edge = g.edges[static_cast<std::size_t>(g.outEdges(parent.v)[parent.next])];
                parent.best = std::min(parent.best, value - (edge.labelled ? edge.minlen : 1));
                ++parent.next;
            }
        }
    }
}

void run(LayoutGraph &g)
{
    RankGraph indexed(g);
    runIndexed(indexed);
    indexed.writeRanks();
}

} // namespace mermaid::layered::LongestPath
