#pragma once

#include "MermaidLayered/Layout/LayoutLabels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mermaid::layered {

// The graph of one rank that a sweep sorts: the rank's nodes under their compound parents (top-level
// ones under a synthetic root) and weighted edges from the fixed neighbouring rank.
namespace BuildLayerGraph {

struct LayerNodeLabel {
    int64_t order = 0;
    // The compound node's left and right border node on this rank.
    std::optional<std::string> borderLeft;
    std::optional<std::string> borderRight;
};

struct LayerEdgeLabel {
    int64_t weight = 0;
};

using LayerGraph = Graph<LayerNodeLabel, LayerEdgeLabel>;

struct Result {
    LayerGraph graph;
    std::string root;
};

// Which edges of a rank's nodes feed its layer graph.
inline constexpr const char *inEdgesRelationship = "inEdges";
inline constexpr const char *outEdgesRelationship = "outEdges";

// The layer graph of one rank. relationship "inEdges" takes each node's in-edges, anything else its
// out-edges. nodesWithRank limits the nodes examined (all nodes of g when absent).
Result build(const LayoutGraph &g, int64_t rank, const std::string &relationship,
             const std::optional<std::vector<std::string>> &nodesWithRank = std::nullopt);

// "_root" followed by the first number from 0 up that is not a node of g.
std::string createRootNode(const LayoutGraph &g);

} // namespace BuildLayerGraph

} // namespace mermaid::layered
