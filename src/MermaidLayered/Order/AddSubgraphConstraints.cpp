/*
 * Climbs from each node through its ancestors, remembering per parent the child it last came
 * through, and turns a change of child into one constraint edge. With a in X, then c in Y, and
 * both X and Y in R, c finds X remembered under R and adds the edge from X to Y.
 */
#include "MermaidLayered/Order/AddSubgraphConstraints.h"

#include <vector>

namespace mermaid::layered::AddSubgraphConstraints {

void run(const BuildLayerGraph::LayerGraph &g, ConstraintGraph &cg, const std::vector<int> &vs)
{
    constexpr int none = BuildLayerGraph::none;
    // The child last seen under each parent, by local node (the root of the hierarchy under none).
    std::vector<int> prev(static_cast<std::size_t>(g.size()), none);
    int rootPrev = none;
    for (const int v : vs) {
        int child = g.parent(v);
        while (child != none) {
            const int parent = g.parent(child);
            int prevChild = none;
            if (parent != none) {
                prevChild = prev[static_cast<std::size_t>(parent)];
                prev[static_cast<std::size_t>(parent)] = child;
            } else {
                prevChild = rootPrev;
                rootPrev = child;
            }
            // A first or unchanged child sends the climb one level up; a change ends it, leaving
            // what is remembered for higher levels untouched.
            if (prevChild != none && prevChild != child) {
                cg.setEdge(g.node(prevChild), g.node(child));
                break;
            }
            child = parent;
        }
    }
}

} // namespace mermaid::layered::AddSubgraphConstraints
