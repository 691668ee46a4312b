#include "MermaidLayered/Order/AddSubgraphConstraints.h"

#include <unordered_map>

namespace mermaid::layered::AddSubgraphConstraints {

void run(const BuildLayerGraph::LayerGraph &g, ConstraintGraph &cg, const std::vector<int> &vs)
{
    constexpr int none = BuildLayerGraph::none;
    // The child last seen under each parent (the root of the hierarchy under none).
    std::unordered_map<int, int> prev;
    int rootPrev = none;
    for (const int v : vs) {
        int child = g.parent(v);
        while (child != none) {
            const int parent = g.parent(child);
            int prevChild = none;
            if (parent != none) {
                if (const auto it = prev.find(parent); it != prev.end())
                    prevChild = it->second;
                prev[parent] = child;
            } else {
                prevChild = rootPrev;
                rootPrev = child;
            }
            if (prevChild != none && prevChild != child) {
                cg.setEdge(g.node(prevChild), g.node(child));
                break;
            }
            child = parent;
        }
    }
}

} // namespace mermaid::layered::AddSubgraphConstraints
