#pragma once

#include "MermaidLayered/Order/ConstraintGraph.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mermaid::layered::AddSubgraphConstraints {

// Records in cg, for nodes vs in their new left-to-right order, which sibling subgraph followed
// which: each time a parent's current child subgraph changes, an edge from the previous child to
// the new one. Nothing happens when g is not compound.
template<typename NodeLabel, typename EdgeLabel>
void run(const Graph<NodeLabel, EdgeLabel> &g, ConstraintGraph &cg, const std::vector<std::string> &vs)
{
    if (!g.isCompound())
        return;
    std::unordered_map<std::string, std::string> prev;
    std::optional<std::string> rootPrev;
    for (const std::string &v : vs) {
        std::optional<std::string> child = g.parent(v);
        while (child) {
            const std::optional<std::string> parent = g.parent(*child);
            std::optional<std::string> prevChild;
            if (parent) {
                if (auto it = prev.find(*parent); it != prev.end())
                    prevChild = it->second;
                prev[*parent] = *child;
            } else {
                prevChild = rootPrev;
                rootPrev = *child;
            }
            if (prevChild && *prevChild != *child) {
                cg.setEdge(*prevChild, *child);
                break;
            }
            child = parent;
        }
    }
}

} // namespace mermaid::layered::AddSubgraphConstraints
